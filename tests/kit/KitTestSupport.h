/*
 * Lets tests call a component's mouse handlers directly, give timers a chance to run, and inspect
 * what was painted, without a real window. Timer-driven code advances just while one of the pump
 * functions runs, so a test changes state, pumps, and then checks. Everything is inline because
 * several test files include this header.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Mouse events, message pumping, pixels and PNG output for the headless kit tests.
namespace vantel::test
{
// The down position counts just when dragged is true; otherwise the event reports its own position
// as the place of the press. The click count is 1 in either case, and no handler is called here:
// the caller passes the event on.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, juce::Point<float> downPosition = {},
                                 bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now,
             dragged ? downPosition : position, now, 1, dragged };
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

// Runs the message loop until the condition holds or the time is up; true when it held.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tested before the first dispatch, so one that already holds returns true
    // without running any messages.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // Short slices keep the time between two tests of the condition small, so a passing state
        // is less likely to be missed.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

// Always uses the full time, which suits checks that nothing further happens.
inline void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (VELMORA_TEST_OUTPUT_DIR);
    dir.createDirectory();
    auto file = dir.getChildFile (name);
    // A FileOutputStream appends to an existing file, so an old image would otherwise stay in
    // front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// At scale 1 an image pixel matches one unit of the component's coordinates.
inline juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Largest channel difference between two colours, ignoring alpha.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    // For (10, 20, 30) and (14, 10, 30) the differences are 4, 10 and 0, so the distance is 10.
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// Number of pixels within the tolerance of a colour.
inline int countPixels (const juce::Image& image, juce::Colour colour, int tolerance = 8)
{
    // Fully transparent pixels are skipped, as they would otherwise count as black.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0 && colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++count;
    return count;
}
} // namespace vantel::test
