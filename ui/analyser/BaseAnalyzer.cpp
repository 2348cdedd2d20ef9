#include "ui/analyser/BaseAnalyzer.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/VectorMeasures.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/IconButton.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace kelm::ui
{

using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

namespace
{
constexpr int analysisPeriodMs = 40;
constexpr double chunksPerSecond = 50.0;
constexpr double silenceLevel = 1e-10;
constexpr int settingsButtonSize = 28;
constexpr int settingsButtonX = 4;

// The ring holds the overflow limit (one second) and room for the blocks that arrive until the
// timer drops the overflowed audio.
constexpr double ringSeconds = 1.25;

/** Holds a flag for a scope: tried once (the audio thread, which must not wait), or waited for
    (prepare, which waits for at most one block copy). */
class FlagHold
{
public:
    enum Mode
    {
        tryOnce,
        waitForIt
    };

    FlagHold (std::atomic<bool>& flagToHold, Mode mode) noexcept : flag (flagToHold)
    {
        held = ! flag.exchange (true, std::memory_order_acquire);
        while (! held && mode == waitForIt)
        {
            std::this_thread::yield();
            held = ! flag.exchange (true, std::memory_order_acquire);
        }
    }

    ~FlagHold()
    {
        if (held)
            flag.store (false, std::memory_order_release);
    }

    FlagHold (const FlagHold&) = delete;
    FlagHold& operator= (const FlagHold&) = delete;

    bool isHeld() const noexcept { return held; }

private:
    std::atomic<bool>& flag;
    bool held = false;
};

/** The ring's parts from running position, count samples long: the part up to the ring's end,
    then the part from its start. */
struct RingSpan
{
    int start = 0;
    int first = 0;
    int second = 0;
};

RingSpan ringSpan (std::int64_t position, int count, int capacity) noexcept
{
    RingSpan span;
    span.start = capacity > 0 ? static_cast<int> (position % capacity) : 0;
    span.first = std::min (count, capacity - span.start);
    span.second = count - span.first;
    return span;
}
} // namespace

//==================================================================================================
DockableComponent::DockableComponent (const juce::String& componentName) : juce::Component (componentName) {}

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
    // Only prepare holds the ring for longer, while it swaps it: then the block is lost.
    const FlagHold ringHold (ringInUse, FlagHold::tryOnce);
    if (! ringHold.isHeld())
    {
        ++droppedBlocks;
        return;
    }

    // More than a second waiting: the message thread has stalled. The reader drops what waits
    // now when it next runs; this block is kept.
    if (waitingSamples() > overflowSamples.load())
    {
        droppedBefore = writtenSamples.load();
        ++overflows;
    }

    if (! silent)
        atRest = false;

    if (atRest)
        return;

    if (! copyIntoRing (block))
        ++droppedBlocks;

    if (! silent)
    {
        // After the samples, then the flag again: a timer that decided to rest before this
        // either sees the new end and wakes, or its rest is overwritten here.
        soundEnd = writtenSamples.load();
        atRest = false;
    }
}

bool BaseAnalyzer::copyIntoRing (const Signal32& block)
{
    const int length = block.getNumSamples();
    if (length <= 0 || block.isEmpty())
        return true;

    const std::int64_t written = writtenSamples.load (std::memory_order_relaxed); // this thread's own
    const int count = std::min (length, ringCapacity - static_cast<int> (written - readSamples.load (std::memory_order_acquire)));
    const RingSpan span = ringSpan (written, count, ringCapacity);
    const int rows = ring.getNumChannels();
    const int copiedRows = std::min (rows, block.getNumChannels());

    for (int row = 0; row < rows; ++row)
    {
        float* destination = ring.getWritePointer (row);
        if (row < copiedRows)
        {
            const float* source = block.getReadPointer (row);
            kelm::audio::copyFloats (source, destination + span.start, span.first);
            kelm::audio::copyFloats (source + span.first, destination, span.second);
        }
        else
        {
            kelm::audio::zeroFloats (destination + span.start, span.first);
            kelm::audio::zeroFloats (destination, span.second);
        }
    }

    // Publishes the samples to the reader.
    writtenSamples.store (written + count, std::memory_order_release);
    return count == length;
}

std::int64_t BaseAnalyzer::getNumQueuedSamples() const noexcept
{
    return waitingSamples();
}

int BaseAnalyzer::samplesInRing() const noexcept
{
    return static_cast<int> (writtenSamples.load (std::memory_order_acquire) - readSamples.load (std::memory_order_relaxed));
}

std::int64_t BaseAnalyzer::waitingSamples() const noexcept
{
    return writtenSamples.load() - std::max (readSamples.load(), droppedBefore.load());
}

void BaseAnalyzer::dropOverflowedSamples()
{
    const std::int64_t asked = droppedBefore.load() - readSamples.load();
    if (asked > 0)
        skipSamples (static_cast<int> (std::min<std::int64_t> (asked, samplesInRing())));
}

void BaseAnalyzer::emptyQueue()
{
    skipSamples (samplesInRing());
}

void BaseAnalyzer::skipSamples (int count)
{
    // Hands the samples' room back to the writer.
    readSamples.store (readSamples.load (std::memory_order_relaxed) + count, std::memory_order_release);
}

void BaseAnalyzer::peekIntoChunk()
{
    const RingSpan span = ringSpan (readSamples.load (std::memory_order_relaxed), chunk.getNumSamples(), ringCapacity);
    for (int row = 0; row < chunk.getNumChannels(); ++row)
    {
        const float* source = ring.getReadPointer (row);
        float* destination = chunk.getWritePointer (row);
        kelm::audio::copyFloats (source + span.start, destination, span.first);
        kelm::audio::copyFloats (source, destination + span.first, span.second);
    }
}

//==================================================================================================
void BaseAnalyzer::prepare (const SpeakerConfiguration& output)
{
    prepareBase (output);
}

void BaseAnalyzer::prepareBase (const SpeakerConfiguration& output)
{
    const double sampleRate = std::max (output.getSampleRate(), 0.0);
    const int window = static_cast<int> (std::nearbyint (sampleRate / chunksPerSecond)); // halves to even
    const int channels = output.getNumSpeakers();
    const int capacity = window > 0 && channels > 0 ? static_cast<int> (std::ceil (ringSeconds * sampleRate)) + window : 0;

    // Made before the locks and released after them: the audio thread never waits for memory.
    Signal32 newRing = capacity > 0 ? Signal32 (channels, capacity, 0.0f) : Signal32();
    Signal32 newChunk = capacity > 0 ? Signal32 (channels, window, 0.0f) : Signal32();

    const std::lock_guard<std::recursive_mutex> lock (mutex);
    configuration = output;
    windowSize = hopSize = window;
    {
        const FlagHold ringHold (ringInUse, FlagHold::waitForIt);
        std::swap (ring, newRing);
        ringCapacity = capacity;
        writtenSamples = 0;
        readSamples = 0;
        droppedBefore = 0;
        soundEnd = 0;
        overflowSamples = static_cast<std::int64_t> (sampleRate);
        atRest = false;
    }
    std::swap (chunk, newChunk);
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
void BaseAnalyzer::timerCallback()
{
    // The audio thread never takes this lock, so the timer may hold it while it analyses.
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    dropOverflowedSamples();
    if (samplesInRing() <= windowSize || atRest || windowSize <= 0)
        return;

    bool lastChunkHeldSignal = true;
    while (samplesInRing() > windowSize)
    {
        peekIntoChunk();
        lastChunkHeldSignal = analyse (chunk, samplePosition.load());
        skipSamples (hopSize);
    }

    // A silent last chunk rests the display, unless samples of a sound still wait (the end of a
    // sound short of a chunk, or a block the audio thread wrote meanwhile): resting would drop
    // the silence that completes their chunk.
    if (! lastChunkHeldSignal && readSamples.load() >= soundEnd.load())
    {
        atRest = true;
        if (readSamples.load() < soundEnd.load())
            atRest = false;
    }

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

    settingsDialog = PropertyEditor::showDialog (juce::translate ("Analyzer Settings"), &settings, getSettingsRepresentations(),
                                                 this,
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

} // namespace kelm::ui
