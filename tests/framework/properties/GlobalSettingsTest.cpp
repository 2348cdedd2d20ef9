/*
 * Checks that the settings container is one shared object with fixed ids, and that initialising
 * the temporary folder takes the path from the environment, stores it as text and tells listeners.
 */
#include "framework/properties/GlobalSettings.h"

#include "tests/support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

namespace kelm
{
namespace
{

TEST (GlobalSettingsTest, IsOneContainerForTheModule)
{
    EXPECT_EQ (&getGlobalSettings(), &getGlobalSettings());
    EXPECT_EQ (temporaryFolderPropertyId, 0);
    EXPECT_EQ (uiLanguagePropertyId, 4);
}

TEST (GlobalSettingsTest, InitialiseStoresTheTemporaryFolderAsTextAndNotifies)
{
    struct Listener : PropertyContainer::Listener
    {
        void propertyChanged (int propertyId, const Variant::Value&) override { ids.push_back (propertyId); }
        std::vector<int> ids;
    } listener;

    auto& settings = getGlobalSettings();
    {
        const test::ScopedEnvironmentVariable tmpdir ("TMPDIR", "/var/tmp/kelm-settings");
        settings.addListener (&listener);
        initialiseTemporaryFolderSetting();
        // The container outlives this test, so the local listener must be removed before it is
        // destroyed, or a later notification would call a dead object.
        settings.removeListener (&listener);
    }

    ASSERT_TRUE (settings.holdsType<std::string> (temporaryFolderPropertyId));
    // The stored path ends in a slash although the variable's value does not.
    EXPECT_EQ (settings.get (temporaryFolderPropertyId), "/var/tmp/kelm-settings/");
    EXPECT_EQ (listener.ids, std::vector<int> { temporaryFolderPropertyId });
}

} // namespace
} // namespace kelm
