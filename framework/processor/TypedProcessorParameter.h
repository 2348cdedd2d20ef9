#pragma once

#include "framework/processor/ProcessorParameter.h"

#include <atomic>
#include <string>
#include <type_traits>
#include <vector>

namespace kelm::audio
{

/** The text of choice index round(value) (halves to even) in choices, or the translation of
    "Invalid" for an index outside the list. */
std::string choiceText (const std::vector<std::string>& choices, float value);

/** A parameter holding one atomic T inside [minimum, maximum].

    Stores: float clamps (a NaN is stored as it comes); int rounds to the nearest integer with
    halves to even, then clamps (a NaN stores nothing); bool rounds like int and is true when not
    0. Defined in TypedProcessorParameter.cpp for float, int and bool; every enumeration is
    handled as int by the specialisation below. */
template <typename T, typename = void>
class TypedProcessorParameter : public ProcessorParameter
{
public:
    TypedProcessorParameter();

    //==============================================================================
    /** Name, unit, range, default and value (set to the default), decimals and scale. */
    void setup (const std::string& parameterName, const std::string& parameterUnit, T minimumValue, T maximumValue,
                T defaultSetting, int shownDecimals, int valueScale);

    /** A choice parameter: range 0 to choices.size() - 1, default and value set to defaultChoice
        (an index), value text by choiceText over a copy of the list. */
    void setChoices (const std::string& parameterName, const std::string& parameterUnit, const std::vector<std::string>& choices,
                     int defaultChoice);

    //==============================================================================
    float getValue() const override;
    float getDefaultValue() const override;
    void setValue (float value) override;
    void getRange (float& minimumOut, float& maximumOut) const override;

    /** The value in its own type. Any thread; lock-free. */
    T getTypedValue() const noexcept { return value.load(); }
    T getTypedDefaultValue() const noexcept { return defaultValue; }
    T getMinimum() const noexcept { return minimum; }
    T getMaximum() const noexcept { return maximum; }

private:
    static_assert (std::atomic<T>::is_always_lock_free, "the audio thread reads values without a lock");

    std::atomic<T> value {};
    T defaultValue {};
    T minimum {};
    T maximum {};
};

/** Enumerations are int parameters that are discrete and read back as their own type. */
template <typename T>
class TypedProcessorParameter<T, std::enable_if_t<std::is_enum_v<T>>> : public TypedProcessorParameter<int>
{
public:
    TypedProcessorParameter() { setDiscrete (true); }

    using TypedProcessorParameter<int>::setChoices;

    void setChoices (const std::string& parameterName, const std::string& parameterUnit, const std::vector<std::string>& choices,
                     T defaultChoice)
    {
        TypedProcessorParameter<int>::setChoices (parameterName, parameterUnit, choices, static_cast<int> (defaultChoice));
    }

    T getTypedValue() const noexcept { return static_cast<T> (TypedProcessorParameter<int>::getTypedValue()); }
    T getTypedDefaultValue() const noexcept { return static_cast<T> (TypedProcessorParameter<int>::getTypedDefaultValue()); }
};

extern template class TypedProcessorParameter<float>;
extern template class TypedProcessorParameter<int>;
extern template class TypedProcessorParameter<bool>;

} // namespace kelm::audio
