/*
 * Turns status codes into report texts and settles the kernel choice early. The texts are string
 * literals returned from a switch, so the pointer stays valid for the life of the program and
 * needs no freeing. Initialisation calls getActiveKernels for its side effect alone: the static in
 * there is then set before later vector calls need it.
 */
#include "platform/vector/VectorLibrary.h"

#include "platform/vector/VectorKernels.h"

namespace kelm::platform
{

const char* getVectorStatusText (VectorStatus status) noexcept
{
    // No Intel library is used; the texts keep the status names that the failure reports of
    // earlier versions carried, so that a report reads the same whatever computed the value.
    switch (status)
    {
        // Two statuses speak of division by zero: this positive one comes with a finished result,
        // while the negative divisionByZeroError concerns a filter's leading tap.
        case VectorStatus::divisionByZeroWarning: return "ippStsDivByZero: Division by zero; the result holds infinity or NaN";
        case VectorStatus::ok: return "ippStsNoErr: No error";
        case VectorStatus::badArgumentError: return "ippStsBadArgErr: Argument out of its valid range";
        case VectorStatus::sizeError: return "ippStsSizeErr: Incorrect value for data size";
        case VectorStatus::nullPointerError: return "ippStsNullPtrErr: Null pointer error";
        case VectorStatus::memoryAllocationError: return "ippStsMemAllocErr: Not enough memory for a work buffer";
        case VectorStatus::divisionByZeroError: return "ippStsDivByZeroErr: Leading denominator tap is zero";
        case VectorStatus::fftOrderError: return "ippStsFftOrderErr: Transform length is not a supported power of two";
        case VectorStatus::fftPlanError: return "ippStsFftPlanErr: The transform could not be planned";
        case VectorStatus::alignmentError: return "ippStsAlignmentErr: Transform data is not aligned like the plan";
        case VectorStatus::notInitialisedError: return "ippStsContextMatchErr: Object used before it was initialised";
        case VectorStatus::iirOrderError: return "ippStsIIROrderErr: Filter order is negative";
        case VectorStatus::toneMagnitudeError: return "ippStsToneMagnErr: Tone magnitude must be above zero";
        case VectorStatus::toneFrequencyError: return "ippStsToneFreqErr: Tone frequency must be in [0, 0.5) cycles per sample";
        case VectorStatus::tonePhaseError: return "ippStsTonePhaseErr: Tone phase must be in [0, 2 pi]";
        case VectorStatus::sampleFactorError: return "ippStsSampleFactorErr: Sampling factor must be at least 1";
        case VectorStatus::samplePhaseError: return "ippStsSamplePhaseErr: Sampling phase must be in [0, factor)";
        case VectorStatus::thresholdError: return "ippStsThresholdErr: Lower threshold level is above the upper one";
    }
    // Reached for a value outside the enumerators, such as 3 cast to VectorStatus. With no default
    // label in the switch, a compiler that checks enum switches can point out a new enumerator
    // that has no text.
    return "ippStsUnknown: Unknown status";
}

VectorStatus initialiseVectorLibrary() noexcept
{
    getActiveKernels(); // choose now, so that the audio thread never waits on the choice
    // The choice falls back to the baseline table, so there is no failure to report.
    return VectorStatus::ok;
}

} // namespace kelm::platform
