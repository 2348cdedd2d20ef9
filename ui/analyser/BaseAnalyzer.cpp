#include "ui/analyser/BaseAnalyzer.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/VectorMeasures.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/IconButton.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

namespace
{
constexpr int analysisPeriodMs = 40;
constexpr double chunksPerSecond = 50.0;
constexpr double silenceLevel = 1e-10;
constexpr int settingsButtonSize = 28;
constexpr int settingsButtonX = 4;

// Block copies: enough for this much queued audio beyond one window. The timer normally leaves
// less than a window plus one period queued; beyond this the copies run short and the engine's
// blocks are shared instead until the message thread catches up.
constexpr double copiedSeconds = 0.25;
constexpr int initialBlockCapacity = 1024; // samples: most hosts' blocks fit
constexpr int expectedShortestBlock = 256;
constexpr int maximumBlockCopies = 4096;
constexpr double maximumCopiedSeconds = 4.0; // bounds count x capacity
constexpr int minimumBlockCopies = 2;

// The queue's chunk slots: as many as one second of the shortest blocks a host is likely to
// send, so the queue never grows its ring on the audio thread before it overflows.
constexpr double shortestExpectedHostBlock = 32.0;

int countForSamples (double samples, int blockLength)
{
    const double count = std::ceil (samples / std::max (blockLength, 1)) + minimumBlockCopies;
    return static_cast<int> (std::clamp (count, static_cast<double> (minimumBlockCopies),
                                          static_cast<double> (maximumBlockCopies)));
}
} // namespace

//==================================================================================================
DockableComponent::DockableComponent (const juce::String& componentName)
    : juce::Component (componentName)
{
}

//==================================================================================================
void BaseAnalyzer::BlockCopies::allocate (const Shape& newShape)
{
    shape = newShape;
    buffers.assign (static_cast<std::size_t> (std::max (shape.count, 0)), Signal32());
    for (auto& buffer : buffers)
        buffer = Signal32 (shape.channels, shape.capacity);
    next = 0;
    shortestBlock = longestBlock = widestBlock = 0;
    missed = false;
}

const Signal32* BaseAnalyzer::BlockCopies::copy (const Signal32& block)
{
    const int channels = block.getNumChannels();
    const int length = block.getNumSamples();
    shortestBlock = shortestBlock == 0 ? length : std::min (shortestBlock, length);
    longestBlock = std::max (longestBlock, length);
    widestBlock = std::max (widestBlock, channels);

    if (channels > shape.channels || length > shape.capacity)
    {
        missed = true;
        return nullptr;
    }

    // The queue lets go of the buffers in the order they were queued, so the search from the
    // buffer after the last one used normally stops at its first step.
    for (std::size_t step = 0; step < buffers.size(); ++step)
    {
        const std::size_t index = (next + step) % buffers.size();
        auto& buffer = buffers[index];
        if (buffer.getData().use_count() != 1)
            continue;

        buffer.setSize (channels, length);
        for (int channel = 0; channel < channels; ++channel)
            kelm::audio::copyFloats (block.getReadPointer (channel), buffer.getWritePointer (channel), length);
        next = index + 1;
        return &buffer;
    }

    missed = true;
    return nullptr;
}

BaseAnalyzer::BlockCopies::Shape BaseAnalyzer::BlockCopies::grownShape (double sampleRate, int windowSamples) const
{
    Shape grown;
    grown.channels = std::max (shape.channels, widestBlock);
    grown.capacity = longestBlock > 0 ? longestBlock : shape.capacity;
    grown.count = countForSamples (copiedSeconds * sampleRate + windowSamples, shortestBlock > 0 ? shortestBlock : grown.capacity);

    const double maximumSamples = maximumCopiedSeconds * std::max (sampleRate, 48000.0);
    if (static_cast<double> (grown.count) * grown.capacity > maximumSamples)
        grown.count = std::max (minimumBlockCopies, static_cast<int> (maximumSamples / std::max (grown.capacity, 1)));
    return grown;
}

BaseAnalyzer::BlockCopies::Shape BaseAnalyzer::BlockCopies::initialShape (int channels, double sampleRate, int windowSamples)
{
    return { channels, initialBlockCapacity,
             countForSamples (copiedSeconds * sampleRate + windowSamples, expectedShortestBlock) };
}

void BaseAnalyzer::BlockCopies::swap (BlockCopies& other) noexcept
{
    std::swap (buffers, other.buffers);
    std::swap (next, other.next);
    std::swap (shape, other.shape);
    std::swap (shortestBlock, other.shortestBlock);
    std::swap (longestBlock, other.longestBlock);
    std::swap (widestBlock, other.widestBlock);
    std::swap (missed, other.missed);
}

//==================================================================================================
BaseAnalyzer::BaseAnalyzer()
    : DockableComponent (juce::String()),
      settingsButton (std::make_unique<IconButton> (juce::translate ("Settings"), juce::translate ("Show Analyzer Settings")))
{
    startTimer (analysisPeriodMs);
    setWantsKeyboardFocus (false);

    settingsButton->setIconText (iconGlyphText (IconGlyph::wrench));
    settingsButton->setFlat();
    settingsButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withBrightness (0.7f));
    settingsButton->addListener (this);
    addChildComponent (*settingsButton);

    settings.addListener (this);
}

BaseAnalyzer::~BaseAnalyzer()
{
    // An open settings dialog points at the settings and at this analyser.
    delete settingsDialog.getComponent();

    settings.removeListener (this);
    stopTimer();
    settingsButton->removeListener (this);
}

//==================================================================================================
void BaseAnalyzer::write (const Signal32& block)
{
    queueBlock (block, isSilent (block));
    if (positionMode == 0)
        samplePosition += block.getNumSamples();
}

void BaseAnalyzer::write (const Signal32& block, bool silent, std::int64_t position)
{
    queueBlock (block, silent);
    samplePosition = position;
}

bool BaseAnalyzer::isSilent (const Signal32& block)
{
    const int channels = block.getNumChannels();
    const int length = block.getNumSamples();
    if (channels <= 0 || block.isEmpty())
        return true;

    double sumOfSquares = 0.0;
    for (int channel = 0; channel < channels; ++channel)
    {
        float norm = 0.0f;
        kelm::audio::checkVectorStatus (kelm::platform::normL2 (block.getReadPointer (channel), length, norm));
        sumOfSquares += static_cast<double> (norm) * norm;
    }

    return std::sqrt (sumOfSquares / (static_cast<double> (length) * channels)) <= silenceLevel;
}

void BaseAnalyzer::queueBlock (const Signal32& block, bool silent)
{
    // More than a second waiting: the message thread has stalled; start afresh.
    if (queuedSamples.load() > overflowSamples.load())
    {
        std::cerr << "Analyzer queue overflow occurred" << std::endl;
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        emptyQueue();
    }

    if (! silent)
        atRest = false;

    if (atRest)
        return;

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    if (const Signal32* copy = blockCopies.copy (block))
        queue.push (*copy);
    else
        queue.push (block);
    queuedSamples = queue.getNumSamples();
}

void BaseAnalyzer::emptyQueue()
{
    queue.clear();
    queuedSamples = 0;
}

void BaseAnalyzer::reserveQueueSlots (int chunks)
{
    // The queue's ring only grows: fill it once with tiny chunks and let go of them.
    const Signal32 tiny (1, 1, 0.0f);
    for (int index = 0; index < chunks; ++index)
        queue.push (tiny);
    emptyQueue();
}

//==================================================================================================
void BaseAnalyzer::prepare (const SpeakerConfiguration& output)
{
    prepareBase (output);
}

void BaseAnalyzer::prepareBase (const SpeakerConfiguration& output)
{
    const double sampleRate = output.getSampleRate();
    const int window = static_cast<int> (std::nearbyint (sampleRate / chunksPerSecond)); // halves to even

    // Made before the lock and released after it: the audio thread never waits for memory.
    BlockCopies copies;
    copies.allocate (BlockCopies::initialShape (output.getNumSpeakers(), sampleRate, window));

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    configuration = output;
    windowSize = hopSize = window;
    atRest = false;
    reserveQueueSlots (std::max (maximumBlockCopies, static_cast<int> (sampleRate / shortestExpectedHostBlock)));
    blockCopies.swap (copies);
    overflowSamples = static_cast<std::int64_t> (sampleRate);
}

void BaseAnalyzer::reset()
{
    resetBase();
}

void BaseAnalyzer::resetBase()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    emptyQueue();
    atRest = false;
}

void BaseAnalyzer::setTimeInfo (const TimeInfo& info)
{
    timeInfo = info;
    repaint();
}

void BaseAnalyzer::setTimeState (int, int) {}

bool BaseAnalyzer::hasSettings()
{
    return false;
}

BaseAnalyzer::Representations BaseAnalyzer::getSettingsRepresentations()
{
    return {};
}

void BaseAnalyzer::applySettings() {}

//==================================================================================================
void BaseAnalyzer::growBlockCopies()
{
    BlockCopies copies;
    {
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        if (! blockCopies.isShort())
            return;
        copies.allocate (blockCopies.grownShape (configuration.getSampleRate(), windowSize));
    }

    // The old buffers leave with copies, after the lock; the queue keeps those it still holds.
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    blockCopies.swap (copies);
}

void BaseAnalyzer::timerCallback()
{
    growBlockCopies();

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    if (queue.getNumSamples() <= windowSize || atRest)
        return;

    if (windowSize == 0)
    {
        chunk = queue.pop (static_cast<int> (queue.getNumSamples()));
        atRest = ! analyse (chunk, samplePosition.load());
    }
    else
    {
        // The last chunk decides whether the display rests.
        while (queue.getNumSamples() > windowSize)
        {
            chunk.setSize (queue.getNumChannels(), windowSize);
            queue.peekInto (chunk);
            atRest = ! analyse (chunk, samplePosition.load());
            queue.skip (hopSize);
        }
    }
    queuedSamples = queue.getNumSamples();

    repaint();
}

//==================================================================================================
void BaseAnalyzer::resized()
{
    placeSettingsButton();
}

void BaseAnalyzer::placeSettingsButton()
{
    const bool wanted = hasSettings();
    if (settingsButton->isVisible() != wanted)
        settingsButton->setVisible (wanted);
    settingsButton->setBounds (settingsButtonX, getHeight() - settingsButtonSize, settingsButtonSize, settingsButtonSize);
}

void BaseAnalyzer::mouseDoubleClick (const juce::MouseEvent&)
{
    reset();
}

void BaseAnalyzer::buttonClicked (juce::Button* button)
{
    if (button == settingsButton.get())
        showSettingsDialog();
}

void BaseAnalyzer::showSettingsDialog()
{
    // One dialog at a time; a closed one may still wait for its deletion.
    if (settingsDialog != nullptr && settingsDialog->isCurrentlyModal (false))
    {
        settingsDialog->toFront (true);
        return;
    }

    settingsDialog = PropertyEditor::showDialog (juce::translate ("Analyzer Settings"), &settings,
                                                 getSettingsRepresentations(), this,
                                                 [self = juce::Component::SafePointer<BaseAnalyzer> (this)] (int result)
                                                 {
                                                     if (self != nullptr)
                                                         self->settingsDialogClosed (result);
                                                 });
}

void BaseAnalyzer::settingsDialogClosed (int result)
{
    if (result == PropertyEditor::okResult)
        applySettingsLocked();
}

void BaseAnalyzer::propertiesApplied (PropertyEditor&, kelm::PropertyContainer*)
{
    applySettingsLocked();
}

void BaseAnalyzer::propertyChanged (int, const kelm::Variant::Value&)
{
    applySettings();
}

void BaseAnalyzer::applySettingsLocked()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    applySettings();
}
