#pragma once

#include "parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace velmora::lv2
{
class ControlPorts;

// The editor's one judge of echoes: whether a parameter's move is news for
// the host's port, or the port's own value coming back (the host's port
// event, the plug-in's read of the port told late, the host's write seen
// again). It keeps what each port holds as far as the host has told, and asks
// the plug-in's ports (with instance access) what they last read.
class PortEcho
{
public:
    // Closer than this in normalised travel is the same value: a plain value's
    // round trip through a skewed range is not exact.
    static constexpr float sameValue = 1.0e-6f;

    // pluginPorts: the plug-in's own ports through instance access, or null.
    explicit PortEcho (const ControlPorts* pluginPorts);

    // Host's GUI thread: the port holds `plain`. False when the plug-in has
    // already read that value from its port, so that the parameter need not
    // follow: applied again, it would undo a restored state or a newer move.
    bool hostSent (size_t tableIndex, float plain) noexcept;
    float hostValue (size_t tableIndex) const noexcept { return hostValues[tableIndex].load(); }

    // Message thread: the parameter is being set to the host's value.
    juce::ScopedValueSetter<int> applyingHostValue (size_t tableIndex) noexcept { return { applying, (int) tableIndex }; }

    // Any thread: whether a move of the parameter to `normalised` is news for its port.
    bool isNews (size_t tableIndex, const juce::RangedAudioParameter&, float normalised) const noexcept;
    // A write of ours to the port is under way.
    void writing (size_t tableIndex, float plain) noexcept;

    // The plug-in's last read of the port; NaN without instance access or before its first read.
    float pluginRead (size_t tableIndex) const noexcept;

private:
    bool portHolds (size_t tableIndex, const juce::RangedAudioParameter&, float normalised) const noexcept;

    const ControlPorts* const pluginPorts;
    // What each parameter port holds as far as the host has told (NaN: not told yet).
    std::array<std::atomic<float>, Parameters::count> hostValues {};
    // Whether a write of ours went out since the host's last port event.
    std::array<std::atomic<bool>, Parameters::count> ownWrite {};
    // Message thread: the parameter being set to the host's value, if any.
    int applying = -1;
};
} // namespace velmora::lv2
