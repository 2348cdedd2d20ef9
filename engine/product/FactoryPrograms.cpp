#include "engine/product/FactoryPrograms.h"

#include "ProgramResources.h"

#include <juce_core/juce_core.h>

#include <array>
#include <mutex>

namespace kelm::audio
{

namespace
{

struct ProgramResource
{
    const char* data;
    int size;
};

/** The embedded document of a program, in program order. */
ProgramResource getResource (int program)
{
    switch (program)
    {
        case 0: return { ProgramResources::Plate_xml, ProgramResources::Plate_xmlSize };
        case 1: return { ProgramResources::Room_xml, ProgramResources::Room_xmlSize };
        case 2: return { ProgramResources::Hall_xml, ProgramResources::Hall_xmlSize };
        case 3: return { ProgramResources::LushHall_xml, ProgramResources::LushHall_xmlSize };
        default: return { nullptr, 0 };
    }
}

bool isProgram (int program)
{
    return program >= 0 && program < factoryProgramCount;
}

/** The module's texts. A function-local static: its construction order cannot depend on other
    files' statics, and the module start-up decides when the texts are built. */
struct FactoryProgramStore
{
    std::mutex lock;
    std::array<std::string, factoryProgramCount> texts;
    bool built = false;

    /** Called with the lock held. */
    void build()
    {
        if (built)
            return;

        // The documented build order; the texts do not depend on it.
        for (int program : { 1, 0, 2, 3 })
        {
            const auto resource = getResource (program);
            texts[static_cast<size_t> (program)] =
                juce::Base64::toBase64 (resource.data, static_cast<size_t> (resource.size)).toStdString();
        }

        built = true;
    }
};

FactoryProgramStore& getStore()
{
    static FactoryProgramStore store;
    return store;
}

} // namespace

void initialiseFactoryPrograms()
{
    auto& store = getStore();
    const std::lock_guard<std::mutex> guard (store.lock);
    store.build();
}

void releaseFactoryPrograms()
{
    auto& store = getStore();
    const std::lock_guard<std::mutex> guard (store.lock);
    for (auto& text : store.texts)
        std::string().swap (text);
    store.built = false;
}

std::string getFactoryProgram (int program)
{
    if (! isProgram (program))
        return {};

    auto& store = getStore();
    const std::lock_guard<std::mutex> guard (store.lock);
    store.build();
    return store.texts[static_cast<size_t> (program)];
}

std::string getFactoryProgramDocument (int program)
{
    const auto resource = getResource (program);
    if (resource.data == nullptr)
        return {};
    return std::string (resource.data, static_cast<size_t> (resource.size));
}

} // namespace kelm::audio
