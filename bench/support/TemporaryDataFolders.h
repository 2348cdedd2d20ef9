#pragma once

namespace kelm::bench
{

/** Points the product's data folders (presets, settings) at a temporary tree for the whole run,
    so that benchmarks never touch the real home; the tree goes at exit. Call before creating a
    product processor. */
void useTemporaryDataFolders();

} // namespace kelm::bench
