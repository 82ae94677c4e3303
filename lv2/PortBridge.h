#pragma once

#include "lv2/PortEcho.h"
#include "parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/ui/ui.h>

#include <array>
#include <mutex>
#include <vector>

class VelmoraProcessor;

namespace velmora::lv2
{
class ControlPorts;

// Between the editor's processor and the host's control ports. Every move of
// a parameter the ports do not already hold (a knob, FREEZE, a preset, a
// restored state) becomes a write to its port; the host's port events move the
// parameters. A value the host sent, or the plug-in read from its port, is
// never written back (PortEcho judges), so nothing echoes. Writes queue here and reach the host
// on its GUI thread, in idle().
class PortBridge : private juce::AudioProcessorParameter::Listener
{
public:
    // pluginPorts: the plug-in's own ports through instance access, or null.
    PortBridge (VelmoraProcessor&, const ControlPorts* pluginPorts);
    ~PortBridge() override;

    // Host's GUI thread: a port's value as the host holds it.
    void portChanged (uint32_t port, float value);

    // Host's GUI thread: hands the queued writes and gestures to the host.
    void deliver (LV2UI_Write_Function, LV2UI_Controller, const LV2UI_Touch*);

private:
    struct Write
    {
        enum class Kind
        {
            value,
            grab,
            release
        };

        Kind kind;
        uint32_t port;
        float value;
    };

    void parameterValueChanged (int parameterIndex, float normalised) override;
    void parameterGestureChanged (int parameterIndex, bool starting) override;

    void bringPortsToParameters();
    int tableIndexOf (int parameterIndex) const noexcept;
    void writeToPort (size_t tableIndex, float normalised);
    void queue (Write);

    VelmoraProcessor& processor;
    PortEcho echo;
    std::array<juce::RangedAudioParameter*, Parameters::count> parameters {};

    std::mutex queueLock;
    std::vector<Write> queued;
};
} // namespace velmora::lv2
