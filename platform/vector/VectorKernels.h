#pragma once

#include <complex>
#include <cstdint>

namespace kelm::platform
{

/** The element loops behind the hot vector functions, built once for every instruction set the
    library can use: the x86-64-v2 baseline that every 64-bit PC of the last decade has, and AVX2
    with fused multiply-add, which most have and which does twice the work per instruction. The
    vector functions check their arguments and then run the loop of the active table.

    The two tables give equal results where no product is added to anything (add, multiply,
    multiplyByConstant). Elsewhere (sums of products, complex products, the polynomials behind
    phase and polarToCartesian) the fused build rounds a multiply-add once where the baseline
    rounds twice: a difference of float rounding, and each build repeats its own results bit for
    bit. The fused build also sums dot products in more partial sums.

    A loop takes valid arguments only: count >= 0, and non-null pointers when count > 0; it does
    not allocate, lock or wait. */
struct VectorKernels
{
    void (*add) (const float* a, const float* b, float* dest, int count) noexcept;
    void (*multiply) (const float* a, const float* b, float* dest, int count) noexcept;
    void (*multiplyByConstant) (const float* source, float factor, float* dest, int count) noexcept;
    void (*complexMultiply) (const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* dest,
                             int count) noexcept;
    void (*complexAddProduct) (const std::complex<float>* a, const std::complex<float>* b, std::complex<float>* accumulator,
                               int count) noexcept;
    float (*dotProduct) (const float* a, const float* b, int count) noexcept;
    void (*phase) (const std::complex<float>* source, float* dest, int count) noexcept;
    void (*polarToCartesian) (const float* magnitude, const float* phase, std::complex<float>* dest, int count) noexcept;
    void (*slidingDotProducts) (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept;
    void (*addSlidingDotProducts) (const float* source, const float* taps, int tapCount, float* dest, int count) noexcept;
    /** slidingDotProducts (add: addSlidingDotProducts) for every row r < rows, on sources[r],
        taps[r] and dests[r]: the same bits as the one-row loop row by row. */
    void (*slidingDotProductRows) (const float* const* sources, const float* const* taps, int tapCount, float* const* dests,
                                   int rows, int count, bool add) noexcept;
    /** Sums of squared magnitudes (SquaredMagnitudes.h), with root: their scaled roots; the same
        bits in every build. */
    void (*addSquaredMagnitudes) (const std::complex<float>* source, const float* partial, float rootScale, bool root,
                                  float* dest, int count) noexcept;
    /** Box-Muller pairs (BoxMuller.h); the same bits in every build. */
    void (*standardNormalPairs) (const std::int32_t* radiusBits, const std::uint32_t* angleBits, float* first, float* second,
                                 int count) noexcept;
};

/** The loops for the x86-64-v2 baseline; they run on any processor. Any thread. */
const VectorKernels& getBaselineKernels() noexcept;

/** The loops compiled for AVX2 and FMA, or null when the processor lacks either. Any thread;
    the processor test runs on the first call. */
const VectorKernels* getAvx2FmaKernels() noexcept;

/** The table the vector functions run: the widest the processor supports. Chosen on the first
    call, which initialiseVectorLibrary makes at module load, so that the audio thread never waits
    on the choice; after that any thread, without waiting or allocating. */
const VectorKernels& getActiveKernels() noexcept;

} // namespace kelm::platform
