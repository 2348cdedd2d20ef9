/*
 * Keeps a shell component and the processor's editor at one size while passing host calls between
 * them. A resize can start on either side: the shell pushes its size down in resized(), and the
 * UI's reaches the shell through the component listener. Highlights and control lookups cross the
 * same boundary, with parameter numbers converted on the way. Teardown runs in a fixed order: stop
 * listening, save, delete the UI, release the processor.
 */
#include "host/editor/ProcessorEditorWrapper.h"

#include "host/wrapper/FailureReport.h"
#include "host/wrapper/ParameterWrapper.h"
#include "host/wrapper/ProcessorWrapper.h"
#include "platform/system/DisplayInfo.h"

namespace kelm
{

ProcessorEditorWrapper::ProcessorEditorWrapper (std::unique_ptr<audio::ProcessorUI> editorUI, ProcessorWrapper& ownerWrapper)
    : juce::AudioProcessorEditor (ownerWrapper),
      ui (std::move (editorUI)),
      processor (ownerWrapper.getProcessor()),
      owner (ownerWrapper)
{
    ui->prepareForEditor();
    addAndMakeVisible (*ui);

    // Hosts that cannot resize plug-in windows, or that do not scale them for the display.
    const auto hostName = owner.getHostName();
    const bool isEdius = hostName.containsIgnoreCase ("edius");
    if (isEdius)
        ui->disableResizing();
    if (isEdius || hostName.containsIgnoreCase ("resolve"))
    {
        // At 144 dots per inch against a default of 96 the scale is 1.5: a 400-wide UI covers 600
        // on screen, while getWidth() still returns 400.
        const auto scale = static_cast<float> (platform::getMainDisplayDpi() / platform::defaultDisplayDpi);
        setTransform (juce::AffineTransform::scale (scale));
    }

    ui->addComponentListener (this);
    setSize (ui->getWidth(), ui->getHeight());
}

ProcessorEditorWrapper::~ProcessorEditorWrapper()
{
    ui->removeComponentListener (this);

    // An exception leaving a destructor would end the process, so a failed save is only reported.
    try
    {
        PropertyNameList persistentProperties;
        ui->getPersistentProperties (persistentProperties);
        owner.saveEditorSettings (*ui, persistentProperties);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorEditorWrapper", "saving the editor settings", exception.what());
    }

    // The UI's destructor still calls the processor to remove itself as listener, so the UI goes
    // first; default member destruction would release the processor before it.
    ui.reset();
    processor.reset();
}

void ProcessorEditorWrapper::paint (juce::Graphics&) {}

void ProcessorEditorWrapper::resized()
{
    if (ui != nullptr)
        ui->setBounds (ui->getX(), ui->getY(), getWidth(), getHeight());
}

void ProcessorEditorWrapper::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // This cannot loop, because setting an unchanged size notifies nobody.
    if (wasResized && &component == ui.get())
        setSize (ui->getWidth(), ui->getHeight());
}

void ProcessorEditorWrapper::setControlHighlight (ParameterControlHighlightInfo info)
{
    try
    {
        if (const int index = toProcessorIndex (info.parameterIndex); index >= 0)
            ui->setControlHighlight (index, info.isHighlighted, info.suggestedColour);
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorEditorWrapper", "a control highlight", exception.what());
    }
}

int ProcessorEditorWrapper::getControlParameterIndex (juce::Component& component)
{
    try
    {
        return toHostParameterIndex (ui->getControlParameterIndex (component));
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorEditorWrapper", "finding a control's parameter", exception.what());
        return -1;
    }
}

int ProcessorEditorWrapper::toProcessorIndex (int hostParameterIndex) const
{
    const auto& parameters = owner.getParameters();
    if (hostParameterIndex < 0 || hostParameterIndex >= parameters.size())
        return -1;
    const auto* parameter = dynamic_cast<const ParameterWrapper*> (parameters[hostParameterIndex]);
    return parameter != nullptr ? parameter->getProcessorIndex() : -1;
}

int ProcessorEditorWrapper::toHostParameterIndex (int processorIndex) const
{
    if (processorIndex < 0)
        return -1;

    // If processor index 1 is a hole, host parameters 0 and 1 carry indices 0 and 2, so index 2
    // returns 1.
    const auto& parameters = owner.getParameters();
    for (int hostIndex = 0; hostIndex < parameters.size(); ++hostIndex)
        if (const auto* parameter = dynamic_cast<const ParameterWrapper*> (parameters[hostIndex]);
            parameter != nullptr && parameter->getProcessorIndex() == processorIndex)
            return hostIndex;
    return -1;
}

} // namespace kelm
