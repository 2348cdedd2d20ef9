// kelm-preset-parse-probe SHAPE BYTES: parses one preset text of about BYTES bytes in the shape
// named, in a fresh process, as the first parse after a host loaded the plug-in does: JUCE's
// process-wide name pool holds only what the process made before. Prints the parse's wall-clock
// seconds, the calling thread's CPU seconds and whether the text was read (1) or refused (0) on
// one line; exit status 2 with a message on failure.
// Shapes, each the worst of its kind for a reader that builds the framework's elements:
//   names      - one element after another, each with a name of its own;
//   attributes - elements with 256 attributes each (the same 256 names on every element);
//   elements   - as many empty elements as fit, all of one name;
//   nesting    - elements nested 64 deep (the deepest a preset may go), again and again;
//   text       - one text run of two-byte characters and references;
//   full       - the largest document the reader takes: 1024 elements with 16 attributes each,
//                whose values fill the text.
#include "bench/support/BlockStatistics.h"
#include "framework/settings/ProcessorSettingsManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{

/** A name no other element of the document has: a letter, then the number in base 26. */
std::string distinctName (std::size_t number)
{
    std::string name = "n";
    do
    {
        name.push_back (static_cast<char> ('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return name;
}

std::string makeDocument (const std::string& shape, std::size_t bytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset>";
    const std::string end = "</Preset>\n";
    const auto room = [&] (std::size_t more) { return text.size() + more + end.size() <= bytes; };

    if (shape == "names")
    {
        for (std::size_t n = 0;; ++n)
        {
            const auto element = "<" + distinctName (n) + "/>";
            if (! room (element.size()))
                break;
            text += element;
        }
    }
    else if (shape == "attributes")
    {
        std::string element = "<Parameter";
        for (int a = 0; a < 256; ++a)
            element += " a" + std::to_string (a) + "='1'";
        element += "/>";
        while (room (element.size()))
            text += element;
    }
    else if (shape == "elements")
    {
        while (room (4))
            text += "<p/>";
    }
    else if (shape == "nesting")
    {
        std::string nest;
        for (int depth = 1; depth < 64; ++depth)
            nest += "<a>";
        for (int depth = 1; depth < 64; ++depth)
            nest += "</a>";
        while (room (nest.size()))
            text += nest;
    }
    else if (shape == "text")
    {
        const std::string piece = "\xc3\xa9&amp;\xc3\xbc ";
        while (room (piece.size()))
            text += piece;
    }
    else if (shape == "full")
    {
        constexpr std::size_t elements = 1023, attributes = 16;
        const std::size_t perElement = (bytes - text.size() - end.size()) / elements;
        const std::size_t valueLength = perElement / attributes - 7;
        std::string element = "<p";
        for (std::size_t a = 0; a < attributes; ++a)
            element += " a" + std::to_string (a % 10) + std::string (1, static_cast<char> ('a' + a / 10)) + "='"
                       + std::string (valueLength, static_cast<char> ('a' + a)) + "'";
        element += "/>";
        for (std::size_t e = 0; e < elements && room (element.size()); ++e)
            text += element;
    }
    else
    {
        throw std::invalid_argument ("unknown shape " + shape);
    }
    return text + end;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: kelm-preset-parse-probe names|attributes|elements|nesting|text|full BYTES\n");
        return 1;
    }
    try
    {
        const auto bytes = makeDocument (argv[1], static_cast<std::size_t> (std::atol (argv[2])));
        const auto text = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));

        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const double startCpu = kelm::bench::threadCpuSeconds();
        const auto document = kelm::ProcessorSettingsManager::parsePresetText (text);
        const double cpu = kelm::bench::threadCpuSeconds() - startCpu;
        const double wall = std::chrono::duration<double> (Clock::now() - start).count();

        std::printf ("%.6f %.6f %d\n", wall, cpu, document != nullptr ? 1 : 0);
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "kelm-preset-parse-probe: %s\n", error.what());
        return 2;
    }
}
