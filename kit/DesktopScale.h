#pragma once

#include <cstddef>
#include <optional>

namespace vantel
{
// The desktop's scale for a new editor window, as a multiple of the scale
// JUCE already gives windows of this process; nothing when the desktop
// publishes none. Each platform has its own source file.
std::optional<float> desktopScale();

// The Linux desktop's published settings, read from text and bytes so that
// every rule holds without a display. Each gives nothing for a value that is
// missing, malformed or not a plausible scale.
namespace DesktopSettings
{
// GDK_SCALE (an integer) and QT_SCALE_FACTOR (a decimal), either may be null.
std::optional<float> fromEnvironment (const char* gdkScale, const char* qtScaleFactor);

// Xft.dpi in the X resources (XResourceManagerString's text), over 96.
std::optional<float> fromResources (const char* resources, std::size_t length);

// The _XSETTINGS_SETTINGS property: Gdk/WindowScalingFactor above 1, else Xft/DPI (in 1024ths) over 96.
std::optional<float> fromXSettings (const unsigned char* bytes, std::size_t length);
} // namespace DesktopSettings
} // namespace vantel
