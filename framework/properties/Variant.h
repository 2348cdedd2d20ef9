#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace juce
{
class String;
}

namespace kelm::Variant
{

/** One typed property value that can render itself as text (the settings file's form) and as
    bytes. The base is the "no form" value: empty text and bytes, and reading changes nothing. */
class BaseVariantImpl
{
public:
    virtual ~BaseVariantImpl() = default;

    virtual std::string toString() const;
    /** Parses the text into the held value; the standard parsers' exceptions pass through. */
    virtual void fromString (const std::string& text);
    virtual std::vector<char> toBytes() const;
    /** Copies the bytes over the held value; throws std::invalid_argument when their count is not
        the value's width. */
    virtual void fromBytes (const std::vector<char>& bytes);
};

using Value = std::shared_ptr<BaseVariantImpl>;

/** The text of the exception that typed reads of a value of another type throw. */
inline constexpr const char* invalidTypeMessage = "Variant::get: Invalid type exception.";

/** A value of T. Defined in Variant.cpp for std::string, int, unsigned int, bool, float, double
    and juce::String (which keeps the base's empty forms); enumerations are handled below. */
template <typename T, typename = void>
class VariantImpl final : public BaseVariantImpl
{
public:
    VariantImpl();
    explicit VariantImpl (const T& initialValue);

    const T& getValue() const noexcept { return value; }
    void setValue (const T& newValue) { value = newValue; }

    std::string toString() const override;
    void fromString (const std::string& text) override;
    std::vector<char> toBytes() const override;
    void fromBytes (const std::vector<char>& bytes) override;

private:
    T value;
};

extern template class VariantImpl<std::string>;
extern template class VariantImpl<int>;
extern template class VariantImpl<unsigned int>;
extern template class VariantImpl<bool>;
extern template class VariantImpl<float>;
extern template class VariantImpl<double>;

namespace detail
{
std::string intToString (int value);
int intFromString (const std::string& text);
std::vector<char> intToBytes (int value);
int intFromBytes (const std::vector<char>& bytes);
} // namespace detail

/** Any enumeration reads and writes its forms as int; each enumeration stays its own type, so a
    value of one enumeration never reads as another or as int. */
template <typename T>
class VariantImpl<T, std::enable_if_t<std::is_enum_v<T>>> final : public BaseVariantImpl
{
public:
    VariantImpl() : value {} {}
    explicit VariantImpl (const T& initialValue) : value (initialValue) {}

    const T& getValue() const noexcept { return value; }
    void setValue (const T& newValue) { value = newValue; }

    std::string toString() const override { return detail::intToString (static_cast<int> (value)); }
    void fromString (const std::string& text) override { value = static_cast<T> (detail::intFromString (text)); }
    std::vector<char> toBytes() const override { return detail::intToBytes (static_cast<int> (value)); }
    void fromBytes (const std::vector<char>& bytes) override { value = static_cast<T> (detail::intFromBytes (bytes)); }

private:
    T value;
};

/** A new shared value holding a copy of value. */
template <typename T>
Value make (const T& value)
{
    return std::make_shared<VariantImpl<T>> (value);
}

/** Text literals become std::string values. */
inline Value make (const char* text)
{
    return make (std::string (text));
}

/** The typed value itself when value holds exactly a T, else null (also for a null value). */
template <typename T>
const VariantImpl<T>* getImpl (const BaseVariantImpl* value)
{
    return dynamic_cast<const VariantImpl<T>*> (value);
}

/** The held T; std::runtime_error with invalidTypeMessage when value holds another type. */
template <typename T>
T get (const Value& value)
{
    if (const auto* impl = getImpl<T> (value.get()))
        return impl->getValue();
    throw std::runtime_error (invalidTypeMessage);
}

} // namespace kelm::Variant
