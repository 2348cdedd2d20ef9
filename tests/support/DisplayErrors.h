#pragma once

namespace kelm::test
{

/** Makes errors reported by the X display harmless for the whole test process. The framework
    installs no handler of its own outside a standalone application (a plug-in leaves that to
    its host), and Xlib's default handler ends the process: on a display without a window
    manager, the framework's windows name atoms that do not exist there, which fails harmlessly.
    Call before the first window is put on the desktop. */
void ignoreDisplayErrors();

} // namespace kelm::test
