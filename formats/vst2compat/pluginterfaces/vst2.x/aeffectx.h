/* The extended VST2 interface: fst defines it together with the basic one (see aeffect.h). */
#pragma once

#include "aeffect.h"
