#pragma once

namespace kelm::platform
{

/** The result of every vector-library call: 0 success, negative an error (the call did nothing
    or stopped part-way), positive a warning (the call finished; some elements need attention).
    Callers test with isVectorError; only the framework turns errors into exceptions. */
enum class VectorStatus : int
{
    divisionByZeroWarning = 6, // a divisor was 0; the element holds the IEEE result
    ok = 0,
    badArgumentError = -5,      // an argument outside its documented range
    sizeError = -6,             // an element count of 0 or less
    nullPointerError = -8,      // a data pointer is null
    memoryAllocationError = -9, // a work buffer could not be allocated
    divisionByZeroError = -10,  // a filter's a0 tap is 0
    fftOrderError = -15,        // a transform length that is not a supported power of two
    fftPlanError = -16,         // the transform library could not plan the transform
    alignmentError = -17,       // transform data not aligned like the plan's buffers
    notInitialisedError = -18,  // an object used before its initialisation succeeded
    iirOrderError = -25,        // a negative filter order
    toneMagnitudeError = -46,   // tone magnitude not above 0
    toneFrequencyError = -45,   // tone frequency outside [0, 0.5) cycles per sample
    tonePhaseError = -44,       // tone phase outside [0, 2 pi]
    sampleFactorError = -59,    // up-sampling factor below 1
    samplePhaseError = -60,     // up-sampling phase outside [0, factor)
    thresholdError = -61,       // lower threshold level above the upper one
};

constexpr bool isVectorError (VectorStatus status) noexcept
{
    return static_cast<int> (status) < 0;
}
constexpr bool isVectorWarning (VectorStatus status) noexcept
{
    return static_cast<int> (status) > 0;
}

/** The text of a status, "name: description", as quoted in failure messages. Never null. */
const char* getVectorStatusText (VectorStatus status) noexcept;

/** Call once at module load: chooses the library's code for the processor at hand. It leaves the
    calling thread's floating-point modes alone: that thread is the host's (see
    FloatingPointModes.h for who turns flush-to-zero on, and where). */
VectorStatus initialiseVectorLibrary() noexcept;

} // namespace kelm::platform
