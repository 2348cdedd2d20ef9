#include "host/editor/EditorToolkit.h"

#include <atomic>

namespace kelm
{

namespace
{
// A function-local static, so that the module's start-up decides when it exists (no static
// initialisation order across libraries). The atomic pointer lets any thread read it safely.
struct InstalledToolkit
{
    std::unique_ptr<EditorToolkit> owner;
    std::atomic<EditorToolkit*> current { nullptr };
};

InstalledToolkit& installedToolkit()
{
    static InstalledToolkit toolkit;
    return toolkit;
}
} // namespace

void EditorToolkit::install (std::unique_ptr<EditorToolkit> toolkit)
{
    auto& installed = installedToolkit();
    installed.current.store (toolkit.get());
    installed.owner = std::move (toolkit);
}

EditorToolkit* EditorToolkit::get() noexcept
{
    return installedToolkit().current.load();
}

} // namespace kelm
