/*
 * Checks the container that maps integer ids to values of various types and announces changes. A
 * setter stores the value, calls the container's own handler and then, depending on the setter or
 * a notify flag, the registered listeners. Reads go by the exact stored type: the defaulting
 * getters return the fallback for an absent id or another type, while get throws when the value is
 * not text. The fixture pairs a container and a listener that both record their calls, so tests
 * can compare who heard what and when.
 */
#include "framework/properties/PropertyContainer.h"

#include "framework/properties/UILanguage.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kelm
{
namespace
{

using Call = std::pair<int, std::string>; // (property id, value text)

class RecordingListener : public PropertyContainer::Listener
{
public:
    void propertyChanged (int propertyId, const Variant::Value& value) override
    {
        // Recording the text at the time of the call keeps the entry unaffected by later changes
        // to the value object. It also comes before onCall, so the entry exists even when that
        // function removes this listener.
        calls.emplace_back (propertyId, value->toString());
        if (onCall)
            onCall();
    }

    std::vector<Call> calls;
    std::function<void()> onCall;
};

class RecordingContainer : public PropertyContainer
{
public:
    std::vector<Call> ownCalls;

protected:
    void propertyChanged (int propertyId, const Variant::Value& value) override
    {
        ownCalls.emplace_back (propertyId, value->toString());
    }
};

class PropertyContainerTest : public ::testing::Test
{
protected:
    void SetUp() override { container.addListener (&listener); }
    // The container is given a raw pointer, and members are destroyed in reverse order, listener
    // before container, so the pointer is taken out first.
    void TearDown() override { container.removeListener (&listener); }

    RecordingContainer container;
    RecordingListener listener;
};

TEST_F (PropertyContainerTest, WhichSettersNotifyListeners)
{
    struct Case
    {
        const char* what;
        std::function<void (PropertyContainer&)> set;
        bool listenersHear;
    };
    // The float setter does not reach listeners, while bool, text and language setters do. For
    // integers and setProperty, the last argument decides.
    const Case cases[] = {
        { "float", [] (PropertyContainer& c) { c.setValue (1, 0.5f); }, false },
        { "bool", [] (PropertyContainer& c) { c.setValue (1, true); }, true },
        { "std::string", [] (PropertyContainer& c) { c.setValue (1, std::string ("a")); }, true },
        { "text literal", [] (PropertyContainer& c) { c.setValue (1, "a"); }, true },
        { "UILanguage", [] (PropertyContainer& c) { c.setValue (1, editing::UILanguage::french); }, true },
        { "int, notify", [] (PropertyContainer& c) { c.setValue (1, 3, true); }, true },
        { "int, silent", [] (PropertyContainer& c) { c.setValue (1, 3, false); }, false },
        { "unsigned, silent", [] (PropertyContainer& c) { c.setValue (1, 3u, false); }, false },
        { "setProperty, notify", [] (PropertyContainer& c) { c.setProperty (1, Variant::make (2.0), true); }, true },
        { "setProperty, silent", [] (PropertyContainer& c) { c.setProperty (1, Variant::make (2.0), false); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        container.ownCalls.clear();
        listener.calls.clear();

        c.set (container);
        c.set (container); // an equal value announces itself again

        // The container's own handler hears both stores in each case, including those that stay
        // silent for listeners.
        EXPECT_EQ (container.ownCalls.size(), 2u);
        EXPECT_EQ (listener.calls.size(), c.listenersHear ? 2u : 0u);
    }
}

TEST_F (PropertyContainerTest, OwnHandlerRunsBeforeListenersWithTheNewValue)
{
    std::vector<size_t> ownCallsSeenByListener;
    // The listener notes how many own calls exist at the moment it is called; the 1 expected below
    // means the container's handler had already run.
    listener.onCall = [&] { ownCallsSeenByListener.push_back (container.ownCalls.size()); };

    container.setValue (8, std::string ("Track 1"));

    EXPECT_EQ (container.ownCalls, (std::vector<Call> { { 8, "Track 1" } }));
    EXPECT_EQ (listener.calls, (std::vector<Call> { { 8, "Track 1" } }));
    EXPECT_EQ (ownCallsSeenByListener, (std::vector<size_t> { 1 }));
}

TEST_F (PropertyContainerTest, ListenersRegisteredTwiceAreCalledTwiceAndRemovedTogether)
{
    RecordingListener second;
    container.addListener (&second);
    // SetUp has already added this listener, so this is its second registration.
    container.addListener (&listener);

    container.setValue (1, true);
    EXPECT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (second.calls.size(), 1u);

    // One removal takes out both registrations: after the next store listener still has 2 calls,
    // while second goes from 1 to 2.
    container.removeListener (&listener);
    container.setValue (1, false);
    EXPECT_EQ (listener.calls.size(), 2u);
    EXPECT_EQ (second.calls.size(), 2u);

    container.removeListener (&listener); // not registered any more: ignored
    // second is a local object that dies before the container, and TearDown removes only the
    // fixture's listener.
    container.removeListener (&second);
}

TEST_F (PropertyContainerTest, ListenerRemovedDuringNotificationIsNotCalledAfterwards)
{
    RecordingListener second;
    container.addListener (&second);
    // The listener registered first removes itself and its successor while the notification is
    // still running. The container must survive the change to its list, and working from a copy
    // made beforehand would not do, because second would still be called.
    listener.onCall = [&]
    {
        container.removeListener (&listener);
        container.removeListener (&second);
    };

    container.setValue (1, true);

    EXPECT_EQ (listener.calls.size(), 1u);
    EXPECT_TRUE (second.calls.empty());
}

TEST_F (PropertyContainerTest, ReplacingAValueMayChangeItsTypeAndLeavesHandedOutValuesIntact)
{
    container.setValue (5, 2.5f);
    // This handle keeps the former value alive after the replacement. A setter that wrote into the
    // existing object instead of exchanging it would change what old shows.
    const auto old = container.getProperty (5);

    container.setValue (5, std::string ("now text"));

    EXPECT_EQ (Variant::get<float> (old), 2.5f);
    EXPECT_TRUE (container.holdsType<std::string> (5));
    EXPECT_FALSE (container.holdsType<float> (5));
    EXPECT_EQ (container.get (5), "now text");
}

TEST_F (PropertyContainerTest, DefaultingGetters)
{
    container.setValue (1, 0.75f);
    container.setValue (2, std::string ("text"));
    container.setValue (3, editing::UILanguage::italian);
    container.setValue (4, 42, false);
    container.setValue (6, true);

    // Where an id is set, the fallback differs from the stored value, so the result tells which of
    // the two came back.
    EXPECT_EQ (container.getValue (1, -1), -1); // float is no int
    EXPECT_EQ (container.getValue (1, 0.0f), 0.75f);
    EXPECT_EQ (container.getValue (1, 0.0), 0.0); // nor a double
    EXPECT_EQ (container.getValue (2, std::string ("none")), "text");
    // A literal fallback has to select a text getter. Among plain overloads a const char* converts
    // to bool more readily than to std::string, so a bool getter would otherwise win.
    EXPECT_EQ (container.getValue (4, "none"), "none");  // holds no text
    EXPECT_EQ (container.getValue (99, "none"), "none"); // absent
    EXPECT_EQ (container.getValue (3, editing::UILanguage::english), editing::UILanguage::italian);
    EXPECT_EQ (container.getValue (4, editing::UILanguage::english), editing::UILanguage::english);
    EXPECT_EQ (container.getValue (3, 0), 0); // an enumeration is no int
    EXPECT_EQ (container.getValue (4, 0), 42);
    EXPECT_EQ (container.getValue (4, 0u), 0u); // nor is an int unsigned
    EXPECT_TRUE (container.getValue (6, false));
    EXPECT_FALSE (container.getValue (99, false));
}

TEST_F (PropertyContainerTest, HoldsTypeAnswersForTheExactType)
{
    container.setValue (1, 0.5f);
    // juce::String and std::string are separate types to the container although both hold text, so
    // it matters which one was stored.
    container.setValue (2, juce::String ("juce"), false);

    EXPECT_TRUE (container.holdsType<float> (1));
    EXPECT_FALSE (container.holdsType<double> (1));
    EXPECT_FALSE (container.holdsType<int> (1));
    EXPECT_TRUE (container.holdsType<juce::String> (2));
    EXPECT_FALSE (container.holdsType<std::string> (2));
    EXPECT_FALSE (container.holdsType<bool> (99));
    EXPECT_FALSE (container.hasProperty (99));
    // An absent id gives a null value, so the result must be checked before it is dereferenced.
    EXPECT_EQ (container.getProperty (99), nullptr);
}

TEST_F (PropertyContainerTest, GetOfANonTextThrows)
{
    container.setValue (1, 3, false);
    // A try block is used so that the message can be compared as well as the type; FAIL is reached
    // only when get returns normally.
    try
    {
        container.get (1);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Variant::get: Invalid type exception.");
    }
}

TEST_F (PropertyContainerTest, SetDefaultValueOnlyFillsAbsentIds)
{
    container.setValue (1, false);
    container.setValue (2, std::string ("text"));
    // The two stores above have already reached the listener; clearing leaves only what
    // setDefaultValue announces.
    listener.calls.clear();

    // Presence alone counts, not content or type: id 1 keeps its false and id 2 its text. Id 3 is
    // absent, so it is stored and announced, with true recorded as the text 1.
    container.setDefaultValue (1, true);
    container.setDefaultValue (2, true);
    container.setDefaultValue (3, true);

    EXPECT_FALSE (container.getValue (1, true));
    EXPECT_EQ (container.get (2), "text");
    EXPECT_TRUE (container.getValue (3, false));
    EXPECT_EQ (listener.calls, (std::vector<Call> { { 3, "1" } }));
}

TEST_F (PropertyContainerTest, ParsingIntoAStoredValueAndAnnouncingIt)
{
    // How the settings file restores a value: parse in place, then announce the same value.
    container.setValue (4096, 400, false);
    const auto value = container.getProperty (4096);
    // Parsing keeps the value an int, as the read below confirms, and notifies no listener by
    // itself. The announcement has to follow it, so that listeners receive 512 and not 400.
    value->fromString ("512");
    container.setProperty (4096, value, true);

    EXPECT_EQ (container.getValue (4096, 0), 512);
    EXPECT_EQ (listener.calls, (std::vector<Call> { { 4096, "512" } }));
}

} // namespace
} // namespace kelm
