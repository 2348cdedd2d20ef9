/*
 * Copies the text without its leading blanks and plus signs, turns commas into points and lets
 * std::from_chars parse the front of that copy.
 */
#include "framework/util/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace kelm
{

std::optional<double> readLeadingNumber (std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '+'))
        ++start;

    std::string number (text.substr (start));
    std::replace (number.begin(), number.end(), ',', '.');

    // from_chars would also read "inf" and "nan", which nobody types for a value.
    const auto body = number.find_first_not_of ('-');
    // At most one minus may precede the first digit or point: "-.5" passes, while "--5" gives body
    // 2 and is refused.
    if (body == std::string::npos || body > 1
        || ! (std::isdigit (static_cast<unsigned char> (number[body])) || number[body] == '.'))
        return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), value);
    // A lone "." passes the check above and is refused here.
    if (error != std::errc() || end == number.data() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

} // namespace kelm
