#include "framework/properties/GlobalSettings.h"

#include "framework/util/TextHelpers.h"

namespace kelm
{

PropertyContainer& getGlobalSettings()
{
    // A function-local static: created on first use, so start-up order across files cannot
    // reach it before it exists.
    static PropertyContainer globalSettings;
    return globalSettings;
}

void initialiseTemporaryFolderSetting()
{
    getGlobalSettings().setValue (temporaryFolderPropertyId, getTemporaryFolderPath());
}

} // namespace kelm
