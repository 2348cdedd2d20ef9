#include "ui/analyser/BaseAnalyzer.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/signal/VectorError.h"
#include "framework/signal/VectorOps.h"
#include "platform/vector/VectorMeasures.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/IconButton.h"

#include <algorithm>
#include <cmath>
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

// The ring holds the overflow limit (one second) and room for the blocks that arrive until the
// timer drops the overflowed audio.
constexpr double ringSeconds = 1.25;
} // namespace

//==================================================================================================
DockableComponent::DockableComponent (const juce::String& componentName)
    : juce::Component (componentName)
{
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
    // Only prepare takes this lock, for as long as it swaps the ring: then the block is lost.
    const juce::SpinLock::ScopedTryLockType ringLock (ringReplacement);
    if (! ringLock.isLocked())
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
}

bool BaseAnalyzer::copyIntoRing (const Signal32& block)
{
    const int length = block.getNumSamples();
    if (length <= 0 || block.isEmpty())
        return true;

    const int rows = ring.getNumChannels();
    const int count = std::min (length, ringFifo.getFreeSpace());
    const int copiedRows = std::min (rows, block.getNumChannels());

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    ringFifo.prepareToWrite (count, start1, size1, start2, size2);
    for (int row = 0; row < rows; ++row)
    {
        float* destination = ring.getWritePointer (row);
        if (row < copiedRows)
        {
            const float* source = block.getReadPointer (row);
            kelm::audio::copyFloats (source, destination + start1, size1);
            kelm::audio::copyFloats (source + size1, destination + start2, size2);
        }
        else
        {
            kelm::audio::zeroFloats (destination + start1, size1);
            kelm::audio::zeroFloats (destination + start2, size2);
        }
    }
    ringFifo.finishedWrite (size1 + size2);
    writtenSamples += size1 + size2;
    return size1 + size2 == length;
}

std::int64_t BaseAnalyzer::getNumQueuedSamples() const noexcept
{
    return waitingSamples();
}

std::int64_t BaseAnalyzer::waitingSamples() const noexcept
{
    return writtenSamples.load() - std::max (readSamples.load(), droppedBefore.load());
}

void BaseAnalyzer::dropOverflowedSamples()
{
    const std::int64_t asked = droppedBefore.load() - readSamples.load();
    if (asked > 0)
        skipSamples (static_cast<int> (std::min<std::int64_t> (asked, ringFifo.getNumReady())));
}

void BaseAnalyzer::emptyQueue()
{
    skipSamples (ringFifo.getNumReady());
}

void BaseAnalyzer::skipSamples (int count)
{
    ringFifo.finishedRead (count);
    readSamples += count;
}

void BaseAnalyzer::peekIntoChunk()
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    ringFifo.prepareToRead (chunk.getNumSamples(), start1, size1, start2, size2);
    for (int row = 0; row < chunk.getNumChannels(); ++row)
    {
        const float* source = ring.getReadPointer (row);
        float* destination = chunk.getWritePointer (row);
        kelm::audio::copyFloats (source + start1, destination, size1);
        kelm::audio::copyFloats (source + start2, destination + size1, size2);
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
        const juce::SpinLock::ScopedLockType ringLock (ringReplacement);
        std::swap (ring, newRing);
        ringFifo.setTotalSize (capacity + 1); // a fifo of n holds n - 1
        writtenSamples = 0;
        readSamples = 0;
        droppedBefore = 0;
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
    if (ringFifo.getNumReady() <= windowSize || atRest || windowSize <= 0)
        return;

    // The last chunk decides whether the display rests.
    while (ringFifo.getNumReady() > windowSize)
    {
        peekIntoChunk();
        atRest = ! analyse (chunk, samplePosition.load());
        skipSamples (hopSize);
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
