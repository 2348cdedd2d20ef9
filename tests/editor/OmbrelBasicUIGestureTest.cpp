// The product editor's "Mix" knob under a host that records automation: a processor wrapper
// stands for the plug-in and a recording listener for the host.

#include "editor/OmbrelBasicUI.h"

#include "engine/product/OmbrelBasicProcessor.h"
#include "framework/speakers/SpeakerConfiguration.h"
#include "tests/editor/StereoHostWrapper.h"
#include "tests/support/RecordingHostListener.h"
#include "tests/support/TempDataFolders.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::editor
{
namespace
{

using audio::OmbrelBasicProcessor;
using Texts = std::vector<std::string>;

class OmbrelBasicUIGestureTest : public ::testing::Test
{
protected:
    OmbrelBasicUIGestureTest()
    {
        processor->setMaximumBlockSize (512);
        processor->prepare (stereo, stereo);
        processor->setParameterValue (OmbrelBasicProcessor::mixParameterIndex, 50.0f, nullptr, true);
        editor = std::make_unique<OmbrelBasicUI> (processor.get());
        // As the editor shell does once the editor is built.
        editor->updateControls();
        host.clear();
    }

    ~OmbrelBasicUIGestureTest() override { editor.reset(); }

    void mixWheel (juce::ModifierKeys mods)
    {
        auto& knob = editor->getMixKnob();
        const auto at = knob.getLocalBounds().getCentre().toFloat();
        const auto time = juce::Time (eventTime += 100);
        juce::MouseWheelDetails details {};
        details.deltaY = 1.0f;
        knob.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f,
                                               0.0f, 0.0f, &knob, &knob, time, at, time, 1, false),
                             details);
    }

    const audio::SpeakerConfiguration stereo { 2, 48000.0 };
    juce::ScopedJuceInitialiser_GUI gui;
    test::TempDataFolders folders;
    std::shared_ptr<OmbrelBasicProcessor> processor = std::make_shared<OmbrelBasicProcessor>();
    std::unique_ptr<ProcessorWrapper> wrapper = test::makeStereoHostWrapper (processor);
    test::RecordingHostListener host { *wrapper };
    std::unique_ptr<OmbrelBasicUI> editor;
    juce::int64 eventTime = 1000000;
};

// Fine wheel steps on the knob (Ctrl or Alt) are gestures of their own: the host is never left
// inside one and hears every step.
TEST_F (OmbrelBasicUIGestureTest, FineWheelOnTheMixKnobClosesEachGesture)
{
    const int mix = host.findParameter ("Mix");
    ASSERT_GE (mix, 0);
    const auto before = processor->getParameterValue (OmbrelBasicProcessor::mixParameterIndex);

    mixWheel (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // The fine wheel steps at most every 50 ms of the real clock.
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    mixWheel (juce::ModifierKeys (juce::ModifierKeys::altModifier));

    EXPECT_EQ (host.findFaults(), Texts {});
    EXPECT_EQ (host.countBegins (mix), 2);
    EXPECT_NEAR (processor->getParameterValue (OmbrelBasicProcessor::mixParameterIndex), before + 0.2f, 1e-4f);
    EXPECT_FALSE (editor->getMixKnob().isGestureOpen());
}

} // namespace
} // namespace kelm::editor
