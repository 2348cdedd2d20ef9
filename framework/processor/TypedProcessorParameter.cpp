/*
 * Keeps a float, int or bool in an atomic and converts it to and from the float interface. Set-up
 * fills the range and default and stores the default directly, without raising the changed flag.
 * Later stores go through setValue, which fits the number to the type and range before raising the
 * flag. For a choice parameter the value is an index into a list of texts.
 */
#include "framework/processor/TypedProcessorParameter.h"

#include "framework/properties/Translation.h"

#include <algorithm>
#include <cmath>

namespace kelm::audio
{

std::string choiceText (const std::vector<std::string>& choices, float value)
{
    // 2.5 gives index 2 and 3.5 gives 4. -0.4 rounds to -0.0, which passes the lower test and
    // picks choice 0, while a NaN fails it and gets the fallback text.
    const double index = std::nearbyint (static_cast<double> (value)); // halves to even
    if (index >= 0.0 && index < static_cast<double> (choices.size()))
        return choices[static_cast<size_t> (index)];
    return translate ("Invalid");
}

//==============================================================================
template <typename T, typename Enable>
TypedProcessorParameter<T, Enable>::TypedProcessorParameter()
{
    setDiscrete (std::is_same_v<T, bool>);
}

template <typename T, typename Enable>
void TypedProcessorParameter<T, Enable>::setup (const std::string& parameterName, const std::string& parameterUnit, T minimumValue,
                                                T maximumValue, T defaultSetting, int shownDecimals, int valueScale)
{
    setName (parameterName);
    setUnit (parameterUnit);
    minimum = minimumValue;
    maximum = maximumValue;
    defaultValue = defaultSetting;
    setDecimals (shownDecimals);
    setScale (valueScale);
    // Stored without clamping, so the caller must pass a default inside the range.
    value.store (defaultSetting);
}

template <typename T, typename Enable>
void TypedProcessorParameter<T, Enable>::setChoices (const std::string& parameterName, const std::string& parameterUnit,
                                                     const std::vector<std::string>& choices, int defaultChoice)
{
    setName (parameterName);
    setUnit (parameterUnit);
    minimum = static_cast<T> (0);
    // Three choices give the range 0 to 2; an empty list gives 0 to 0 instead of a maximum of -1.
    maximum = static_cast<T> (choices.empty() ? 0 : static_cast<int> (choices.size()) - 1);
    defaultValue = static_cast<T> (defaultChoice);
    value.store (defaultValue);
    setValueToText ([choices] (float v) { return choiceText (choices, v); });
}

template <typename T, typename Enable>
float TypedProcessorParameter<T, Enable>::getValue() const
{
    return static_cast<float> (value.load());
}

template <typename T, typename Enable>
float TypedProcessorParameter<T, Enable>::getDefaultValue() const
{
    return static_cast<float> (defaultValue);
}

template <typename T, typename Enable>
void TypedProcessorParameter<T, Enable>::getRange (float& minimumOut, float& maximumOut) const
{
    minimumOut = static_cast<float> (minimum);
    maximumOut = static_cast<float> (maximum);
}

template <typename T, typename Enable>
void TypedProcessorParameter<T, Enable>::setValue (float newValue)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        // A NaN fails both comparisons and is stored unchanged.
        const T stored = newValue < minimum ? minimum : std::min (static_cast<T> (newValue), maximum);
        value.exchange (stored);
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        // 0.5 rounds to 0 and gives false, 0.6 and -1 give true. A NaN compares unequal to 0 and
        // so gives true.
        const bool truth = std::nearbyint (static_cast<double> (newValue)) != 0.0;
        value.exchange (truth < minimum ? minimum : std::min (truth, maximum));
    }
    else
    {
        // Rounding and clamping happen in double so that the conversion to T is always defined;
        // a NaN has no integer to stand for and leaves the value as it is.
        const double rounded = std::nearbyint (static_cast<double> (newValue)); // halves to even
        // Leaves before the changed flag is raised, since nothing was stored.
        if (std::isnan (rounded))
            return;

        const auto lowest = static_cast<double> (minimum);
        const auto highest = static_cast<double> (maximum);
        const double clamped = rounded < lowest ? lowest : std::min (rounded, highest);
        value.exchange (static_cast<T> (clamped));
    }

    // Raised after the store, so a reader that clears the flag first and then loads the value
    // cannot miss this change.
    raiseChangedFlag();
}

// The member definitions are visible in this file only, so a further T needs a line here.
// Enumerations need none, as they derive from the int version.
template class TypedProcessorParameter<float>;
template class TypedProcessorParameter<int>;
template class TypedProcessorParameter<bool>;

} // namespace kelm::audio
