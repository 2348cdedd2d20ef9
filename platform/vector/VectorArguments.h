#pragma once

#include "platform/vector/VectorLibrary.h"

namespace kelm::platform
{

/** The argument test that opens every vector kernel: a count of 0 or less is a size error, a null
    data pointer a null-pointer error. The size is tested first, so that measuring a signal of no
    samples reports its size whether or not it owns storage. */
template <typename... Pointers>
VectorStatus checkVectorArguments (int count, const Pointers*... pointers) noexcept
{
    if (count <= 0)
        return VectorStatus::sizeError;
    if (((pointers == nullptr) || ...))
        return VectorStatus::nullPointerError;
    return VectorStatus::ok;
}

/** A vector call whose work cannot fail once its arguments pass: the argument test
    (checkVectorArguments), then work() only when it passed; the test's status. */
template <typename Work, typename... Pointers>
VectorStatus runVectorCall (Work&& work, int count, const Pointers*... pointers) noexcept
{
    const auto status = checkVectorArguments (count, pointers...);
    if (status == VectorStatus::ok)
        work();
    return status;
}

} // namespace kelm::platform
