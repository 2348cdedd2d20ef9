/*
 * Sets up an on/off parameter on the bool base, then gives it a text function holding its own copy
 * of two words, translated once here.
 */
#include "framework/processor/BoolProcessorParameter.h"

#include "framework/properties/Translation.h"

#include <vector>

namespace kelm::audio
{

void BoolProcessorParameter::setup (const std::string& parameterName, const std::string& parameterUnit, bool defaultState)
{
    TypedProcessorParameter<bool>::setup (parameterName, parameterUnit, false, true, defaultState, 0, linearScale);

    const std::vector<std::string> choices { translate ("Off"), translate ("On") };
    setValueToText ([choices] (float v) { return choiceText (choices, v); });
}

} // namespace kelm::audio
