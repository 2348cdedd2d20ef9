#pragma once

#include "framework/processor/BaseAudioProcessor.h"

#include <vector>

namespace kelm::editor
{

/** The change gestures that one edit holds on some parameters of a processor.

    Holding opens the gesture of each parameter whose gesture is not open yet; releasing closes
    exactly those. So an edit that runs inside another one (a wheel step during a drag, a band
    reset during the press of a double click) never closes the gestures of the edit around it,
    and the host hears one begin and one end per parameter. While held, it also tells which
    parameters the edit covers, so the edit's own values can be told apart from an editor merely
    showing values.

    Message thread only. The processor is not owned and must outlive the hold. */
class HeldGestures
{
public:
    HeldGestures() = default;
    /** Releases what is still held: an editor closed during a drag leaves no gesture open. */
    ~HeldGestures();

    HeldGestures (const HeldGestures&) = delete;
    HeldGestures& operator= (const HeldGestures&) = delete;

    /** Releases an earlier hold, then holds the gestures of these parameters. May allocate. */
    void hold (kelm::audio::BaseAudioProcessor& processor, const std::vector<int>& indices);

    /** Closes the gestures that hold opened; nothing when nothing is held. */
    void release();

    bool isHeld() const noexcept { return processor != nullptr; }

    /** Whether the held edit covers the parameter (whoever opened its gesture). */
    bool covers (int index) const;

private:
    kelm::audio::BaseAudioProcessor* processor = nullptr;
    std::vector<int> coveredIndices;
    std::vector<int> openedIndices;
};

} // namespace kelm::editor
