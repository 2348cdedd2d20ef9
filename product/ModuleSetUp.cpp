#include "product/ModuleSetUp.h"

#include "editor/OmbrelBasicUI.h"
#include "editor/OmbrelUI.h"
#include "engine/product/EngineStatics.h"
#include "engine/product/FactoryPrograms.h"
#include "engine/product/OmbrelBasicProcessor.h"
#include "engine/product/OmbrelProcessor.h"
#include "framework/properties/GlobalSettings.h"
#include "framework/properties/Translation.h"
#include "host/editor/EditorToolkit.h"
#include "host/editor/SharedLookAndFeel.h"
#include "host/wrapper/FailureReport.h"
#include "platform/vector/FloatingPointModes.h"
#include "ui/ToolkitBinding.h"
#include "ui/theme/IconFont.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kelm
{

namespace
{
void installToolkit()
{
    // The editors' theme lives in the toolkit, above the host adapter: the adapter makes the
    // shared look-and-feel through this binding. Asking for the user count creates the shared
    // look-and-feel's owner now, so that it outlives this set-up.
    EditorToolkit::install (std::make_unique<ui::ToolkitBinding>());
    sharedLookAndFeelUsers();
}

void removeToolkit()
{
    // A theme still alive here belongs to instances the host never deleted.
    deleteSharedLookAndFeel();
    EditorToolkit::install (nullptr);
}

void initialiseEngine()
{
    const auto status = audio::initialiseEngineStatics();
    // The text every vector-library failure carries, whatever library does the work: callers and
    // failure reports recognise it.
    if (platform::isVectorError (status))
        throw std::runtime_error (std::string ("IPP exception: ") + platform::getVectorStatusText (status));
}

void installEditorFactories()
{
    // The processors live below the editors: they reach their editors only through these.
    audio::OmbrelBasicProcessor::setEditorFactory ([] (audio::OmbrelBasicProcessor& processor) -> audio::ProcessorUI*
                                                   { return new editor::OmbrelBasicUI (&processor); });
    audio::OmbrelProcessor::setEditorFactory ([] (audio::OmbrelProcessor& processor) -> audio::ProcessorUI*
                                              { return new editor::OmbrelUI (&processor); });
}

void removeEditorFactories()
{
    audio::OmbrelBasicProcessor::setEditorFactory ({});
    audio::OmbrelProcessor::setEditorFactory ({});
}

void makeIconFont()
{
    if (ui::iconFontTypeface() == nullptr)
        throw std::runtime_error ("the embedded icon font could not be read");
}
} // namespace

std::vector<ModuleSetUpStep> getModuleSetUpSteps()
{
    return {
        { "factory programs", audio::initialiseFactoryPrograms, audio::releaseFactoryPrograms },
        { "shared look-and-feel", installToolkit, removeToolkit },
        { "translation hook", [] { setTranslationHook ({}); }, [] { setTranslationHook ({}); } },
        { "global settings", initialiseTemporaryFolderSetting, {} },
        { "engine statics", initialiseEngine, {} },
        { "icon font", makeIconFont, ui::releaseIconFontTypeface },
        { "editor factories", installEditorFactories, removeEditorFactories },
    };
}

//==============================================================================
ModuleSetUp::ModuleSetUp (std::vector<ModuleSetUpStep> steps)
{
    // The host's thread runs every step: whatever a step (or a library it starts) does to its
    // floating-point modes, the host gets them back as they were.
    const platform::ScopedFloatingPointModes hostModes;
    initialised.reserve (steps.size());

    for (auto& step : steps)
    {
        try
        {
            if (step.initialise)
                step.initialise();
            initialised.push_back (std::move (step));
        }
        catch (const std::exception& exception)
        {
            reportFailure ("Module set-up", "initialisation", step.name, exception.what());
        }
    }
}

ModuleSetUp::~ModuleSetUp()
{
    const platform::ScopedFloatingPointModes hostModes;
    for (auto step = initialised.rbegin(); step != initialised.rend(); ++step)
    {
        try
        {
            if (step->release)
                step->release();
        }
        catch (const std::exception& exception)
        {
            reportFailure ("Module set-up", "release", step->name, exception.what());
        }
    }
}

std::vector<std::string> ModuleSetUp::getInitialisedSteps() const
{
    std::vector<std::string> names;
    names.reserve (initialised.size());
    std::transform (initialised.begin(), initialised.end(), std::back_inserter (names),
                    [] (const ModuleSetUpStep& step) { return step.name; });
    return names;
}

} // namespace kelm
