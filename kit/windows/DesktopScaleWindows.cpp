#include "kit/DesktopScale.h"

namespace vantel
{
// JUCE itself scales every window by its monitor's DPI on Windows (the display
// scale it reports), so nothing is left to add.
std::optional<float> desktopScale()
{
    return std::nullopt;
}
} // namespace vantel
