/*
 * Checks tables of vector loops against plain scalar arithmetic done in double precision. A case
 * in kernelCases pairs a callable that runs one kernel of a given table with a callable that
 * computes the expected values and tolerances from the same Inputs; the first two tests walk these
 * cases over the counts and offsets and hand both results to expectNear. The baseline table is
 * taken as present, while the AVX2/FMA table may be null and is then left out. Separate tests
 * cover aliased outputs, exact agreement of the normal pairs, and which table is active.
 */
#include "platform/vector/VectorKernels.h"

#include "platform/vector/BoxMuller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kelm::platform::vector_kernels_test
{
namespace
{

// Spacing of floats just above 1, 2^-23. One correctly rounded float operation errs by at most
// half of this relative to its result, so the tolerances below are multiples of it.
constexpr double floatEpsilon = std::numeric_limits<float>::epsilon();

/** Inputs that start offset floats into their rows, so that the loops meet unaligned data, with
    room for the taps of the sliding sums. Values of mixed sign and size. */
struct Inputs
{
    Inputs (int count, int offset) : count (count), offset (offset)
    {
        // The sliding sums read firstA() up to index count - 1 + 36. With offset 3 and count 4097
        // the last element read is 3 + 4096 + 36 = 4135, inside the 4137 allocated. The taps come
        // from the start of b, so the room is also needed when count is 0.
        const auto length = static_cast<std::size_t> (offset + count + tapCount);
        a.resize (length);
        b.resize (length);
        za.resize (length);
        zb.resize (length);
        for (std::size_t i = 0; i < length; ++i)
        {
            const auto x = static_cast<float> (i);
            // a stays within -3.4 to 2.6 and b within -1.5 to 2.5. The fixed tolerances of the
            // elementwise cases rest on these bounds, so larger inputs would need larger
            // tolerances.
            a[i] = 3.0f * std::sin (0.37f * x) - 0.4f;
            b[i] = 0.5f + std::cos (1.3f * x) * 2.0f;
            za[i] = { a[i], std::sin (0.11f * x + 1.0f) };
            zb[i] = { b[i], -0.25f * a[i] };
        }
    }

    const float* firstA() const { return a.data() + offset; }
    const float* firstB() const { return b.data() + offset; }
    const std::complex<float>* firstZa() const { return za.data() + offset; }
    const std::complex<float>* firstZb() const { return zb.data() + offset; }

    static constexpr int tapCount = 37;
    int count;
    int offset;
    std::vector<float> a, b;
    std::vector<std::complex<float>> za, zb;
};

/** One expected float: its value in double precision and how far a float result may stray. */
struct Expected
{
    double value;
    double tolerance;
};

/** Runs a kernel of a table into an output (prefilled with 0.5, starting offset floats in) and
    returns the count result floats. */
using KernelRun = std::function<std::vector<float> (const VectorKernels&, const Inputs&)>;
using Reference = std::function<std::vector<Expected> (const Inputs&)>;

// Ties one kernel to its reference. Both callables get the same Inputs, and the reference must
// return exactly one Expected per float that run returns, in the same order, since expectNear
// compares the sizes first.
struct KernelCase
{
    const char* name;
    KernelRun run;
    Reference reference;
    bool sameInEveryBuild; // no product is added to anything: both builds round alike
};

// Output value before a kernel runs. It doubles as the guard past the end and as the starting
// value of the accumulating kernels, whose references add it back. 0.5 is exact in float and
// double, so it brings in no rounding of its own.
constexpr float prefill = 0.5f;

// Copies the results out as plain floats, leaving out the offset in front and the guard element
// behind. The standard lets an array of std::complex<float> be read as alternating real and
// imaginary floats, so 9 complex values give 18 floats and 9 real ones give 9.
template <typename T>
std::vector<float> resultFloats (const std::vector<T>& out, const Inputs& in)
{
    const auto* first = reinterpret_cast<const float*> (out.data() + in.offset);
    const std::size_t floats = static_cast<std::size_t> (in.count) * (sizeof (T) / sizeof (float));
    return { first, first + floats };
}

// Wraps a kernel with float output as a KernelRun. The returned lambda keeps its own copy of call,
// because it runs long after this function has returned.
KernelRun realKernel (std::function<void (const VectorKernels&, const Inputs&, float*)> call)
{
    return [call] (const VectorKernels& kernels, const Inputs& in)
    {
        // The extra element is the guard. At count 0 and offset 0 it is the only element, so a
        // kernel that writes anything for an empty run touches it.
        std::vector<float> out (static_cast<std::size_t> (in.offset + in.count + 1), prefill);
        call (kernels, in, out.data() + in.offset);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and can't be
        // used in a lambda that returns a vector.
        EXPECT_EQ (out.back(), prefill) << "wrote past the end";
        return resultFloats (out, in);
    };
}

// The complex counterpart of realKernel. The two parts of the prefill differ in sign, so an
// accumulating kernel that mixed up the parts of its starting value would miss the expected sums.
KernelRun complexKernel (std::function<void (const VectorKernels&, const Inputs&, std::complex<float>*)> call)
{
    return [call] (const VectorKernels& kernels, const Inputs& in)
    {
        std::vector<std::complex<float>> out (static_cast<std::size_t> (in.offset + in.count + 1), { prefill, -prefill });
        call (kernels, in, out.data() + in.offset);
        EXPECT_EQ (out.back(), std::complex<float> (prefill, -prefill)) << "wrote past the end";
        return resultFloats (out, in);
    };
}

// Builds a reference from a rule for one element. The rule gets an index counted from the start of
// the rows, with the offset already added, so it must index in.a and in.b directly and not through
// firstA() or firstB().
Reference elementwise (std::function<Expected (const Inputs&, std::size_t)> element)
{
    return [element] (const Inputs& in)
    {
        std::vector<Expected> expected;
        for (std::size_t i = 0; i < static_cast<std::size_t> (in.count); ++i)
            expected.push_back (element (in, i + static_cast<std::size_t> (in.offset)));
        return expected;
    };
}

/** The complex product plus an addend, as (real, imaginary) expectations. */
Reference complexProducts (double addendReal, double addendImag)
{
    return [=] (const Inputs& in)
    {
        std::vector<Expected> expected;
        for (std::size_t i = static_cast<std::size_t> (in.offset); i < static_cast<std::size_t> (in.offset + in.count); ++i)
        {
            const std::complex<double> x = in.za[i];
            const std::complex<double> y = in.zb[i];
            const std::complex<double> p = x * y;
            // Sums the magnitudes of all four partial products. When two partials nearly cancel,
            // the result is small but keeps the rounding error of the large partials, so a
            // tolerance relative to the result would be too tight. One addend magnitude serves
            // both parts because the callers pass addends of equal size.
            const double size = std::abs (x.real() * y.real()) + std::abs (x.imag() * y.imag()) + std::abs (x.real() * y.imag())
                                + std::abs (x.imag() * y.real()) + std::abs (addendReal);
            expected.push_back ({ p.real() + addendReal, 2 * floatEpsilon * size });
            expected.push_back ({ p.imag() + addendImag, 2 * floatEpsilon * size });
        }
        return expected;
    };
}

// Expected result k is the addend plus the sum of a[k + t] * b[t] over the 37 taps, with a counted
// from the offset and b from the start of its row.
Reference slidingSums (double addend)
{
    return [=] (const Inputs& in)
    {
        std::vector<Expected> expected;
        for (int k = 0; k < in.count; ++k)
        {
            double sum = addend;
            double size = std::abs (addend);
            for (int t = 0; t < Inputs::tapCount; ++t)
            {
                const double term = static_cast<double> (in.firstA()[k + t]) * in.b[static_cast<std::size_t> (t)];
                sum += term;
                size += std::abs (term);
            }
            // The allowed error grows with the number of terms and with the sum of their
            // magnitudes, not with the sum itself, which may be close to zero through
            // cancellation.
            expected.push_back ({ sum, Inputs::tapCount * floatEpsilon * size });
        }
        return expected;
    };
}

const KernelCase kernelCases[] = {
    { "add",
      realKernel ([] (const VectorKernels& k, const Inputs& in, float* out) { k.add (in.firstA(), in.firstB(), out, in.count); }),
      elementwise (
          [] (const Inputs& in, std::size_t i) {
              // An absolute tolerance of 8 * 2^-23, about 9.5e-7. It also suffices for the
              // products below: the largest magnitude possible is 3.4 * 2.5 = 8.5, where rounding
              // to float errs by at most about 4.8e-7.
              return Expected { double (in.a[i]) + in.b[i], floatEpsilon * 8 };
          }),
      true },
    { "multiply",
      realKernel ([] (const VectorKernels& k, const Inputs& in, float* out)
                  { k.multiply (in.firstA(), in.firstB(), out, in.count); }),
      elementwise (
          [] (const Inputs& in, std::size_t i) {
              return Expected { double (in.a[i]) * in.b[i], floatEpsilon * 8 };
          }),
      true },
    { "multiplyByConstant",
      realKernel ([] (const VectorKernels& k, const Inputs& in, float* out)
                  { k.multiplyByConstant (in.firstA(), -1.75f, out, in.count); }),
      elementwise (
          [] (const Inputs& in, std::size_t i) {
              return Expected { double (in.a[i]) * -1.75, floatEpsilon * 8 };
          }),
      true },
    { "phase", realKernel ([] (const VectorKernels& k, const Inputs& in, float* out) { k.phase (in.firstZa(), out, in.count); }),
      elementwise (
          [] (const Inputs& in, std::size_t i) {
              // Absolute, since an angle is at most pi in magnitude; floats there are about 2.4e-7
              // apart, so this allows a little more than one step.
              return Expected { std::atan2 (double (in.za[i].imag()), double (in.za[i].real())), 3.0e-7 };
          }),
      false },
    { "polarToCartesian",
      complexKernel ([] (const VectorKernels& k, const Inputs& in, std::complex<float>* out)
                     { k.polarToCartesian (in.firstB(), in.firstA(), out, in.count); }),
      [] (const Inputs& in)
      {
          std::vector<Expected> expected;
          for (std::size_t i = static_cast<std::size_t> (in.offset); i < static_cast<std::size_t> (in.offset + in.count); ++i)
          {
              // b supplies the magnitudes and a the angles. Some magnitudes are negative, hence
              // the abs; the error scales with the magnitude because it multiplies the sine and
              // cosine.
              const double tolerance = 2.0e-7 * std::abs (in.b[i]);
              expected.push_back ({ in.b[i] * std::cos (double (in.a[i])), tolerance });
              expected.push_back ({ in.b[i] * std::sin (double (in.a[i])), tolerance });
          }
          return expected;
      },
      false },
    { "complexMultiply",
      complexKernel ([] (const VectorKernels& k, const Inputs& in, std::complex<float>* out)
                     { k.complexMultiply (in.firstZa(), in.firstZb(), out, in.count); }),
      complexProducts (0.0, 0.0), false },
    { "complexAddProduct",
      complexKernel ([] (const VectorKernels& k, const Inputs& in, std::complex<float>* out)
                     { k.complexAddProduct (in.firstZa(), in.firstZb(), out, in.count); }),
      complexProducts (prefill, -prefill), false },
    { "slidingDotProducts",
      realKernel ([] (const VectorKernels& k, const Inputs& in, float* out)
                  { k.slidingDotProducts (in.firstA(), in.b.data(), Inputs::tapCount, out, in.count); }),
      slidingSums (0.0), false },
    { "addSlidingDotProducts",
      realKernel ([] (const VectorKernels& k, const Inputs& in, float* out)
                  { k.addSlidingDotProducts (in.firstA(), in.b.data(), Inputs::tapCount, out, in.count); }),
      slidingSums (prefill), false },
    { "dotProduct",
      [] (const VectorKernels& k, const Inputs& in)
      { return std::vector<float> { in.count > 0 ? k.dotProduct (in.firstA(), in.firstB(), in.count) : 0.0f }; },
      [] (const Inputs& in)
      {
          double sum = 0.0;
          double size = 0.0;
          for (int i = 0; i < in.count; ++i)
          {
              sum += static_cast<double> (in.firstA()[i]) * in.firstB()[i];
              size += std::abs (static_cast<double> (in.firstA()[i]) * in.firstB()[i]);
          }
          // One result whatever the count. The bound grows with the square root of the count, as
          // rounding errors partly cancel: for 4097 elements it is about 128 epsilons of size, far
          // tighter than one that grows with the count. At count 0 the sum and the tolerance are
          // both 0, matching the 0.0f that run returns without calling the kernel.
          return std::vector<Expected> { { sum, 2 * std::sqrt (double (in.count) + 1) * floatEpsilon * size } };
      },
      false },
};

// Around every block and group the loops use (4 complex values, 8 floats, 32 sliding sums), with
// a long run for the steady state; starts on and off the 32-byte boundary.
constexpr int counts[] = { 0, 1, 7, 8, 9, 33, 4097 };
// Applied to the inputs and the output alike. An offset of 3 shifts float rows by 12 bytes and
// complex rows by 24.
constexpr int offsets[] = { 0, 1, 3 };

// The fatal assertions end only this function, so a mismatch reports its first bad element and the
// caller's loops go on with the next combination. The size check must come first, as the loop
// indexes both vectors by the size of actual.
void expectNear (const std::vector<float>& actual, const std::vector<Expected>& expected, const std::string& where)
{
    ASSERT_EQ (actual.size(), expected.size()) << where;
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i].value, expected[i].tolerance) << where << " element " << i;
}

TEST (VectorKernelsTest, BaselineLoopsMatchPlainArithmetic)
{
    for (const auto& kernel : kernelCases)
        for (const int count : counts)
            for (const int offset : offsets)
            {
                const Inputs in (count, offset);
                const std::string where = std::string (kernel.name) + " count " + std::to_string (count) + " offset "
                                          + std::to_string (offset);
                expectNear (kernel.run (getBaselineKernels(), in), kernel.reference (in), where);
            }
}

// The wide loops are held to the same references and tolerances as the baseline, as a fused
// multiply-add rounds once where separate operations round twice. Only cases marked
// sameInEveryBuild must also equal the baseline exactly.
TEST (VectorKernelsTest, Avx2FmaLoopsAgreeWithTheBaselineWithinFloatRounding)
{
    const VectorKernels* avx2Fma = getAvx2FmaKernels();
    if (avx2Fma == nullptr)
        GTEST_SKIP() << "this processor lacks AVX2 or FMA";

    for (const auto& kernel : kernelCases)
        for (const int count : counts)
            for (const int offset : offsets)
            {
                const Inputs in (count, offset);
                const std::string where = std::string (kernel.name) + " count " + std::to_string (count) + " offset "
                                          + std::to_string (offset);
                const auto wide = kernel.run (*avx2Fma, in);
                expectNear (wide, kernel.reference (in), where);
                if (kernel.sameInEveryBuild)
                {
                    EXPECT_EQ (wide, kernel.run (getBaselineKernels(), in)) << where;
                }
            }
}

// Passes the output as an input too. A loop that stored a real part before reading both input
// parts would compute the imaginary part from the overwritten value. Nine elements make two blocks
// of four and a tail of one, so both paths meet the overlap.
TEST (VectorKernelsTest, ComplexProductsWorkInPlace)
{
    std::vector<const VectorKernels*> tables { &getBaselineKernels() };
    if (getAvx2FmaKernels() != nullptr)
        tables.push_back (getAvx2FmaKernels());

    const Inputs in (9, 0);
    for (const VectorKernels* kernels : tables)
    {
        std::vector<std::complex<float>> expected (9);
        kernels->complexMultiply (in.za.data(), in.zb.data(), expected.data(), 9);
        std::vector<std::complex<float>> inPlace (in.za.begin(), in.za.begin() + 9);
        kernels->complexMultiply (inPlace.data(), in.zb.data(), inPlace.data(), 9);
        // Exact equality holds because the same table does the same arithmetic in both calls; only
        // the place of the output differs.
        EXPECT_EQ (inPlace, expected);

        // The accumulator as a factor too: a[i] += a[i] * b[i].
        std::vector<std::complex<float>> accumulated = inPlace;
        kernels->complexAddProduct (accumulated.data(), in.zb.data(), accumulated.data(), 9);
        for (std::size_t i = 0; i < 9; ++i)
        {
            const std::complex<double> z = inPlace[i];
            const std::complex<double> expectedSum = z + z * std::complex<double> (in.zb[i]);
            EXPECT_NEAR (accumulated[i].real(), expectedSum.real(), 1.0e-5) << i;
            EXPECT_NEAR (accumulated[i].imag(), expectedSum.imag(), 1.0e-5) << i;
        }
    }
}

TEST (VectorKernelsTest, BoxMullerPairsAreTheSameBitsInEveryBuild)
{
    // The noise must not change with the processor: every table's pairs equal the transform
    // of one pair at a time, bit for bit, over whole blocks and a tail, with the extreme radius
    // bits and angles on the quadrant boundaries among them.
    std::vector<std::int32_t> radiusBits { 0, 0x7fffff, 1, 0x400000 };
    // Must stay as long as radiusBits, since the loop below adds to both but tests only the size
    // of radiusBits.
    std::vector<std::uint32_t> angleBits { 0u, 0x20000000u, 0xdfffffffu, 0xffffffffu };
    std::uint32_t bits = 12345u;
    while (radiusBits.size() < 45)
    {
        // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same inputs on
        // each run. The first step turns 12345 into 87628868, and the shift by 9 makes that
        // 171150. The shift leaves 23 bits, so radius values stay within 0 to 0x7fffff, while
        // angles use all 32 bits.
        bits = bits * 1664525u + 1013904223u;
        radiusBits.push_back (static_cast<std::int32_t> (bits >> 9));
        bits = bits * 1664525u + 1013904223u;
        angleBits.push_back (bits);
    }
    // 45 pairs: the 4 chosen ones and 41 generated ones. In blocks of eight that is five blocks
    // and a tail of five.
    const int count = static_cast<int> (radiusBits.size());
    std::vector<float> expectedFirst (radiusBits.size());
    std::vector<float> expectedSecond (radiusBits.size());
    for (std::size_t i = 0; i < radiusBits.size(); ++i)
        standardNormalPair (radiusBits[i], angleBits[i], expectedFirst[i], expectedSecond[i]);

    std::vector<std::pair<const char*, const VectorKernels*>> tables { { "baseline", &getBaselineKernels() } };
    if (getAvx2FmaKernels() != nullptr)
        tables.emplace_back ("avx2", getAvx2FmaKernels());
    for (const auto& [name, kernels] : tables)
    {
        std::vector<float> first (radiusBits.size(), prefill);
        std::vector<float> second (radiusBits.size(), prefill);
        kernels->standardNormalPairs (radiusBits.data(), angleBits.data(), first.data(), second.data(), count);
        EXPECT_EQ (first, expectedFirst) << name;
        EXPECT_EQ (second, expectedSecond) << name;
    }
}

// Compares addresses, not contents, so the active table must be the very object that one of the
// other two getters hands out.
TEST (VectorKernelsTest, TheActiveTableIsTheWidestTheProcessorRuns)
{
    const VectorKernels* avx2Fma = getAvx2FmaKernels();
    EXPECT_EQ (&getActiveKernels(), avx2Fma != nullptr ? avx2Fma : &getBaselineKernels());
}

} // namespace
} // namespace kelm::platform::vector_kernels_test
