#pragma once

#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/product/OmbrelProcessor.h"

#include <memory>

namespace kelm::test
{

/** One of the two processors that render the engine: the full reverb processor, or the product
    processor around it. */
struct ProcessorRig
{
    std::unique_ptr<audio::OmbrelProcessor> full;
    std::unique_ptr<audio::OmbrelBasicProcessor> product;

    explicit ProcessorRig (bool useProduct)
    {
        if (useProduct)
            product = std::make_unique<audio::OmbrelBasicProcessor>();
        else
            full = std::make_unique<audio::OmbrelProcessor>();
    }

    audio::BaseAudioProcessor& processor()
    {
        return product != nullptr ? static_cast<audio::BaseAudioProcessor&> (*product) : *full;
    }
    audio::Reverberation& engine()
    {
        return product != nullptr ? static_cast<audio::Reverberation&> (product->getEngine()) : *full;
    }
};

} // namespace kelm::test
