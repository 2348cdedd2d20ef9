#pragma once

#include "framework/processor/TypedProcessorParameter.h"

#include <string>

namespace kelm::audio
{

/** An on/off parameter: discrete, 0 decimals, choices "Off" and "On" (translated at set-up). */
class BoolProcessorParameter : public TypedProcessorParameter<bool>
{
public:
    BoolProcessorParameter() = default;

    /** Name, unit and default (also the value); range false to true. */
    void setup (const std::string& parameterName, const std::string& parameterUnit, bool defaultState);
};

} // namespace kelm::audio
