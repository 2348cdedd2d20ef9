/*
 * Builds a parameter's display text and its description record from the fields written at set-up
 * and from what the derived type answers for range, default and decimals.
 */
#include "framework/processor/ProcessorParameter.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace kelm::audio
{

int ProcessorParameter::getDecimals() const
{
    return decimals;
}

std::string ProcessorParameter::getValueText (float value) const
{
    if (valueToText)
        return valueToText (value);

    // The classic locale keeps the decimal point a point whatever the host's locale says.
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text.setf (std::ios::fixed, std::ios::floatfield);
    // A negative number of decimals counts as 0. With 2 decimals and the unit Hz, 440 becomes
    // "440.00 Hz".
    text.precision (std::max (0, getDecimals()));
    text << value << ' ' << unit;
    return text.str();
}

ParameterInfo ProcessorParameter::getInfo() const
{
    ParameterInfo info;
    info.name = name;
    info.unit = unit;
    getRange (info.minimum, info.maximum);
    info.defaultValue = getDefaultValue();
    info.decimals = getDecimals();
    info.scale = scale;
    info.isDiscrete = discrete;
    info.isValid = true;
    info.isMetaParameter = metaParameter;
    info.isAutomatable = automatable;
    return info;
}

} // namespace kelm::audio
