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

} // namespace kelm::platform
