#pragma once

#include "parameters/ParameterTable.h"

#include <cstdint>
#include <optional>

// The LV2 plug-in's ports by index. Sessions keep their ports by index, so a
// port never moves: the first seventeen parameters in table order, then
// `clear` (a port before it was a parameter), the plug-in's own switches,
// stereo audio, and after them the ports added since: the pre-delay's sync
// and note, the new layer and the host's time. The plug-in and its TTL
// generator share this.
namespace velmora::lv2::Ports
{
constexpr uint32_t clear = 17;
constexpr uint32_t enabled = clear + 1;
constexpr uint32_t freeWheeling = clear + 2;
constexpr uint32_t audioIn = clear + 3; // left, then right
constexpr uint32_t audioOut = audioIn + 2; // left, then right
constexpr uint32_t preDelaySync = audioOut + 2;
constexpr uint32_t preDelayNote = preDelaySync + 1;
constexpr uint32_t newLayer = preDelaySync + 2;
// An atom sequence of the host's time:Position, for the synced pre-delay.
constexpr uint32_t time = preDelaySync + 3;
constexpr uint32_t count = time + 1;

constexpr uint32_t parameter (Parameters::Handle handle) noexcept
{
    using Parameters::Handle;
    if (handle == Handle::clear)
        return clear;
    if (handle == Handle::preDelaySync)
        return preDelaySync;
    if (handle == Handle::preDelayNote)
        return preDelayNote;
    if (handle == Handle::newLayer)
        return newLayer;
    return (uint32_t) Parameters::indexOf (handle);
}
static_assert (parameter (Parameters::Handle::width) == clear - 1, "the first seventeen parameters come before clear");

// The parameter a control port drives, if any.
constexpr std::optional<Parameters::Handle> parameterAt (uint32_t port) noexcept
{
    for (size_t i = 0; i < (size_t) Parameters::count; ++i)
        if (parameter (Parameters::handleAt (i)) == port)
            return Parameters::handleAt (i);
    return std::nullopt;
}

// Whether a port is a control input: the first ports up to the audio, and the three added after it.
constexpr bool isControl (uint32_t index) noexcept
{
    return index < audioIn || (index >= preDelaySync && index < time);
}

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
    { enabled, "enabled", "Enabled", 1.0f },
    { freeWheeling, "freeWheeling", "Free Wheeling", 0.0f },
};

inline constexpr const char* audioSymbols[] { "in_l", "in_r", "out_l", "out_r" };
inline constexpr const char* audioNames[] { "Left In", "Right In", "Left Out", "Right Out" };

inline constexpr const char* timeSymbol = "time";
inline constexpr const char* timeName = "Time";
} // namespace velmora::lv2::Ports
