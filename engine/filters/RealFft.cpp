/*
 * Transforms signals row by row between samples and bins through a single plan, which is resized
 * whenever the input's length calls for another size. The in-place calls share one path: a
 * readyFor function sizes the plan and checks the output, then the plan runs on each row. The
 * versions that return a signal size the plan first, because the result's dimensions come from it,
 * and then call the in-place version. Plan failures surface as exceptions through
 * checkVectorStatus.
 */
#include "engine/filters/RealFft.h"

#include "framework/signal/VectorError.h"

namespace kelm::audio
{

void RealFft::prepare (int size)
{
    const int order = platform::RealFftPlan::getOrderOfLength (size);
    // A negative order marks a length without a valid transform; the conditional then reports the
    // error without calling prepareOrder.
    checkVectorStatus (order < 0 ? platform::VectorStatus::fftOrderError : platform::RealFftPlan::prepareOrder (order));
}

void RealFft::setSize (int size)
{
    checkVectorStatus (plan.initialise (size));
}

void RealFft::release() noexcept
{
    plan.release();
}

void RealFft::ensureSizeForBins (int numBins)
{
    // Inverts bins = N / 2 + 1: 513 bins give 1024. A single bin gives 0, which setSize rejects.
    if (! isInitialised() || getNumBins() != numBins)
        setSize (2 * numBins - 2);
}

//==============================================================================
bool RealFft::readyForForward (const Signal32& input, const ComplexSignal32& output)
{
    const int size = input.getNumSamples();
    if (size <= 0)
        return false;
    if (! isInitialised() || getSize() != size)
        setSize (size);

    // Checked after sizing, since getNumBins reads the plan: 1024 samples need 513 bins. A size
    // error therefore leaves the plan at the new size.
    if (output.getNumChannels() < input.getNumChannels() || output.getNumSamples() < getNumBins())
        checkVectorStatus (platform::VectorStatus::sizeError);
    return true;
}

void RealFft::forward (const Signal32& input, ComplexSignal32& output)
{
    if (readyForForward (input, output))
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            checkVectorStatus (plan.forward (input.getReadPointer (channel), output.getWritePointer (channel)));
}

void RealFft::forwardChannel (const Signal32& input, int channel, ComplexSignal32& output)
{
    // Tested before readyForForward, so a bad index throws without resizing the plan, even when
    // the input has no samples.
    if (channel < 0 || channel >= input.getNumChannels())
        checkVectorStatus (platform::VectorStatus::badArgumentError);
    // The output needs room for all the input's channels, although only one row is written.
    if (readyForForward (input, output))
        checkVectorStatus (plan.forward (input.getReadPointer (channel), output.getWritePointer (channel)));
}

ComplexSignal32 RealFft::forward (const Signal32& input)
{
    const int size = input.getNumSamples();
    if (size > 0 && (! isInitialised() || getSize() != size))
        setSize (size);

    // An empty input skips the resize, so getNumBins could still describe an earlier size; hence
    // the explicit 0.
    ComplexSignal32 output (input.getNumChannels(), size > 0 ? getNumBins() : 0);
    forward (input, output);
    return output;
}

bool RealFft::readyForInverse (const ComplexSignal32& input, const Signal32& output)
{
    const int numBins = input.getNumSamples();
    if (numBins <= 0)
        return false;
    ensureSizeForBins (numBins);

    if (output.getNumChannels() < input.getNumChannels() || output.getNumSamples() < getSize())
        checkVectorStatus (platform::VectorStatus::sizeError);
    return true;
}

void RealFft::inverse (const ComplexSignal32& input, Signal32& output)
{
    if (readyForInverse (input, output))
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            checkVectorStatus (plan.inverse (input.getReadPointer (channel), output.getWritePointer (channel)));
}

void RealFft::inverseOverwritingInput (ComplexSignal32& input, Signal32& output)
{
    // The plan gets a writable pointer to the bins because it uses them as its work area.
    if (readyForInverse (input, output))
        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            checkVectorStatus (plan.inverseOverwritingSource (input.getWritePointer (channel), output.getWritePointer (channel)));
}

Signal32 RealFft::inverse (const ComplexSignal32& input)
{
    const int numBins = input.getNumSamples();
    if (numBins > 0)
        ensureSizeForBins (numBins);

    Signal32 output (input.getNumChannels(), numBins > 0 ? getSize() : 0);
    inverse (input, output);
    return output;
}

} // namespace kelm::audio
