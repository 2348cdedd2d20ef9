#pragma once

#include "engine/dsp/SampleRateConversion.h"
#include "ui/analyser/BaseAnalyzer.h"
#include "ui/analyser/MeterLayout.h"
#include "ui/analyser/MeterScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace kelm::ui
{

class Axis;

/** The output level meter of the editors: one bar per output channel with the peak level
    (sample peak, or true peak measured on the signal oversampled four times), a line for the
    RMS level, a held peak with its value in dB, an overload field, the highest peak since the
    last reset and a dB scale.

    The scale is digital full scale or one of the K-System scales, which show full scale as +20,
    +14 or +12; levels below an adjustable threshold are compressed into a smaller part of the
    bar. Bars jump up at once and fall at the drop rate; the held peak stays for the hold time.

    Its settings (the analyser's settings container) are stored by the editors under their
    persistent names "METERSCALE-ID", "MEASUREMENT-MODE", "PEAKHOLDTIME", "DROPRATE", "MIDLEVEL"
    and "LOWLEVELSCALE".

    Locks: the analyser's mutex, then meterMutex (oversampling, converter, peak history and the
    level vectors); nothing takes them in the other order. Analysis, layout and painting run on
    the message thread; prepare may run on the thread that prepares the processor, and then
    leaves the layout to the message thread. */
class LevelMeter : public BaseAnalyzer
{
public:
    /** The meter's scales. */
    enum LevelMeterMode : std::int32_t
    {
        digitalFullScale = 0, ///< "Digital full-scale": top 0 dB, marks at -14 and -10
        kSystem20 = 1,        ///< "K-20 (K-System large theater)": top +20, marks at 0 and +4
        kSystem14 = 2,        ///< "K-14 (K-System home theater)": top +14, marks at 0 and +4
        kSystem12 = 3,        ///< "K-12 (K-System broadcast)": top +12, marks at 0 and +4
        invertedScale = 4     ///< no choice offers it: follows falling levels at once, never rests
    };

    enum MeasurementMode : std::int32_t
    {
        samplePeak = 0, ///< "Sample peak"
        truePeak = 1    ///< "True peak": measured four times oversampled
    };

    /** The ids of the settings. */
    enum SettingId
    {
        meterScaleSetting = 0,      ///< LevelMeterMode, "METERSCALE-ID"
        measurementModeSetting = 1, ///< MeasurementMode, "MEASUREMENT-MODE"
        peakHoldTimeSetting = 2,    ///< float seconds, "PEAKHOLDTIME"
        dropRateSetting = 3,        ///< float dB per second, "DROPRATE"
        thresholdSetting = 4,       ///< float scale dB, "MIDLEVEL"
        lowLevelScaleSetting = 5    ///< int downscaling factor, "LOWLEVELSCALE"
    };

    /** Digital full scale from -100 dB, true peak, with a scale. Message thread. */
    LevelMeter();
    ~LevelMeter() override;

    //==============================================================================
    /** Sets the scale: its top and colour marks by mode, the threshold kept between minimum and
        the top. Rebuilds the scale's ticks and resets the meter. An unknown mode is only
        stored. Message thread. */
    void setScale (LevelMeterMode mode, float threshold, float minimum);

    /** 1 measures sample peaks, 4 true peaks; clears the peak history. Message thread. */
    void setTruePeakOversampling (int factor);

    /** A compact bar: no scale, texts or settings button. Message thread. */
    void setScaleHidden (bool hidden);

    /** Seconds a peak is held; not range checked. */
    void setPeakHoldTime (float seconds);

    //==============================================================================
    void prepare (const kelm::audio::SpeakerConfiguration& output) override;
    void reset() override;
    void setTimeState (int value, int state) override;
    bool analyse (const kelm::audio::Signal32& chunk, std::int64_t position) override;
    bool hasSettings() override;
    Representations getSettingsRepresentations() override;
    void applySettings() override;

    //==============================================================================
    /** The normalised position 0 (bottom or left) to 1 (full scale) of a linear level on the
        scale; levels above full scale lie above 1. */
    float getScalePosition (float level) const;

    /** The held peak of a channel as the bar shows it: dB on the scale with two decimals, or
        "-∞". */
    juce::String getHeldPeakText (int channel) const;

    /** The highest peak since the last reset, as the label under the bars shows it. */
    juce::String getMaximumPeakText() const;

    LevelMeterMode getMode() const noexcept { return mode; }
    float getScaleTop() const noexcept { return meterScale.top; }
    float getThreshold() const noexcept { return meterScale.threshold; }
    float getMinimum() const noexcept { return meterScale.minimum; }
    float getLowerMark() const noexcept { return meterScale.lowerMark; }
    float getUpperMark() const noexcept { return meterScale.upperMark; }
    float getLowLevelScale() const noexcept { return meterScale.lowLevelScale; }
    float getDropRate() const noexcept { return dropRate; }
    float getPeakHoldTime() const noexcept { return peakHoldTime; }
    int getOversampling() const;

    std::vector<float> getRmsLevels() const;
    std::vector<float> getPeakLevels() const;
    std::vector<float> getHeldPeaks() const;
    float getMaximumPeak() const;

    const std::vector<juce::Rectangle<int>>& getBarBounds() const noexcept { return parts.bars; }
    const std::vector<juce::Rectangle<int>>& getOverloadBounds() const noexcept { return parts.overloads; }
    const std::vector<juce::Rectangle<int>>& getValueBounds() const noexcept { return parts.values; }
    juce::Rectangle<int> getLabelBounds() const noexcept { return parts.label; }
    Axis& getAxis() noexcept { return *scale; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    /** Runs the layout and a repaint on the message thread when prepare ran elsewhere. */
    class LayoutRefresh : public juce::AsyncUpdater
    {
    public:
        explicit LayoutRefresh (LevelMeter& meterToRefresh) : meter (meterToRefresh) {}
        void handleAsyncUpdate() override;

    private:
        LevelMeter& meter;
    };

    void updateLayout();
    bool isVertical() const noexcept;
    void updateScaleTicks();

    /** Prepares the converter to oversample the configuration; meterMutex held. Allocates. */
    void prepareConverter (const kelm::audio::SpeakerConfiguration& output);

    /** Measures one (oversampled) chunk into the level vectors; meterMutex held. */
    void measure (const kelm::audio::Signal32& signal);

    void paintBar (juce::Graphics& g, int channel) const;
    juce::String formatDecibels (double decibels) const;

    float dropRate = 48.0f;
    MeterScale meterScale;
    mutable std::mutex meterMutex;
    LevelMeterMode mode = digitalFullScale;
    bool scaleHidden = false;
    int orientation = 2; // 0 horizontal bars, 1 vertical bars, 2 by the aspect
    std::vector<float> rmsLevels;
    std::vector<float> peakLevels;
    std::vector<float> heldPeaks;
    std::list<std::vector<float>> peakHistory; // per-channel peaks of the recent chunks, oldest first
    float maximumPeak = 0.0f;
    float peakHoldTime = 3.0f;
    int oversampling = 4;
    kelm::audio::SampleRateConversion converter;
    MeterLayout::Parts parts;
    std::unique_ptr<Axis> scale;
    juce::Colour backgroundColour, barColour, middleColour, overloadColour, levelColour;

    kelm::audio::Signal32 magnitudes; // work signal of the measurement
    LayoutRefresh layoutRefresh { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace kelm::ui
