#pragma once

#include "editor/EqualizerCurveEditor.h"

namespace kelm::editor
{

/** The full editor's decay-time equaliser: bands in dB as the curve editor wants them, read out
    in percent of the reverb time (the readout is written with the rest of the equaliser
    binding, OmbrelUIEqualisers.cpp). Message thread. */
class ReverbTimeEditor : public EqualizerCurveEditor
{
public:
    void updateReadout() override;
};

} // namespace kelm::editor
