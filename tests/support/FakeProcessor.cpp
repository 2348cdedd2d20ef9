/*
 * A processor with predictable output: the constructor sets up each parameter and registers it
 * under its fixed index, and a block is a copy of its input, scaled by the gain unless bypassed or
 * disabled. The derived class keeps named byte strings in order, hands them out as streams and
 * turns incoming streams back into strings.
 */
#include "tests/support/FakeProcessor.h"

#include "framework/streams/MemoryStream.h"
#include "framework/util/MathHelpers.h"

namespace kelm::test
{

const std::string FakeProcessor::processorName = "Fake Processor";

Guid FakeProcessor::processorId()
{
    return Guid (0x0f3e2d1c, 0x5b4a, 0x6978, { 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0 });
}

FakeProcessor::FakeProcessor()
{
    gain.setup ("Gain", "dB", -70.0f, 12.0f, 0.0f, 1, audio::ProcessorParameter::linearScale);
    enabled.setup ("Enabled", "", true);
    mode.setChoices ("Mode", "", { "Alpha", "Beta", "Gamma" }, FakeMode::beta);
    frequency.setup ("Frequency", "Hz", 20.0f, 20000.0f, 1000.0f, 0, audio::ProcessorParameter::logarithmicScale);
    amount.setup ("Amount", "%", 0.0f, 100.0f, 50.0f, 2, audio::ProcessorParameter::linearScale);

    addParameter (gainIndex, &gain);
    addParameter (enabledIndex, &enabled);
    addParameter (modeIndex, &mode);
    addParameter (frequencyIndex, &frequency);
    addParameter (amountIndex, &amount);
}

std::string FakeProcessor::getName()
{
    return processorName;
}

Guid FakeProcessor::getProcessorId()
{
    return processorId();
}

audio::LatencyInfo FakeProcessor::getLatency()
{
    return latency;
}

void FakeProcessor::reset()
{
    ++resetCount;
}

void FakeProcessor::processBuses (const std::vector<audio::Signal32>& inputs, std::vector<audio::Signal32>& outputs, bool bypassed)
{
    ++processCount;
    lastBlockBypassed = bypassed;
    // Runs after the counters are updated but before the parameters are read, so the callback
    // already sees this block counted.
    if (duringBlock)
        duringBlock();

    // The outputs take over the number of buses of the inputs, whatever they held before; a
    // bypassed or disabled block is finished with this copy.
    outputs = inputs;
    if (bypassed || ! enabled.getTypedValue())
        return;

    const float gainFactor = decibelsToGain (gain.getTypedValue());
    for (auto& output : outputs)
        output *= gainFactor;
}

//==============================================================================
bool FakeProcessorWithCustomData::getCustomData (std::vector<audio::CustomDataEntry>& entries)
{
    entries.clear();
    for (const auto& [name, bytes] : customData)
    {
        auto data = std::make_shared<files::MemoryStream>();
        data->write (bytes.data(), static_cast<int> (bytes.size()));
        // Rewinds after the write, so that the receiver starts at the first byte.
        data->setPosition (0);
        entries.push_back ({ name, data });
    }
    return true;
}

bool FakeProcessorWithCustomData::setCustomData (const std::vector<audio::CustomDataEntry>& entries)
{
    ++setCustomDataCount;
    // The new list replaces the old one, so an empty list removes every entry.
    customData.clear();
    for (const auto& entry : entries)
    {
        std::string bytes;
        // A null or empty stream still becomes an entry, with an empty string, so the number and
        // order of entries are kept. Copying by size keeps zero bytes inside the data.
        if (entry.data != nullptr && entry.data->getSize() > 0)
            bytes.assign (entry.data->getData(), static_cast<std::size_t> (entry.data->getSize()));
        customData.emplace_back (entry.name, std::move (bytes));
    }
    return true;
}

void FakeProcessorWithCustomData::addCustomText (const std::string& name, const std::string& bytes)
{
    // Appends without looking for the name: adding one name twice gives two entries.
    customData.emplace_back (name, bytes);
}

std::vector<std::pair<std::string, std::string>> FakeProcessorWithCustomData::getCustomTexts() const
{
    return customData;
}

} // namespace kelm::test
