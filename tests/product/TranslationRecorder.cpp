/*
 * Sits between the program's translation calls and the framework: each wrapper below notes the
 * requested text in one process-wide set, then returns what the framework's own function gives.
 * The set fills only while a TranslationRecorder lives: its constructor empties it and starts
 * recording, its destructor stops it, and one mutex covers every access.
 */
#include "tests/product/TranslationRecorder.h"

#include <mutex>
#include <stdexcept>

namespace kelm::test
{
namespace
{
struct Recording
{
    std::mutex mutex;
    bool active = false;
    std::set<juce::String> texts;
};

Recording& recording()
{
    // Built on the first call, so a translation asked for while other files' static objects are
    // still being set up already finds it.
    static Recording instance;
    return instance;
}

void record (const juce::String& text)
{
    auto& r = recording();
    const std::lock_guard<std::mutex> lock (r.mutex);
    if (r.active)
        r.texts.insert (text);
}
} // namespace

TranslationRecorder::TranslationRecorder()
{
    auto& r = recording();
    const std::lock_guard<std::mutex> lock (r.mutex);
    // Thrown before anything is changed, and a constructor that throws runs no destructor, so the
    // first recorder keeps its texts and goes on recording.
    if (r.active)
        throw std::logic_error ("TranslationRecorder: one at a time");
    r.active = true;
    r.texts.clear();
}

TranslationRecorder::~TranslationRecorder()
{
    auto& r = recording();
    const std::lock_guard<std::mutex> lock (r.mutex);
    r.active = false;
}

std::set<juce::String> TranslationRecorder::getTexts() const
{
    auto& r = recording();
    const std::lock_guard<std::mutex> lock (r.mutex);
    // The copy is made before the lock is released.
    return r.texts;
}

} // namespace kelm::test

// The linker's --wrap sends every call of the framework's translation functions from another
// object file here; __real_ names the framework's own. The names are the functions' mangled ones:
// translate (const String&), translate (const char*), translate (CharPointer_UTF8) and
// translate (const String&, const String& resultIfNotFound).
extern "C"
{
    juce::String __real__ZN4juce9translateERKNS_6StringE (const juce::String&);
    juce::String __real__ZN4juce9translateEPKc (const char*);
    juce::String __real__ZN4juce9translateENS_16CharPointer_UTF8E (juce::CharPointer_UTF8);
    juce::String __real__ZN4juce9translateERKNS_6StringES2_ (const juce::String&, const juce::String&);

    juce::String __wrap__ZN4juce9translateERKNS_6StringE (const juce::String& text)
    {
        kelm::test::record (text);
        return __real__ZN4juce9translateERKNS_6StringE (text);
    }

    juce::String __wrap__ZN4juce9translateEPKc (const char* text)
    {
        // Read explicitly as UTF-8, because juce::String's plain const char* constructor expects
        // ASCII.
        kelm::test::record (juce::String (juce::CharPointer_UTF8 (text)));
        return __real__ZN4juce9translateEPKc (text);
    }

    juce::String __wrap__ZN4juce9translateENS_16CharPointer_UTF8E (juce::CharPointer_UTF8 text)
    {
        kelm::test::record (juce::String (text));
        return __real__ZN4juce9translateENS_16CharPointer_UTF8E (text);
    }

    juce::String __wrap__ZN4juce9translateERKNS_6StringES2_ (const juce::String& text, const juce::String& resultIfNotFound)
    {
        // Only the text looked up is recorded, not the fallback.
        kelm::test::record (text);
        return __real__ZN4juce9translateERKNS_6StringES2_ (text, resultIfNotFound);
    }
}
