/*
 * Measures peak, RMS and held peak levels per channel, chunk by chunk, and paints them as bars
 * beside a decibel scale. The timer hands chunks to analyse, which oversamples them in true-peak
 * mode and lets measure update the levels; paint turns these into positions and colours. The
 * levels, the converter and the peak history are shared under meterMutex, which is never held
 * while mutex is being taken. prepare must supply the speakers before there is anything to
 * measure. Component work asked for off the message thread is deferred to it through
 * layoutRefresh.
 */
#include "ui/analyser/LevelMeter.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/properties/Translation.h"
#include "framework/util/MathHelpers.h"
#include "ui/theme/BaseTheme.h"
#include "ui/widgets/Axis.h"
#include "ui/widgets/IconButton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace kelm::ui
{

using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

namespace
{
// Compared with linear held peaks, not decibels: 1e-10 is -200 dB, below the lowest level shown as
// a number.
constexpr float silenceLevel = 1e-10f;
constexpr float lowestShownDecibels = -192.0f;
// Bounds peakHistory for hold times taken from the settings: with chunks of 1/50 s, 60 s is 3000
// entries.
constexpr float maximumPeakHoldSeconds = 60.0f;
constexpr float defaultPeakHoldSeconds = 3.0f;
constexpr float defaultDropRate = 48.0f; // dB per second
// The setting is a divisor: applySettings clamps it to 1..64 and stores the reciprocal, so 4 gives
// 0.25 and a stored 0 cannot divide by zero.
constexpr int maximumDownscaling = 64;
constexpr float scaleMinimum = -100.0f;
constexpr int labelMinimumWidth = 96;

// A level of 0 has no logarithm; minus infinity fails the >= comparisons made below and ends as
// the fixed text in formatDecibels.
float decibelsOf (float level)
{
    return level > 0.0f ? kelm::gainToDecibels (level) : -std::numeric_limits<float>::infinity();
}

// An empty vector has no element to dereference, so it counts as level 0.
float largest (const std::vector<float>& values)
{
    return values.empty() ? 0.0f : *std::max_element (values.begin(), values.end());
}

/** The part of bar between the scale positions from and to (either order), clipped to it. */
juce::Rectangle<int> barSpan (juce::Rectangle<int> bar, bool vertical, float from, float to)
{
    // Position 1 is the top while y grows downwards, hence 1 - position. A bar at y 10 with height
    // 200, from 0 to 0.25, gives edges 210 and 160.
    if (vertical)
    {
        const int a = bar.getY() + (int) ((1.0f - from) * (float) bar.getHeight());
        const int b = bar.getY() + (int) ((1.0f - to) * (float) bar.getHeight());
        // Edges computed from the same position truncate to the same pixel, so adjoining colour
        // segments neither gap nor overlap.
        return juce::Rectangle<int>::leftTopRightBottom (bar.getX(), std::min (a, b), bar.getRight(), std::max (a, b))
            .getIntersection (bar);
    }

    const int a = bar.getX() + (int) (from * (float) bar.getWidth());
    const int b = bar.getX() + (int) (to * (float) bar.getWidth());
    return juce::Rectangle<int>::leftTopRightBottom (std::min (a, b), bar.getY(), std::max (a, b), bar.getBottom())
        .getIntersection (bar);
}

/** A line 2 pixels thick across bar at the scale position, clipped to it. */
juce::Rectangle<int> barLine (juce::Rectangle<int> bar, bool vertical, float position)
{
    if (vertical)
    {
        const int y = bar.getY() + (int) ((1.0f - position) * (float) bar.getHeight());
        // The line straddles its position, so at either end of the bar the clipping leaves one of
        // its two pixels.
        return juce::Rectangle<int> (bar.getX(), y - 1, bar.getWidth(), 2).getIntersection (bar);
    }

    const int x = bar.getX() + (int) (position * (float) bar.getWidth());
    return juce::Rectangle<int> (x - 1, bar.getY(), 2, bar.getHeight()).getIntersection (bar);
}

/** Opaque, and each component 1/1.2 of the way less from white. */
juce::Colour brightenedBarColour (juce::Colour background)
{
    // A component of 0 becomes 255 - 212.5 = 42.5, cut to 42; 255 stays 255, so the result cannot
    // overflow a byte.
    const auto brighten = [] (juce::uint8 component) { return static_cast<juce::uint8> (255.0 - (255.0 - component) / 1.2); };
    return juce::Colour (brighten (background.getRed()), brighten (background.getGreen()), brighten (background.getBlue()));
}

std::string choiceText (const char* text)
{
    return juce::translate (text).toStdString();
}
} // namespace

//==================================================================================================
void LevelMeter::LayoutRefresh::handleAsyncUpdate()
{
    // Runs on the message thread for a prepare or reset made elsewhere. Both may trigger it, but
    // pending triggers merge into one call.
    meter.updateLayout();
    meter.repaint();
}

//==================================================================================================
LevelMeter::LevelMeter() : scale (std::make_unique<Axis>())
{
    title = "Level Meter";
    setName (juce::translate ("Level Meter"));

    // Stored without notification: the owner's restored settings take effect when it sets them.
    settings.setValue (meterScaleSetting, digitalFullScale, false);
    settings.setValue (measurementModeSetting, truePeak, false);
    settings.setValue (peakHoldTimeSetting, defaultPeakHoldSeconds, false);
    settings.setValue (dropRateSetting, defaultDropRate, false);
    settings.setValue (thresholdSetting, -20.0f, false);
    settings.setValue (lowLevelScaleSetting, 4, false);
    // Ties each stored name to its setting id; values an owner saved under a name no longer match
    // once that name changes.
    persistentProperties = { { "METERSCALE-ID", meterScaleSetting },  { "MEASUREMENT-MODE", measurementModeSetting },
                             { "PEAKHOLDTIME", peakHoldTimeSetting }, { "DROPRATE", dropRateSetting },
                             { "MIDLEVEL", thresholdSetting },        { "LOWLEVELSCALE", lowLevelScaleSetting } };

    addAndMakeVisible (*scale);

    // Threshold and minimum coincide at -100 until applySettings brings in the stored threshold.
    setScale (digitalFullScale, scaleMinimum, scaleMinimum);
    scaleHidden = false;
    updateLayout();
    // JUCE calls this only when colours change, so the cached colours need one first reading here.
    colourChanged();
}

LevelMeter::~LevelMeter()
{
    // A refresh still pending would call into a destroyed meter.
    layoutRefresh.cancelPendingUpdate();
}

//==================================================================================================
void LevelMeter::setScale (LevelMeterMode newMode, float newThreshold, float newMinimum)
{
    mode = newMode;
    const auto place = [this] (float top, float lowerMark, float upperMark)
    {
        meterScale.top = top;
        meterScale.lowerMark = lowerMark;
        meterScale.upperMark = upperMark;
    };
    // top is what full scale reads: on kSystem20 a level of 1.0 shows 0 + 20 = 20 dB, so the marks
    // at 0 and 4 lie 20 and 16 dB below full scale. The bar changes colour at the marks.
    switch (newMode)
    {
        case digitalFullScale: place (0.0f, -14.0f, -10.0f); break;
        case kSystem20: place (20.0f, 0.0f, 4.0f); break;
        case kSystem14: place (14.0f, 0.0f, 4.0f); break;
        case kSystem12: place (12.0f, 0.0f, 4.0f); break;
        case invertedScale: place (0.0f, newMinimum, newMinimum); break;
        default: return;
    }

    meterScale.minimum = newMinimum;
    // Keeps the threshold between minimum and top: with -100 and 0, a request for -120 becomes
    // -100 and one for 5 becomes 0.
    meterScale.threshold = newMinimum > newThreshold ? newMinimum : std::min (meterScale.top, newThreshold);

    updateScaleTicks();
    // The resting level depends on the mode (1 when inverted, otherwise 0), so levels from the
    // previous scale cannot be carried over.
    reset();
}

void LevelMeter::updateScaleTicks()
{
    // The axis holds its own range and ticks, so a change to meterScale shows there only after
    // this call.
    scale->setRange (meterScale.minimum, meterScale.top);
    scale->setCustomTicks (meterScale.makeTicks());
}

float LevelMeter::getScalePosition (float level) const
{
    // level is a linear amplitude; the colour marks are in decibels and go through
    // getDecibelPosition instead.
    return meterScale.getPosition (level);
}

void LevelMeter::setTruePeakOversampling (int factor)
{
    // Copied under mutex, which is released before meterMutex is taken: analyse runs with mutex
    // held and then takes meterMutex, so the opposite nesting could deadlock.
    SpeakerConfiguration output;
    {
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        output = configuration;
    }

    const std::lock_guard<std::mutex> lock (meterMutex);
    oversampling = factor;
    // Peaks measured at the old factor would otherwise stay in the held value until their hold
    // time ran out.
    peakHistory.clear();
    // Before the first prepare there is no configuration to convert from; prepare then sets up the
    // converter itself.
    if (factor > 1 && output.getNumSpeakers() > 0 && output.getSampleRate() > 0.0)
        prepareConverter (output);
}

void LevelMeter::prepareConverter (const SpeakerConfiguration& output)
{
    // The caller holds meterMutex and has already set oversampling. At 48000 Hz and factor 4 the
    // target rate is 192000 Hz.
    SpeakerConfiguration oversampled = output;
    oversampled.setSampleRate (output.getSampleRate() * oversampling);
    converter.prepare (output, oversampled);
}

void LevelMeter::setScaleHidden (bool hidden)
{
    // Hides the settings button too, since hasSettings and updateLayout both follow this flag.
    scaleHidden = hidden;
    updateLayout();
}

void LevelMeter::setPeakHoldTime (float seconds)
{
    // Stored as given, without the clamp in applySettings; the next measured chunk trims the
    // history to it.
    peakHoldTime = seconds;
}

//==================================================================================================
void LevelMeter::prepare (const SpeakerConfiguration& output)
{
    // Comes first because the layout and reset below read the speaker count from the configuration
    // it stores.
    prepareBase (output);

    // prepare may run on the processor's thread, where component bounds must not be touched.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateLayout();
    else
        layoutRefresh.triggerAsyncUpdate();

    {
        // Taken here so that a prepare on the processor's thread cannot overlap an analysis.
        const std::lock_guard<std::mutex> lock (meterMutex);
        // With sample peaks the converter stays unprepared; setTruePeakOversampling prepares it
        // when the factor rises.
        if (oversampling > 1)
        {
            // Set before the design, so that the converter designs once.
            using kelm::audio::SampleRateConversion;
            converter.setParameterValue (SampleRateConversion::linearInterpolationIndex, 0.0f, nullptr, true);
            converter.setParameterValue (SampleRateConversion::upSamplingFactorIndex, (float) oversampling, nullptr, true);
            converter.setParameterValue (SampleRateConversion::cutOffScalingIndex, 100.0f, nullptr, true);
            prepareConverter (output);
        }
    }

    // Outside the block above because reset locks meterMutex itself, and a std::mutex cannot be
    // locked twice by one thread. It also sizes the levels for the new speakers.
    reset();
}

void LevelMeter::reset()
{
    std::size_t speakers = 0;
    {
        // The speaker count is read together with the queue being emptied, so both belong to the
        // same configuration.
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        resetBase();
        speakers = static_cast<std::size_t> (configuration.getNumSpeakers());
    }

    {
        const std::lock_guard<std::mutex> lock (meterMutex);
        // Each scale starts at its undeflected end, and a first measurement towards the other end
        // replaces it at once.
        const float start = mode == invertedScale ? 1.0f : 0.0f;
        rmsLevels.assign (speakers, start);
        peakLevels.assign (speakers, start);
        heldPeaks.assign (speakers, start);
        peakHistory.clear();
        if (oversampling > 1)
            converter.reset();
        // The label shows the fixed text of formatDecibels until a chunk above 0 is measured.
        maximumPeak = 0.0f;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
    else
        layoutRefresh.triggerAsyncUpdate();
}

void LevelMeter::setTimeState (int, int state)
{
    // Only state 0 clears the maximum; bars, held peaks and history carry on.
    if (state != 0)
        return;

    {
        const std::lock_guard<std::mutex> lock (meterMutex);
        maximumPeak = 0.0f;
    }
    repaint();
}

//==================================================================================================
bool LevelMeter::analyse (const Signal32& chunk, std::int64_t)
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    // The timer already holds mutex, so configuration can be read directly. Returning false lets
    // the display rest.
    if (configuration.getNumSpeakers() == 0 || configuration.getSampleRate() <= 0.0)
        return false;

    if (oversampling < 2)
        measure (chunk);
    else
        measure (converter.process (chunk, false));

    // On this scale small values are the deflection, so a low held peak says nothing about silence
    // and the display is kept running.
    if (mode == invertedScale)
        return true;
    // Testing held peaks rather than the current chunk keeps the timer working until old peaks
    // have left the history; resting earlier would freeze their marks on screen.
    return largest (heldPeaks) > silenceLevel;
}

void LevelMeter::measure (const Signal32& signal)
{
    // Only the channels that both the signal and the configuration have.
    const int length = signal.getNumSamples();
    // Runs with meterMutex held. peakLevels has one entry per configured speaker since the last
    // reset.
    const int channels = std::min (signal.getNumChannels(), static_cast<int> (peakLevels.size()));
    if (length <= 0 || channels <= 0 || signal.isEmpty())
        return; // the converter has no output yet

    const bool inverted = mode == invertedScale;

    std::vector<float> rms = signal.getChannelRms();
    magnitudes.setSize (channels, length);
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* source = signal.getReadPointer (channel);
        float* magnitude = magnitudes.getWritePointer (channel);
        for (int index = 0; index < length; ++index)
            magnitude[index] = std::fabs (source[index]);
    }
    // The inverted scale treats the smaller value as the stronger one, so minima take the place of
    // maxima here, in follow and in the held peaks.
    std::vector<float> peaks = inverted ? magnitudes.getChannelMinima() : magnitudes.getChannelMaxima();

    // Does not decay: only reset and setTimeState bring it back to 0.
    maximumPeak = std::max (maximumPeak, largest (peaks));

    // Rising values replace the shown ones at once; falling ones decay at the drop rate.
    const double seconds = length / (oversampling * configuration.getSampleRate());
    // The time uses the oversampled rate, so 3840 samples at 4 x 48000 Hz are 0.02 s. At 48 dB/s
    // that is -0.96 dB, a factor of about 0.895 per chunk.
    const auto fall = static_cast<float> (kelm::decibelsToGain (-dropRate * seconds));
    const auto follow = [inverted, fall] (float& shown, float value)
    {
        const bool jumps = inverted ? value < shown : value > shown;
        // With silence as input shown is just multiplied by fall, which gives the set drop rate; a
        // higher input slows the approach.
        shown = jumps ? value : value * (1.0f - fall) + shown * fall;
    };

    const float sqrtTwo = std::sqrt (2.0f); // a full-scale sine reads 1.0
    for (int channel = 0; channel < channels; ++channel)
    {
        follow (peakLevels[(std::size_t) channel], peaks[(std::size_t) channel]);
        // The factor calibrates for sines: a full-scale square wave has an RMS of 1.0 and reads
        // 1.414, about 3 dB over.
        follow (rmsLevels[(std::size_t) channel], rms[(std::size_t) channel] * sqrtTwo);
    }

    // Each history entry stands for one chunk of windowSize input samples.
    peakHistory.push_back (peaks);
    const double sampleRate = configuration.getSampleRate();
    // With 960-sample chunks at 48000 Hz and 3 s, 150 entries last exactly 3 s and stay; the 151st
    // pushes out the oldest. The empty test ends the loop for a negative hold time.
    while (! peakHistory.empty() && windowSize * static_cast<double> (peakHistory.size()) / sampleRate > peakHoldTime)
        peakHistory.pop_front();

    for (std::size_t speaker = 0; speaker < heldPeaks.size(); ++speaker)
    {
        // Starts from the current peaks because a hold time of 0 has just emptied the history.
        // Speakers without a channel in the signal get the resting level.
        float held = speaker < peaks.size() ? peaks[speaker] : (inverted ? 1.0f : 0.0f);
        for (const auto& entry : peakHistory)
            if (speaker < entry.size())
                held = inverted ? std::min (held, entry[speaker]) : std::max (held, entry[speaker]);
        heldPeaks[speaker] = held;
    }
}

//==================================================================================================
bool LevelMeter::hasSettings()
{
    // The button leaves together with the scale, so a bare meter offers no dialog.
    return ! scaleHidden;
}

BaseAnalyzer::Representations LevelMeter::getSettingsRepresentations()
{
    using kelm::MultipleChoiceRepresentation;
    using kelm::TextEditorRepresentation;
    using Suggestions = std::list<std::string>;

    // invertedScale is not among the choices, so the dialog cannot select it; it comes from a
    // setScale call or a stored value.
    const std::vector<std::pair<std::string, LevelMeterMode>> scales {
        { choiceText ("Digital full-scale"), digitalFullScale },
        { choiceText ("K-20 (K-System large theater)"), kSystem20 },
        { choiceText ("K-14 (K-System home theater)"), kSystem14 },
        { choiceText ("K-12 (K-System broadcast)"), kSystem12 },
    };
    const std::vector<std::pair<std::string, MeasurementMode>> measurements {
        { choiceText ("Sample peak"), samplePeak },
        { choiceText ("True peak"), truePeak },
    };

    // The number lists are suggestions, so applySettings and setScale check the values they take
    // from the container.
    return {
        std::make_shared<MultipleChoiceRepresentation<LevelMeterMode>> (meterScaleSetting, kelm::translate ("Meter scales"), scales),
        std::make_shared<MultipleChoiceRepresentation<MeasurementMode>> (measurementModeSetting,
                                                                         kelm::translate ("Measurement mode"), measurements),
        std::make_shared<TextEditorRepresentation> (peakHoldTimeSetting, kelm::translate ("Peak hold time (s)"),
                                                    Suggestions { "3", "5", "10", "30", "60" }),
        std::make_shared<TextEditorRepresentation> (dropRateSetting, kelm::translate ("Level drop rate (dB/s)"),
                                                    Suggestions { "24", "48", "72", "96" }),
        std::make_shared<TextEditorRepresentation> (thresholdSetting, kelm::translate ("Level Scale Threshold (dB)"),
                                                    Suggestions { "-16", "-20", "-24", "-28", "-32", "-36", "-40", "-48" }),
        std::make_shared<TextEditorRepresentation> (lowLevelScaleSetting, kelm::translate ("Downscaling factor for low levels"),
                                                    Suggestions { "1", "2", "4", "6", "8" }),
    };
}

void LevelMeter::applySettings()
{
    // A rate that is not above 0 (also what a text without a number reads as) would hold the
    // bars where they are for ever.
    const float rate = settings.getValue (dropRateSetting, defaultDropRate);
    // The finite test also rejects NaN and infinity, which would spoil the decay factor and,
    // through it, the levels.
    dropRate = std::isfinite (rate) && rate > 0.0f ? rate : defaultDropRate;

    const float hold = settings.getValue (peakHoldTimeSetting, defaultPeakHoldSeconds);
    // std::clamp passes NaN through, and a comparison with NaN is false, so measure would never
    // trim its history.
    peakHoldTime = std::isfinite (hold) ? std::clamp (hold, 0.0f, maximumPeakHoldSeconds) : defaultPeakHoldSeconds;
    setTruePeakOversampling (settings.getValue (measurementModeSetting, truePeak) == truePeak ? 4 : 1);

    // Before setScale, whose ticks depend on it.
    meterScale.lowLevelScale = 1.0f / (float) std::clamp (settings.getValue (lowLevelScaleSetting, 1), 1, maximumDownscaling);
    // Ends in a reset, so applying settings also clears the bars, held peaks and maximum.
    setScale (settings.getValue (meterScaleSetting, digitalFullScale), settings.getValue (thresholdSetting, -20.0f), scaleMinimum);
}

//==================================================================================================
int LevelMeter::getOversampling() const
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    return oversampling;
}

std::vector<float> LevelMeter::getRmsLevels() const
{
    // Copied while the lock is held, so a caller on another thread does not see a chunk half
    // applied; the other getters follow the same rule.
    const std::lock_guard<std::mutex> lock (meterMutex);
    return rmsLevels;
}

std::vector<float> LevelMeter::getPeakLevels() const
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    return peakLevels;
}

std::vector<float> LevelMeter::getHeldPeaks() const
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    return heldPeaks;
}

float LevelMeter::getMaximumPeak() const
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    return maximumPeak;
}

juce::String LevelMeter::formatDecibels (double decibels) const
{
    // -6.0206 gives -6.02, while -192.5 and minus infinity take the fixed text. NaN fails the
    // comparison and lands there too.
    if (decibels >= lowestShownDecibels)
        return juce::String (decibels, 2);
    return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
}

juce::String LevelMeter::getHeldPeakText (int channel) const
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    // A reset can change the number of speakers, so the range is checked under the same lock as
    // the read.
    if (channel < 0 || channel >= static_cast<int> (heldPeaks.size()))
        return {};
    // Adding top turns full-scale decibels into scale decibels: 0.1 on kSystem20 is -20 + 20 =
    // 0.00.
    return formatDecibels (decibelsOf (heldPeaks[(std::size_t) channel]) + meterScale.top);
}

juce::String LevelMeter::getMaximumPeakText() const
{
    const std::lock_guard<std::mutex> lock (meterMutex);
    // The true-peak name needs a factor of at least 4; a factor of 2 oversamples but is still
    // labelled as a plain peak.
    const auto name = oversampling < 4 ? juce::translate ("Peak") : juce::translate ("True peak");
    return name + ": " + formatDecibels (decibelsOf (maximumPeak));
}

//==================================================================================================
bool LevelMeter::isVertical() const noexcept
{
    // Orientation 2 follows the shape, a square counting as vertical; 1 is vertical and other
    // values are horizontal.
    if (orientation == 2)
        return getHeight() >= getWidth();
    return orientation == 1;
}

void LevelMeter::resized()
{
    placeSettingsButton();
    updateLayout();
}

void LevelMeter::updateLayout()
{
    const int width = getWidth();
    const int height = getHeight();
    // Without an area the previous parts stay in place; resized calls again once there is one.
    if (width < 1 || height < 1)
        return;

    int speakers = 0;
    {
        // Held only for the count, as prepare may be replacing the configuration on another
        // thread.
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        speakers = configuration.getNumSpeakers();
    }

    const auto layout = MeterLayout::forStyle (isVertical(), scaleHidden);
    parts = layout.layOut (width, height, speakers);
    settingsButton->setVisible (! scaleHidden);

    scale->setBounds (parts.scale);
    scale->setPlacement (layout.vertical ? Axis::verticalRight : Axis::horizontalTop);
    scale->setVisible (! scaleHidden);
    scale->setLabelMargin (layout.margin + 1);
}

void LevelMeter::colourChanged()
{
    // Read before barColour, which is derived from it.
    backgroundColour = findColour (BaseTheme::meterBackgroundColourId);
    barColour = brightenedBarColour (backgroundColour);
    middleColour = findColour (BaseTheme::meterPeakColourId);
    overloadColour = findColour (BaseTheme::meterOverloadColourId);
    levelColour = findColour (BaseTheme::meterLevelColourId);
}

//==================================================================================================
void LevelMeter::paint (juce::Graphics& g)
{
    // Held for the whole painting, so a prepare on another thread cannot resize the levels between
    // two bars.
    const std::lock_guard<std::mutex> lock (meterMutex);

    g.fillAll (backgroundColour);
    // After a prepare elsewhere the levels already have the new speaker count while the layout
    // still waits for its refresh. Painting then would index past the shorter vector.
    if (peakLevels.size() != parts.bars.size())
        return;

    for (std::size_t channel = 0; channel < parts.bars.size(); ++channel)
        paintBar (g, (int) channel);

    if (parts.label.getWidth() > labelMinimumWidth)
    {
        // The label reads dB relative to full scale on every scale, so it warns from full scale.
        const float decibels = decibelsOf (maximumPeak);
        // Built here rather than with getMaximumPeakText, which would lock the meterMutex already
        // held.
        const auto name = oversampling < 4 ? juce::translate ("Peak") : juce::translate ("True peak");
        g.setColour (decibels >= 0.0f ? overloadColour : juce::Colours::white);
        g.drawText (name + ": " + formatDecibels (decibels), parts.label, juce::Justification::centredTop, true);
    }
}

void LevelMeter::paintBar (juce::Graphics& g, int channel) const
{
    const auto index = (std::size_t) channel;
    const auto bar = parts.bars[index];
    const bool vertical = isVertical();
    if (bar.getWidth() <= 0 || bar.getHeight() <= 0)
        return;

    g.setColour (barColour);
    g.fillRect (bar);

    // Marks and levels both become positions along the bar, so the comparisons below need no
    // decibels.
    const float upper = meterScale.getDecibelPosition (meterScale.upperMark);
    const float lower = meterScale.getDecibelPosition (meterScale.lowerMark);
    const float peak = getScalePosition (peakLevels[index]);
    const float held = getScalePosition (heldPeaks[index]);
    const float rms = getScalePosition (rmsLevels[index]);

    const auto fill = [&g] (juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRect (area);
    };

    if (mode != invertedScale)
    {
        // Stacks up to three segments: on the digital scale a peak of -6 dB fills to -14, then -14
        // to -10, then -10 to -6, each in its own colour.
        fill (barSpan (bar, vertical, 0.0f, std::min (peak, lower)), levelColour);
        if (peak > lower)
            fill (barSpan (bar, vertical, lower, std::min (peak, upper)), middleColour);
        if (upper > lower && peak > upper)
            fill (barSpan (bar, vertical, upper, peak), overloadColour);

        const auto holdColour = held > upper ? overloadColour : (held > lower ? middleColour : levelColour);
        fill (barLine (bar, vertical, held), holdColour);
        // Drawn after the hold line, so the RMS line stays visible where the two meet.
        fill (barLine (bar, vertical, rms), juce::Colours::white);
        // Lights at full scale on every scale, not at the scale's 0, and stays lit as long as the
        // peak is held.
        fill (parts.overloads[index], heldPeaks[index] >= 1.0f ? overloadColour : barColour);
    }
    else
    {
        // Drawn from the top on vertical bars.
        fill (vertical ? barSpan (bar, true, 1.0f, peak) : barSpan (bar, false, 0.0f, peak), overloadColour);
        fill (barLine (bar, vertical, held), overloadColour);
        fill (barLine (bar, vertical, rms), juce::Colours::white);
    }

    // Text and warning share the scale's 0 dB: with top at 20 the limit is a gain of 0.1, so the
    // value changes colour from 0.00 upwards. With top at 0 it is 1.0.
    const float heldDecibels = decibelsOf (heldPeaks[index]) + meterScale.top;
    const bool atOrAboveZero = static_cast<double> (heldPeaks[index])
                               >= kelm::decibelsToGain (-static_cast<double> (meterScale.top));
    g.setColour (atOrAboveZero ? overloadColour : juce::Colours::white);
    g.setFont (juce::Font());
    g.drawText (formatDecibels (heldDecibels), parts.values[index],
                vertical ? juce::Justification::centredBottom : juce::Justification::centredRight, false);
}

} // namespace kelm::ui

//==================================================================================================
// The settings hold the meter's enumerations; the framework handles them as int. An explicit
// instantiation belongs to its template's namespace, so these stay outside the toolkit's.
template class kelm::MultipleChoiceRepresentation<kelm::ui::LevelMeter::LevelMeterMode>;
template class kelm::MultipleChoiceRepresentation<kelm::ui::LevelMeter::MeasurementMode>;
