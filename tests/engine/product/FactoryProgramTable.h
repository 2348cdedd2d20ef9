/*
 * Holds the expected values of the four factory programs as plain constants, one row per engine
 * parameter. The factory program tests walk the 56 parameters, pick the row by position and the
 * column by program number, and compare the value and name with what the built-in document says.
 * Nothing here is computed from those documents, so a change to a program has to be made in both
 * places or the tests fail.
 */
#pragma once

#include <array>

namespace kelm::test
{

/** The four factory programs as the product must apply them (engine index, parameter name, and the
    value for Plate, Room, Hall and Lush hall), written out here on their own so that the tests
    check the built-in documents against the intended values, not against themselves. */
struct FactoryProgramRow
{
    // Equals the row's position in the table. The tests look rows up by position and do not search
    // for this number, so a row moved or inserted out of order is compared with the wrong
    // parameter.
    int index;
    // The name as Plate, Hall and Lush hall write it. Room's document uses older names for five
    // parameters, such as "Dry Bypass" for index 1, and the test substitutes those itself.
    const char* name;
    // The column is the program number, so values[2] is Hall. The comparison is exact float
    // equality, without a tolerance.
    std::array<float, 4> values; // Plate, Room, Hall, Lush hall
};

// Keep every digit of the values. 35.000004f is the next float above 35, and 0x1.8p-21f is 1.5 /
// 2097152, about 0.0000007; rounding either to 35 or 0 would fail the exact comparison. The
// hexadecimal form states such a small value without decimal rounding. The array size is fixed at
// 56: an extra row does not compile, but a missing one compiles and leaves a last row of zeros
// with a null name.
inline constexpr std::array<FactoryProgramRow, 56> factoryProgramTable { {
    { 0, "Dry Level", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 1, "Dry Mute", { 1.0f, 1.0f, 1.0f, 1.0f } },
    { 2, "Reverb Level", { 0.0f, 0.0f, 0x1.8p-21f, 0.0f } },
    { 3, "Reverb Mute", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 4, "ER Boost", { 0.0f, 0x1.8p-21f, 0.0f, 0x1.8p-21f } },
    { 5, "ER Mute", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 6, "Algorithm", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 7, "EarlyReflectionsType", { 6.0f, 0.0f, 2.0f, 13.0f } },
    { 8, "Reverb Time", { 1.7f, 0.8f, 2.4f, 2.7f } },
    { 9, "Freeze", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 10, "Room Size", { 0.0f, 10.0f, 56.0f, 71.0f } },
    { 11, "Pre-Delay", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 12, "Stereo Spread", { 100.0f, 100.0f, 100.0f, 100.0f } },
    { 13, "Dispersion", { 53.600002f, 0.0f, 0.0f, 0.0f } },
    { 14, "Swirl", { -100.0f, 0.0f, -100.0f, 35.000004f } },
    { 15, "Bloom", { 33.0f, 90.0f, 120.0f, 76.2f } },
    { 16, "Modulation Rate", { 1.0f, 1.0f, 1.0f, 1.0f } },
    { 17, "Modulation Depth", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 18, "Decay Low Cut Enable", { 0.0f, 0.0f, 0.0f, 0.0f } },
    { 19, "Decay Low Cut Frequency", { 31.084135f, 20.0f, 20.0f, 20.0f } },
    { 20, "Decay Low Cut Slope", { 62.309467f, 50.0f, 50.0f, 50.0f } },
    { 21, "Decay Low Shelf Enable", { 1.0f, 1.0f, 1.0f, 0.0f } },
    { 22, "Decay Low Shelf Frequency", { 93.49336f, 121.68107f, 66.245384f, 200.0f } },
    { 23, "Decay Low Shelf Time", { 80.684044f, 117.15565f, 123.94024f, 100.0f } },
    { 24, "Decay Low Shelf Slope", { 34.73285f, 85.0f, 35.94981f, 50.0f } },
    { 25, "Decay Peak Enable", { 1.0f, 0.0f, 0.0f, 1.0f } },
    { 26, "Decay Peak Frequency", { 3510.8142f, 2000.0f, 2000.0f, 1567.7004f } },
    { 27, "Decay Peak Time", { 121.35115f, 100.0f, 100.0f, 170.6255f } },
    { 28, "Decay Peak BandWidth", { 1.6425779f, 1.0f, 1.0f, 3.109375f } },
    { 29, "Decay Peak Slope", { 75.0f, 75.0f, 75.0f, 75.0f } },
    { 30, "Decay High Shelf Enable", { 1.0f, 0.0f, 0.0f, 0.0f } },
    { 31, "Decay High Shelf Frequency", { 16144.836f, 5000.0f, 5000.0f, 5000.0f } },
    { 32, "Decay High Shelf Time", { 53.645264f, 75.0f, 75.0f, 75.0f } },
    { 33, "Decay High Shelf Slope", { 69.5194f, 50.0f, 87.41075f, 50.0f } },
    { 34, "Decay High Cut Enable", { 0.0f, 1.0f, 1.0f, 1.0f } },
    { 35, "Decay High Cut Frequency", { 20000.0f, 2820.3293f, 2291.6978f, 3500.0f } },
    { 36, "Decay High Cut Slope", { 71.35214f, 50.0f, 43.44532f, 45.57793f } },
    { 37, "EQ Low Cut Enable", { 1.0f, 0.0f, 0.0f, 1.0f } },
    { 38, "EQ Low Cut Frequency", { 49.306644f, 20.0f, 20.0f, 48.5857f } },
    { 39, "EQ Low Cut Slope", { 6.7938375f, 24.0f, 24.0f, 6.5559373f } },
    { 40, "EQ Low Shelf Enable", { 0.0f, 1.0f, 0.0f, 0.0f } },
    { 41, "EQ Low Shelf Frequency", { 165.73026f, 119.66358f, 200.0f, 200.0f } },
    { 42, "EQ Low Shelf Gain", { 2.8045979f, 4.3199997f, 0.0f, 0.0f } },
    { 43, "EQ Low Shelf Slope", { 12.0f, 8.591181f, 12.0f, 12.0f } },
    { 44, "EQ Peak Enable", { 0.0f, 0.0f, 0.0f, 1.0f } },
    { 45, "EQ Peak Frequency", { 1800.074f, 2000.0f, 2000.0f, 1188.6667f } },
    { 46, "EQ Peak Gain", { 3.9080458f, 0.0f, 0.0f, 2.8453617f } },
    { 47, "EQ Peak BandWidth", { 1.703125f, 1.0f, 1.0f, 1.8203125f } },
    { 48, "EQ Peak Slope", { 12.0f, 12.0f, 12.0f, 12.0f } },
    { 49, "EQ High Shelf Enable", { 0.0f, 1.0f, 0.0f, 0.0f } },
    { 50, "EQ High Shelf Frequency", { 13259.691f, 2194.7458f, 2000.0f, 2000.0f } },
    { 51, "EQ High Shelf Gain", { -8.039999f, -1.7999992f, 0.0f, 0.0f } },
    { 52, "EQ High Shelf Slope", { 6.622284f, 12.842265f, 12.0f, 12.0f } },
    { 53, "EQ High Cut Enable", { 1.0f, 1.0f, 1.0f, 1.0f } },
    { 54, "EQ High Cut Frequency", { 2487.6113f, 7073.875f, 3675.749f, 3207.249f } },
    { 55, "EQ High Cut Slope", { 4.1320305f, 12.0f, 7.1716075f, 4.9470696f } },
} };

} // namespace kelm::test
