#pragma once

#include <optional>
#include <string_view>

namespace kelm
{

/** The number a person typed at the start of a text, as value boxes and hosts read it: blanks and
    '+' signs before it are skipped, a comma stands for the decimal point, an exponent counts
    ("5e1" is 50, "1e-9" is 0.000000001), and whatever follows the number (a unit, "%", "dB") is
    left out. Nothing when the text starts with no number, or the number is beyond a double's
    range. The same in every locale. */
std::optional<double> readLeadingNumber (std::string_view text);

} // namespace kelm
