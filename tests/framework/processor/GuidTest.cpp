/*
 * Pins down the text form of a Guid and its behaviour as a value. toString writes 8, 4, 4 and 16
 * hex digits joined by three dashes, and fromString finds the fields by digit position, wherever
 * dashes stand. One parameterised suite runs well-formed records in both directions, another runs
 * malformed texts and tells two exception types apart. The remaining tests cover default
 * construction, comparison, ordering and copying.
 */
#include "framework/processor/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelm
{
namespace
{

// Fields such as 0x1f and 0x0abc and the bytes 0x05 and 0x00 need leading zeros, so a writer
// without padding would produce a shorter text.
const Guid sample { 0x0000001f, 0x0abc, 0x0005, { 0x05, 0x00, 0xff, 0x10, 0x0a, 0xb0, 0x7e, 0x01 } };
const std::string sampleText = "0000001f-0abc-0005-0500ff100ab07e01";

TEST (Guid, DefaultIsAllZero)
{
    const Guid none;
    EXPECT_EQ (none, Guid (0, 0, 0, {}));
    EXPECT_EQ (none.toString(), "00000000-0000-0000-0000000000000000");
}

struct TextCase
{
    Guid guid;
    std::string text;
};

class GuidText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P (GuidText, PadsEveryFieldToItsFullWidthInLowerCase)
{
    const auto text = GetParam().guid.toString();
    EXPECT_EQ (text, GetParam().text);
    // 8 + 4 + 4 + 16 digits and three dashes make 35 characters; the last 16 digits are not split,
    // unlike in the common 36-character UUID notation.
    EXPECT_EQ (text.size(), 35u);
}

TEST_P (GuidText, ParsesBackToTheSameRecord)
{
    EXPECT_EQ (Guid::fromString (GetParam().text), GetParam().guid);
}

INSTANTIATE_TEST_SUITE_P (
    Records, GuidText,
    ::testing::Values (TextCase { sample, sampleText },
                       TextCase { Guid (0xdeadbeef, 0xffff, 0xabcd, { 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88 }),
                                  "deadbeef-ffff-abcd-ffeeddccbbaa9988" },
                       TextCase { Guid (1, 2, 3, { 0, 0, 0, 0, 0, 0, 0, 4 }), "00000001-0002-0003-0000000000000004" }));

TEST (Guid, ParsingIgnoresDashPlacementAndCase)
{
    // Without dashes, digits 0-7 belong to data1, 8-11 to data2, 12-15 to data3, and each byte of
    // data4 takes two from 16 on. These texts hold the same 32 digits in that order.
    for (const auto* text :
         { "0000001f0abc00050500ff100ab07e01", "0000001F-0ABC-0005-0500FF100AB07E01", "-00-00001f0abc-00050500ff100ab07e01--" })
        EXPECT_EQ (Guid::fromString (text), sample) << text;
}

TEST (Guid, APieceCutShortByTheEndIsReadFromWhatRemains)
{
    // 31 digits: the last byte's piece is the single digit that remains.
    const auto guid = Guid::fromString ("0000001f0abc00050500ff100ab07e0");
    // Digits 30 and 31 normally form data4[7]. Here only digit 30 is left, a 0; with a 1 in that
    // place, as below, the byte becomes 0x01 and not 0x10.
    EXPECT_EQ (guid.data4[7], 0x00);
    EXPECT_EQ (guid.data4[6], 0x7e);

    EXPECT_EQ (Guid::fromString ("0000001f0abc00050500ff100ab07e1").data4[7], 0x01);
}

TEST (Guid, APieceStopsAtItsFirstNonHexCharacter)
{
    // Conversion of the piece 1234g678 ends at g and keeps 0x1234. A valid leading digit is
    // enough, whereas zzzz in the malformed cases has none and is rejected.
    EXPECT_EQ (Guid::fromString ("1234g678-0abc-0005-0500ff100ab07e01").data1, 0x1234u);
}

struct MalformedCase
{
    // GoogleTest builds the test name from this, so it must be unique within the suite and free of
    // blanks and punctuation.
    const char* name;
    std::string text;
    bool positionError; // std::out_of_range "invalid string position", else invalid_argument
};

class MalformedGuidText : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P (MalformedGuidText, IsRejected)
{
    const auto& param = GetParam();

    // The two exception types are siblings under std::logic_error, so neither handler can catch
    // the other's exception and their order does not matter.
    try
    {
        Guid::fromString (param.text);
        FAIL() << "no exception for \"" << param.text << "\"";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_TRUE (param.positionError);
        EXPECT_STREQ (e.what(), "invalid string position");
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_FALSE (param.positionError);
        EXPECT_STREQ (e.what(), "invalid stoul argument");
    }
}

// A field starting beyond the last digit is a position error, while one starting exactly at the
// end is an empty piece that fails in conversion. Forty dashes leave no digits and count as empty
// text. The signed text must be refused although std::stoul alone accepts a leading plus.
INSTANTIATE_TEST_SUITE_P (Texts, MalformedGuidText,
                          ::testing::Values (MalformedCase { "empty", "", false },
                                             MalformedCase { "onlyDashes", std::string (40, '-'), false },
                                             MalformedCase { "tenDigits", "0123456789", true }, // third field starts at 12
                                             MalformedCase { "fifteenDigits", "0123456789abcde", true }, // data4 starts at 16
                                             MalformedCase { "sixteenDigits", "0123456789abcdef", false }, // data4 starts at the end
                                             MalformedCase { "nonHexField", "12345678-zzzz-0005-0500ff100ab07e01", false },
                                             MalformedCase { "signedField", "+2345678-0abc-0005-0500ff100ab07e01", false },
                                             MalformedCase { "blankByte", "12345678-0abc-0005-05  ff100ab07e01", false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (Guid, RecordsDifferingInAnyFieldAreDistinct)
{
    // Each later variant differs from sample in one field, the last two in the final and the first
    // byte of data4, so a comparison that skips a field would confuse two of them.
    const std::vector<Guid> variants {
        sample,
        Guid (sample.data1 + 1, sample.data2, sample.data3, sample.data4),
        Guid (sample.data1, sample.data2 + 1, sample.data3, sample.data4),
        Guid (sample.data1, sample.data2, sample.data3 + 1, sample.data4),
        Guid (sample.data1, sample.data2, sample.data3, { 0x05, 0x00, 0xff, 0x10, 0x0a, 0xb0, 0x7e, 0x02 }),
        Guid (sample.data1, sample.data2, sample.data3, { 0x06, 0x00, 0xff, 0x10, 0x0a, 0xb0, 0x7e, 0x01 }),
    };

    for (std::size_t i = 0; i < variants.size(); ++i)
    {
        for (std::size_t j = 0; j < variants.size(); ++j)
        {
            EXPECT_EQ (variants[i] == variants[j], i == j) << i << ", " << j;
            EXPECT_EQ (variants[i] != variants[j], i != j) << i << ", " << j;

            if (i != j) // exactly one of the two orders holds
            {
                EXPECT_NE (variants[i] < variants[j], variants[j] < variants[i]) << i << ", " << j;
            }
        }

        EXPECT_FALSE (variants[i] < variants[i]);
    }

    // std::set relies on the strict ordering checked above and drops equivalent elements, so an
    // operator that ignored a field would leave fewer entries.
    const std::set<Guid> unique (variants.begin(), variants.end());
    EXPECT_EQ (unique.size(), variants.size());
}

TEST (Guid, IsAValue)
{
    // Writing into the copy must leave sample untouched, so the byte array has to be held by value
    // and not shared.
    Guid copy = sample;
    copy.data4[7] = 0x02;
    EXPECT_NE (copy, sample);
    EXPECT_EQ (sample.toString(), sampleText);
}

} // namespace
} // namespace kelm
