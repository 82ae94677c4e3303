/*
 * Lets tests drive a component by calling its mouse handlers directly, and save what it paints as
 * PNG files. The click and drag helpers build each event through one function, so press, move and
 * release share the same mouse source and target. Images go to one output folder, created on
 * demand.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hand-built mouse events and PNG output for the headless editor tests.
namespace velmora::test
{
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers = {}, int clicks = 1,
                                      juce::Point<float> downPosition = { -1.0e6f, -1.0e6f })
{
    const auto now = juce::Time::getCurrentTime();
    // The default x of -1e6 lies below the -1e5 limit and means no press position was given, so
    // the event counts as undragged. With a press at (10, 10) and a position of (30, 10) it counts
    // as dragged.
    const auto down = downPosition.x < -1.0e5f ? position : downPosition;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, down, now, clicks,
             down != position };
}

// Press and release at one point.
inline void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {})
{
    const auto buttonDown = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEventAt (component, position, buttonDown));
    component.mouseUp (mouseEventAt (component, position, modifiers));
}

// Press at one point, drag through the others and release at the last.
inline void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
{
    const auto buttonDown = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEventAt (component, from, buttonDown));
    auto last = from;

    for (auto p : through)
    {
        component.mouseDrag (mouseEventAt (component, p, buttonDown, 1, from));
        last = p;
    }

    // The press point goes along, so a release away from it still counts as dragged.
    component.mouseUp (mouseEventAt (component, last, {}, 1, from));
}

inline juce::File outputFile (const juce::String& name)
{
    const juce::File dir (VELMORA_TEST_OUTPUT_DIR);
    dir.createDirectory();
    return dir.getChildFile (name);
}

inline bool writePng (const juce::Image& image, const juce::String& name)
{
    auto file = outputFile (name);
    // FileOutputStream appends to an existing file, so an old image has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
} // namespace velmora::test
