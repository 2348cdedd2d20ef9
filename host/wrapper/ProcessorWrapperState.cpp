// The plug-in state chunk (PluginStateChunk) that hosts store in their projects, and the host's
// program calls on the processor's preset list.
//
// Chunk, little-endian: magic 0x4B454C4D, plug-in code, version number (4 bytes each); the
// processor state block; programNameTag, the program name's byte count (4 bytes) and its UTF-8
// bytes. Older chunks end in legacyProgramNameTag and the name's bytes up to a 0 byte instead.

#include "host/wrapper/ProcessorWrapper.h"

#include "framework/processor/BaseCustomData.h"
#include "framework/settings/ProcessorSettingsManager.h"
#include "framework/streams/MemoryStream.h"
#include "framework/streams/TextDecoding.h"
#include "host/wrapper/FailureReport.h"

#include <optional>
#include <string>
#include <thread>

namespace kelm
{

namespace
{
constexpr int headerBytes = 12;

/** What follows the processor state block. */
struct ProgramNameSection
{
    bool present = false;
    juce::String name;
};

/** Reads over a processor state block from the position without applying anything, checking
    every count and length against the bytes left (the stream's checked reads throw otherwise).
    Mirrors what BaseAudioProcessor::readState reads: the values, then the custom data section
    when the processor keeps custom data and the next eight bytes are its tag. */
void skipProcessorStateBlock (files::InputStream& stream, bool hasCustomData)
{
    constexpr std::int64_t bytesPerValue = sizeof (std::int32_t) + sizeof (float);
    const auto count = stream.readCount (bytesPerValue);
    if (! stream.setPosition (stream.getPosition() + count * bytesPerValue))
        throw std::out_of_range ("state block cut short");

    if (hasCustomData && stream.getRemainingBytes() >= static_cast<std::int64_t> (sizeof (std::uint64_t)))
    {
        const auto position = stream.getPosition();
        std::uint64_t tag = 0;
        stream.readValue (tag);
        if (tag == audio::BaseAudioProcessor::customDataTag)
            audio::readCustomDataEntries (stream);
        else
            stream.setPosition (position);
    }
}

/** The legacy name's bytes: UTF-8 when they are, else one character per byte (older versions
    wrote the system's 8-bit code page). */
juce::String decodeLegacyName (const std::string& bytes)
{
    if (const auto text = files::decodeText (bytes, files::TextEncodings::utf8))
        return files::makeString (*text);

    juce::String name;
    for (const auto byte : bytes)
        name += static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte));
    return name;
}

/** Reads the program-name section at the position. Nothing there (fewer than eight bytes, or
    another tag) is no name, with the position unchanged; a name that runs past the end or is not
    UTF-8 is malformed (nullopt). */
std::optional<ProgramNameSection> readProgramNameSection (files::InputStream& stream)
{
    if (stream.getRemainingBytes() < static_cast<std::int64_t> (sizeof (std::uint64_t)))
        return ProgramNameSection {};

    const auto position = stream.getPosition();
    std::uint64_t tag = 0;
    stream.readValue (tag);

    if (tag == ProcessorWrapper::programNameTag)
    {
        const auto bytes = stream.readString(); // throws for a length beyond the bytes left
        const auto text = files::decodeText (bytes, files::TextEncodings::utf8);
        if (! text)
            return std::nullopt;
        return ProgramNameSection { true, files::makeString (*text) };
    }

    if (tag == ProcessorWrapper::legacyProgramNameTag)
    {
        // Up to and including the first 0 byte; the end of the data also ends the name.
        std::string bytes;
        while (stream.getRemainingBytes() > 0)
        {
            char byte = 0;
            stream.readExactly (&byte, 1);
            if (byte == 0)
                break;
            bytes.push_back (byte);
        }
        return ProgramNameSection { true, decodeLegacyName (bytes) };
    }

    stream.setPosition (position);
    return ProgramNameSection {};
}
} // namespace

//==============================================================================
std::uint32_t ProcessorWrapper::getVersionNumber() const
{
    juce::StringArray parts;
    parts.addTokens (versionString, ".", {});

    // A missing or non-numeric part counts 0; the parts are added without masking.
    auto part = [&parts] (int index)
    { return index < parts.size() ? static_cast<std::uint32_t> (parts[index].getIntValue()) : 0u; };

    return part (0) * 65536u + part (1) * 256u + part (2);
}

bool ProcessorWrapper::writeStateChunk (juce::MemoryOutputStream& output)
{
    if (processor == nullptr)
        return false;

    auto stream = std::make_shared<files::MemoryStream>();
    stream->writeValue (stateChunkMagic);
    stream->writeValue (pluginCode);
    stream->writeValue (getVersionNumber());

    if (! processor->writeState (stream))
        return false;

    const auto* manager = getSettingsManager();
    const auto name = manager != nullptr ? manager->getCurrentPresetName().toStdString() : std::string();
    stream->writeValue (programNameTag);
    stream->writeString (name);

    return output.write (stream->getData(), static_cast<std::size_t> (stream->getSize()));
}

bool ProcessorWrapper::readStateChunk (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    if (bytes.getSize() < static_cast<std::size_t> (headerBytes) || bytes.getSize() > static_cast<std::size_t> (INT32_MAX))
        return false;

    auto stream = std::make_shared<files::MemoryStream>();
    stream->write (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
    stream->setPosition (0);

    std::uint32_t magic = 0;
    std::uint32_t code = 0;
    std::uint32_t version = 0;
    stream->readValue (magic);
    if (magic != stateChunkMagic)
        return false;
    stream->readValue (code);
    if (code != pluginCode)
        return false;
    stream->readValue (version);

    return readProcessorState (stream, version);
}

bool ProcessorWrapper::readProcessorState (std::shared_ptr<files::InputStream> stream, std::uint32_t)
{
    if (stream == nullptr || processor == nullptr)
        return false;

    // Check the whole rest of the chunk before anything is applied, so that a malformed chunk
    // leaves the processor and its program name exactly as they were.
    const auto start = stream->getPosition();
    ProgramNameSection nameSection;
    try
    {
        skipProcessorStateBlock (*stream, dynamic_cast<audio::BaseCustomData*> (processor.get()) != nullptr);
        const auto section = readProgramNameSection (*stream);
        if (! section.has_value())
            return false;
        nameSection = *section;
    }
    catch (const std::exception&)
    {
        return false;
    }

    stream->setPosition (start);
    if (! processor->readState (stream))
        return false;

    if (auto* manager = getSettingsManager(); manager != nullptr && nameSection.present)
        manager->setCurrentPresetName (nameSection.name);
    return true;
}

//==============================================================================
void ProcessorWrapper::getStateInformation (juce::MemoryBlock& destData)
{
    getCurrentProgramStateInformation (destData);
}

void ProcessorWrapper::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    try
    {
        juce::MemoryOutputStream output (destData, false);
        if (! writeStateChunk (output))
        {
            output.reset();
            reportFailure ("ProcessorWrapper", "getStateInformation", "the processor could not write its state");
        }
    }
    catch (const std::exception& exception)
    {
        // An empty state restores nothing, which is better than half a chunk.
        destData.reset();
        reportFailure ("ProcessorWrapper", "getStateInformation", exception.what());
    }
}

void ProcessorWrapper::setStateInformation (const void* data, int sizeInBytes)
{
    setCurrentProgramStateInformation (data, sizeInBytes);
}

void ProcessorWrapper::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    // Hosts that reopen a project select the saved program and then restore the chunk (Ardour
    // does, for VST2). The program call is carried out later, on the message thread: it must not
    // land over the state restored after it. Dropped also when the chunk is refused, as the
    // program call that follows a restore is.
    if (auto* manager = getSettingsManager())
        manager->dropPresetRequest();

    restoreChunk (data, sizeInBytes);

    // Stamped also for a refused chunk: the host's program call that follows a restore is
    // ignored either way.
    lastStateLoadTime.store (readClock());
    stateRestored.store (true);
}

void ProcessorWrapper::restoreChunk (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    try
    {
        juce::MemoryInputStream input (data, static_cast<std::size_t> (sizeInBytes), false);
        readStateChunk (input);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "setStateInformation", exception.what());
    }
}

//==============================================================================
void ProcessorWrapper::setMillisecondClock (MillisecondClock clock)
{
    millisecondClock = std::move (clock);
}

std::uint32_t ProcessorWrapper::readClock() const
{
    return millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounter();
}

int ProcessorWrapper::getNumPrograms()
{
    return programCount;
}

int ProcessorWrapper::getCurrentProgram()
{
    const auto* manager = getSettingsManager();
    if (manager == nullptr || programCount <= 0)
        return 0;

    // A preset added after the count was fixed is reported as the last program the host knows.
    return juce::jlimit (0, programCount - 1, manager->getCurrentPresetIndex());
}

void ProcessorWrapper::setCurrentProgram (int index)
{
    // The list's own bounds are left to the settings manager, which checks them under its lock.
    auto* manager = getSettingsManager();
    if (manager == nullptr || index < 0 || index >= programCount)
        return;

    // The unsigned difference stays right across a wrap of the counter.
    if (stateRestored.load() && readClock() - lastStateLoadTime.load() < programChangeGuardMilliseconds)
        return;

    try
    {
        // A call from inside a block may not wait: the message thread carries it out. Any other
        // thread has the program before the call returns.
        if (std::this_thread::get_id() == processingThread.load())
            manager->requestPreset (index);
        else
            manager->selectRequestedPreset (index);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "setCurrentProgram", exception.what());
    }
}

const juce::String ProcessorWrapper::getProgramName (int index)
{
    const auto* manager = getSettingsManager();
    if (manager == nullptr || index < 0 || index >= programCount)
        return {};

    try
    {
        return manager->getPresetName (index);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "getProgramName", exception.what());
        return {};
    }
}

void ProcessorWrapper::changeProgramName (int index, const juce::String& newName)
{
    auto* manager = getSettingsManager();
    if (manager == nullptr || index < 0 || index >= programCount)
        return;

    try
    {
        manager->renamePreset (index, newName);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorWrapper", "changeProgramName", exception.what());
    }
}

} // namespace kelm
