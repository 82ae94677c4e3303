#include "kit/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// Xlib's macros stay in this file.
namespace vantel
{
namespace
{
// A settings property is a few hundred bytes; more is not a desktop's.
constexpr long longestProperty = 16384; // in 32-bit units

struct DisplayCloser
{
    void operator() (Display* display) const { XCloseDisplay (display); }
};

std::optional<float> fromXSettingsOwner (Display* display)
{
    const auto selection = "_XSETTINGS_S" + std::to_string (DefaultScreen (display));
    const auto owner = XGetSelectionOwner (display, XInternAtom (display, selection.c_str(), False));
    if (owner == None)
        return std::nullopt;

    const auto property = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The owner may vanish meanwhile: Xlib then reports an error and gives nothing.
    const auto status = XGetWindowProperty (display, owner, property, 0, longestProperty, False, property, &type, &format, &count, &after, &data);
    std::optional<float> scale;
    if (status == Success && data != nullptr && format == 8 && type == property)
        scale = DesktopSettings::fromXSettings (data, count);
    if (data != nullptr)
        XFree (data);
    return scale;
}

int ignoreErrors (Display*, XErrorEvent*) { return 0; }

std::optional<float> fromDisplay()
{
    const std::unique_ptr<Display, DisplayCloser> display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return std::nullopt;

    const auto previousHandler = XSetErrorHandler (ignoreErrors);
    auto scale = fromXSettingsOwner (display.get());
    XSync (display.get(), False);
    XSetErrorHandler (previousHandler);

    if (! scale)
        if (const auto* resources = XResourceManagerString (display.get()))
            scale = DesktopSettings::fromResources (resources, std::strlen (resources));
    return scale;
}

// JUCE scales the windows of its own apps by the display's scale, and plug-ins' not at all.
float scaleJuceApplies()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (display->scale > 0.0)
            return (float) display->scale;
    return 1.0f;
}
} // namespace

// The process's own setting first, then the running settings daemon, then the session's resources.
std::optional<float> desktopScale()
{
    auto scale = DesktopSettings::fromEnvironment (std::getenv ("GDK_SCALE"), std::getenv ("QT_SCALE_FACTOR"));
    if (! scale)
        scale = fromDisplay();
    if (! scale)
        return std::nullopt;
    return *scale / scaleJuceApplies();
}
} // namespace vantel
