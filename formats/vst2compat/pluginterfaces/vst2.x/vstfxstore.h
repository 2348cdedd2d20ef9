/* The bank block through which a VST3 plug-in reads and writes the state of the VST2 plug-in it
 * replaces, in its opaque-chunk form: a big-endian header ('CcnK', byte count after the first
 * eight bytes, 'FBCh', format version, plug-in id, plug-in version, program count, 128 reserved
 * bytes), then the chunk's size and the chunk. The chunk starts 160 bytes into the block.
 * fst does not define it. JUCE includes this file inside `namespace Vst2 { ... }`. */
#pragma once

#include "aeffect.h"

typedef struct fxBank_
{
    VstInt32 chunkMagic;
    VstInt32 byteSize;
    VstInt32 fxMagic;
    VstInt32 version;
    VstInt32 fxID;
    VstInt32 fxVersion;
    VstInt32 numPrograms;
    char future[128];

    union
    {
        struct
        {
            VstInt32 size;
            char chunk[8]; /* the chunk continues past the end of the structure */
        } data;
    } content;
} fxBank;

#ifdef __cplusplus
static_assert (sizeof (VstInt32) * 7 + 128 + sizeof (VstInt32) == 160,
               "the chunk of an fxBank starts 160 bytes into the block");
#endif
