#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace kelm::ui::theme_test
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

    return ::testing::AssertionFailure() << "expected 0x" << expected.toDisplayString (true) << ", got 0x"
                                         << actual.toDisplayString (true);
}

/** Number of pixels in the area whose colour passes the test. */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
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

//==============================================================================
// Regions: drawings are checked by what a part of the image shows, not at single pixels, so
// that moving a part by a pixel keeps the checks while drawing it wrongly still fails them.

/** The square of side 2 * radius + 1 around a point. */
inline juce::Rectangle<int> around (juce::Point<int> centre, int radius = 1)
{
    return { centre.x - radius, centre.y - radius, 2 * radius + 1, 2 * radius + 1 };
}

/** Whether some pixel of the area (clipped to the image; at least one pixel) passes the test;
    what describes the test in the failure message. */
inline ::testing::AssertionResult anyPixel (const juce::Image& image, juce::Rectangle<int> area,
                                            const std::function<bool (juce::Colour)>& test, const char* what)
{
    const auto clipped = area.getIntersection (image.getBounds());
    if (! clipped.isEmpty() && countPixels (image, clipped, test) > 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no pixel " << what << " in " << area.toString();
}

/** Whether every pixel of the area (clipped to the image; at least one pixel) passes the test. */
inline ::testing::AssertionResult allPixels (const juce::Image& image, juce::Rectangle<int> area,
                                             const std::function<bool (juce::Colour)>& test, const char* what)
{
    const auto clipped = area.getIntersection (image.getBounds());
    if (clipped.isEmpty())
        return ::testing::AssertionFailure() << area.toString() << " lies outside the image";
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (! test (image.getPixelAt (x, y)))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") of " << area.toString() << " is not "
                                                     << what << ": 0x" << image.getPixelAt (x, y).toDisplayString (true);
    return ::testing::AssertionSuccess();
}

/** A test for colours within tolerance of colour in every component. */
inline std::function<bool (juce::Colour)> near (juce::Colour colour, int tolerance = 2)
{
    return [colour, tolerance] (juce::Colour c) { return static_cast<bool> (coloursNear (colour, c, tolerance)); };
}

inline ::testing::AssertionResult anyPixelNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                                int tolerance = 2)
{
    return anyPixel (image, area, near (colour, tolerance), ("near 0x" + colour.toDisplayString (true)).toRawUTF8());
}

inline ::testing::AssertionResult allPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                                 int tolerance = 2)
{
    return allPixels (image, area, near (colour, tolerance), ("near 0x" + colour.toDisplayString (true)).toRawUTF8());
}

/** The number of pixels of the area (clipped to both images) that differ between them by more
    than tolerance in some component. */
inline int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 0)
{
    const auto clipped = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            count += coloursNear (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
    return count;
}

/** The mean brightness or alpha (0 to 1) of the area's pixels. */
inline float meanOf (const juce::Image& image, juce::Rectangle<int> area, const std::function<float (juce::Colour)>& measure)
{
    const auto clipped = area.getIntersection (image.getBounds());
    float sum = 0.0f;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            sum += measure (image.getPixelAt (x, y));
    return clipped.isEmpty() ? 0.0f : sum / static_cast<float> (clipped.getWidth() * clipped.getHeight());
}

inline float meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    return meanOf (image, area, [] (juce::Colour c) { return c.getBrightness(); });
}

inline float meanAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    return meanOf (image, area, [] (juce::Colour c) { return c.getFloatAlpha(); });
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
} // namespace kelm::ui::theme_test
