/*
 * Tests readTextFile, which reads a whole file into a string and gives nullopt if it can't be
 * decoded, exceeds a byte limit or holds nothing. Each test writes its files into a temporary
 * folder held by the fixture. The tests cover which encodings each choice accepts, the exact limit
 * for ordinary files and for pipes, and paths that yield no text.
 */
#include "framework/streams/TextFileReader.h"

#include "tests/support/PipeFile.h"
#include "tests/support/TempDataFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelm::files
{
namespace
{
using test::PipeFile;
using test::TempDataFolders;

// The two letters outside ASCII are what tells the encodings apart: the first is c3 bc in UTF-8,
// fc in Windows-1252 and fc 00 in little-endian UTF-16.
const juce::String greeting = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                      "e");

class TextFileReaderTest : public testing::Test
{
protected:
    // Calls with the same name share one path, so a returned file has to be read before the next
    // call replaces its content.
    juce::File fileWith (const std::string& bytes, const char* name = "text.txt") const
    {
        const auto path = folders.getRoot() / name;
        TempDataFolders::writeFile (path, bytes);
        return juce::File (juce::String (path.string()));
    }

    TempDataFolders folders;
};

TEST_F (TextFileReaderTest, EachChoiceOfEncodingsTakesItsOwnBytes)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool utf8, utf8OrUtf16, withWindows1252; // whether each choice reads the greeting
    };
    // Each choice takes at least what the narrower one before it takes, so no row goes from true
    // back to false. The UTF-16 rows are 12 bytes: a 2-byte mark and five units. The last row
    // shows that a UTF-8 mark, unlike a UTF-16 one, does not rule out Windows-1252: the mark is
    // dropped and the rest is read byte by byte.
    const Case cases[] = {
        { "UTF-8",
          "Gr\xc3\xbc\xc3\x9f"
          "e",
          true, true, true },
        { "UTF-8 after a byte-order mark",
          "\xef\xbb\xbf"
          "Gr\xc3\xbc\xc3\x9f"
          "e",
          true, true, true },
        { "UTF-16 little-endian", std::string ("\xff\xfeG\0r\0\xfc\0\xdf\0e\0", 12), false, true, true },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0G\0r\0\xfc\0\xdf\0e", 12), false, true, true },
        { "Windows-1252",
          "Gr\xfc\xdf"
          "e",
          false, false, true },
        { "Windows-1252 after a UTF-8 byte-order mark",
          "\xef\xbb\xbf"
          "Gr\xfc\xdf"
          "e",
          false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = fileWith (c.bytes);
        const std::pair<TextEncodings, bool> choices[] = { { TextEncodings::utf8, c.utf8 },
                                                           { TextEncodings::utf8OrUtf16, c.utf8OrUtf16 },
                                                           { TextEncodings::utf8OrUtf16OrWindows1252, c.withWindows1252 } };
        for (const auto& [encodings, reads] : choices)
        {
            SCOPED_TRACE (static_cast<int> (encodings));
            // The limit of 100 is far above the longest case, so only the encoding decides the
            // result.
            const auto text = readTextFile (file, 100, encodings);
            if (reads)
                EXPECT_EQ (text, std::optional<juce::String> (greeting));
            else
                EXPECT_EQ (text, std::nullopt);
        }
    }
}

TEST_F (TextFileReaderTest, NothingIsReadPastTheLimitWhateverTheFileReports)
{
    // The limit is inclusive: a file of 65536 bytes is read, one of 65537 is refused as a whole
    // and not cut to fit.
    constexpr std::int64_t limit = 64 * 1024;
    const std::string atLimit (static_cast<std::size_t> (limit), 'a');
    const std::string pastLimit = atLimit + "b";

    EXPECT_EQ (readTextFile (fileWith (atLimit), limit, TextEncodings::utf8), juce::String (atLimit));
    EXPECT_EQ (readTextFile (fileWith (pastLimit), limit, TextEncodings::utf8), std::nullopt);

    // A pipe reports a size of 0 and delivers its bytes as they are read: what fits is text, what
    // goes past the limit is refused, however much more would follow.
    const PipeFile fitting (folders.getRoot() / "fitting", atLimit);
    EXPECT_EQ (readTextFile (juce::File (fitting.getPath().string()), limit, TextEncodings::utf8), juce::String (atLimit));
    // Offers 65537 + 262144 bytes, so the refusal has to come from counting what was read and not
    // from the reported size.
    const PipeFile growing (folders.getRoot() / "growing", pastLimit + std::string (4 * limit, 'c'));
    EXPECT_EQ (readTextFile (juce::File (growing.getPath().string()), limit, TextEncodings::utf8), std::nullopt);
}

// The default File has an empty path, and the missing name is never written. The empty file is
// refused by the reader itself, since decodeText accepts zero bytes as an empty text.
TEST_F (TextFileReaderTest, MissingEmptyOrFolderGivesNothing)
{
    const auto missing = juce::File (juce::String ((folders.getRoot() / "missing.txt").string()));
    const auto folder = juce::File (juce::String (folders.getRoot().string()));
    for (const auto& file : { juce::File(), missing, folder, fileWith ("", "empty.txt") })
    {
        SCOPED_TRACE (file.getFullPathName());
        // Uses the widest choice of encodings, so none of these refusals can be put down to the
        // encoding.
        EXPECT_EQ (readTextFile (file, 100, TextEncodings::utf8OrUtf16OrWindows1252), std::nullopt);
    }
}

} // namespace
} // namespace kelm::files
