#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace kelm::test
{

/** Collects every text that anything in this test program asks the framework's translation
    functions (juce::translate, which kelm::translate reaches through the installed hook) for,
    while the recorder lives; the translations themselves are unchanged.

    This works because the test program is linked with the framework's translation functions
    wrapped (see tests/CMakeLists.txt): each call passes the recorder first. One recorder at a
    time; any thread. */
class TranslationRecorder
{
public:
    TranslationRecorder();
    ~TranslationRecorder();

    TranslationRecorder (const TranslationRecorder&) = delete;
    TranslationRecorder& operator= (const TranslationRecorder&) = delete;

    /** The texts asked for so far, each once. */
    std::set<juce::String> getTexts() const;
};

} // namespace kelm::test
