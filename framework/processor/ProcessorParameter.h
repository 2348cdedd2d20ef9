#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kelm::audio
{

/** What callers outside a processor learn about one of its parameters. The defaults are the
    record of a missing parameter. */
struct ParameterInfo
{
    std::string name;
    std::string unit;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    int decimals = 2;
    int scale = 0;
    bool isDiscrete = false;
    bool isValid = false;
    bool isMetaParameter = false;
    bool isAutomatable = true;
};

/** One value of a processor, crossing this interface as float.

    Threads: the value and the changed flag are atomic; any thread may set the value (host
    automation, message thread) while the audio thread reads it and clears the changed flag.
    Name, unit, range, default, decimals, flags and the value-to-text function are written during
    set-up only (the owning processor's constructor) and read-only afterwards. The gesture flag
    belongs to the message thread. */
class ProcessorParameter
{
public:
    using ValueToText = std::function<std::string (float)>;

    static constexpr int linearScale = 0;
    static constexpr int logarithmicScale = 1;

    ProcessorParameter() = default;
    virtual ~ProcessorParameter() = default;

    ProcessorParameter (const ProcessorParameter&) = delete;
    ProcessorParameter& operator= (const ProcessorParameter&) = delete;

    //==============================================================================
    virtual float getValue() const = 0;
    virtual float getDefaultValue() const = 0;
    /** Stores the value as the parameter's type rounds and clamps it, then raises the changed
        flag. Any thread; lock-free. */
    virtual void setValue (float value) = 0;
    virtual void getRange (float& minimum, float& maximum) const = 0;
    virtual int getDecimals() const;

    //==============================================================================
    /** The text shown for value: the value-to-text function's result when one is set, otherwise
        the value in fixed notation with getDecimals() digits after the point, a blank and the
        unit (the blank stands also for an empty unit). */
    std::string getValueText (float value) const;

    /** This parameter's description (isValid true). */
    ParameterInfo getInfo() const;

    //==============================================================================
    /** True when a value was stored since the flag was last cleared. Any thread. */
    bool hasChanged() const noexcept { return changed.load(); }
    /** Clears the changed flag and returns whether it was set. The rendering thread. */
    bool clearChanged() noexcept { return changed.exchange (false); }

    bool isGestureOpen() const noexcept { return gestureOpen; }
    void setGestureOpen (bool open) noexcept { gestureOpen = open; }

    //==============================================================================
    // Set-up: the owning processor's constructor only.
    const std::string& getName() const noexcept { return name; }
    void setName (std::string newName) { name = std::move (newName); }

    const std::string& getUnit() const noexcept { return unit; }
    void setUnit (std::string newUnit) { unit = std::move (newUnit); }

    /** linearScale or logarithmicScale (frequency parameters). */
    int getScale() const noexcept { return scale; }
    void setScale (int newScale) noexcept { scale = newScale; }

    void setDecimals (int newDecimals) noexcept { decimals = newDecimals; }

    bool hasValueToText() const noexcept { return static_cast<bool> (valueToText); }
    void setValueToText (ValueToText function) { valueToText = std::move (function); }

    bool isDiscrete() const noexcept { return discrete; }
    void setDiscrete (bool isDiscreteValue) noexcept { discrete = isDiscreteValue; }

    bool isMetaParameter() const noexcept { return metaParameter; }
    void setMetaParameter (bool isMeta) noexcept { metaParameter = isMeta; }

    bool isAutomatable() const noexcept { return automatable; }
    void setAutomatable (bool isAutomatableValue) noexcept { automatable = isAutomatableValue; }

protected:
    /** Every store ends here. */
    void raiseChangedFlag() noexcept { changed.exchange (true); }

private:
    std::string name;
    std::string unit;
    int scale = linearScale;
    ValueToText valueToText;
    int decimals = 0;
    bool discrete = false;
    bool metaParameter = false;
    bool automatable = true;
    std::atomic<bool> changed { false };
    bool gestureOpen = false;
};

} // namespace kelm::audio
