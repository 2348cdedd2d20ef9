#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm
{

/** The one look-and-feel (the toolkit's dark theme) shared by every editor of every plug-in
    instance of the module, and the number of live processor wrappers that use it.

    The first user creates it through the installed EditorToolkit (none is created while no
    toolkit is installed); the last user deletes it. Editors make it the default look-and-feel
    while they are open; deleting it first stops it being the default.

    Threads: users are added and removed on the threads that create and delete plug-in instances
    (normally the message thread); a mutex keeps two hosts threads from creating it twice. The
    look-and-feel itself is used on the message thread only. */

/** The shared look-and-feel, or null (no user yet, or no toolkit installed). */
juce::LookAndFeel* sharedLookAndFeel() noexcept;

/** The number of live users. */
int sharedLookAndFeelUsers() noexcept;

/** Counts one more user; the first creates the look-and-feel. A toolkit that fails to make one
    leaves it null; the user still counts. */
void addSharedLookAndFeelUser();

/** Counts one user less; the last one deletes the look-and-feel. Never throws. */
void removeSharedLookAndFeelUser() noexcept;

/** Deletes a look-and-feel still alive and zeroes the count: the module's clean-up at unload,
    after the host has deleted every instance it will delete. */
void deleteSharedLookAndFeel() noexcept;

} // namespace kelm
