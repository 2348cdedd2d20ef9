#pragma once

#include "framework/properties/PropertyContainer.h"

namespace kelm
{

/** Property of the global settings: the temporary folder (std::string, UTF-8). */
inline constexpr int temporaryFolderPropertyId = 0;

/** Property of the global settings: the user-interface language (editing::UILanguage; absent
    means English). */
inline constexpr int uiLanguagePropertyId = 4;

/** The module-wide settings container, created empty on first use and shared by every instance
    in the module. Message thread. */
PropertyContainer& getGlobalSettings();

/** Stores the system's temporary folder as the temporary-folder property, with notification.
    Run once by the module's start-up. */
void initialiseTemporaryFolderSetting();

} // namespace kelm
