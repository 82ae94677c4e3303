#pragma once

#include "parameters/ParameterTable.h"

#include <cstdint>

// The LV2 plug-in's ports by index: one control input per parameter in table
// order (the symbol is the parameter's ID), then the ports of the plug-in
// itself, then stereo audio. The plug-in and its TTL generator share this.
namespace velmora::lv2::Ports
{
constexpr uint32_t parameter (Parameters::Handle handle) noexcept { return (uint32_t) Parameters::indexOf (handle); }

constexpr uint32_t clear = (uint32_t) Parameters::count;
constexpr uint32_t enabled = clear + 1;
constexpr uint32_t freeWheeling = clear + 2;
constexpr uint32_t audioIn = clear + 3; // left, then right
constexpr uint32_t audioOut = audioIn + 2; // left, then right
constexpr uint32_t count = audioOut + 2;

constexpr int channels = 2;

// The control inputs that are no parameter: their symbols and names.
struct ExtraControl
{
    uint32_t index;
    const char* symbol;
    const char* name;
    float defaultValue;
};

inline constexpr ExtraControl extraControls[] {
    { clear, "clear", "Clear", 0.0f },
    { enabled, "enabled", "Enabled", 1.0f },
    { freeWheeling, "freeWheeling", "Free Wheeling", 0.0f },
};

inline constexpr const char* audioSymbols[] { "in_l", "in_r", "out_l", "out_r" };
inline constexpr const char* audioNames[] { "Left In", "Right In", "Left Out", "Right Out" };
} // namespace velmora::lv2::Ports
