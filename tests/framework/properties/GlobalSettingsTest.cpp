#include "framework/properties/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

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
    std::optional<std::string> savedTmpdir;
    if (const char* value = std::getenv ("TMPDIR"))
        savedTmpdir = value;
    setenv ("TMPDIR", "/var/tmp/kelm-settings", 1);

    struct Listener : PropertyContainer::Listener
    {
        void propertyChanged (int propertyId, const Variant::Value&) override { ids.push_back (propertyId); }
        std::vector<int> ids;
    } listener;

    auto& settings = getGlobalSettings();
    settings.addListener (&listener);
    initialiseTemporaryFolderSetting();
    settings.removeListener (&listener);

    if (savedTmpdir)
        setenv ("TMPDIR", savedTmpdir->c_str(), 1);
    else
        unsetenv ("TMPDIR");

    ASSERT_TRUE (settings.holdsType<std::string> (temporaryFolderPropertyId));
    EXPECT_EQ (settings.get (temporaryFolderPropertyId), "/var/tmp/kelm-settings/");
    EXPECT_EQ (listener.ids, std::vector<int> { temporaryFolderPropertyId });
}

} // namespace
} // namespace kelm
