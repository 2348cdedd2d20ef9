// The product through its wrapper with the editor open: what the rendering thread does while the
// host automates and the editor's level meter runs.

#include "product/OmbrelBasicWrapper.h"

#include "editor/OmbrelBasicUI.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "host/editor/ProcessorEditorWrapper.h"
#include "host/editor/ProcessorUI.h"
#include "tests/support/host/EditorTestSupport.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/TempDataFolders.h"
#include "ui/analyser/LevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

namespace kelm::test
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

class OmbrelBasicWrapperWithEditorTest : public ::testing::Test
{
protected:
    OmbrelBasicWrapperWithEditorTest()
    {
        // As a host makes it: the first instance also sets up the module. The product editor's
        // factory again, as the module installs it: other tests of this run replace it.
        audio::OmbrelBasicProcessor::setEditorFactory ([] (audio::OmbrelBasicProcessor& processor) -> audio::ProcessorUI*
                                                       { return new editor::OmbrelBasicUI (&processor); });
        wrapper.reset (dynamic_cast<OmbrelBasicWrapper*> (createPluginFilter()));
        if (wrapper == nullptr)
            throw std::runtime_error ("the plug-in is not the product");
        wrapper->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        wrapper->prepareToPlay (sampleRate, blockSize);
        mix = findParameter ("Mix");
    }

    ~OmbrelBasicWrapperWithEditorTest() override
    {
        editor.reset();
        wrapper->releaseResources();
        wrapper.reset();
    }

    juce::AudioProcessorParameter* findParameter (const juce::String& name) const
    {
        for (auto* candidate : wrapper->getParameters())
            if (candidate->getName (100) == name)
                return candidate;
        throw std::runtime_error ("no parameter " + name.toStdString());
    }

    void openEditor()
    {
        editor.reset (wrapper->createEditor());
        ASSERT_NE (dynamic_cast<ProcessorEditorWrapper*> (editor.get()), nullptr);
        meter = findControl<ui::LevelMeter> ("levelMeter");
        ASSERT_NE (meter, nullptr);
    }

    /** The product editor's child of that type and name, or null. */
    template <typename Control>
    Control* findControl (const juce::String& name) const
    {
        for (auto* child : static_cast<ProcessorEditorWrapper&> (*editor).getUI().getChildren())
            if (auto* found = dynamic_cast<Control*> (child); found != nullptr && child->getName() == name)
                return found;
        return nullptr;
    }

    /** A host's rendering thread: blocks of a loud signal, with "Mix" automated before every
        block, while this thread runs the message loop (the meter's timer and the editor's
        updates). Returns the allocations the rendering thread made in the measured blocks. */
    std::int64_t renderWithAutomation (int warmUpBlocks, int measuredBlocks, float& lastMix)
    {
        std::atomic<bool> done { false };
        std::int64_t allocations = -1;
        float finalMix = 0.0f;

        std::thread renderer (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                const auto renderBlock = [&] (int block)
                {
                    finalMix = static_cast<float> ((block * 37) % 100) / 100.0f;
                    mix->setValue (finalMix); // host automation arrives here
                    for (int channel = 0; channel < 2; ++channel)
                        for (int index = 0; index < blockSize; ++index)
                            buffer.setSample (channel, index, (index % 64) < 32 ? 0.5f : -0.5f);
                    wrapper->processBlock (buffer, midi);
                };

                // The engine applies the program's settings on its worker
                // meanwhile, and installs them in a later block: each block
                // comes once the worker has finished what the one before posted.
                auto& engine = dynamic_cast<audio::OmbrelBasicProcessor&> (*wrapper->getProcessor()).getEngine();
                for (int block = 0; block < warmUpBlocks; ++block)
                {
                    renderBlock (block);
                    engine.waitForRebuild();
                }

                const AllocationGuard guard;
                for (int block = 0; block < measuredBlocks; ++block)
                {
                    renderBlock (warmUpBlocks + block);
                    // About real time, so that the meter's timer runs many times.
                    if (block % 8 == 0)
                        std::this_thread::sleep_for (std::chrono::milliseconds (5));
                }
                allocations = guard.getThreadAllocationCount();
                done = true;
            });

        while (! done)
            if (deliverQueuedMessages() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        renderer.join();

        lastMix = finalMix;
        return allocations;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempDataFolders folders;
    std::unique_ptr<OmbrelBasicWrapper> wrapper;
    juce::AudioProcessorParameter* mix = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    ui::LevelMeter* meter = nullptr;
};

//==============================================================================
TEST_F (OmbrelBasicWrapperWithEditorTest, AutomatedMixWithTheEditorOpenAllocatesNothingOnTheRenderingThread)
{
    ASSERT_NO_FATAL_FAILURE (openEditor());
    ASSERT_EQ (meter->getMaximumPeak(), 0.0f);

    // Warm-up: the program's settings are applied and the engine reaches its steady state.
    float lastMix = 0.0f;
    EXPECT_EQ (renderWithAutomation (400, 600, lastMix), 0);

    // The meter ran on the output meanwhile, or takes what waits now.
    meter->timerCallback();
    EXPECT_GT (meter->getMaximumPeak(), 0.1f);

    // The editor shows the last automated value.
    const auto* knob = findControl<juce::Slider> ("Mix");
    ASSERT_NE (knob, nullptr);
    const double expected = 100.0 * lastMix; // "Mix" runs from 0 to 100 %
    EXPECT_TRUE (deliverMessagesUntil ([&] { return std::abs (knob->getValue() - expected) < 0.05; }))
        << knob->getValue() << " shown, " << expected << " automated last";
}

} // namespace
} // namespace kelm::test
