/*
 * Builds a product processor in a fixed order: the data folders are redirected before
 * construction, the program and block size are set before prepare, and the wait for measured plans
 * is reached after a successful prepare.
 */
#include "bench/support/ProductSetUp.h"

#include "bench/support/TemporaryDataFolders.h"
#include "platform/dsp/RealFftPlan.h"

namespace kelm::bench
{

std::unique_ptr<audio::OmbrelBasicProcessor> makePreparedProduct (int program, int sampleRate, int blockSize)
{
    useTemporaryDataFolders();
    auto processor = std::make_unique<audio::OmbrelBasicProcessor>();
    processor->setParameterValue (audio::OmbrelBasicProcessor::programParameterIndex, static_cast<float> (program), nullptr, true);
    processor->setMaximumBlockSize (blockSize);
    const audio::SpeakerConfiguration stereo (2, static_cast<double> (sampleRate));
    if (! processor->prepare (stereo, stereo))
        return nullptr;
    platform::RealFftPlan::waitForMeasuredPlans();
    return processor;
}

} // namespace kelm::bench
