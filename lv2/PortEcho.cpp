#include "lv2/PortEcho.h"

#include "lv2/ControlPorts.h"

#include <cmath>
#include <limits>

namespace velmora::lv2
{
PortEcho::PortEcho (const ControlPorts* ports) : pluginPorts (ports)
{
    for (size_t i = 0; i < hostValues.size(); ++i)
    {
        hostValues[i].store (std::numeric_limits<float>::quiet_NaN());
        ownWrite[i].store (false);
    }
}

bool PortEcho::hostSent (size_t i, float plain) noexcept
{
    hostValues[i].store (plain);
    ownWrite[i].store (false);
    return plain != pluginRead (i);
}

float PortEcho::pluginRead (size_t i) const noexcept
{
    return pluginPorts != nullptr ? pluginPorts->lastRead (Parameters::handleAt (i)) : std::numeric_limits<float>::quiet_NaN();
}

bool PortEcho::isNews (size_t i, const juce::RangedAudioParameter& parameter, float normalised) const noexcept
{
    const bool fromHost = (int) i == applying && juce::MessageManager::existsAndIsCurrentThread();
    // A move the plug-in read from its port, told late: the port has it, or has moved on since.
    const bool fromPort = pluginPorts != nullptr && pluginPorts->announcingMoves();
    return ! (fromHost || fromPort || portHolds (i, parameter, normalised));
}

void PortEcho::writing (size_t i, float plain) noexcept
{
    hostValues[i].store (plain);
    ownWrite[i].store (true);
}

// The host's last word on the port, or, until the host hears of a write of
// ours, the value the plug-in itself last read from it (a move of the port
// that reached the plug-in before its port event reached us).
bool PortEcho::portHolds (size_t i, const juce::RangedAudioParameter& parameter, float normalised) const noexcept
{
    const auto holds = [&] (float plain) {
        return ! std::isnan (plain) && std::abs (parameter.convertTo0to1 (plain) - normalised) <= sameValue;
    };
    return holds (hostValues[i].load()) || (! ownWrite[i].load() && holds (pluginRead (i)));
}
} // namespace velmora::lv2
