/*
 * Checks the storage beneath the signals: channel rows lie one after another at a fixed stride,
 * and each row starts on a 64-byte boundary. Sizes with no elements, or too large to allocate,
 * leave a valid object with null data, so callers have to check the pointer.
 */
#include "framework/signal/SignalData.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>

namespace kelm::audio
{
namespace
{

bool isAligned (const void* address)
{
    return reinterpret_cast<std::uintptr_t> (address) % 64 == 0;
}

TEST (SignalDataTest, StridesRoundUpToWhole64ByteBlocks)
{
    // 17 floats take 68 bytes, hence two blocks, or 32 floats. A complex of two floats is 8 bytes
    // like a double, so both share the second table.
    const std::pair<int, int> floatStrides[] = { { 0, 0 }, { 1, 16 }, { 16, 16 }, { 17, 32 }, { 100, 112 }, { 120, 128 } };
    for (const auto& [samples, stride] : floatStrides)
        EXPECT_EQ (SignalData<float>::getStrideFor (samples), stride) << samples;

    const std::pair<int, int> wideStrides[] = { { 0, 0 }, { 1, 8 }, { 8, 8 }, { 9, 16 } };
    for (const auto& [samples, stride] : wideStrides)
    {
        EXPECT_EQ (SignalData<double>::getStrideFor (samples), stride) << samples;
        EXPECT_EQ (SignalData<std::complex<float>>::getStrideFor (samples), stride) << samples;
    }
}

TEST (SignalDataTest, EveryRowStartsAligned)
{
    SignalData<float> floats (3, 100);
    SignalData<double> doubles (2, 9);
    SignalData<std::complex<float>> complexes (2, 9);
    EXPECT_EQ (floats.getAlignment(), 64);
    EXPECT_EQ (floats.getStride(), 112);
    for (int c = 0; c < 3; ++c)
    {
        ASSERT_NE (floats.getRow (c), nullptr);
        EXPECT_TRUE (isAligned (floats.getRow (c)));
        // Rows are found by stride, not by sample count: row 2 begins at float 224, not 200.
        EXPECT_EQ (floats.getRow (c), floats.getData() + c * 112);
    }
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (isAligned (doubles.getRow (c)));
        EXPECT_TRUE (isAligned (complexes.getRow (c)));
        EXPECT_EQ (complexes.getRow (c), complexes.getData() + c * 16);
    }
}

TEST (SignalDataTest, NoElementsMeansNoStorage)
{
    SignalData<float> noSamples (3, 0);
    EXPECT_EQ (noSamples.getData(), nullptr);
    EXPECT_EQ (noSamples.getRow (0), nullptr);
    EXPECT_EQ (noSamples.getNumChannels(), 3);

    SignalData<double> noChannels (0, 50);
    // Either count being zero is enough to leave the data null.
    EXPECT_EQ (noChannels.getData(), nullptr);

    // Counts beyond any allocation leave the data null instead of failing loudly.
    SignalData<float> impossible (65536, 2'000'000'000);
    EXPECT_EQ (impossible.getData(), nullptr);
    // With null data a row must be null too, not an offset computed from a null base.
    EXPECT_EQ (impossible.getRow (1), nullptr);
}

TEST (SignalDataTest, RowsOutsideTheBufferAreNull)
{
    SignalData<float> data (2, 10);
    EXPECT_EQ (data.getRow (-1), nullptr);
    EXPECT_EQ (data.getRow (2), nullptr);
}

TEST (SignalDataTest, RowPointersAreFilledOnDemand)
{
    SignalData<float> data (3, 20);
    float* const* rows = data.getRowPointers();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (rows[c], data.getRow (c));
    // A repeated call returns the same array, so a caller may keep the pointer from the first one.
    EXPECT_EQ (data.getRowPointers(), rows); // filled once
}

} // namespace
} // namespace kelm::audio
