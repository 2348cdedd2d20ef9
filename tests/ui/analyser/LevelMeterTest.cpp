/*
 * Tests a level meter from the samples it is given to the pixels it paints. Most tests pass chunks
 * straight to analyse(), which updates the bars, the RMS levels, the held peaks and the maximum;
 * one test goes through write() and the timer. The scale, set directly or through the settings,
 * turns those levels into bar positions, axis ticks and texts. prepare() has to come before a
 * chunk, since it sets the number of channels, and the painting tests also need a size. Painting
 * goes into an image whose pixels are compared with the theme's colours.
 */
#include "ui/analyser/LevelMeter.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "ui/theme/DarkTheme.h"
#include "ui/widgets/Axis.h"

#include "tests/ui/theme/ThemeTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kelm::ui
{
namespace
{
using kelm::audio::Signal32;
using kelm::audio::SpeakerConfiguration;

constexpr double sampleRate = 48000.0;
constexpr int chunkLength = 960; // 1/50 s at 48 kHz
constexpr double pi = 3.14159265358979323846;

/** amplitude x sin(2 pi f n / fs + phase) in every channel. */
Signal32 sine (int channels, int length, double frequency, double phaseRadians, float amplitude = 1.0f)
{
    // The angle is computed in double and only the result becomes float, so rounding does not
    // shift the phase in long signals.
    Signal32 signal (channels, length);
    for (int channel = 0; channel < channels; ++channel)
        for (int index = 0; index < length; ++index)
            signal.getWritePointer (channel)[index] = amplitude
                                                      * static_cast<float> (
                                                          std::sin (2.0 * pi * frequency * index / sampleRate + phaseRadians));
    return signal;
}

Signal32 silence (int channels, int length = chunkLength)
{
    return Signal32 (channels, length, 0.0f);
}

/** Silence with one sample of the given magnitude per channel. */
Signal32 peaks (const std::vector<float>& values, int length = chunkLength)
{
    // One sample per channel, a third of the way into the chunk. It is negative, so that only a
    // meter that looks at magnitudes finds it. The size of the list sets the number of channels.
    Signal32 signal (static_cast<int> (values.size()), length, 0.0f);
    for (std::size_t channel = 0; channel < values.size(); ++channel)
        signal.getWritePointer (static_cast<int> (channel))[length / 3] = -values[channel];
    return signal;
}

class LevelMeterTest : public theme_test::GuiTest
{
protected:
    LevelMeterTest()
    {
        meter.stopTimer(); // the tests drive the analysis themselves
        meter.setLookAndFeel (&theme);
    }

    // JUCE requires that a look-and-feel is no longer in use when it is deleted, so the meter lets
    // go of the theme before the members are destroyed.
    ~LevelMeterTest() override { meter.setLookAndFeel (nullptr); }

    void prepare (int channels, int oversampling)
    {
        // The factor is set first, so that prepare() already finds it. 1 reads the samples as they
        // are; 4 looks for peaks between them.
        meter.setTruePeakOversampling (oversampling);
        meter.prepare (SpeakerConfiguration (channels, sampleRate));
    }

    // Bypasses the queue, so one call is exactly one chunk of 1/50 s. The result is the meter's
    // verdict: true while it has something to show, false when it may rest.
    bool feed (const Signal32& chunk) { return meter.analyse (chunk, 0); }

    /** Feeds length samples of signal in chunks of 1/50 s. */
    void feedInChunks (const Signal32& signal)
    {
        // A remainder shorter than a chunk is left out, so callers pass whole multiples of the
        // chunk length.
        for (int start = 0; start + chunkLength <= signal.getNumSamples(); start += chunkLength)
            feed (signal.getRange (start, chunkLength));
    }

    juce::Image render()
    {
        auto image = theme_test::blankImage (meter.getWidth(), meter.getHeight());
        juce::Graphics g (image);
        // Calling paint() directly draws the meter alone. Child components such as the axis and
        // the settings button are not in the image and cannot disturb the pixel checks.
        meter.paint (g);
        return image;
    }

    juce::Colour themeColour (int id) const { return theme.findColour (id); }

    // Declared before the meter and therefore destroyed after it, as members are destroyed in
    // reverse order.
    DarkTheme theme;
    LevelMeter meter;
};

//==================================================================================================
TEST_F (LevelMeterTest, SettingsAndTheirPersistentNames)
{
    const kelm::PropertyNameList expected { { "METERSCALE-ID", 0 }, { "MEASUREMENT-MODE", 1 }, { "PEAKHOLDTIME", 2 },
                                            { "DROPRATE", 3 },      { "MIDLEVEL", 4 },         { "LOWLEVELSCALE", 5 } };
    EXPECT_EQ (meter.getPersistentProperties(), expected);

    auto& settings = meter.getSettings();
    // The second argument is what a missing property would return. It differs from the expected
    // default in each of these checks, so a setting that was not registered fails the test.
    EXPECT_EQ (settings.getValue (0, LevelMeter::kSystem12), LevelMeter::digitalFullScale);
    EXPECT_EQ (settings.getValue (1, LevelMeter::samplePeak), LevelMeter::truePeak);
    EXPECT_FLOAT_EQ (settings.getValue (2, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ (settings.getValue (3, 0.0f), 48.0f);
    EXPECT_FLOAT_EQ (settings.getValue (4, 0.0f), -20.0f);
    EXPECT_EQ (settings.getValue (5, 0), 4);

    // The persistent forms are the enumerations as int.
    EXPECT_EQ (settings.getProperty (0)->toString(), "0");
    EXPECT_EQ (settings.getProperty (1)->toString(), "1");
}

TEST_F (LevelMeterTest, StartsAsADigitalFullScaleTruePeakMeterWithAScale)
{
    EXPECT_EQ (meter.getName(), "Level Meter");
    EXPECT_EQ (meter.getTitle(), "Level Meter");
    EXPECT_EQ (meter.getMode(), LevelMeter::digitalFullScale);
    // The stored threshold is already -20, but it takes effect only when settings are applied.
    // Until then the threshold equals the minimum, and the scale has no compressed part.
    EXPECT_FLOAT_EQ (meter.getThreshold(), -100.0f);
    EXPECT_FLOAT_EQ (meter.getMinimum(), -100.0f);
    // The factor is the reciprocal of the setting: a downscaling of 4 gives 0.25.
    EXPECT_FLOAT_EQ (meter.getLowLevelScale(), 0.25f);
    EXPECT_FLOAT_EQ (meter.getDropRate(), 48.0f);
    EXPECT_FLOAT_EQ (meter.getPeakHoldTime(), 3.0f);
    EXPECT_EQ (meter.getOversampling(), 4);
    EXPECT_TRUE (meter.hasSettings());
    EXPECT_TRUE (meter.getAxis().isVisible());
    EXPECT_EQ (meter.getAxis().getParentComponent(), &meter);
}

TEST_F (LevelMeterTest, SettingsDialogRows)
{
    const auto representations = meter.getSettingsRepresentations();
    // The loop below steps through the rows without looking for their end, so the count has to be
    // right before it starts.
    ASSERT_EQ (representations.size(), 6u);

    struct Row
    {
        int id;
        int kind;
        const char* name;
        std::list<std::string> suggestions;
    };

    const std::vector<Row> expected {
        { 0, 2, "Meter scales", {} },
        { 1, 2, "Measurement mode", {} },
        { 2, 0, "Peak hold time (s)", { "3", "5", "10", "30", "60" } },
        { 3, 0, "Level drop rate (dB/s)", { "24", "48", "72", "96" } },
        { 4, 0, "Level Scale Threshold (dB)", { "-16", "-20", "-24", "-28", "-32", "-36", "-40", "-48" } },
        { 5, 0, "Downscaling factor for low levels", { "1", "2", "4", "6", "8" } },
    };

    auto representation = representations.begin();
    for (const auto& row : expected)
    {
        SCOPED_TRACE (row.name);
        const auto& r = **representation++;
        EXPECT_EQ (r.getPropertyId(), row.id);
        EXPECT_EQ (r.getType(), row.kind);
        EXPECT_EQ (r.getName(), row.name);
        // Only the text rows have suggestions. For the two choice rows the cast gives null and the
        // comparison is skipped.
        if (const auto* text = dynamic_cast<const kelm::TextEditorRepresentation*> (&r))
        {
            EXPECT_EQ (text->getSuggestions(), row.suggestions);
        }
    }

    // A cast to a reference throws std::bad_cast if the row is of another type, so no null check
    // is needed.
    const auto& scales = dynamic_cast<const kelm::MultipleChoiceBase&> (*representations.front());
    // Four modes are offered. The inverted scale is not among them; the tests here reach it only
    // through setScale().
    const kelm::MultipleChoiceBase::Choices expectedScales { { "Digital full-scale", 0 },
                                                             { "K-20 (K-System large theater)", 1 },
                                                             { "K-14 (K-System home theater)", 2 },
                                                             { "K-12 (K-System broadcast)", 3 } };
    EXPECT_EQ (scales.getChoices(), expectedScales);
    EXPECT_TRUE (scales.makeValue (2) != nullptr);
    // The value made for a choice has to hold the enumeration type, not a plain int, because it is
    // read back as that type.
    EXPECT_EQ (kelm::Variant::get<LevelMeter::LevelMeterMode> (scales.makeValue (2)), LevelMeter::kSystem14);

    const auto& measurement = dynamic_cast<const kelm::MultipleChoiceBase&> (**std::next (representations.begin()));
    const kelm::MultipleChoiceBase::Choices expectedModes { { "Sample peak", 0 }, { "True peak", 1 } };
    EXPECT_EQ (measurement.getChoices(), expectedModes);
    EXPECT_EQ (measurement.getSelectedValue (meter.getSettings()), 1);
}

//==================================================================================================
TEST_F (LevelMeterTest, ScalesByMode)
{
    struct Case
    {
        LevelMeter::LevelMeterMode mode;
        float top;
        float lower;
        float upper;
    };

    // The top is the scale value of digital full scale, for example 20 on K-20. The two marks are
    // values on the meter's own scale: 0 and 4 on the K scales, -14 and -10 on the digital one. On
    // the inverted scale both lie at the minimum, which is -90 here.
    const std::vector<Case> cases {
        { LevelMeter::digitalFullScale, 0.0f, -14.0f, -10.0f }, { LevelMeter::kSystem20, 20.0f, 0.0f, 4.0f },
        { LevelMeter::kSystem14, 14.0f, 0.0f, 4.0f },           { LevelMeter::kSystem12, 12.0f, 0.0f, 4.0f },
        { LevelMeter::invertedScale, 0.0f, -90.0f, -90.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        meter.setScale (c.mode, -30.0f, -90.0f);
        EXPECT_EQ (meter.getMode(), c.mode);
        EXPECT_FLOAT_EQ (meter.getScaleTop(), c.top);
        EXPECT_FLOAT_EQ (meter.getLowerMark(), c.lower);
        EXPECT_FLOAT_EQ (meter.getUpperMark(), c.upper);
        EXPECT_FLOAT_EQ (meter.getThreshold(), -30.0f);
        EXPECT_FLOAT_EQ (meter.getMinimum(), -90.0f);
        const auto range = meter.getAxis().getRange();
        EXPECT_DOUBLE_EQ (range.first, -90.0);
        EXPECT_DOUBLE_EQ (range.second, c.top);
    }
}

TEST_F (LevelMeterTest, ThresholdStaysInsideTheScale)
{
    struct Case
    {
        LevelMeter::LevelMeterMode mode;
        float threshold;
        float minimum;
        float expected;
    };

    // The threshold is limited to the range from the minimum to the top of the scale. 10 on the
    // digital scale becomes 0, -120 becomes the minimum of -100, and 20 on K-14 becomes 14. A
    // threshold equal to the top is kept.
    const std::vector<Case> cases {
        { LevelMeter::digitalFullScale, 10.0f, -100.0f, 0.0f }, { LevelMeter::digitalFullScale, -120.0f, -100.0f, -100.0f },
        { LevelMeter::kSystem20, -30.0f, -100.0f, -30.0f },     { LevelMeter::kSystem14, 20.0f, -100.0f, 14.0f },
        { LevelMeter::kSystem12, 12.0f, -60.0f, 12.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.threshold);
        meter.setScale (c.mode, c.threshold, c.minimum);
        EXPECT_FLOAT_EQ (meter.getThreshold(), c.expected);
    }
}

TEST_F (LevelMeterTest, AnUnknownModeIsOnlyStored)
{
    meter.setScale (LevelMeter::kSystem14, -24.0f, -80.0f);
    meter.setScale (static_cast<LevelMeter::LevelMeterMode> (9), -10.0f, -50.0f);
    EXPECT_EQ (static_cast<int> (meter.getMode()), 9);
    // The top, the threshold and the minimum are still those of the K-14 call before; the new
    // threshold and minimum are ignored together with the unknown mode.
    EXPECT_FLOAT_EQ (meter.getScaleTop(), 14.0f);
    EXPECT_FLOAT_EQ (meter.getThreshold(), -24.0f);
    EXPECT_FLOAT_EQ (meter.getMinimum(), -80.0f);
}

TEST_F (LevelMeterTest, PositionsOnTheScale)
{
    struct Case
    {
        const char* what;
        LevelMeter::LevelMeterMode mode;
        float threshold;
        float minimum;
        int downscaling;
        float levelDb; // dBFS; -1000 means silence
        float expected;
    };

    // Above the threshold a decibel counts fully, below it only 1/downscaling. With a top of 0,
    // threshold -20, minimum -100 and factor 4 the scale is 20 + 80 / 4 = 40 units long. -60 dB
    // lies (100 - 60) / 4 = 10 units up, which is 0.25, and +4 dB lies at 44 / 40 = 1.1. On K-20
    // the length is 40 + 80 / 4 = 60 units, and -40 dBFS reads -20, which is 20 units up.
    const std::vector<Case> cases {
        { "full scale", LevelMeter::digitalFullScale, -20, -100, 4, 0, 1.0f },
        { "threshold", LevelMeter::digitalFullScale, -20, -100, 4, -20, 0.5f },
        { "compressed", LevelMeter::digitalFullScale, -20, -100, 4, -60, 0.25f },
        { "minimum", LevelMeter::digitalFullScale, -20, -100, 4, -100, 0.0f },
        { "below minimum", LevelMeter::digitalFullScale, -20, -100, 4, -140, 0.0f },
        { "silence", LevelMeter::digitalFullScale, -20, -100, 4, -1000, 0.0f },
        { "above full scale", LevelMeter::digitalFullScale, -20, -100, 4, 4, 1.1f },
        { "no compressed part", LevelMeter::digitalFullScale, -60, -60, 4, -30, 0.5f },
        { "no compressed part, minimum", LevelMeter::digitalFullScale, -60, -60, 4, -60, 0.0f },
        { "no compressed part, below", LevelMeter::digitalFullScale, -60, -60, 4, -75, 0.0f },
        { "uncompressed", LevelMeter::digitalFullScale, -20, -100, 1, -50, 0.5f },
        { "K-20 full scale", LevelMeter::kSystem20, -20, -100, 4, 0, 1.0f },
        { "K-20 threshold (-40 dBFS)", LevelMeter::kSystem20, -20, -100, 4, -40, 20.0f / 60.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The downscaling is stored first, because applying settings can set the scale again from
        // the stored values. That would replace the threshold and minimum of the case if it came
        // after setScale().
        meter.getSettings().setValue (LevelMeter::lowLevelScaleSetting, c.downscaling, true);
        meter.setScale (c.mode, c.threshold, c.minimum);
        // getScalePosition() takes a linear magnitude, so the decibels are converted: -20 dB
        // becomes 0.1. Silence is passed as 0, which no finite decibel value gives.
        const float level = c.levelDb <= -1000.0f ? 0.0f : std::pow (10.0f, c.levelDb / 20.0f);
        EXPECT_NEAR (meter.getScalePosition (level), c.expected, 1e-5f);
    }
}

TEST_F (LevelMeterTest, ScaleTicksLeaveOutValuesOffTheScale)
{
    meter.prepare (SpeakerConfiguration (2, sampleRate));
    meter.setSize (100, 600);
    meter.setScale (LevelMeter::digitalFullScale, -20.0f, -60.0f);

    const auto& ticks = meter.getAxis().getTicks();
    // front(), back() and the second tick are read below, so an empty list has to stop the test
    // here.
    ASSERT_FALSE (ticks.empty());

    // The bottom of a -60 dB scale is labelled -60, not with a value below the scale.
    EXPECT_EQ (ticks.front().label, "-60");
    EXPECT_NEAR (ticks.front().position, 0.0f, 1e-6f);
    EXPECT_EQ (ticks[1].label, "-50");

    EXPECT_EQ (ticks.back().label, "0");
    EXPECT_FLOAT_EQ (ticks.back().position, 1.0f);
    for (const auto& tick : ticks)
    {
        EXPECT_GE (tick.position, 0.0f);
        EXPECT_LE (tick.position, 1.0f);
        // The label is checked as well as the position, since a value below the scale could be
        // drawn at position 0 and still carry a wrong number.
        EXPECT_GE (tick.label.getIntValue(), -60) << tick.label;
        EXPECT_LE (tick.label.getIntValue(), 0) << tick.label;
    }

    // On K-20 the ticks reach +20.
    meter.setScale (LevelMeter::kSystem20, -20.0f, -60.0f);
    EXPECT_EQ (meter.getAxis().getTicks().front().label, "-60");
    EXPECT_EQ (meter.getAxis().getTicks().back().label, "20");
}

TEST_F (LevelMeterTest, ScaleTicksFollowEverySettingsChange)
{
    meter.prepare (SpeakerConfiguration (2, sampleRate));
    meter.setSize (100, 600);

    // Each setting applied alone, as the settings dialog does for a changed row.
    const std::vector<std::pair<int, kelm::Variant::Value>> changes {
        { LevelMeter::lowLevelScaleSetting, kelm::Variant::make (1) },
        { LevelMeter::thresholdSetting, kelm::Variant::make (-40.0f) },
        { LevelMeter::lowLevelScaleSetting, kelm::Variant::make (8) },
        { LevelMeter::meterScaleSetting, kelm::Variant::make (LevelMeter::kSystem14) },
        { LevelMeter::lowLevelScaleSetting, kelm::Variant::make (2) },
    };

    // The changes add up: each one is applied to the scale that the earlier ones left behind.
    for (const auto& [id, value] : changes)
    {
        SCOPED_TRACE (id);
        meter.getSettings().setProperty (id, value, true);
        const auto& ticks = meter.getAxis().getTicks();
        ASSERT_FALSE (ticks.empty());
        for (const auto& tick : ticks)
        {
            // A label is a value on the meter's own scale, while a level is relative to full
            // scale, so the top is subtracted first. On K-14 the label 0 stands for -14 dBFS, a
            // magnitude of about 0.2.
            const float level = std::pow (10.0f, ((float) tick.label.getIntValue() - meter.getScaleTop()) / 20.0f);
            // Ticks that were kept from before the change would no longer agree with the position
            // the meter now computes for the same level.
            EXPECT_NEAR (tick.position, meter.getScalePosition (level), 1e-5f) << tick.label;
        }
    }
}

//==================================================================================================
TEST_F (LevelMeterTest, SamplePeakAndTruePeakOfKnownSignals)
{
    struct Case
    {
        const char* what;
        double frequency;
        double phaseDegrees;
        float amplitude;
        int oversampling;
        float expectedHeld;
        float tolerance;
    };

    // At a quarter of the sample rate and 45 degrees each sample lies at plus or minus 0.7071, and
    // the crests of 1.0 fall between the samples. Only the oversampled reading finds them. At 1
    // kHz a period has 48 samples and one of them hits the crest, so both readings agree.
    const std::vector<Case> cases {
        { "1 kHz, sample peak", 1000.0, 0.0, 1.0f, 1, 1.0f, 1e-4f },
        { "1 kHz, true peak", 1000.0, 0.0, 1.0f, 4, 1.0f, 0.005f },
        { "fs/4 at 45 degrees, sample peak", sampleRate / 4, 45.0, 1.0f, 1, 0.70711f, 1e-4f },
        { "fs/4 at 45 degrees, true peak", sampleRate / 4, 45.0, 1.0f, 4, 1.0f, 0.005f },
        { "fs/4 at 45 degrees, half scale, true peak", sampleRate / 4, 45.0, 0.5f, 4, 0.5f, 0.0025f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        prepare (2, c.oversampling);
        // The default of 3 s would hold the peaks of all ten chunks, including the first, in which
        // the signal starts abruptly.
        meter.setPeakHoldTime (0.02f); // one chunk: the held peak is the last chunk's

        feedInChunks (sine (2, 10 * chunkLength, c.frequency, c.phaseDegrees * pi / 180.0, c.amplitude));

        const auto held = meter.getHeldPeaks();
        ASSERT_EQ (held.size(), 2u);
        EXPECT_NEAR (held[0], c.expectedHeld, c.tolerance);
        EXPECT_NEAR (held[1], c.expectedHeld, c.tolerance);
        // Only the part before the colon is compared. It names the kind of measurement, which
        // follows from the oversampling factor.
        EXPECT_EQ (meter.getMaximumPeakText().upToFirstOccurrenceOf (":", false, false),
                   c.oversampling == 4 ? "True peak" : "Peak");
    }
}

TEST_F (LevelMeterTest, RmsLineOfAFullScaleSineReadsOne)
{
    prepare (1, 1);
    // A chunk of 960 samples holds exactly 20 periods of 1 kHz, so no partial period disturbs the
    // mean.
    feedInChunks (sine (1, 5 * chunkLength, 1000.0, 0.0));
    // The plain RMS of this sine would be 0.7071. The meter reads 1, so its RMS line meets the
    // peak for a sine.
    EXPECT_NEAR (meter.getRmsLevels()[0], 1.0f, 1e-3f);
    EXPECT_NEAR (meter.getPeakLevels()[0], 1.0f, 1e-4f);
}

TEST_F (LevelMeterTest, BarsFallAtTheDropRateAndPeaksHoldForTheHoldTime)
{
    struct Case
    {
        float holdSeconds;
        float dropRate;
        int chunksHeld; // the loud chunk included
    };

    // At 50 chunks per second a hold of 3 s lasts 150 chunks, 0.5 s lasts 25 and 5 s lasts 250.
    const std::vector<Case> cases { { 3.0f, 48.0f, 150 }, { 0.5f, 24.0f, 25 }, { 5.0f, 96.0f, 250 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.holdSeconds);
        meter.getSettings().setValue (LevelMeter::measurementModeSetting, LevelMeter::samplePeak, true);
        meter.getSettings().setValue (LevelMeter::peakHoldTimeSetting, c.holdSeconds, true);
        meter.getSettings().setValue (LevelMeter::dropRateSetting, c.dropRate, true);
        // Follows the settings, so that each case starts with one channel and empty bars.
        meter.prepare (SpeakerConfiguration (1, sampleRate));

        EXPECT_TRUE (feed (peaks ({ 1.0f })));
        EXPECT_FLOAT_EQ (meter.getPeakLevels()[0], 1.0f); // at once
        EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 1.0f);

        // Runs for at least 50 chunks, so the check after one second is also reached in the 0.5 s
        // case, whose hold ends after 25.
        for (int silentChunks = 1; silentChunks <= std::max (50, c.chunksHeld); ++silentChunks)
        {
            const bool signal = feed (silence (1));
            if (silentChunks == 50) // one second
            {
                // After 50 chunks the bar has fallen by the drop rate in decibels; 48 dB leaves
                // about 0.004 of the level. The ratio is compared, because a fixed tolerance of
                // 0.001 would be a quarter of that value.
                EXPECT_NEAR (meter.getPeakLevels()[0] / std::pow (10.0f, -c.dropRate / 20.0f), 1.0f, 1e-3f);
            }
            // The loud chunk counts as the first of the chunks held, so with 150 chunks it still
            // shows after 149 silent ones.
            if (silentChunks == c.chunksHeld - 1)
            {
                EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 1.0f);
                // A held peak keeps the verdict at true although the chunk itself was silent. The
                // meter would otherwise rest and the peak would never be released.
                EXPECT_TRUE (signal);
            }
            if (silentChunks == c.chunksHeld)
            {
                // The loud chunk leaves the history; nothing is held, so the meter reports silence.
                EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 0.0f);
                EXPECT_FALSE (signal);
            }
        }
    }
}

TEST_F (LevelMeterTest, HeldPeakDropsToTheLargestRemainingPeak)
{
    prepare (1, 1);
    meter.setPeakHoldTime (0.1f); // five chunks
    feed (peaks ({ 0.9f }));
    feed (peaks ({ 0.5f }));
    // With these three the history holds five chunks: 0.9, 0.5 and three silent ones. The next
    // chunk pushes out the 0.9, and 0.5 becomes the largest left.
    for (int chunk = 0; chunk < 3; ++chunk)
        feed (silence (1));
    EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 0.9f);
    feed (silence (1));
    EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 0.5f);
    // The maximum is kept apart from the history and does not fall when the hold ends.
    EXPECT_FLOAT_EQ (meter.getMaximumPeak(), 0.9f);
}

TEST_F (LevelMeterTest, HeldPeakTextsOnTheKSystemScales)
{
    struct Case
    {
        LevelMeter::LevelMeterMode mode;
        float peak;
        const char* expected;
    };

    // The text is the peak in dBFS plus the top of the scale. 0.09 is -20.92 dBFS and reads -0.92
    // on K-20; full scale reads 12.00 on K-12. The magnitudes 0.19952623 and 0.25118864 are -14
    // and -12 dBFS. Silence has no finite value and is shown as minus infinity.
    const std::vector<Case> cases {
        { LevelMeter::kSystem20, 0.1f, "0.00" }, // -20 dBFS is 0 on K-20
        { LevelMeter::kSystem20, 0.09f, "-0.92" },       { LevelMeter::kSystem14, 0.19952623f, "0.00" },
        { LevelMeter::kSystem12, 0.25118864f, "0.00" },  { LevelMeter::kSystem12, 1.0f, "12.00" },
        { LevelMeter::digitalFullScale, 0.5f, "-6.02" }, { LevelMeter::digitalFullScale, 0.0f, "-\xe2\x88\x9e" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        prepare (1, 1);
        meter.setScale (c.mode, -30.0f, -100.0f);
        feed (peaks ({ c.peak }));
        EXPECT_EQ (meter.getHeldPeakText (0), juce::String::fromUTF8 (c.expected));
    }
}

TEST_F (LevelMeterTest, MaximumPeakLabelIsInDecibelsFullScale)
{
    prepare (1, 1);
    meter.setScale (LevelMeter::kSystem20, -30.0f, -100.0f);
    EXPECT_EQ (meter.getMaximumPeakText(), juce::String::fromUTF8 ("Peak: -\xe2\x88\x9e"));
    feed (peaks ({ 0.1f }));
    // The text beside the bar would read 0.00 for this peak on K-20; the label does not follow the
    // scale.
    EXPECT_EQ (meter.getMaximumPeakText(), "Peak: -20.00");
}

//==================================================================================================
TEST_F (LevelMeterTest, AppliesItsSettings)
{
    struct Case
    {
        const char* what;
        // Taken as a function because the settings differ in type: float, int and two enumerations
        // go through the same table.
        std::function<void (kelm::PropertyContainer&)> set;
        std::function<void (const LevelMeter&)> check;
    };

    // The cases share one meter and are not undone, so their order matters: the K-14 case expects
    // the default threshold and therefore comes before the one that changes it. Hold times are
    // limited to 0 to 60 s and downscaling to 1 to 64, where 0 counts as 1. A downscaling stored
    // as a float is not read as 2 but gives factor 1.
    const std::vector<Case> cases {
        // Rates that would hold the bars for ever (0 is also what a text without a number
        // reads as) fall back to the default.
        { "negative drop rate", [] (auto& s) { s.setValue (3, -5.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getDropRate(), 48.0f); } },
        { "drop rate 0", [] (auto& s) { s.setValue (3, 0.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getDropRate(), 48.0f); } },
        { "drop rate not a number", [] (auto& s) { s.setValue (3, std::nanf (""), true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getDropRate(), 48.0f); } },
        { "hold time not a number", [] (auto& s) { s.setValue (2, std::nanf (""), true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getPeakHoldTime(), 3.0f); } },
        { "drop rate", [] (auto& s) { s.setValue (3, 72.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getDropRate(), 72.0f); } },
        { "long hold", [] (auto& s) { s.setValue (2, 100.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getPeakHoldTime(), 60.0f); } },
        { "negative hold", [] (auto& s) { s.setValue (2, -1.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getPeakHoldTime(), 0.0f); } },
        { "sample peak", [] (auto& s) { s.setValue (1, LevelMeter::samplePeak, true); },
          [] (const LevelMeter& m) { EXPECT_EQ (m.getOversampling(), 1); } },
        { "true peak", [] (auto& s) { s.setValue (1, LevelMeter::truePeak, true); },
          [] (const LevelMeter& m) { EXPECT_EQ (m.getOversampling(), 4); } },
        { "K-14 at the stored threshold", [] (auto& s) { s.setValue (0, LevelMeter::kSystem14, true); },
          [] (const LevelMeter& m)
          {
              EXPECT_FLOAT_EQ (m.getScaleTop(), 14.0f);
              // The scale change brings in the stored threshold of -20, not the -100 the meter
              // started with.
              EXPECT_FLOAT_EQ (m.getThreshold(), -20.0f);
              EXPECT_FLOAT_EQ (m.getMinimum(), -100.0f);
          } },
        { "threshold", [] (auto& s) { s.setValue (4, -36.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getThreshold(), -36.0f); } },
        { "downscaling", [] (auto& s) { s.setValue (5, 8, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getLowLevelScale(), 0.125f); } },
        { "downscaling 0", [] (auto& s) { s.setValue (5, 0, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getLowLevelScale(), 1.0f); } },
        { "downscaling 100", [] (auto& s) { s.setValue (5, 100, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getLowLevelScale(), 1.0f / 64.0f); } },
        { "downscaling of another type", [] (auto& s) { s.setValue (5, 2.0f, true); },
          [] (const LevelMeter& m) { EXPECT_FLOAT_EQ (m.getLowLevelScale(), 1.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.set (meter.getSettings());
        c.check (meter);
    }
}

TEST_F (LevelMeterTest, BarsFallWhateverTheDropRateText)
{
    // The dialog's text field as the user leaves it: each text becomes the stored number.
    for (const juce::String text : { "0", "fast", "", "-10", "24" })
    {
        SCOPED_TRACE (text);
        meter.getSettings().setValue (LevelMeter::measurementModeSetting, LevelMeter::samplePeak, true);
        // getDoubleValue() returns 0 for a text without a number, so "fast" and the empty text
        // store the same value as "0".
        meter.getSettings().setValue (LevelMeter::dropRateSetting, static_cast<float> (text.getDoubleValue()), true);
        meter.prepare (SpeakerConfiguration (1, sampleRate));

        feed (peaks ({ 1.0f }));
        for (int chunk = 0; chunk < 50; ++chunk)
            feed (silence (1));
        // The first four texts lead to the default of 48 dB per second and the last to 24. Both
        // are more than 20 dB down after 50 chunks, so one limit serves all.
        EXPECT_LT (meter.getPeakLevels()[0], std::pow (10.0f, -20.0f / 20.0f));
    }
}

TEST_F (LevelMeterTest, SettingsChangeResetsTheBars)
{
    prepare (2, 1);
    feed (peaks ({ 0.5f, 0.5f }));
    ASSERT_FLOAT_EQ (meter.getPeakLevels()[0], 0.5f);

    // The threshold has nothing to do with the measured levels, yet changing it clears the bars
    // and the maximum of both channels.
    meter.getSettings().setValue (LevelMeter::thresholdSetting, -24.0f, true);
    EXPECT_EQ (meter.getPeakLevels(), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ (meter.getMaximumPeak(), 0.0f);
}

TEST_F (LevelMeterTest, ResetClearsBarsHoldAndMaximum)
{
    prepare (2, 1);
    feed (peaks ({ 0.5f, 0.25f }));
    meter.reset();
    EXPECT_EQ (meter.getPeakLevels(), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_EQ (meter.getRmsLevels(), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_EQ (meter.getHeldPeaks(), (std::vector<float> { 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ (meter.getMaximumPeak(), 0.0f);

    // The history went too: a quiet chunk is not held below the old peak.
    feed (peaks ({ 0.1f, 0.1f }));
    // If the old history had survived, the held peak would still read 0.5.
    EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 0.1f);
}

TEST_F (LevelMeterTest, TimeStateZeroClearsOnlyTheMaximum)
{
    prepare (1, 1);
    feed (peaks ({ 0.5f }));
    meter.setTimeState (7, 1);
    EXPECT_FLOAT_EQ (meter.getMaximumPeak(), 0.5f);
    // The first argument is the same as before, so it is the 0 in the second that clears the
    // maximum. The bar keeps its level.
    meter.setTimeState (7, 0);
    EXPECT_FLOAT_EQ (meter.getMaximumPeak(), 0.0f);
    EXPECT_FLOAT_EQ (meter.getPeakLevels()[0], 0.5f);
}

TEST_F (LevelMeterTest, InvertedModeFollowsFallingLevelsAndNeverRests)
{
    prepare (1, 1);
    meter.setScale (LevelMeter::invertedScale, -100.0f, -100.0f);
    // The bars start full, because in this mode a level moves at once only when it falls. Starting
    // at 0 they would have nothing to follow.
    EXPECT_EQ (meter.getPeakLevels(), std::vector<float> { 1.0f });

    // A constant signal is used because the mode looks for the smallest magnitude. A single peak
    // in silence would read 0.
    EXPECT_TRUE (feed (Signal32 (1, chunkLength, 0.5f)));
    EXPECT_FLOAT_EQ (meter.getPeakLevels()[0], 0.5f); // the smallest magnitude, at once
    EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 0.5f);

    EXPECT_TRUE (feed (Signal32 (1, chunkLength, 1.0f)));
    EXPECT_GT (meter.getPeakLevels()[0], 0.5f);
    EXPECT_LT (meter.getPeakLevels()[0], 1.0f);      // rising slowly
    EXPECT_FLOAT_EQ (meter.getHeldPeaks()[0], 0.5f); // the smallest of the history

    // Silence is the lowest level this mode can show, so it counts as signal and does not let the
    // meter rest.
    EXPECT_TRUE (feed (silence (1)));
}

TEST_F (LevelMeterTest, NothingIsAnalysedBeforePrepare)
{
    EXPECT_FALSE (feed (peaks ({ 1.0f })));
    EXPECT_TRUE (meter.getPeakLevels().empty());
}

TEST_F (LevelMeterTest, ChunksOfFewerChannelsUpdateOnlyThoseChannels)
{
    prepare (2, 1);
    // The second channel has no samples in this chunk and stays at 0; nothing is read beyond the
    // chunk's channels.
    feed (peaks ({ 0.5f }));
    EXPECT_EQ (meter.getPeakLevels(), (std::vector<float> { 0.5f, 0.0f }));
    // The third channel is ignored. The number of bars is the one given to prepare().
    feed (peaks ({ 0.5f, 0.5f, 0.5f }));
    EXPECT_EQ (meter.getPeakLevels().size(), 2u);
}

TEST_F (LevelMeterTest, TheTimerFeedsTheMeterFromWrittenBlocks)
{
    prepare (2, 1);
    // Without a hold time a few silent chunks are enough to rest the meter. The default of 3 s
    // would need 150 of them.
    meter.setPeakHoldTime (0.0f);
    const auto loud = sine (2, 4 * chunkLength, 1000.0, 0.0, 0.5f);
    // The blocks of 256 samples do not line up with the chunks of 960, so the queue has to join
    // and split them.
    for (int start = 0; start < loud.getNumSamples(); start += 256)
        meter.write (loud.getRange (start, std::min (256, loud.getNumSamples() - start)));
    // 3840 samples are queued and (3840 - 1) / 960 = 3 chunks are analysed. The fourth loud window
    // waits for the silence behind it.
    meter.timerCallback();
    EXPECT_NEAR (meter.getPeakLevels()[0], 0.5f, 1e-3f);

    // Silence: once nothing is held the meter rests and drops silent blocks.
    for (int block = 0; block < 8; ++block)
        meter.write (silence (2));
    // 960 loud and 7680 silent samples give eight chunks: the loud one first, then seven silent
    // ones, which end with a verdict of false.
    meter.timerCallback();
    EXPECT_TRUE (meter.isAtRest());
}

//==================================================================================================
TEST_F (LevelMeterTest, Layout)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        const char* what;
        int width, height, channels;
        bool hidden;
        std::vector<R> bars, overloads, values;
        R axis;
        int placement;
        R label;
    };

    // With the scale shown, the axis reaches 12 pixels past both ends of the bars: vertically it
    // spans 8 to 274 around bars from 20 to 262. In the horizontal layout it lies below the bars.
    // With the scale hidden the bars fill the component up to a margin of one pixel, and the
    // overload and value fields shrink to no height.
    const std::vector<Case> cases {
        { "vertical, hidden",
          24,
          200,
          2,
          true,
          { { 1, 1, 10, 198 }, { 12, 1, 10, 198 } },
          { { 1, 1, 10, 0 }, { 12, 1, 10, 0 } },
          { { -2, 199, 16, 0 }, { 9, 199, 16, 0 } },
          { 1, 0, 0, 200 },
          0,
          {} },
        { "vertical",
          100,
          300,
          2,
          false,
          { { 42, 20, 17, 242 }, { 71, 20, 17, 242 } },
          { { 42, 12, 17, 4 }, { 71, 12, 17, 4 } },
          { { 39, 262, 23, 18 }, { 68, 262, 23, 18 } },
          { 12, 8, 30, 266 },
          0,
          { 30, 282, 70, 18 } },
        { "horizontal",
          400,
          100,
          2,
          false,
          { { 48, 12, 332, 21 }, { 48, 41, 332, 21 } },
          { { 384, 12, 4, 21 }, { 384, 41, 4, 21 } },
          { { 12, 12, 32, 21 }, { 12, 41, 32, 21 } },
          { 36, 62, 356, 18 },
          3,
          { 18, 82, 382, 18 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        meter.prepare (SpeakerConfiguration (c.channels, sampleRate));
        // Set before the size, so that the layout made by setSize() already knows whether the
        // scale is shown.
        meter.setScaleHidden (c.hidden);
        meter.setSize (c.width, c.height);

        EXPECT_EQ (meter.getBarBounds(), c.bars);
        EXPECT_EQ (meter.getOverloadBounds(), c.overloads);
        EXPECT_EQ (meter.getValueBounds(), c.values);
        EXPECT_EQ (meter.getLabelBounds(), c.label);
        EXPECT_EQ (meter.getAxis().getBounds(), c.axis);
        EXPECT_EQ (meter.getAxis().getPlacement(), c.placement);
        EXPECT_EQ (meter.getAxis().isVisible(), ! c.hidden);
        // A meter without its scale also gives up its settings, and with them the button in the
        // corner.
        EXPECT_EQ (meter.hasSettings(), ! c.hidden);

        auto* settingsButton = meter.getChildComponent (0);
        EXPECT_EQ (settingsButton->isVisible(), ! c.hidden);
        EXPECT_EQ (settingsButton->getBounds(), R (4, c.height - 28, 28, 28));
    }
}

//==================================================================================================
TEST_F (LevelMeterTest, TakesItsColoursFromTheTheme)
{
    prepare (1, 1);
    meter.setSize (100, 300);
    // Nothing has been fed, so the bar is empty and shows its resting colour.
    const auto image = render();
    const auto background = themeColour (BaseTheme::meterBackgroundColourId);
    EXPECT_TRUE (theme_test::coloursNear (background, image.getPixelAt (2, 2)));

    // The bar: the background brightened by 0.2.
    const auto bar = meter.getBarBounds()[0];
    const auto barPixel = image.getPixelAt (bar.getCentreX(), bar.getCentreY());
    // The distance of each colour component to 255 shrinks by 1.2, as juce::Colour::brighter
    // (0.2f) does it. A component of 55 becomes 255 - 200 / 1.2 = 88. The tolerance of 1 covers
    // rounding.
    EXPECT_TRUE (theme_test::coloursNear (juce::Colour ((juce::uint8) (255 - (255 - background.getRed()) / 1.2),
                                                        (juce::uint8) (255 - (255 - background.getGreen()) / 1.2),
                                                        (juce::uint8) (255 - (255 - background.getBlue()) / 1.2)),
                                          barPixel, 1));
}

TEST_F (LevelMeterTest, PaintsTheZonesOfAFullScaleBar)
{
    prepare (1, 1);
    meter.setSize (100, 300);
    feed (peaks ({ 1.0f }));

    const auto image = render();
    const auto bar = meter.getBarBounds()[0];
    const int x = bar.getCentreX();
    // Positions count upwards from the lower end of the bar, while image rows count downwards,
    // hence 1 - position.
    const auto colourAtPosition = [&] (float position)
    { return image.getPixelAt (x, bar.getY() + (int) ((1.0f - position) * bar.getHeight())); };

    const auto overload = themeColour (BaseTheme::meterOverloadColourId);
    const auto middle = themeColour (BaseTheme::meterPeakColourId);
    const auto level = themeColour (BaseTheme::meterLevelColourId);

    // -10 and -14 dB are the marks of the digital scale, where the colours change. The samples are
    // taken halfway between the marks, clear of the edges of each zone.
    const float upper = meter.getScalePosition (std::pow (10.0f, -10.0f / 20.0f));
    const float lower = meter.getScalePosition (std::pow (10.0f, -14.0f / 20.0f));
    EXPECT_TRUE (theme_test::coloursNear (overload, colourAtPosition ((1.0f + upper) / 2)));
    EXPECT_TRUE (theme_test::coloursNear (middle, colourAtPosition ((upper + lower) / 2)));
    EXPECT_TRUE (theme_test::coloursNear (level, colourAtPosition (lower / 2)));

    // Held at full scale: the overload field lights up.
    const auto field = meter.getOverloadBounds()[0];
    EXPECT_TRUE (theme_test::coloursNear (overload, image.getPixelAt (field.getCentreX(), field.getCentreY())));
}

TEST_F (LevelMeterTest, OverloadFieldLightsFromFullScale)
{
    // 0.999 is only about 0.01 dB below full scale. The field must stay dark, so the limit is
    // exactly 1.0 and not a rounded decibel value.
    for (const float peak : { 1.0f, 0.999f })
    {
        SCOPED_TRACE (peak);
        // Preparing again also clears the held peak of the round before, which would keep the
        // field lit.
        prepare (1, 1);
        meter.setSize (100, 300);
        feed (peaks ({ peak }));
        const auto image = render();
        const auto field = meter.getOverloadBounds()[0];
        const auto colour = image.getPixelAt (field.getCentreX(), field.getCentreY());
        EXPECT_EQ (theme_test::coloursNear (themeColour (BaseTheme::meterOverloadColourId), colour), peak >= 1.0f);
    }
}

TEST_F (LevelMeterTest, ValueTextTurnsOverloadColouredFromZeroOnTheScale)
{
    const auto countOverloadPixels = [this] (float peak)
    {
        prepare (1, 1);
        meter.setScale (LevelMeter::kSystem20, -30.0f, -100.0f);
        meter.setSize (100, 300);
        feed (peaks ({ peak }));
        const auto image = render();
        // Text is drawn with smooth edges that mix its colour with the background. Pixels are
        // therefore counted with a wide tolerance of 40 instead of looking for an exact match at
        // one point.
        const auto overload = themeColour (BaseTheme::meterOverloadColourId);
        return theme_test::countPixels (image, meter.getValueBounds()[0],
                                        [overload] (juce::Colour c) { return theme_test::coloursNear (overload, c, 40); });
    };

    // 0.1 reads 0.00 on K-20 and is coloured, although it is 20 dB below full scale; 0.09 reads
    // -0.92 and is not.
    EXPECT_GT (countOverloadPixels (0.1f), 0);
    EXPECT_EQ (countOverloadPixels (0.09f), 0);
}

TEST_F (LevelMeterTest, LabelTurnsOverloadColouredFromFullScaleOnEveryScale)
{
    struct Case
    {
        LevelMeter::LevelMeterMode mode;
        float peak;
        bool overload;
    };

    // The limit here is a peak of 1.0, whatever the scale. The last case shows the difference: 0.2
    // is -13.98 dBFS and so just above 0 on K-14, but far below full scale, and the label keeps
    // its normal colour.
    const std::vector<Case> cases {
        { LevelMeter::digitalFullScale, 1.0f, true }, { LevelMeter::digitalFullScale, 0.9f, false },
        { LevelMeter::kSystem20, 1.0f, true },        { LevelMeter::kSystem20, 0.9f, false },
        { LevelMeter::kSystem12, 1.2f, true },        { LevelMeter::kSystem14, 0.2f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.peak));
        prepare (1, 1);
        meter.setScale (c.mode, -30.0f, -100.0f);
        // Wide enough for the label to be painted at all: 200 - 30 leaves 170 pixels, and it needs
        // more than 96.
        meter.setSize (200, 300);
        feed (peaks ({ c.peak }));

        const auto image = render();
        const auto overload = themeColour (BaseTheme::meterOverloadColourId);
        const auto inked = theme_test::countPixels (image, meter.getLabelBounds(),
                                                    [overload] (juce::Colour colour)
                                                    { return theme_test::coloursNear (overload, colour, 40); });
        EXPECT_EQ (inked > 0, c.overload);
    }
}

TEST_F (LevelMeterTest, LabelNeedsMoreThan96Pixels)
{
    for (const int width : { 126, 127 })
    {
        SCOPED_TRACE (width);
        prepare (1, 1);
        meter.setSize (width, 300);
        feed (peaks ({ 0.5f }));
        // The label starts 30 pixels from the left edge, so the two widths give it 96 and 97
        // pixels. Its bounds are set in both cases; only the painting is left out.
        EXPECT_EQ (meter.getLabelBounds().getWidth(), width - 30);

        const auto image = render();
        const auto background = themeColour (BaseTheme::meterBackgroundColourId);
        const auto inked = theme_test::countPixels (
            image, meter.getLabelBounds(), [background] (juce::Colour c) { return ! theme_test::coloursNear (background, c); });
        // A pixel that differs from the background counts as ink, so this finds the text in
        // whatever colour it is drawn.
        EXPECT_EQ (inked > 0, width > 126);
    }
}

TEST_F (LevelMeterTest, PaintsEveryModeAndSizeWithoutFault)
{
    // Five modes, five sizes and both scale states give 50 combinations. The sizes include one of
    // a single pixel, where the margins leave nothing for the bars.
    for (const auto mode : { LevelMeter::digitalFullScale, LevelMeter::kSystem20, LevelMeter::kSystem14, LevelMeter::kSystem12,
                             LevelMeter::invertedScale })
        for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (24, 200), juce::Point<int> (300, 40),
                                  juce::Point<int> (30, 30), juce::Point<int> (200, 600) })
            for (const bool hidden : { false, true })
            {
                SCOPED_TRACE (juce::String (mode) + " " + size.toString() + (hidden ? " hidden" : ""));
                prepare (2, 4);
                meter.setScale (mode, -20.0f, -60.0f);
                meter.setScaleHidden (hidden);
                meter.setSize (size.x, size.y);
                // An amplitude of 1.5 lies above full scale, so positions beyond the top of the
                // bar are painted too.
                feedInChunks (sine (2, 3 * chunkLength, 997.0, 0.3, 1.5f));
                const auto image = render();
                EXPECT_TRUE (image.isValid());
            }
}

TEST_F (LevelMeterTest, InvertedModeFillsVerticalBarsFromTheTop)
{
    prepare (1, 1);
    meter.setSize (100, 300);
    meter.setScale (LevelMeter::invertedScale, -100.0f, -100.0f);
    // 0.01 is below the starting level of 1, so the bar takes it at once and one chunk is enough.
    feed (Signal32 (1, chunkLength, 0.01f)); // -40 dBFS: 60% up the scale

    const auto image = render();
    const auto bar = meter.getBarBounds()[0];
    const auto overload = themeColour (BaseTheme::meterOverloadColourId);
    // The bar is filled from the top down to the level at 60%, which is the upper 40%. A point one
    // fifth from the top lies inside the filled part, and one a fifth from the bottom lies outside
    // it.
    EXPECT_TRUE (theme_test::coloursNear (overload, image.getPixelAt (bar.getCentreX(), bar.getY() + bar.getHeight() / 5)));
    EXPECT_FALSE (theme_test::coloursNear (overload, image.getPixelAt (bar.getCentreX(), bar.getBottom() - bar.getHeight() / 5)));
}

} // namespace
} // namespace kelm::ui
