/*
 * Turns the host's control port pointers into parameter changes and switches. connect() only
 * stores pointers; read() fetches the values, compares each parameter port with lastValues and
 * passes moves to the writer, or records them in pressed for triggers. The switches are then built
 * from pressed and the two separate ports.
 */
#include "lv2/ControlPorts.h"

#include "lv2/PortLayout.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>
#include <limits>

namespace velmora::lv2
{
ControlPorts::ControlPorts (VelmoraProcessor& owner) : writer (owner.apvts)
{
    // NaN equals nothing, so the first finite value of a port counts as a move.
    for (auto& value : lastValues)
        value.store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_relaxed);
}

bool ControlPorts::connect (uint32_t index, const float* data) noexcept
{
    if (const auto handle = Ports::parameterAt (index))
        parameterPorts[Parameters::indexOf (*handle)] = data;
    else if (index == Ports::enabled)
        enabledPort = data;
    else if (index == Ports::freeWheeling)
        freeWheelingPort = data;
    else
        return false;
    return true;
}

ControlPorts::Switches ControlPorts::read() noexcept
{
    // Must come first: it refreshes the pressed flags queried below.
    readParameters();
    switches.clearPressed = pressedSinceLastRead (Parameters::Handle::clear);
    switches.newLayerPressed = pressedSinceLastRead (Parameters::Handle::newLayer);
    switches.enabled = readSwitch (enabledPort, switches.enabled);
    switches.freeWheeling = readSwitch (freeWheelingPort, switches.freeWheeling);
    return switches;
}

void ControlPorts::readParameters() noexcept
{
    const auto& table = Parameters::table();
    pressed.fill (false);
    for (size_t i = 0; i < parameterPorts.size(); ++i)
    {
        const float* port = parameterPorts[i];
        if (port == nullptr || ! std::isfinite (*port))
            continue;
        const float value = table[i].range.clamp (*port);
        const float last = lastValues[i].load (std::memory_order_relaxed);
        if (value == last)
            continue;
        // Stored before the restore check, so a value passed over there does not look like a move
        // in the next block.
        lastValues[i].store (value, std::memory_order_relaxed);
        if (restored && std::isnan (last))
            continue;
        // Successive reads of off, on, on, off, on press at the second and the last; the repeated
        // on ends at the comparison above.
        if (table[i].kind == ParameterEntry::Kind::trigger)
            pressed[i] = Parameters::isOn (value) && ! Parameters::isOn (last);
        else
            writer.set (Parameters::handleAt (i), value);
    }
    // The protection lasts for one read only; a port first read later is applied normally.
    restored = false;
}

bool ControlPorts::pressedSinceLastRead (Parameters::Handle handle) const noexcept
{
    return pressed[Parameters::indexOf (handle)];
}

bool ControlPorts::readSwitch (const float* port, bool last) const noexcept
{
    if (port == nullptr || ! std::isfinite (*port))
        return last;
    return Parameters::isOn (*port);
}
} // namespace velmora::lv2
