/* The VST2 interface as JUCE includes it: fst's independent definitions, with three structures
 * laid out the way JUCE's VST2 code and VST2 hosts use them.
 *
 * JUCE includes this file inside `namespace Vst2 { ... }`, so it must not include any system
 * header; fst.h includes none.
 *
 * fst's versions of these three are smaller than the blocks the other side uses:
 * - VstSpeakerArrangement: fst gives it a flexible array of speakers (8 bytes in all). JUCE
 *   sizes the blocks it fills as sizeof (VstSpeakerArrangement) plus one VstSpeakerProperties
 *   per channel beyond eight, which assumes eight speakers inside the structure: with fst's
 *   definition every arrangement of one to eight channels that JUCE builds (its host does so
 *   for every bus layout it sets) is written past the end of its block.
 * - VstPinProperties: fst stops after the short label (80 bytes). JUCE's plug-in writes a
 *   terminated short label of up to 9 bytes into it, one byte past fst's end, and hosts hand
 *   over blocks of 128 bytes with reserved space after the short label.
 * - VstTimeInfo: fst places the SMPTE offset and frame rate after the flags (96 bytes); they
 *   sit before the samples-to-next-clock count, and the block a host hands over is 88 bytes,
 *   so JUCE's plug-in would read the SMPTE fields past its end.
 * fst names its versions through token pasting, which lets us rename them out of the way. */
#pragma once

#ifndef FST2VST
 #define FST2VST 1
#endif

#define VstSpeakerArrangement kelm_fstVstSpeakerArrangement
#define VstPinProperties kelm_fstVstPinProperties
#define VstTimeInfo kelm_fstVstTimeInfo
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement
#undef VstPinProperties
#undef VstTimeInfo

typedef struct kelm_VstSpeakerArrangement_
{
    VstInt32 type;                    /* a kSpeakerArr... value */
    VstInt32 numChannels;             /* speakers in use; more than eight extend the block */
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct kelm_VstPinProperties_
{
    char label[64];
    VstInt32 flags;
    VstInt32 arrangementType;         /* a kSpeakerArr... value */
    char shortLabel[8];
    char reserved[48];
} VstPinProperties;

typedef struct kelm_VstTimeInfo_
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;                   /* kVst...Valid and transport bits */
} VstTimeInfo;

#ifdef __cplusplus
static_assert (sizeof (VstSpeakerProperties) == 112, "one speaker's properties take 112 bytes");
static_assert (sizeof (VstSpeakerArrangement) == 8 + 8 * sizeof (VstSpeakerProperties),
               "JUCE allocates room for eight speakers inside the arrangement");
static_assert (sizeof (VstPinProperties) == 128, "hosts hand over pin properties of 128 bytes");
static_assert (sizeof (VstTimeInfo) == 88, "hosts hand over time information of 88 bytes");
#endif
