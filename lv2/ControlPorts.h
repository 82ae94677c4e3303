#pragma once

#include "lv2/ParameterWriter.h"
#include "parameters/ParameterTable.h"

#include <array>
#include <atomic>
#include <cstdint>

class VelmoraProcessor;

namespace velmora::lv2
{
// The control inputs, read once a block. A parameter port's value reaches the
// processor's parameter (and through it the engine's smoothing, as the VST3's
// automation does) only when the port has moved: a state restored in between
// stays until the host moves a port. A value that is not finite keeps the last
// good one; one out of range is clamped. CLEAR's and the new layer's ports
// are the host's triggers: a step up presses once; their parameters, which
// the editor presses, reach the sound only through these ports.
class ControlPorts
{
public:
    explicit ControlPorts (VelmoraProcessor&);

    // False when the index is no control input.
    bool connect (uint32_t index, const float* data) noexcept;

    struct Switches
    {
        bool enabled = true;
        bool freeWheeling = false;
        // A trigger's step up since the last read: it acts once a press,
        // whether or not the host lets it go.
        bool clearPressed = false;
        bool newLayerPressed = false;
    };

    // Applies the parameter ports that moved; returns the host's switches.
    Switches read() noexcept;

    // Message thread: tells the parameters' listeners of the ports' moves.
    void announceMoves() { writer.announce(); }
    // True while they hear of them: those values came from the ports.
    bool announcingMoves() const noexcept { return writer.isAnnouncing(); }

    // Any thread: the value last read from a parameter's port (NaN before the
    // first), so that the editor writes to the host only what the port lacks.
    float lastRead (Parameters::Handle handle) const noexcept
    {
        return lastValues[Parameters::indexOf (handle)].load (std::memory_order_relaxed);
    }

    // After a state restore: ports never read before are taken as they stand
    // at the next block, without overriding the restored parameters (a host
    // loading a session sets its ports before the first block; ports saved by
    // the earlier, JUCE-built plug-in, which had none, stand at their defaults,
    // and so do they in a session of it saved again by this one). The editor,
    // once open, brings the host's ports to the restored values.
    void keepRestoredState() noexcept { restored = true; }

private:
    void readParameters() noexcept;
    bool pressedSinceLastRead (Parameters::Handle) const noexcept;
    bool readSwitch (const float* port, bool last) const noexcept;

    ParameterWriter writer;
    std::array<const float*, Parameters::count> parameterPorts {};
    // The last value read from each port; NaN before the first.
    std::array<std::atomic<float>, Parameters::count> lastValues {};
    std::array<bool, Parameters::count> pressed {};
    const float* enabledPort = nullptr;
    const float* freeWheelingPort = nullptr;
    Switches switches;
    bool restored = false;
};
} // namespace velmora::lv2
