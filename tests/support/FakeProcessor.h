#pragma once

#include "framework/processor/BaseAudioProcessor.h"
#include "framework/processor/BaseCustomData.h"
#include "framework/processor/BoolProcessorParameter.h"
#include "framework/processor/TypedProcessorParameter.h"

#include <functional>

#include <atomic>
#include <string>
#include <vector>

namespace kelm::test
{

/** The choice type of FakeProcessor's "Mode" parameter. */
enum class FakeMode
{
    alpha, // "Alpha"
    beta,  // "Beta"
    gamma  // "Gamma"
};

/** A small processor for tests of code that drives processors (presets, settings, host adapter).

    Parameters:
    | index | name        | kind  | unit | range          | default | decimals | scale |
    | 0     | "Gain"      | float | "dB" | -70 to 12      | 0       | 1        | linear |
    | 1     | "Enabled"   | bool  |      | Off, On        | On      | 0        | linear |
    | 2     | "Mode"      | enum  |      | 0 to 2         | 1 "Beta"| 0        | linear |
    | 3     | "Frequency" | float | "Hz" | 20 to 20000    | 1000    | 0        | logarithmic |
    | 4     | "Amount"    | float | "%"  | 0 to 100       | 50      | 2        | linear |

    processBuses applies "Gain" (dB) to every input bus, or copies the inputs when bypassed or
    "Enabled" is off, and counts its calls. */
class FakeProcessor : public audio::BaseAudioProcessor
{
public:
    enum ParameterIndex
    {
        gainIndex = 0,
        enabledIndex = 1,
        modeIndex = 2,
        frequencyIndex = 3,
        amountIndex = 4,
        parameterCount = 5
    };

    /** "Fake Processor". */
    static const std::string processorName;
    /** 0f3e2d1c-5b4a-6978-8796a5b4c3d2e1f0 */
    static Guid processorId();

    FakeProcessor();

    std::string getName() override;
    Guid getProcessorId() override;

    audio::LatencyInfo getLatency() override;
    void setLatency (const audio::LatencyInfo& newLatency) { latency = newLatency; }

    void reset() override;
    void processBuses (const std::vector<audio::Signal32>& inputs, std::vector<audio::Signal32>& outputs, bool bypassed) override;

    /** Run inside every block before it is processed (a host calling back from its processing
        thread); set it before the block runs. */
    std::function<void()> duringBlock;

    int getResetCount() const noexcept { return resetCount.load(); }
    int getProcessCount() const noexcept { return processCount.load(); }
    bool wasLastBlockBypassed() const noexcept { return lastBlockBypassed.load(); }

    audio::TypedProcessorParameter<float> gain;
    audio::BoolProcessorParameter enabled;
    audio::TypedProcessorParameter<FakeMode> mode;
    audio::TypedProcessorParameter<float> frequency;
    audio::TypedProcessorParameter<float> amount;

private:
    audio::LatencyInfo latency;
    std::atomic<int> resetCount { 0 };
    std::atomic<int> processCount { 0 };
    std::atomic<bool> lastBlockBypassed { false };
};

/** A FakeProcessor (or a class derived from one) with one more parameter, "Extra" (0 to 1,
    default 0.5), at index 7, so that indices 5 and 6 are holes between it and FakeProcessor's own. */
template <typename Processor>
class WithExtraParameter : public Processor
{
public:
    static constexpr int extraIndex = 7;

    WithExtraParameter()
    {
        extra.setup ("Extra", "", 0.0f, 1.0f, 0.5f, 2, audio::ProcessorParameter::linearScale);
        this->addParameter (extraIndex, &extra);
    }

    audio::TypedProcessorParameter<float> extra;
};

/** FakeProcessor with custom data: it keeps the entries it is given (copies of their bytes) and
    hands out copies. */
class FakeProcessorWithCustomData : public FakeProcessor, public audio::BaseCustomData
{
public:
    FakeProcessorWithCustomData() = default;

    bool getCustomData (std::vector<audio::CustomDataEntry>& entries) override;
    bool setCustomData (const std::vector<audio::CustomDataEntry>& entries) override;

    /** Adds one entry holding the text's bytes. */
    void addCustomText (const std::string& name, const std::string& bytes);

    /** name -> bytes of every entry, in order. */
    std::vector<std::pair<std::string, std::string>> getCustomTexts() const;

    int getSetCustomDataCount() const noexcept { return setCustomDataCount; }

private:
    std::vector<std::pair<std::string, std::string>> customData;
    int setCustomDataCount = 0;
};

} // namespace kelm::test
