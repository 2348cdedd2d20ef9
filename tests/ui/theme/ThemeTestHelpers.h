#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace theme_test
{
/** Runs each test with the framework's GUI side (message manager, desktop) up. */
class GuiTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

/** Renders one drawing call into a transparent image. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline ::testing::AssertionResult coloursNear (juce::Colour expected, juce::Colour actual, int tolerance = 2)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (expected.getAlpha(), actual.getAlpha()) && near (expected.getRed(), actual.getRed())
        && near (expected.getGreen(), actual.getGreen()) && near (expected.getBlue(), actual.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "expected 0x" << expected.toDisplayString (true)
                                         << ", got 0x" << actual.toDisplayString (true);
}

/** Number of pixels in the area whose colour passes the test. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area,
                        const std::function<bool (juce::Colour)>& test)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;

    return count;
}

inline bool isInked (juce::Colour c)
{
    return c.getAlpha() > 0;
}

/** Makes a theme the framework's default for one scope, and clears the typeface cache so that
    default fonts resolve through it. */
class ScopedDefaultLookAndFeel
{
public:
    explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    ~ScopedDefaultLookAndFeel()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
};
} // namespace theme_test
