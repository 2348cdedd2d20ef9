// The editor base: UI settings, processor notifications as messages, controls by parameter name.
// The preset menu, clipboard and preferences are in ProcessorUIPresetMenu.cpp.

#include "host/editor/ProcessorUI.h"

#include "framework/properties/BasePropertyRepresentation.h"
#include "framework/properties/GlobalSettings.h"
#include "framework/properties/MultipleChoiceRepresentation.h"
#include "framework/properties/Translation.h"
#include "framework/properties/UILanguage.h"
#include "framework/settings/ProcessorSettingsManager.h"
#include "host/editor/EditorToolkit.h"
#include "host/editor/NoticeBox.h"
#include "host/editor/PropertyPageComponent.h"
#include "host/wrapper/FailureReport.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kelm::audio
{

namespace
{
constexpr double fallbackSampleRate = 48000.0;

/** Every interface language, each with a translation file that ships with the product, in the
    order the preferences list them, with their labels. */
const std::vector<std::pair<const char*, editing::UILanguage>>& languageChoices()
{
    using editing::UILanguage;
    static const std::vector<std::pair<const char*, UILanguage>> choices {
        { "English (US)", UILanguage::english },
        { "German (DE)", UILanguage::german },
        { "French (FR)", UILanguage::french },
        { "Spanish (ES)", UILanguage::spanish },
        { "Italian (IT)", UILanguage::italian },
        { "Japanese (JP)", UILanguage::japanese },
        { "Simplified Chinese (ZH-HANS)", UILanguage::simplifiedChinese },
        { "Traditional Chinese (ZH-HANT)", UILanguage::traditionalChinese },
    };
    return choices;
}

editing::UILanguage currentInterfaceLanguage()
{
    return getGlobalSettings().getValue (uiLanguagePropertyId, editing::UILanguage::english);
}

juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str());
}
} // namespace

//==============================================================================
ProcessorUI::ProcessorUI (BaseAudioProcessor* processorToEdit) : processor (processorToEdit)
{
    if (processor != nullptr)
    {
        setName (fromUtf8 (processor->getName()));
        numPendingParameters = std::max (processor->getNumParameters(), 0);
    }
    pendingParameters = std::make_unique<PendingParameter[]> (static_cast<std::size_t> (numPendingParameters));

    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, &constrainer);
    addAndMakeVisible (*resizeCorner);

    // The editor itself holds the keyboard when none of its controls does (after a click on its
    // background, or when a page or dialog gives the focus back), so that the window keeps it
    // without putting it on some button that Return would press.
    setWantsKeyboardFocus (true);

    if (! hasProperty (widthPropertyId))
        setValue (widthPropertyId, 0, true);
    if (! hasProperty (heightPropertyId))
        setValue (heightPropertyId, 0, true);
    setDefaultValue (enableTooltipsPropertyId, true);
    setValue (languagePropertyId, currentInterfaceLanguage());

    if (processor != nullptr)
    {
        processor->addListener (this);
        listening = true;
    }

    changeDeliveryTimer.startTimer (notificationPeriodMs);
}

ProcessorUI::~ProcessorUI()
{
    preferencesPage.reset();
    stopListening();

    fileChooser.reset();
    tooltipWindow.reset();
    presetMenu.clear();
    resizeCorner.reset();
}

void ProcessorUI::stopListening()
{
    // After this no other thread marks changes; what is still marked goes with the UI.
    if (processor != nullptr && listening)
        processor->removeListener (this);
    listening = false;
    changeDeliveryTimer.stopTimer();
}

//==============================================================================
void ProcessorUI::prepareForEditor()
{
    preparedForEditor = true;
    updateTooltipWindow (getValue (enableTooltipsPropertyId, true));
    updateControls();
}

ProcessorSettingsManager* ProcessorUI::getSettingsManager() const
{
    return dynamic_cast<ProcessorSettingsManager*> (processor);
}

double ProcessorUI::getSampleRate() const
{
    if (processor != nullptr)
        if (const auto sampleRate = processor->getInputConfiguration().getSampleRate(); sampleRate > 0.0)
            return sampleRate;
    return fallbackSampleRate;
}

void ProcessorUI::disableResizing()
{
    resizable = false;
    resizeCorner->setVisible (false);
}

void ProcessorUI::resized()
{
    // The size of the first layout is the editor's designed size: it may grow, never shrink.
    if (! minimumSizeFixed)
    {
        constrainer.setMinimumSize (getWidth(), getHeight());
        constrainer.setMaximumSize (std::max (constrainer.getMaximumWidth(), getWidth()),
                                    std::max (constrainer.getMaximumHeight(), getHeight()));
        minimumSizeFixed = true;
    }

    placePreferencesPage();

    setValue (widthPropertyId, getWidth(), true);
    setValue (heightPropertyId, getHeight(), true);

    resizeCorner->setBounds (getWidth() - resizeCornerSize, getHeight() - resizeCornerSize, resizeCornerSize, resizeCornerSize);
}

void ProcessorUI::focusGained (FocusChangeType)
{
    // The window gets the keyboard back after the page took it when it opened (the display says
    // so late, once the display menu's window is gone), and the framework then hands it to what
    // had it before the menu, often the editor: Return and Escape must still reach the page. The
    // display reports it in the same batch as the next key, so this cannot wait for a later turn
    // of the message loop.
    if (preferencesPage != nullptr && preferencesPage->isShowing())
        preferencesPage->grabKeyboardFocus();
}

void ProcessorUI::placePreferencesPage()
{
    if (preferencesPage != nullptr)
        preferencesPage->setBounds (0, headerHeight, getWidth(), getHeight() > headerHeight ? getHeight() - headerHeight : 0);
}

//==============================================================================
void ProcessorUI::handleParameterChange (int, float)
{
    updateControls();
}

void ProcessorUI::getPropertyRepresentations (std::list<std::shared_ptr<BasePropertyRepresentation>>& page)
{
    page.push_back (std::make_shared<HeaderRepresentation> (translate ("User Interface Settings")));

    std::vector<std::pair<std::string, editing::UILanguage>> languages;
    for (const auto& [label, language] : languageChoices())
        languages.emplace_back (translate (label), language);
    page.push_back (std::make_shared<MultipleChoiceRepresentation<editing::UILanguage>> (languagePropertyId,
                                                                                         translate ("UI language"), languages));

    if (tooltipOptionShown)
        page.push_back (std::make_shared<MultipleChoiceRepresentation<bool>> (
            enableTooltipsPropertyId, translate ("Show tooltips"),
            std::vector<std::pair<std::string, bool>> { { translate ("No"), false }, { translate ("Yes"), true } }));
}

void ProcessorUI::getPersistentProperties (PropertyNameList& properties)
{
    if (resizable)
    {
        properties.emplace_back ("Width", widthPropertyId);
        properties.emplace_back ("Height", heightPropertyId);
    }
    properties.emplace_back ("EnableTooltips", enableTooltipsPropertyId);
}

int ProcessorUI::getControlParameterIndex (juce::Component& component)
{
    if (processor == nullptr)
        return -1;

    const auto componentName = component.getName();
    const int count = processor->getNumParameters();
    for (int index = 0; index < count; ++index)
    {
        // A hole has no name; it must not claim every control.
        const auto info = processor->getParameterInfo (index);
        if (info.isValid && componentName.startsWith (fromUtf8 (info.name)))
            return index;
    }
    return -1;
}

void ProcessorUI::setControlHighlight (int parameterIndex, bool highlighted, juce::Colour colour)
{
    if (highlighted)
        highlights[parameterIndex] = colour;
    else
        highlights.erase (parameterIndex);

    if (processor == nullptr)
        return;
    const auto info = processor->getParameterInfo (parameterIndex);
    if (! info.isValid)
        return;

    const auto parameterName = fromUtf8 (info.name);
    for (auto* child : getChildren())
    {
        if (! child->getName().startsWith (parameterName))
            continue;

        const auto recolour = [child, highlighted, colour] (int colourId)
        { child->setColour (colourId, highlighted ? colour : child->getLookAndFeel().findColour (colourId)); };

        if (dynamic_cast<juce::Slider*> (child) != nullptr)
            recolour (juce::Slider::rotarySliderFillColourId);
        else if (dynamic_cast<juce::ToggleButton*> (child) != nullptr)
            recolour (juce::ToggleButton::textColourId);
        else if (dynamic_cast<juce::TextButton*> (child) != nullptr)
        {
            recolour (juce::TextButton::textColourOnId);
            recolour (juce::TextButton::textColourOffId);
        }
    }
}

void ProcessorUI::paintBackground (juce::Graphics& g, int width, int height)
{
    if (auto* toolkit = EditorToolkit::get())
        toolkit->drawBackground (getLookAndFeel(), g, width, height);
}

//==============================================================================
void ProcessorUI::parameterChanged (int index, float value, const void* source)
{
    // The UI's own edits are already on screen. Editors pass their own address, which for a
    // derived editor may differ from this base's.
    if (source != nullptr && (source == static_cast<const void*> (this) || source == dynamic_cast<const void*> (this)))
        return;

    // Host automation calls this on the audio thread: mark the change, nothing more. The value
    // goes first, so that the message thread never sees the flag without it.
    if (index >= 0 && index < numPendingParameters)
    {
        auto& pending = pendingParameters[static_cast<std::size_t> (index)];
        pending.value.store (value, std::memory_order_relaxed);
        pending.changed.store (true, std::memory_order_release);
    }
    else
    {
        refreshPending.store (true, std::memory_order_release);
    }
    anyChangePending.store (true, std::memory_order_release);
}

void ProcessorUI::parameterGestureBegan (int) {}

void ProcessorUI::parameterGestureEnded (int) {}

void ProcessorUI::processorStateChanged()
{
    refreshPending.store (true, std::memory_order_release);
    anyChangePending.store (true, std::memory_order_release);
}

void ProcessorUI::ioConfigurationChanged (const SpeakerConfiguration&, const SpeakerConfiguration&)
{
    processorStateChanged();
}

void ProcessorUI::deliverPendingChanges()
{
    if (! anyChangePending.exchange (false, std::memory_order_acquire))
        return;

    if (refreshPending.exchange (false, std::memory_order_acquire))
        handleChange (-1, 0.0f);

    // A change marked while this runs sets its flag again and arrives on the next tick.
    for (int index = 0; index < numPendingParameters; ++index)
    {
        auto& pending = pendingParameters[static_cast<std::size_t> (index)];
        if (pending.changed.exchange (false, std::memory_order_acquire))
            handleChange (index, pending.value.load (std::memory_order_relaxed));
    }
}

void ProcessorUI::handleMessage (const juce::Message& message)
{
    if (const auto* change = dynamic_cast<const ParameterChangeMessage*> (&message))
        handleChange (change->index, change->value);
    else
        handleChange (-1, 0.0f);
}

void ProcessorUI::handleChange (int index, float value)
{
    try
    {
        if (index >= 0)
            handleParameterChange (index, value);
        else
            updateControls();
    }
    catch (const std::exception& exception)
    {
        reportFailure ("ProcessorUI", "updating the controls", exception.what());
    }
}

//==============================================================================
void ProcessorUI::propertyChanged (int propertyId, const Variant::Value& value)
{
    const auto* number = Variant::getImpl<int> (value.get());

    switch (propertyId)
    {
        case widthPropertyId:
            if (resizable && number != nullptr)
                applySize (std::max (constrainer.getMinimumWidth(), number->getValue()), getHeight());
            return;

        case heightPropertyId:
            if (resizable && number != nullptr)
                applySize (getWidth(), std::max (constrainer.getMinimumHeight(), number->getValue()));
            return;

        case enableTooltipsPropertyId:
        {
            const auto* enabled = Variant::getImpl<bool> (value.get());
            updateTooltipWindow (enabled != nullptr && enabled->getValue());
            return;
        }

        case languagePropertyId: handleLanguageChange (value); return;

        default: break;
    }

    if (propertyId >= BaseAudioProcessor::firstPersistentSettingId && processor != nullptr && value != nullptr)
        processor->setProperty (propertyId, value, true);
}

void ProcessorUI::applySize (int width, int height)
{
    setSize (std::max (width, 0), std::max (height, 0));
}

void ProcessorUI::updateTooltipWindow (bool enabled)
{
    if (enabled && preparedForEditor)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this);
    else
        tooltipWindow.reset();
}

void ProcessorUI::handleLanguageChange (const Variant::Value& value)
{
    const auto* language = Variant::getImpl<editing::UILanguage> (value.get());
    if (language == nullptr || language->getValue() == currentInterfaceLanguage())
        return;

    // Texts are translated when components are built, so the new language shows only in
    // instances made from now on.
    showLanguageChangedNotice (
        juce::translate ("Language changed"),
        juce::translate ("The language will be changed when you restart #PLUGINNAME#.").replace ("#PLUGINNAME#", getName()));
    getGlobalSettings().setValue (uiLanguagePropertyId, language->getValue());
}

void ProcessorUI::showLanguageChangedNotice (const juce::String& title, const juce::String& message)
{
    // The message names the product, which no line break may split.
    languageNotice.show (title, message, *this, {}, getName());
}

} // namespace kelm::audio
