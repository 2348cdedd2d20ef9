/*
 * Gives typed property values their text and byte forms. The templates choose a branch by type at
 * compile time, and a type that fits none falls back to the base class, whose forms are empty and
 * whose readers do nothing. Enumerations are handled in the header and reach the int conversions
 * here through the detail functions. The explicit instantiations at the end make the code that
 * other files link to.
 */
#include "framework/properties/Variant.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace kelm::Variant
{

//==============================================================================
std::string BaseVariantImpl::toString() const
{
    return {};
}
void BaseVariantImpl::fromString (const std::string&) {}
std::vector<char> BaseVariantImpl::toBytes() const
{
    return {};
}
void BaseVariantImpl::fromBytes (const std::vector<char>&) {}

//==============================================================================
namespace
{
// The byte forms are little-endian, which is the layout of every value on this platform.
static_assert (sizeof (int) == 4 && sizeof (unsigned int) == 4 && sizeof (float) == 4 && sizeof (double) == 8 && sizeof (bool) == 1,
               "the byte forms have fixed widths");

// Copies the object's memory as it lies: the int 258 gives the bytes 2, 1, 0, 0.
template <typename T>
std::vector<char> bytesOf (const T& value)
{
    std::vector<char> bytes (sizeof (T));
    std::memcpy (bytes.data(), &value, sizeof (T));
    return bytes;
}

template <typename T>
T valueFromBytes (const std::vector<char>& bytes)
{
    // Copying a block of another width would read or write beyond the value.
    if (bytes.size() != sizeof (T))
        throw std::invalid_argument ("Variant::fromBytes: the block does not have the value's width");

    // T has to be trivially copyable for this, which holds for the arithmetic types used here.
    T value;
    std::memcpy (&value, bytes.data(), sizeof (T));
    return value;
}
} // namespace

namespace detail
{
// These four are plain functions so that the header's enumeration template can use the int forms
// without seeing the templates of this file.
std::string intToString (int value)
{
    return std::to_string (value);
}
int intFromString (const std::string& text)
{
    return std::stoi (text);
}
std::vector<char> intToBytes (int value)
{
    return bytesOf (value);
}
int intFromBytes (const std::vector<char>& bytes)
{
    return valueFromBytes<int> (bytes);
}
} // namespace detail

//==============================================================================
template <typename T, typename Enable>
VariantImpl<T, Enable>::VariantImpl() : value {}
{
}

template <typename T, typename Enable>
VariantImpl<T, Enable>::VariantImpl (const T& initialValue) : value (initialValue)
{
}

template <typename T, typename Enable>
std::string VariantImpl<T, Enable>::toString() const
{
    // Floating-point text has six digits after the point: 0.5f becomes "0.500000", and smaller
    // fractions are rounded to that.
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_same_v<T, float>)
        return std::to_string (static_cast<double> (value));
    else if constexpr (std::is_arithmetic_v<T>)
        return std::to_string (value);
    else
        return BaseVariantImpl::toString();
}

template <typename T, typename Enable>
void VariantImpl<T, Enable>::fromString (const std::string& text)
{
    // Parsing finishes before the assignment, so when std::stoi or std::stod throws, on "abc" for
    // instance, the old value stays. Both ignore text after the number: "12px" reads as 12. A bool
    // needs a number as well, so "2" is true and "true" throws.
    if constexpr (std::is_same_v<T, std::string>)
        value = text;
    else if constexpr (std::is_same_v<T, bool>)
        value = std::stoi (text) != 0;
    else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, unsigned int>)
        value = static_cast<T> (std::stoi (text)); // unsigned values share the int text range
    else if constexpr (std::is_floating_point_v<T>)
        value = static_cast<T> (std::stod (text));
    else
        BaseVariantImpl::fromString (text);
}

template <typename T, typename Enable>
std::vector<char> VariantImpl<T, Enable>::toBytes() const
{
    // A text is written without a length or terminator, so the block's size is its only length.
    if constexpr (std::is_same_v<T, std::string>)
        return std::vector<char> (value.begin(), value.end());
    else if constexpr (std::is_arithmetic_v<T>)
        return bytesOf (value);
    else
        return BaseVariantImpl::toBytes();
}

template <typename T, typename Enable>
void VariantImpl<T, Enable>::fromBytes (const std::vector<char>& bytes)
{
    // A text takes a block of any size, including an empty one. A bool is read as unsigned char
    // because a bool object holding a byte other than 0 or 1 has no defined value.
    if constexpr (std::is_same_v<T, std::string>)
        value.assign (bytes.begin(), bytes.end());
    else if constexpr (std::is_same_v<T, bool>)
        value = valueFromBytes<unsigned char> (bytes) != 0; // any other byte than 0 is true
    else if constexpr (std::is_arithmetic_v<T>)
        value = valueFromBytes<T> (bytes);
    else
        BaseVariantImpl::fromBytes (bytes);
}

// The member definitions are visible only in this file, so a further non-enumeration type needs
// its own line here or its users fail to link.
template class VariantImpl<std::string>;
template class VariantImpl<int>;
template class VariantImpl<unsigned int>;
template class VariantImpl<bool>;
template class VariantImpl<float>;
template class VariantImpl<double>;
template class VariantImpl<juce::String>;

} // namespace kelm::Variant
