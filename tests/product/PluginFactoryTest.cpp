/*
 * Calls createPluginFilter, the function through which a plug-in client makes its instances, and
 * checks the result from outside. The tests cover what the call leaves set up for the whole
 * module, that each instance gets a processor of its own, and how long that processor lives. Each
 * test first makes the message manager and fresh data folders, and these outlast the instances
 * declared after them.
 */
#include "engine/product/OmbrelBasicProcessor.h"
#include "framework/properties/GlobalSettings.h"
#include "framework/util/TextHelpers.h"
#include "host/editor/EditorToolkit.h"
#include "product/OmbrelBasicWrapper.h"
#include "platform/vector/FloatingPointModes.h"
#include "tests/support/TempDataFolders.h"
#include "ui/ToolkitBinding.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace kelm::test
{
namespace
{

TEST (PluginFactoryTest, TheFirstInstanceSetsUpTheModuleAndLeavesTheHostThreadsModes)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TempDataFolders folders;
    // Compared with the state found before the call, not with a fixed value, because the thread
    // may already have been flushing denormals.
    const bool flushedBefore = platform::areDenormalsFlushed();
    const std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());

    EXPECT_NE (dynamic_cast<ui::ToolkitBinding*> (EditorToolkit::get()), nullptr);
    EXPECT_EQ (getGlobalSettings().get (temporaryFolderPropertyId), getTemporaryFolderPath());
    EXPECT_EQ (platform::areDenormalsFlushed(), flushedBefore);
}

TEST (PluginFactoryTest, CreatesTheProductAroundItsOwnProcessor)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TempDataFolders folders;

    const std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
    const std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());

    auto* firstWrapper = dynamic_cast<OmbrelBasicWrapper*> (first.get());
    auto* secondWrapper = dynamic_cast<OmbrelBasicWrapper*> (second.get());
    ASSERT_NE (firstWrapper, nullptr);
    ASSERT_NE (secondWrapper, nullptr);
    EXPECT_NE (std::dynamic_pointer_cast<audio::OmbrelBasicProcessor> (firstWrapper->getProcessor()), nullptr);
    EXPECT_NE (firstWrapper->getProcessor(), secondWrapper->getProcessor());
}

TEST (PluginFactoryTest, TheProcessorOutlivesTheWrapperWhileSharesRemain)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const TempDataFolders folders;

    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    // The weak pointer watches the processor without keeping it alive.
    std::weak_ptr<audio::BaseAudioProcessor> processor = dynamic_cast<OmbrelBasicWrapper&> (*instance).getProcessor();
    // This share stands for any other holder of the processor: deleting the wrapper drops only the
    // wrapper's own share, and the processor goes when this last one is released.
    auto kept = processor.lock();

    instance.reset();
    EXPECT_FALSE (processor.expired());
    kept.reset();
    EXPECT_TRUE (processor.expired());
}

} // namespace
} // namespace kelm::test
