// kelm-plugin-host: loads a built VST3 or VST2 module and drives one instance from the command
// line. Run it with --help for the options.

#include "tools/plugin-host/PluginHost.h"
#include "tools/plugin-host/ToolMain.h"
#include "tools/plugin-host/Vst3ControllerView.h"
#include "tools/plugin-host/WavRender.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace kelm::pluginhost;

// A status of its own, so that a script can tell a layout the plug-in does not support from a
// failure (2).
constexpr int exitLayoutRefused = 3;

// Printed as it stands by --help. The order of steps it promises is the one that run,
// prepareAndRestore and setAndReset carry out, so a change there needs a change here.
const char* const usage = R"(Usage: kelm-plugin-host MODULE [options]

Loads MODULE (a .vst3 bundle or a VST2 .so) and, in this order: sets the channel layout, makes
the earlier preparations asked for, prepares the plug-in, restores a state, sets parameters,
prepares it again, resets it when asked, prints what is asked for, renders, waits for restart
requests, prints what is asked for at the end, and saves the state. --settings-first and
--reset-first move the settings and a reset ahead.

  --layout IN:OUT        channel counts of the main input and output buses (0 disables a bus,
                         1 is mono, 2 stereo); default: the plug-in's own layout
  --rate HZ              sample rate; default: the input file's, else 48000
  --block N              block size in samples; default 512
  --prepared-block N     the largest block announced when preparing; default: --block (blocks
                         longer than it play a host that sends more than it announced)
  --block-sizes FILE     render in blocks of the sizes listed in FILE (separated by white space),
                         taken in turn; the plug-in is prepared as without it
  --offline              tell the plug-in that the host renders offline (a bounce), not in real
                         time
  --real-time-pace       hand each block of the rendering over when its start is due, as an
                         audio device asks for blocks; otherwise as fast as the plug-in renders
  --prepare-before RATE[:BLOCK]
                         prepare the plug-in at RATE for blocks of at most BLOCK (default: as
                         the rendering) and release it, before the preparation that renders, as
                         hosts whose device changes and changes back do; repeatable
  --prepare-again RATE[:BLOCK]
                         play the plug-in for a second of silence, then prepare it again at
                         RATE for blocks of at most BLOCK (default: as before) without releasing
                         it, as hosts built on JUCE's plug-in hosting do when their device
                         changes; the rendering is at RATE; repeatable
  --state-in FILE        give the plug-in this state (the bytes as --state-out writes them:
                         the VST3 component state or the VST2 bank chunk), untouched
  --set NAME=VALUE       set a parameter: VALUE is a normalised number from 0 to 1, or else the
                         parameter's text ("Hall", "25 %"); NAME may be #INDEX; repeatable
  --set-text NAME=TEXT   set a parameter from its text, even when the text is a number
  --set-unchecked NAME=NUMBER
                         set a parameter to a normalised NUMBER as it is, also one outside
                         0 to 1, "inf" or "nan", as a careless host may send it
  --settings-first       make the --set, --set-text and --set-unchecked settings before the
                         preparation that renders (after any --prepare-before), not after it
  --reset                reset the plug-in after the state and the settings, as hosts do before
                         a render (a VST3 plug-in is deactivated and activated again, a VST2
                         plug-in switched off and on)
  --reset-first          reset the plug-in right after preparing it, before the state and the
                         settings, as hosts that start playback and then send their values
  --set-at SECONDS NAME=VALUE
                         while rendering, set a parameter as --set does before the block that
                         holds SECONDS from the start, as a host plays automation; repeatable
  --info                 print what the plug-in says about itself, one "key: value" a line
  --list                 print the parameters, one a line, tab-separated: index, name, current
                         text, value, default, steps (0: the format does not say), label, and
                         the step texts joined by "|" (VST3, discrete parameters)
  --vst3-parameters      print a VST3 plug-in's parameters as its edit controller describes
                         them, one a line, tab-separated: id, title, step count, and flags
                         joined by "|" (automate, list, bypass, program-change, read-only)
  --can-do TEXT          print a VST2 plug-in's answer to a can-do query; repeatable
  --vst3-restarts SECONDS
                         watch the restart requests a VST3 plug-in sends its host, from before
                         the parameters are set until SECONDS after rendering (the message loop
                         runs meanwhile), and print each as "vst3-restart: FLAGS" (decimal)
  --info-at-end          print what --info prints, after rendering and the restart watch
  --in FILE              render this WAV or AIFF file
  --signal NAME          render a built-in signal: impulse (default), burst, pluck, sine, silence
  --length SECONDS       length of the built-in signal; default 1
  --tail SECONDS         render this much silence after the input; default 0
  --out FILE             write the rendering as a 32-bit float WAV file; given again, the
                         plug-in renders again in this process into the next FILE, released
                         and set up again before (prepared, given the state and the settings,
                         reset, as before the first)
  --state-out FILE       save the plug-in's state after rendering
  --help                 print this text

It renders when --in, --signal or --out is given. Exit status: 0 done, 1 bad arguments,
2 failure (with a message on the standard error stream), 3 the plug-in refused the layout.
)";

/** One --prepare-again. */
struct Preparation
{
    // Above zero once it comes from parsePreparation, which refuses anything else.
    double sampleRate = 0.0;
    std::optional<int> blockSize; // default: the size announced before
};

// The command line as parseOptions read it; the later steps only read it. An empty optional means
// that the option was not given, which lets each step choose its own default.
struct Options
{
    std::string modulePath;
    std::optional<std::pair<int, int>> layout;
    std::optional<double> sampleRate;
    int blockSize = 512;
    // Falls back to blockSize wherever it is read, so a plain --block sets both the announced and
    // the rendered size.
    std::optional<int> preparedBlockSize;
    std::optional<std::string> blockSizesFile;
    // The first list is prepared and released ahead of the main preparation, the second follows it
    // without a release.
    std::vector<Preparation> preparationsBefore, preparationsAgain;
    std::optional<std::string> stateIn, stateOut, inputFile;
    // Each file gets a rendering of its own, after a fresh set-up from the second on.
    std::vector<std::string> outputFiles;
    std::vector<std::pair<std::string, std::string>> settings; // NAME, VALUE
    enum class SettingKind
    {
        value,
        text,
        unchecked
    };
    // Runs parallel to settings: entry i says how to apply settings[i], so the two must grow
    // together.
    std::vector<SettingKind> settingKinds;
    std::vector<TimedSetting> timedSettings;
    bool info = false, infoAtEnd = false, list = false, help = false, vst3Parameters = false;
    bool reset = false, resetFirst = false, settingsFirst = false, offline = false, realTimePace = false;
    std::vector<std::string> canDo;
    std::optional<std::string> signal;
    double lengthSeconds = 1.0, tailSeconds = 0.0;
    // Zero still watches, but asks for no extra time in the message loop after rendering.
    std::optional<double> restartWatchSeconds;

    bool wantsRender() const { return inputFile || signal || ! outputFiles.empty(); }
};

// Reads the whole text as one number, so "12x" is refused. It accepts what strtod does, including
// "inf" and "nan", so callers must check the range themselves. The option's name only serves the
// message.
double parseNumber (const std::string& text, const std::string& option)
{
    char* end = nullptr;
    const auto value = std::strtod (text.c_str(), &end);

    // For an empty text strtod returns 0 and leaves end at the terminator, so the second test
    // alone would let it through.
    if (text.empty() || *end != '\0')
        throw UsageError (option + " wants a number, not \"" + text + "\"");

    return value;
}

// Goes through parseNumber, so "1e3" gives 1000, while "2.5" and "-1" are refused. Zero passes,
// since --layout uses it to disable a bus; options that need a positive size check that
// afterwards.
int parseCount (const std::string& text, const std::string& option)
{
    const auto value = parseNumber (text, option);

    if (value < 0 || value != (double) (int) value)
        throw UsageError (option + " wants a whole number, not \"" + text + "\"");

    return (int) value;
}

// Splits RATE[:BLOCK] at the colon: "44100:256" gives 44100 and 256. Without a colon, find returns
// npos, substr then takes the whole text as the rate, and the block size stays empty.
Preparation parsePreparation (const std::string& text, const std::string& option)
{
    const auto colon = text.find (':');
    Preparation preparation { parseNumber (text.substr (0, colon), option), {} };

    if (colon != std::string::npos)
        preparation.blockSize = parseCount (text.substr (colon + 1), option);

    // A comparison with NaN is false, so the negated form refuses "nan" as well as zero and
    // negative rates. A missing block size counts as 1 here and passes.
    if (! (preparation.sampleRate > 0.0) || preparation.blockSize.value_or (1) <= 0)
        throw UsageError (option + " wants a positive rate and block size, not \"" + text + "\"");

    return preparation;
}

// Splits at the first equals sign, so "Mode=a=b" gives "Mode" and "a=b". A parameter name that
// holds the sign cannot be written this way, but "#INDEX" can stand for it. An empty value is
// allowed, an empty name is not.
std::pair<std::string, std::string> parseAssignment (const std::string& text, const std::string& option)
{
    const auto equals = text.find ('=');

    if (equals == std::string::npos || equals == 0)
        throw UsageError (option + " wants NAME=VALUE, not \"" + text + "\"");

    return { text.substr (0, equals), text.substr (equals + 1) };
}

// Reads the arguments from left to right and then checks them together, since some rules concern
// two options at once. For options that hold one value the last one given wins; repeatable ones
// collect theirs in order.
Options parseOptions (int argc, char** argv)
{
    Options options;
    std::vector<std::string> args (argv + 1, argv + argc);

    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Hands out the argument after the current one and moves i onto it, so the loop does not
        // read it again as an option. The reference arg was bound before that and still names the
        // option in messages; args must not change size while it is in use.
        const auto value = [&]() -> const std::string&
        {
            if (i + 1 >= args.size())
                throw UsageError (arg + " wants a value");

            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--info")
            options.info = true;
        else if (arg == "--info-at-end")
            options.infoAtEnd = true;
        else if (arg == "--list")
            options.list = true;
        else if (arg == "--vst3-parameters")
            options.vst3Parameters = true;
        else if (arg == "--reset")
            options.reset = true;
        else if (arg == "--reset-first")
            options.resetFirst = true;
        else if (arg == "--settings-first")
            options.settingsFirst = true;
        else if (arg == "--offline")
            options.offline = true;
        else if (arg == "--real-time-pace")
            options.realTimePace = true;
        else if (arg == "--prepare-before")
            options.preparationsBefore.push_back (parsePreparation (value(), arg));
        else if (arg == "--rate")
            options.sampleRate = parseNumber (value(), arg);
        else if (arg == "--block")
            options.blockSize = parseCount (value(), arg);
        else if (arg == "--prepared-block")
            options.preparedBlockSize = parseCount (value(), arg);
        else if (arg == "--block-sizes")
            options.blockSizesFile = value();
        else if (arg == "--prepare-again")
            options.preparationsAgain.push_back (parsePreparation (value(), arg));
        else if (arg == "--state-in")
            options.stateIn = value();
        else if (arg == "--state-out")
            options.stateOut = value();
        else if (arg == "--in")
            options.inputFile = value();
        else if (arg == "--out")
            options.outputFiles.push_back (value());
        else if (arg == "--signal")
            options.signal = value();
        else if (arg == "--length")
            options.lengthSeconds = parseNumber (value(), arg);
        else if (arg == "--tail")
            options.tailSeconds = parseNumber (value(), arg);
        else if (arg == "--can-do")
            options.canDo.push_back (value());
        else if (arg == "--vst3-restarts")
            options.restartWatchSeconds = parseNumber (value(), arg);
        else if (arg == "--set" || arg == "--set-text" || arg == "--set-unchecked")
        {
            // Both lists get their entry in the same branch, which keeps their indices matched.
            options.settings.push_back (parseAssignment (value(), arg));
            options.settingKinds.push_back (arg == "--set-text"        ? Options::SettingKind::text
                                            : arg == "--set-unchecked" ? Options::SettingKind::unchecked
                                                                       : Options::SettingKind::value);
        }
        else if (arg == "--set-at")
        {
            // This option takes two arguments, so value is called twice, in separate statements
            // that fix their order: the time first, then the assignment.
            const auto seconds = parseNumber (value(), arg);
            auto [name, setting] = parseAssignment (value(), arg);
            options.timedSettings.push_back ({ seconds, std::move (name), std::move (setting) });
        }
        else if (arg == "--layout")
        {
            const auto text = value();
            const auto colon = text.find (':');

            if (colon == std::string::npos)
                throw UsageError ("--layout wants IN:OUT, not \"" + text + "\"");

            options.layout = std::make_pair (parseCount (text.substr (0, colon), arg), parseCount (text.substr (colon + 1), arg));
        }
        else if (! arg.empty() && arg[0] == '-')
            throw UsageError ("unknown option " + arg);
        else if (options.modulePath.empty())
            options.modulePath = arg;
        else
            throw UsageError ("one module at a time: " + arg);
    }

    // Returns ahead of the checks below, so --help works without a module and beside options that
    // would clash.
    if (options.help)
        return options;

    if (options.modulePath.empty())
        throw UsageError ("no module given");

    if (options.inputFile && options.signal)
        throw UsageError ("--in and --signal exclude each other");

    if (! options.timedSettings.empty() && ! options.wantsRender())
        throw UsageError ("--set-at wants a rendering (--in, --signal or --out)");

    try
    {
        // Called only to find a wrong name now, before the plug-in is loaded; the result is
        // dropped and run looks the signal up again. The exception becomes a UsageError, like
        // other faults in the arguments.
        testSignalFromName (options.signal.value_or ("impulse"));
    }
    catch (const std::invalid_argument& error)
    {
        throw UsageError (error.what());
    }

    // parseCount has already refused negative sizes, so this catches zero.
    if (options.blockSize <= 0 || options.preparedBlockSize.value_or (1) <= 0)
        throw UsageError ("--block and --prepared-block want a positive size");

    if (options.sampleRate && ! (*options.sampleRate > 0.0))
        throw UsageError ("--rate wants a positive rate");

    // Written as negated comparisons so that NaN fails too. Zero is allowed for all three.
    if (! (options.lengthSeconds >= 0.0) || ! (options.tailSeconds >= 0.0) || ! (options.restartWatchSeconds.value_or (0.0) >= 0.0))
        throw UsageError ("--length, --tail and --vst3-restarts cannot be negative");

    return options;
}

//==============================================================================
/** The sizes of the blocks to render: those listed in --block-sizes, else --block alone. */
std::vector<int> renderedBlockSizes (const Options& options)
{
    // A single size is a list of one, so renderClip gets the same kind of argument either way.
    if (! options.blockSizesFile)
        return { options.blockSize };

    // The file is read anew at each call: for each rendering and each second of silence before a
    // further preparation. It must therefore stay in place for the whole run.
    std::ifstream file (*options.blockSizesFile);
    if (! file)
        throw std::runtime_error ("cannot read " + *options.blockSizesFile);
    std::vector<int> sizes;
    for (std::string word; file >> word;)
        sizes.push_back (parseCount (word, "--block-sizes"));
    // The test for an empty list has to come first, since min_element would then return end(),
    // which must not be dereferenced. Words such as "-64" or "abc" have already failed in
    // parseCount, so the minimum only finds a zero.
    if (sizes.empty() || *std::min_element (sizes.begin(), sizes.end()) <= 0)
        throw UsageError ("--block-sizes wants a list of positive sizes");
    return sizes;
}

/** Plays the prepared plug-in for a second of silence before each of the preparations, which
    it then makes without a release; returns the rate in force at the end. */
double prepareAgain (PluginHost& host, const Options& options, double sampleRate)
{
    // Starts from the size that prepareAndRestore announced, so a --prepare-again without BLOCK
    // repeats it.
    auto preparedBlockSize = options.preparedBlockSize.value_or (options.blockSize);

    for (const auto& preparation : options.preparationsAgain)
    {
        // Made at the rate still in force, before it changes below. A plug-in without inputs still
        // gets a clip of one channel, as the clip also sets how long it plays.
        const auto silence = makeTestSignal (TestSignal::silence, sampleRate, std::max (1, host.getNumInputChannels()), 1.0);
        renderClip (host, silence, renderedBlockSizes (options), 0.0);

        // Rate and size carry over to the next round: after "44100:256" a plain "96000" prepares
        // at 96000 for blocks of 256, and its second of silence is played at 44100.
        sampleRate = preparation.sampleRate;
        preparedBlockSize = preparation.blockSize.value_or (preparedBlockSize);
        host.prepareAgain (sampleRate, preparedBlockSize);
    }

    return sampleRate;
}

std::vector<std::uint8_t> readBytes (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);

    if (! file)
        throw std::runtime_error ("cannot read " + path);

    // Stream buffer iterators hand over the raw bytes, whereas formatted reading would skip white
    // space and damage a state. An empty file gives an empty vector.
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

// Applies the settings in the order of the command line, so when a parameter is named twice the
// later value is sent last. It runs once for each set-up, either from prepareAndRestore or from
// setAndReset, depending on --settings-first.
void applySettings (PluginHost& host, const Options& options)
{
    for (size_t i = 0; i < options.settings.size(); ++i)
    {
        const auto& [name, value] = options.settings[i];

        switch (options.settingKinds[i])
        {
            case Options::SettingKind::text: host.setParameterText (name, value); break;
            case Options::SettingKind::unchecked:
                // The number is parsed only here, so a text that is none is reported after the
                // plug-in has been loaded. Values such as "inf" pass parseNumber and reach the
                // plug-in, which is what this kind of setting is for.
                host.setParameterValueUnchecked (name, (float) parseNumber (value, "--set-unchecked"));
                break;
            case Options::SettingKind::value: host.setParameter (name, value); break;
        }
    }
}

/** The set-up up to the settings: the earlier preparations, the preparation that renders (at
    the first rate), the reset asked for right after it, and the state. */
void prepareAndRestore (PluginHost& host, const Options& options, double firstRate)
{
    // The size announced in the main preparation, and in earlier ones that name none.
    const auto preparedBlockSize = options.preparedBlockSize.value_or (options.blockSize);

    for (const auto& preparation : options.preparationsBefore)
    {
        host.prepare (preparation.sampleRate, preparation.blockSize.value_or (preparedBlockSize));
        // Each earlier preparation ends in a release, so the next prepare starts from a released
        // plug-in. This is what sets --prepare-before apart from --prepare-again.
        host.release();
    }

    // The settings come before the state here, so a state given as well is restored on top of
    // them.
    if (options.settingsFirst)
        applySettings (host, options);

    host.prepare (firstRate, preparedBlockSize);

    if (options.resetFirst)
        host.reset();

    // Comes after the reset, so --reset-first cannot undo what the state restores. The file is
    // read again for each set-up.
    if (options.stateIn)
        host.setState (readBytes (*options.stateIn));
}

/** The rest of the set-up: the settings, the preparations again and the reset; returns the rate
    in force at the end. */
double setAndReset (PluginHost& host, const Options& options, double firstRate)
{
    // The counterpart of the test in prepareAndRestore: exactly one of the two functions applies
    // the settings.
    if (! options.settingsFirst)
        applySettings (host, options);

    // Follows the settings, so that the plug-in already has them while it plays the silence and
    // must keep them through the new preparations. Without --prepare-again this returns firstRate
    // unchanged.
    const auto sampleRate = prepareAgain (host, options, firstRate);

    // Last of all, so the rendering starts from a plug-in that has just been reset, with nothing
    // played in between.
    if (options.reset)
        host.reset();

    return sampleRate;
}

// Replaces an existing file. The stream keeps an error from opening or writing, so one test after
// both covers them.
void writeBytes (const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());

    if (! file)
        throw std::runtime_error ("cannot write " + path);
}

// Nine significant digits are enough to tell any two float values apart, and the default format
// drops trailing zeros: 0.5 prints as "0.5" and 44100.0 as "44100".
std::string formatNumber (double value)
{
    std::ostringstream text;
    text.precision (9);
    text << value;
    return text.str();
}

void printInfo (const PluginInfo& info)
{
    std::cout << "format: " << info.format << '\n'
              << "name: " << info.name << '\n'
              << "vendor: " << info.vendor << '\n'
              << "version: " << info.version << '\n'
              << "category: " << info.category << '\n'
              << "juce-unique-id: " << info.juceUniqueId << '\n'
              << "inputs: " << info.numInputChannels << '\n'
              << "outputs: " << info.numOutputChannels << '\n'
              << "accepts-midi: " << (info.acceptsMidi ? 1 : 0) << '\n'
              << "produces-midi: " << (info.producesMidi ? 1 : 0) << '\n'
              << "latency-samples: " << info.latencySamples << '\n'
              << "tail-seconds: " << info.tailSeconds << '\n';

    // These keys appear only for the format name "VST", so a reader of the output must not expect
    // them from a VST3 plug-in.
    if (info.format == "VST")
        std::cout << "vst2-effect-name: " << info.vst2EffectName << '\n'
                  << "vst2-product-string: " << info.vst2ProductString << '\n'
                  << "vst2-vendor-string: " << info.vst2VendorString << '\n'
                  << "vst2-unique-id: " << info.vst2UniqueId << '\n'
                  << "vst2-version: " << info.vst2Version << '\n'
                  << "vst2-vendor-version: " << info.vst2VendorVersion << '\n'
                  << "vst2-category: " << info.vst2Category << '\n'
                  << "vst2-no-sound-in-stop: " << (info.vst2NoSoundInStop ? 1 : 0) << '\n';

    // Left out altogether when there is no id, rather than printed with an empty value.
    if (! info.vst3ControllerClassId.empty())
        std::cout << "vst3-controller-class-id: " << info.vst3ControllerClassId << '\n';
}

// Prints eight columns for each parameter. An empty text still gets its tab, so a column keeps its
// position whatever the plug-in leaves out.
void printParameters (const std::vector<ParameterInfo>& parameters)
{
    for (const auto& parameter : parameters)
    {
        std::string stepTexts;

        // The separator goes in front of each text but the first: "Off" and "On" give "Off|On".
        for (const auto& text : parameter.stepTexts)
            stepTexts += (stepTexts.empty() ? "" : "|") + text;

        std::cout << parameter.index << '\t' << parameter.name << '\t' << parameter.currentText << '\t'
                  << formatNumber (parameter.value) << '\t' << formatNumber (parameter.defaultValue) << '\t' << parameter.numSteps
                  << '\t' << parameter.label << '\t' << stepTexts << '\n';
    }
}

void printVst3Parameters (const std::vector<Vst3ParameterInfo>& parameters)
{
    for (const auto& parameter : parameters)
    {
        std::string flags;
        // Appends the name of a flag that is set, with a bar before it unless it is the first. A
        // parameter that can be automated and is a bypass gives "automate|bypass"; one with no
        // flags ends its line in an empty column.
        const auto addFlag = [&flags] (bool isSet, const char* name)
        {
            if (isSet)
                flags += (flags.empty() ? "" : "|") + std::string (name);
        };
        addFlag (parameter.canAutomate, "automate");
        addFlag (parameter.isList, "list");
        addFlag (parameter.isBypass, "bypass");
        addFlag (parameter.isProgramChange, "program-change");
        addFlag (parameter.isReadOnly, "read-only");

        std::cout << parameter.id << '\t' << parameter.title << '\t' << parameter.stepCount << '\t' << flags << '\n';
    }
}

// Carries out the whole job in a fixed order: check the input, load, set up, print, render, watch,
// print again, save. Failures leave it as exceptions; only a refused layout returns a status other
// than 0.
int run (const Options& options)
{
    // Read before the plug-in is loaded, so an unreadable file fails early.
    const auto input = options.inputFile ? std::optional<AudioClip> (readAudioFile (*options.inputFile))
                                         : std::optional<AudioClip>();

    const auto& preparationsAgain = options.preparationsAgain;
    // The last --prepare-again decides the rate of the rendering, else --rate. It stays empty when
    // neither is given, and the file's own rate then applies.
    const auto renderingRate = preparationsAgain.empty() ? options.sampleRate : preparationsAgain.back().sampleRate;

    // Nothing here resamples, so a file at 44100 Hz with --rate 48000 is refused instead of being
    // played at the wrong speed.
    if (input && renderingRate && *renderingRate != input->sampleRate)
        throw std::runtime_error (*options.inputFile + " is at " + formatNumber (input->sampleRate) + " Hz, the rendering at "
                                  + formatNumber (*renderingRate) + " Hz: convert the file");

    // The rate of the main preparation, which is not the rendering's when --prepare-again follows.
    // A 44100 Hz file with "--prepare-again 44100" and no --rate is first prepared at 48000 and
    // rendered at 44100. Without --prepare-again the file's rate is used, which the check above
    // has matched to any --rate.
    const auto firstRate = input && preparationsAgain.empty() ? input->sampleRate : options.sampleRate.value_or (48000.0);

    PluginHost host (options.modulePath);

    // The layout is settled before the first prepare, and a refusal ends the run before anything
    // else is asked of the plug-in.
    if (options.layout && ! host.setChannelLayout (options.layout->first, options.layout->second))
    {
        std::cerr << "kelm-plugin-host: the plug-in refuses " << options.layout->first << " input and " << options.layout->second
                  << " output channels\n";
        return exitLayoutRefused;
    }

    host.setNonRealtime (options.offline);
    prepareAndRestore (host, options, firstRate);
    // Placed between the two halves of the set-up: requests caused by the first preparation are
    // not recorded, while those from the steps in setAndReset are.
    const auto restartWatch = options.restartWatchSeconds ? host.watchVst3Restarts() : nullptr;
    // The rate now in force, which a built-in signal must be made at.
    const auto sampleRate = setAndReset (host, options, firstRate);

    if (options.info)
        printInfo (host.getInfo());

    for (const auto& text : options.canDo)
    {
        const auto answer = host.vst2CanDo (text);
        std::cout << "can-do " << text << ": " << answer << '\n';
    }

    if (options.list)
        printParameters (host.getParameters());

    if (options.vst3Parameters)
        printVst3Parameters (host.getVst3Parameters());

    // A plug-in that crashes while rendering would take text still in the buffer with it.
    std::cout.flush();

    if (options.wantsRender())
    {
        // Made once and shared by all renderings, so that they differ only by what the plug-in
        // does. A file is used as it is, and --length then has no effect.
        const auto source = input ? *input
                                  : makeTestSignal (testSignalFromName (options.signal.value_or ("impulse")), sampleRate,
                                                    std::max (1, host.getNumInputChannels()), options.lengthSeconds);
        const auto render = [&]
        {
            return renderClip (host, source, renderedBlockSizes (options), options.tailSeconds, options.timedSettings,
                               options.realTimePace);
        };

        // With --in or --signal alone the plug-in still plays and the result is dropped; the
        // restart watch, --info-at-end and --state-out then show it after playing.
        if (options.outputFiles.empty())
            render();

        for (size_t i = 0; i < options.outputFiles.size(); ++i)
        {
            // The first rendering uses the set-up made above. Later ones release the plug-in and
            // repeat both halves with the same options, so they arrive at the same rate and the
            // returned value is not needed. The plug-in instance stays the same, so whatever it
            // keeps across a release shows up as a difference between the files.
            if (i > 0)
            {
                host.release();
                prepareAndRestore (host, options, firstRate);
                setAndReset (host, options, firstRate);
            }

            writeWavFile (options.outputFiles[i], render());
        }
    }

    if (restartWatch != nullptr)
    {
        // The watch exists only when the option was given, so the optional holds a value here. The
        // loop runs before the list is read, so requests sent late still get in.
        host.dispatchMessages (*options.restartWatchSeconds);

        for (const auto flags : restartWatch->getRestarts())
            std::cout << "vst3-restart: " << flags << '\n';
    }

    if (options.infoAtEnd)
        printInfo (host.getInfo());

    // Comes after the rendering and the message loop, so it holds what they changed. With several
    // output files it is the state after the last one.
    if (options.stateOut)
        writeBytes (*options.stateOut, host.getState());

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Parsing happens inside the callback too, so that an exception from a wrong argument passes
    // through runTool just as one from run does.
    return runTool ("kelm-plugin-host", "(kelm-plugin-host --help lists the options)",
                    [&]
                    {
                        const auto options = parseOptions (argc, argv);
                        // Help goes to the standard output with status 0, since it was asked for,
                        // and no plug-in is loaded.
                        if (options.help)
                        {
                            std::cout << usage;
                            return 0;
                        }
                        return run (options);
                    });
}
