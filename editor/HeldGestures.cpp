/*
 * Keeps two lists for an edit, the parameters it covers and those whose gesture it began itself,
 * and ends only the latter on release.
 */
#include "editor/HeldGestures.h"

#include <algorithm>
#include <utility>

namespace kelm::editor
{

HeldGestures::~HeldGestures()
{
    release();
}

void HeldGestures::hold (kelm::audio::BaseAudioProcessor& processorToUse, const std::vector<int>& indices)
{
    // Must come before the processor is replaced, since the open gestures belong to the earlier
    // one.
    release();

    processor = &processorToUse;
    coveredIndices = indices;
    // With 3 and 5 requested and 5 already open, both are covered but only 3 is recorded for
    // closing.
    for (const int index : indices)
        if (processor->beginParameterGesture (index))
            openedIndices.push_back (index);
}

void HeldGestures::release()
{
    if (processor == nullptr)
        return;

    // Cleared first: the processor's listeners run inside endParameterGesture and may start
    // another edit.
    auto* const heldProcessor = processor;
    // A local list, so a hold started by a listener can refill the member without disturbing the
    // loop below.
    const auto opened = std::move (openedIndices);
    processor = nullptr;
    coveredIndices.clear();
    openedIndices.clear();

    for (const int index : opened)
        heldProcessor->endParameterGesture (index);
}

bool HeldGestures::covers (int index) const
{
    return std::find (coveredIndices.begin(), coveredIndices.end(), index) != coveredIndices.end();
}

} // namespace kelm::editor
