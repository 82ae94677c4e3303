#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace vantel
{
// The zooms an editor may show, as multiples of its design size.
struct ScaleRange
{
    static constexpr float minimum = 0.75f;
    static constexpr float maximum = 2.0f;
};

// A scale a source reported, or nothing when it is not a finite positive number.
std::optional<float> usableScale (float scale);

float limitedScale (float scale);

// Digits with at most one decimal point, blanks around them, nothing else:
// settings as desktops and the product write them, read without the locale.
std::optional<double> plainDecimal (std::string_view text);

// Where an editor's first size can come from; each may be missing.
struct ScaleSources
{
    std::optional<float> host;       // the host's content or UI scale
    std::optional<float> remembered; // the size the user last chose
    std::optional<float> desktop;    // the desktop's, beyond what JUCE applies itself
};

// The host's scale, else the user's last choice, else the desktop's, else the design size; always within ScaleRange.
float chooseScale (const ScaleSources&);

// The user's last chosen zoom, kept by the product wherever it keeps settings.
struct SizeMemory
{
    std::function<std::optional<float>()> recall;
    std::function<void (float)> remember;
};
} // namespace vantel
