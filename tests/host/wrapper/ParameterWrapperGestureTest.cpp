// What a host hears of change gestures through the parameter wrappers of a processor wrapper,
// recorded as a host that records automation would.

#include "host/wrapper/ParameterWrapper.h"

#include "tests/support/MessageDelivery.h"
#include "tests/support/RecordingHostListener.h"
#include "tests/support/host/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelm::test
{
namespace
{

using Texts = std::vector<std::string>;

class ParameterWrapperGestureTest : public WrapperTest
{
protected:
    ParameterWrapperGestureTest()
    {
        processor->setParameterValue (FakeProcessor::amountIndex, 10.0f, nullptr, false);
        preset = processor->createPresetXml ("Half");
        processor->setParameterValue (FakeProcessor::amountIndex, 50.0f, nullptr, false);
    }

    /** The host index of "Amount": FakeProcessor has no holes. */
    static constexpr int amount = FakeProcessor::amountIndex;

    std::shared_ptr<ManagedFakeProcessor> processor = std::make_shared<ManagedFakeProcessor>();
    std::unique_ptr<ProcessorWrapper> wrapper = makeWrapper (processor);
    RecordingHostListener host { *wrapper };
    std::unique_ptr<juce::XmlElement> preset;
};

// Each session is what an editor control and the settings manager do to the processor; the host
// must see one begin and one end per gesture it was shown, and every value between them.
TEST_F (ParameterWrapperGestureTest, NestedGesturesReachTheHostAsOne)
{
    struct Session
    {
        const char* name;
        void (*run) (ManagedFakeProcessor&, const juce::XmlElement& preset);
        Texts amountEvents;
    };

    const Session sessions[] = {
        { "drag",
          [] (ManagedFakeProcessor& p, const juce::XmlElement&)
          {
              p.beginParameterGesture (amount);
              p.setParameterValue (amount, 60.0f, nullptr, true);
              p.setParameterValue (amount, 70.0f, nullptr, true);
              p.endParameterGesture (amount);
          },
          { "begin", "value 0.60", "value 0.70", "end" } },
        { "presetLoadedDuringADrag",
          [] (ManagedFakeProcessor& p, const juce::XmlElement& document)
          {
              p.beginParameterGesture (amount);
              p.setParameterValue (amount, 60.0f, nullptr, true);
              p.applyPresetXml (document);
              p.setParameterValue (amount, 30.0f, nullptr, true);
              p.endParameterGesture (amount);
          },
          { "begin", "value 0.60", "value 0.50", "value 0.10", "value 0.30", "end" } },
        { "presetLoadedAlone",
          [] (ManagedFakeProcessor& p, const juce::XmlElement& document) { p.applyPresetXml (document); },
          // The reset to the default (50) changes nothing, but its gesture still opens and closes.
          { "begin", "end", "begin", "value 0.10", "end" } },
        { "resetNestedInAPress",
          [] (ManagedFakeProcessor& p, const juce::XmlElement&)
          {
              p.beginParameterGesture (amount);
              p.resetParameterToDefault (amount);
              p.setParameterValue (amount, 20.0f, nullptr, true);
              p.endParameterGesture (amount);
          },
          { "begin", "value 0.20", "end" } },
        { "endWithoutABegin", [] (ManagedFakeProcessor& p, const juce::XmlElement&) { p.endParameterGesture (amount); }, {} },
    };

    for (const auto& session : sessions)
    {
        SCOPED_TRACE (session.name);
        processor->setParameterValue (amount, 50.0f, nullptr, false);
        host.clear();

        session.run (*processor, *preset);
        deliverQueuedMessages();

        EXPECT_EQ (host.findFaults(), Texts {});
        EXPECT_EQ (host.describe (amount), session.amountEvents);
    }
}

// A preset loaded by the host on its own thread while the editor's gestures come and go on the
// message thread: the host still never sees a gesture nested in another or an end without its
// begin.
TEST_F (ParameterWrapperGestureTest, GesturesFromTwoThreadsStayBalancedAtTheHost)
{
    constexpr int rounds = 5000;
    const auto run = [this]
    {
        for (int round = 0; round < rounds; ++round)
            processor->setParameterValueAsGesture (amount, static_cast<float> (round % 100));
    };

    std::thread other (run);
    run();
    other.join();
    deliverQueuedMessages();

    EXPECT_EQ (host.findFaults(), Texts {});
    EXPECT_GE (host.countBegins (amount), 1);
}

} // namespace
} // namespace kelm::test
