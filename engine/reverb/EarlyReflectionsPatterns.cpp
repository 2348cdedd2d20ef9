/*
 * Holds the reflection tables as compile-time constants and hands them out by type number.
 * getPattern looks a number up in the patterns array, whose entries point into the tables, so a
 * lookup allocates and copies no reflections. The build turns each row into one noise burst per
 * full-range path. It takes the second row's time as the base of the front-to-back delay, so that
 * row's place matters, while the latest time is searched for and may stand in any row.
 */
#include "engine/reverb/EarlyReflections.h"

#include <array>

namespace kelm::audio
{
namespace
{
using Reflection = EarlyReflections::Reflection;

// The fifteen patterns, in EarlyReflectionsType order: time (ms), level (dB), pan, spread.
constexpr Reflection room[] = { { 0, 18, 1, 1 },       { 3, 12, -0.9f, 1 },    { 6, 15, 0.9f, 1.5f }, { 9, 9, -0.9f, 1.5f },
                                { 12, 6, 0.9f, 2 },    { 15, 0, -0.9f, 2 },    { 18, 2, 0.9f, 2.5f }, { 21, -4, -0.9f, 2.5f },
                                { 24, 0, 0.9f, 2.5f }, { 27, -6, -0.9f, 2.5f } };
// The three hall tables move their loudest reflection later: 15 dB at 6 ms here, then 12 dB at 12
// ms and 12 dB at 24 ms. A row at 0 ms is touched neither by the reverb decay nor by the fade of a
// boost, since both are raised to the power of its time.
constexpr Reflection hallNear[] = { { 0, 0, 1, 1 },     { 3, 6, -0.8f, 1 },  { 6, 15, 0.9f, 2 }, { 9, 9, -0.9f, 2 },
                                    { 12, 9, 0.9f, 2 }, { 15, 3, -0.9f, 2 }, { 18, 6, 0.9f, 2 }, { 21, 0, -0.9f, 2 },
                                    { 24, 3, 0.9f, 2 }, { 27, -3, -0.9f, 2 } };
constexpr Reflection hallMiddle[] = { { 0, -6, 1, 1 },     { 3, -12, -0.8f, 1 }, { 6, 6, 0.9f, 1.5f }, { 9, 0, -0.8f, 1.5f },
                                      { 12, 12, 0.9f, 2 }, { 15, 6, -0.9f, 2 },  { 18, 6, 0.9f, 2 },   { 21, 0, -0.9f, 2 },
                                      { 24, 0, 0.9f, 2 },  { 27, -6, -0.9f, 2 } };
constexpr Reflection hallFar[] = { { 0, -9, 1, 1 },     { 3, -15, -0.8f, 1 }, { 6, -3, 0.9f, 1.5f }, { 9, -9, -0.8f, 1.5f },
                                   { 12, 3, 0.9f, 2 },  { 15, -3, -0.9f, 2 }, { 18, 9, 0.9f, 2 },    { 21, 3, -0.9f, 2 },
                                   { 24, 12, 0.9f, 2 }, { 27, 6, -0.9f, 2 },  { 30, 6, -0.9f, 2 },   { 33, 0, -0.9f, 2 } };
// The pan narrows from 1 to 0.6, so later rows reach the opposite side more. Between opposite
// sides the weight is (1 - pan) / nIn: 0 for the first row, 0.4 / nIn for the row at 24 ms.
constexpr Reflection chamber[] = { { 0, 21, 1, 1 },     { 3, 15, -0.9f, 1 }, { 6, 18, 0.9f, 1.5f }, { 9, 12, -0.9f, 1.5f },
                                   { 12, 6, 0.8f, 2 },  { 15, 0, -0.8f, 2 }, { 18, 0, 0.7f, 2 },    { 21, -6, -0.7f, 2 },
                                   { 24, -3, 0.6f, 2 }, { 27, -9, -0.6f, 2 } };
// Pan 0 cancels the distance term, so the pan weight is 1 / nIn on every path. Spread 8 gives a 24
// ms fall at the smallest room, so bursts 3 ms apart overlap heavily.
constexpr Reflection monoPlate[] = { { 0, 18, 0, 2 },  { 3, 15, 0, 4 },  { 6, 3, 0, 8 },   { 9, 0, 0, 8 },
                                     { 12, -6, 0, 8 }, { 15, -6, 0, 8 }, { 18, -6, 0, 8 }, { 21, -6, 0, 8 },
                                     { 24, -6, 0, 8 }, { 27, -6, 0, 8 }, { 30, -6, 0, 8 } };
// Same times, levels and spreads as monoPlate; only the pan differs.
constexpr Reflection stereoPlate[] = { { 0, 18, 1, 2 },  { 3, 15, -1, 4 },  { 6, 3, 1, 8 },   { 9, 0, -1, 8 },
                                       { 12, -6, 1, 8 }, { 15, -6, -1, 8 }, { 18, -6, 1, 8 }, { 21, -6, -1, 8 },
                                       { 24, -6, 1, 8 }, { 27, -6, -1, 8 }, { 30, -6, 1, 8 } };
// The second row's 4.8 ms makes the full front-to-back delay 14.4 ms before the room stretch. The
// last row then ends the bursts at 42 + 14.4 + 4 x 3.3 = 69.6 ms in the smallest room.
constexpr Reflection outdoor[] = { { 3, 15, 0.8f, 1 },     { 4.8f, 6, -0.9f, 1.2f },  { 7.1f, 4, 0.8f, 2 },
                                   { 12.2f, 6, -0.8f, 2 }, { 17.7f, 13, 0.2f, 2.5f }, { 24, 3, -0.8f, 3 },
                                   { 30, 5, -0.7f, 3 },    { 42, 8, 0.4f, 4 } };
constexpr Reflection digitalShort[] = { { 2.5f, -15, 1, 2.5f },   { 5, 3, 1, 2.5f },        { 7.5f, -18, -1, 2.5f },
                                        { 10, 0, -1, 2.5f },      { 12.5f, -6, 1, 2.5f },   { 15, 12, 1, 2.5f },
                                        { 17.5f, -15, -1, 2.5f }, { 20, 3, -1, 2.5f },      { 22.5f, -15, 1, 2.5f },
                                        { 25, 3, 1, 2.5f },       { 27.5f, -18, -1, 2.5f }, { 30, 0, -1, 2.5f } };
// The first six rows equal digitalShort's. The latest time, 50 ms, also sets how slowly a boost
// fades: an output gain of 6 dB still adds 3 dB at 25 ms and nothing at 50 ms.
constexpr Reflection digitalLong[] = { { 2.5f, -15, 1, 2.5f },   { 5, 3, 1, 2.5f },        { 7.5f, -18, -1, 2.5f },
                                       { 10, 0, -1, 2.5f },      { 12.5f, -6, 1, 2.5f },   { 15, 12, 1, 2.5f },
                                       { 17.5f, -9, -1, 2.5f },  { 20, 9, -1, 2.5f },      { 22.5f, -9, 1, 2.5f },
                                       { 25, 9, 1, 2.5f },       { 27.5f, -12, -1, 2.5f }, { 30, 6, -1, 2.5f },
                                       { 32.5f, -15, 1, 2.5f },  { 35, 3, 1, 2.5f },       { 37.5f, -15, -1, 2.5f },
                                       { 40, 3, -1, 2.5f },      { 42.5f, -15, 1, 2.5f },  { 45, -3, 1, 2.5f },
                                       { 47.5f, -12, -1, 2.5f }, { 50, -6, -1, 2.5f } };
constexpr Reflection tiled[] = { { 3, 12, 1, 2 },    { 6, 6, -1, 2.1f },   { 9, 8, 1, 2.2f },  { 12, 3, -1, 2.3f },
                                 { 15, 6, 1, 2.4f }, { 18, 0, -1, 2.5f },  { 21, 3, 1, 2.6f }, { 24, -3, -1, 2.7f },
                                 { 27, 0, 1, 2.8f }, { 30, -6, -1, 2.9f }, { 33, -3, 1, 3 },   { 36, -9, -1, 3.1f } };
// With a raised-cosine window the burst lasts only the decay, 2 x 3 = 6 ms in the smallest room,
// and peaks halfway, 3 ms after the row's time.
constexpr Reflection wideShort[] = { { 3, 12, 1, 2 },   { 6, 6, -1, 2 },  { 9, 3, 1, 2 },
                                     { 12, -3, -1, 2 }, { 15, -3, 1, 2 }, { 18, -9, -1, 2 } };
constexpr Reflection wideMedium[] = { { 3, 0, 1, 2 },   { 6, 0, -1, 2 },  { 9, 12, 1, 2 },
                                      { 12, 0, -1, 2 }, { 15, -6, 1, 2 }, { 18, -6, -1, 2 } };
constexpr Reflection wideLong[] = { { 3, 0, 1, 2 },  { 6, 0, -1, 2 },  { 9, 9, 1, 2 },   { 12, 6, -1, 2 },
                                    { 15, 2, 1, 2 }, { 18, 0, -1, 2 }, { 21, -4, 1, 2 }, { 24, -10, -1, 2 } };
constexpr Reflection reverse[] = { { 3, -12, 1, 2 }, { 6, -12, -1, 2 }, { 9, -6, 1, 2 },  { 12, -6, -1, 2 }, { 15, 0, 1, 2 },
                                   { 18, 0, -1, 2 }, { 21, 6, 1, 2 },   { 24, 6, -1, 2 }, { 27, 12, 1, 2 },  { 30, 12, -1, 2 } };

// Deducing count from the array keeps it in step with the table. The table must have static
// storage, because the pattern keeps only a pointer. It needs at least two rows, or the build
// returns early, and a latest time above 0, because the fade divides by it.
template <std::size_t count>
constexpr EarlyReflections::Pattern makePattern (const Reflection (&reflections)[count], bool raisedCosine)
{
    return { reflections, static_cast<int> (count), raisedCosine };
}

// The position is the type value: 0 is room, 14 is reverse, and 11 to 14 use raised-cosine bursts.
constexpr std::array<EarlyReflections::Pattern, 15> patterns {
    makePattern (room, false),        makePattern (hallNear, false), makePattern (hallMiddle, false),
    makePattern (hallFar, false),     makePattern (chamber, false),  makePattern (monoPlate, false),
    makePattern (stereoPlate, false), makePattern (outdoor, false),  makePattern (digitalShort, false),
    makePattern (digitalLong, false), makePattern (tiled, false),    makePattern (wideShort, true),
    makePattern (wideMedium, true),   makePattern (wideLong, true),  makePattern (reverse, true)
};
} // namespace

EarlyReflections::Pattern EarlyReflections::getPattern (int type)
{
    // Checked while still signed, since -1 cast to size_t would become a huge index. The build
    // stops at the zero count before it touches the null pointer.
    if (type < 0 || type >= static_cast<int> (patterns.size()))
        return { nullptr, 0, false };
    return patterns[static_cast<std::size_t> (type)];
}

} // namespace kelm::audio
