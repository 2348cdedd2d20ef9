/*
 * Exercises the plug-in wrapper through the calls a host makes: identity, buses, parameters,
 * layout queries, rendering, state and editor. Most tests make their own wrapper with
 * createInstance, which leaves out the module's start-up; the test of the shared theme goes
 * through createPluginFilter because it needs that start-up. Settings flow from the parameters
 * through the processor into the state chunk and back into a second instance. The last test gives
 * createInstance a factory that throws and checks that the remaining wrapper still answers the
 * host.
 */
#include "product/OmbrelBasicWrapper.h"

#include "engine/product/OmbrelBasicProcessor.h"
#include "host/editor/SharedLookAndFeel.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TempDataFolders.h"
#include "ui/theme/DarkTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kelm::test
{
namespace
{

using Layout = juce::AudioProcessor::BusesLayout;

// Gives exactly one bus each way. A disabled channel set still adds a bus, one with no channels,
// which differs from the empty Layout() that has no buses.
Layout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

/** The framework's message manager, empty data folders and an English system language. */
class OmbrelBasicWrapperTest : public ::testing::Test
{
protected:
    // Finds a parameter by its displayed name, so the tests don't depend on the order of the list.
    // An unknown name throws, which fails the test at once instead of handing back a null.
    static juce::AudioProcessorParameter& parameter (OmbrelBasicWrapper& wrapper, const juce::String& name)
    {
        for (auto* candidate : wrapper.getParameters())
            if (candidate->getName (100) == name)
                return *candidate;
        throw std::runtime_error ("no parameter " + name.toStdString());
    }

    // Members are destroyed in reverse order and a test's local wrappers go before them, so the
    // message manager is there for as long as a wrapper is.
    juce::ScopedJuceInitialiser_GUI gui;
    TempDataFolders folders;
    ScopedEnvironmentVariable language { "LC_ALL", "en_US.UTF-8" };
};

//==============================================================================
TEST_F (OmbrelBasicWrapperTest, CarriesTheProductIdentity)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();

    EXPECT_EQ (wrapper->getName(), "Kelm Digital Ombrel Dizez 2");
    EXPECT_EQ (wrapper->getProductName(), "Ombrel Dizez 2");
    EXPECT_EQ (wrapper->getSettingsName(), "Ombrel Dizez 2");
    EXPECT_EQ (wrapper->getPluginCode(), 0x4F4D4232u); // "OMB2"
    EXPECT_EQ (wrapper->getVersionString(), "2.2.1");
    // One byte for each part of the version: 2.2.1 becomes 0x02, 0x02, 0x01. The state chunk
    // carries the same number.
    EXPECT_EQ (wrapper->getVersionNumber(), 0x020201u);
    EXPECT_EQ (wrapper->getMajorVersion(), 2);
    EXPECT_EQ (wrapper->getMaxChannelsPerBus(), 2);
    EXPECT_FALSE (wrapper->acceptsMidi());
    EXPECT_FALSE (wrapper->producesMidi());
    // A reverb rings on: a new instance plays "Hall", whose reverberation lasts 2.4 s.
    EXPECT_GT (wrapper->getTailLengthSeconds(), 2.4);
    EXPECT_TRUE (std::isfinite (wrapper->getTailLengthSeconds()));
}

TEST_F (OmbrelBasicWrapperTest, HasOneStereoBusEachWay)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();

    ASSERT_EQ (wrapper->getBusCount (true), 1);
    ASSERT_EQ (wrapper->getBusCount (false), 1);
    EXPECT_EQ (wrapper->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (wrapper->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (wrapper->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (wrapper->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

TEST_F (OmbrelBasicWrapperTest, WrapsTheProductProcessor)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();

    // The wrapper hands out its processor as a shared base pointer; the cast shows that the
    // product's own class is behind it.
    const auto processor = std::dynamic_pointer_cast<audio::OmbrelBasicProcessor> (wrapper->getProcessor());
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->get (audio::BaseAudioProcessor::productNamePropertyId), "Ombrel Dizez 2");
}

TEST_F (OmbrelBasicWrapperTest, ShowsTheHostProgramAndMix)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();
    ASSERT_EQ (wrapper->getParameters().size(), 2);

    auto& program = parameter (*wrapper, "Program");
    EXPECT_EQ (program.getNumSteps(), 4);
    EXPECT_TRUE (program.isDiscrete());
    // Host values are normalised: with four programs, the one at index i sits at i / 3. The
    // default 2/3 is therefore index 2, "Hall", and 1.0 is index 3, "Lush hall".
    EXPECT_FLOAT_EQ (program.getDefaultValue(), 2.0f / 3.0f);
    EXPECT_EQ (program.getText (2.0f / 3.0f, 100), "Hall");
    EXPECT_FLOAT_EQ (program.getValueForText ("Lush hall"), 1.0f);

    auto& mix = parameter (*wrapper, "Mix");
    EXPECT_EQ (mix.getLabel(), "%");
    // The host's 0 to 1 stands for 0 to 100 %, so the default is fully wet at 1.0 and 0.25 reads
    // as "25.0 %".
    EXPECT_FLOAT_EQ (mix.getDefaultValue(), 1.0f);
    EXPECT_EQ (mix.getText (0.25f, 100), "25.0 %");
}

//==============================================================================
struct LayoutCase
{
    // Printed when the case fails, since the loop runs all cases through one expectation.
    const char* what;
    // Path of the host program that the wrapper is told it runs in. The answer can depend on it:
    // mono to stereo is accepted under the Reaper path but refused under the Ableton Live one.
    const char* hostPath;
    Layout layout;
    bool accepted;
};

TEST_F (OmbrelBasicWrapperTest, AcceptsMonoAndStereoOnly)
{
    using Set = juce::AudioChannelSet;
    // makeLayout builds only one bus each way, so the layouts with a second bus are extended by
    // hand. Both are stereo to stereo otherwise, which leaves the extra bus as the only reason for
    // a refusal.
    auto withExtraInput = makeLayout (Set::stereo(), Set::stereo());
    withExtraInput.inputBuses.add (Set::stereo());
    auto withExtraOutput = makeLayout (Set::stereo(), Set::stereo());
    withExtraOutput.outputBuses.add (Set::mono());

    const std::vector<LayoutCase> cases {
        { "mono", "/opt/daw/reaper", makeLayout (Set::mono(), Set::mono()), true },
        { "stereo", "/opt/daw/reaper", makeLayout (Set::stereo(), Set::stereo()), true },
        { "mono to stereo", "/opt/daw/reaper", makeLayout (Set::mono(), Set::stereo()), true },
        { "stereo to mono", "/opt/daw/reaper", makeLayout (Set::stereo(), Set::mono()), true },
        { "5.1", "/opt/daw/reaper", makeLayout (Set::create5point1(), Set::create5point1()), false },
        { "stereo to 5.1", "/opt/daw/reaper", makeLayout (Set::stereo(), Set::create5point1()), false },
        { "LCR", "/opt/daw/reaper", makeLayout (Set::createLCR(), Set::createLCR()), false },
        { "no input", "/opt/daw/reaper", makeLayout (Set::disabled(), Set::stereo()), false },
        { "no output", "/opt/daw/reaper", makeLayout (Set::stereo(), Set::disabled()), false },
        { "no buses", "/opt/daw/reaper", Layout(), false },
        { "a second input bus", "/opt/daw/reaper", withExtraInput, false },
        { "a second output bus", "/opt/daw/reaper", withExtraOutput, false },
        { "mono to stereo in Live", "C:\\Program Files\\Ableton\\Live 11\\Program\\Ableton Live 11 Suite.exe",
          makeLayout (Set::mono(), Set::stereo()), false },
        { "stereo in Live", "/opt/ableton/live", makeLayout (Set::stereo(), Set::stereo()), true },
        { "mono to stereo in EDIUS", "C:\\Program Files\\Grass Valley\\EDIUS X\\EDIUS.exe",
          makeLayout (Set::mono(), Set::stereo()), true },
        { "5.1 in EDIUS", "/opt/edius", makeLayout (Set::create5point1(), Set::create5point1()), false },
    };

    // One wrapper answers for all the hosts in turn, so the override has to take effect on each
    // query and a verdict must not be remembered from an earlier path.
    const auto wrapper = OmbrelBasicWrapper::createInstance();
    for (const auto& layoutCase : cases)
    {
        wrapper->setHostPathOverride (layoutCase.hostPath);
        EXPECT_EQ (wrapper->checkBusesLayoutSupported (layoutCase.layout), layoutCase.accepted) << layoutCase.what;
    }
}

TEST_F (OmbrelBasicWrapperTest, PlaysInEveryLayoutItAccepts)
{
    using Set = juce::AudioChannelSet;
    // These are the four pairs of mono and stereo that the table above accepts under an ordinary
    // host.
    for (const auto& [input, output] : { std::pair (Set::stereo(), Set::stereo()), std::pair (Set::mono(), Set::mono()),
                                         std::pair (Set::mono(), Set::stereo()), std::pair (Set::stereo(), Set::mono()) })
    {
        const auto wrapper = OmbrelBasicWrapper::createInstance();
        // The layout is set before prepareToPlay, so that the processor is prepared for the
        // channels it will get.
        ASSERT_TRUE (wrapper->setBusesLayout (makeLayout (input, output)));
        wrapper->prepareToPlay (48000.0, 256);

        // processBlock works in place, so the buffer must hold the larger of the input and output
        // channel counts; two covers each pair.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        // Forty blocks of 256 samples are 10240 samples, about 213 ms at 48 kHz, which leaves time
        // for a response that starts after the first block.
        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            // A single impulse on each input channel, then silence. The peak is kept over all
            // blocks, so the response counts whichever block it falls in.
            if (block == 0)
                for (int channel = 0; channel < input.size(); ++channel)
                    buffer.setSample (channel, 0, 1.0f);
            wrapper->processBlock (buffer, midi);
            for (int channel = 0; channel < output.size(); ++channel)
                for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (channel, sample)));
                    peak = std::max (peak, std::abs (buffer.getSample (channel, sample)));
                }
        }
        EXPECT_GT (peak, 0.0f) << input.getDescription() << " to " << output.getDescription();
        EXPECT_EQ (wrapper->getLatencySamples(), 0);
    }
}

//==============================================================================
TEST_F (OmbrelBasicWrapperTest, AnswersVst2QueriesAsTheProductDoes)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();
    // The near misses, one letter short and a longer text with the right beginning, show that the
    // whole text must match and not just a prefix.
    const std::vector<std::pair<std::string, juce::pointer_sized_int>> canDo {
        { "wantsChannelCountNotifications", 1 },
        { "wantsChannelCountNotification", 0 },
        { "wantsChannelCountNotificationsAndMore", 0 },
        { "receiveVstTimeInfo", 0 },
        { "", 0 },
    };
    for (const auto& [text, answer] : canDo)
    {
        // The query takes a pointer to writable, zero-terminated text, so the constant string is
        // copied and its terminator added.
        std::vector<char> bytes (text.begin(), text.end());
        bytes.push_back (0);
        EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, bytes.data(), 0.0f), answer) << '"' << text << '"';
    }
    // A null text is answered with 0 like an unknown one, and must not be read.
    EXPECT_EQ (wrapper->handleVstPluginCanDo (0, 0, nullptr, 0.0f), 0);

    char anything[] = "anything";
    EXPECT_EQ (wrapper->handleVstManufacturerSpecific (0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ (wrapper->handleVstManufacturerSpecific (0x6b656c6d, 42, anything, 1.0f), 0);
}

TEST_F (OmbrelBasicWrapperTest, TrackPropertiesReachTheProcessorOnlyWhenTheHostSendsThem)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();
    const auto processor = wrapper->getProcessor();
    // Both properties must be absent at first, not merely empty, so that a host that sends no
    // track data can be told from one that sends a blank name.
    EXPECT_FALSE (processor->hasProperty (audio::BaseAudioProcessor::trackNamePropertyId));
    EXPECT_FALSE (processor->hasProperty (audio::BaseAudioProcessor::trackColourPropertyId));

    juce::AudioProcessor::TrackProperties track;
    track.name = "Lead vocal";
    track.colour = juce::Colour (0xff336699);
    wrapper->updateTrackProperties (track);

    EXPECT_EQ (processor->get (audio::BaseAudioProcessor::trackNamePropertyId), "Lead vocal");
    // The colour arrives as one unsigned ARGB number, with the alpha byte 0xff at the top.
    EXPECT_EQ (processor->getValue<unsigned int> (audio::BaseAudioProcessor::trackColourPropertyId, 0u), 0xff336699u);
}

TEST_F (OmbrelBasicWrapperTest, InstancesShareOnlyTheTheme)
{
    // As the plug-in clients make them: the module's start-up installs the toolkit that makes
    // the shared theme.
    std::unique_ptr<OmbrelBasicWrapper> first (dynamic_cast<OmbrelBasicWrapper*> (createPluginFilter()));
    std::unique_ptr<OmbrelBasicWrapper> second (dynamic_cast<OmbrelBasicWrapper*> (createPluginFilter()));
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Each instance must have a processor and an engine of its own, or one track's settings and
    // reverberation would reach another.
    EXPECT_NE (first->getProcessor(), second->getProcessor());
    auto& firstEngine = dynamic_cast<audio::OmbrelBasicProcessor&> (*first->getProcessor()).getEngine();
    auto& secondEngine = dynamic_cast<audio::OmbrelBasicProcessor&> (*second->getProcessor()).getEngine();
    EXPECT_NE (&firstEngine, &secondEngine);

    EXPECT_EQ (sharedLookAndFeelUsers(), 2);
    EXPECT_NE (dynamic_cast<ui::DarkTheme*> (sharedLookAndFeel()), nullptr);

    // The theme is counted by its users: it has to survive the first deletion, while the second
    // instance still uses it, and go with the last.
    first.reset();
    EXPECT_NE (sharedLookAndFeel(), nullptr);
    second.reset();
    EXPECT_EQ (sharedLookAndFeel(), nullptr);
}

TEST_F (OmbrelBasicWrapperTest, ItsStateChunkHoldsTheProgramAndMix)
{
    const auto wrapper = OmbrelBasicWrapper::createInstance();
    // Parameters are set with normalised values: 1/3 of the way through four programs is index 1.
    parameter (*wrapper, "Program").setValueNotifyingHost (1.0f / 3.0f); // "Room"
    parameter (*wrapper, "Mix").setValueNotifyingHost (0.25f);

    juce::MemoryBlock chunk;
    wrapper->getStateInformation (chunk);
    // The fixed part takes 44 bytes: 12 of header, 4 for the count, two values of 8 bytes, the
    // 8-byte tag and a 4-byte name length. The reads below rely on that many being there.
    ASSERT_GE (chunk.getSize(), 44u);

    // Numbers are stored with the lowest byte first, and each value as its index followed by a
    // float. The floats are the real values, not the host's normalised ones: 1/3 is stored as 1.0
    // and 0.25 as 25.0.
    const std::vector<std::uint8_t> expected {
        0x4D, 0x4C, 0x45, 0x4B, 0x32, 0x42, 0x4D, 0x4F, 0x01, 0x02, 0x02, 0x00, // "MLEK", "OMB2", 2.2.1
        0x02, 0x00, 0x00, 0x00,                                                 // two values
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,                         // "Program" 1.0
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x41,                         // "Mix" 25.0
        0x3F, 0x47, 0x43, 0x09, 0x4A, 0xAF, 0x04, 0x87,                         // program-name tag
    };
    const auto* bytes = static_cast<const std::uint8_t*> (chunk.getData());
    EXPECT_EQ (std::vector<std::uint8_t> (bytes, bytes + expected.size()), expected);

    // Copied out byte by byte instead of read through a cast pointer, as the chunk's bytes need
    // not be aligned for an integer. The name fills the rest of the chunk, so its length is the
    // size less 44.
    std::uint32_t nameLength = 0;
    std::memcpy (&nameLength, bytes + 40, 4);
    EXPECT_EQ (nameLength, chunk.getSize() - 44);

    // A new instance starts with "Hall" and 100 %, so "Room" and 25.0 % can only have come from
    // the chunk.
    const auto restored = OmbrelBasicWrapper::createInstance();
    restored->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (parameter (*restored, "Program").getCurrentValueAsText(), "Room");
    EXPECT_EQ (parameter (*restored, "Mix").getCurrentValueAsText(), "25.0 %");
}

TEST_F (OmbrelBasicWrapperTest, OffersTheGenericEditorUntilTheProcessorHasOne)
{
    // Another test of this run may have started the module, which installs the product editor.
    audio::OmbrelBasicProcessor::setEditorFactory ({});
    const auto wrapper = OmbrelBasicWrapper::createInstance();
    ASSERT_TRUE (wrapper->hasEditor());

    // createEditor passes ownership to the caller. The editor is declared after the wrapper and so
    // is deleted before it, as the framework requires.
    const std::unique_ptr<juce::AudioProcessorEditor> editor (wrapper->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
}

//==============================================================================
TEST_F (OmbrelBasicWrapperTest, AProcessorThatCannotBeMadeGivesAnInertInstance)
{
    // The capture spans only the creation: the factory's exception must end inside createInstance,
    // with its message written to the error stream.
    testing::internal::CaptureStderr();
    const auto wrapper = OmbrelBasicWrapper::createInstance ([]() -> std::shared_ptr<audio::OmbrelBasicProcessor>
                                                             { throw std::runtime_error ("IPP exception: no memory"); });
    const auto errors = testing::internal::GetCapturedStderr();

    ASSERT_NE (wrapper, nullptr);
    EXPECT_THAT (errors, testing::HasSubstr ("IPP exception: no memory"));
    EXPECT_EQ (wrapper->getName(), "Kelm Digital Ombrel Dizez 2");
    // Without a processor there is nothing to control, show or play, so the lists are empty and
    // even stereo is refused.
    EXPECT_TRUE (wrapper->getParameters().isEmpty());
    EXPECT_FALSE (wrapper->hasEditor());
    EXPECT_FALSE (
        wrapper->checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));

    // The host's calls still find an instance that does nothing harmful.
    wrapper->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    // The block starts silent and must come back silent, which also shows that no stray samples
    // are written.
    buffer.clear();
    juce::MidiBuffer midi;
    wrapper->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    // Whatever state this instance gives, even an empty block, it must accept back without
    // throwing.
    juce::MemoryBlock state;
    wrapper->getStateInformation (state);
    wrapper->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

} // namespace
} // namespace kelm::test
