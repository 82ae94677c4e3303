#include "lv2/PortBridge.h"

#include "lv2/PortLayout.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace velmora::lv2
{
PortBridge::PortBridge (VelmoraProcessor& p, const ControlPorts* ports) : processor (p), echo (ports)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i] = &Parameters::in (processor.apvts, Parameters::handleAt (i));
        parameters[i]->addListener (this);
    }
    bringPortsToParameters();
}

// A state restored before the editor opened holds against ports the host
// left where they were: they are brought to it, so that the host shows what
// sounds and saves it with the state.
void PortBridge::bringPortsToParameters()
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const float read = echo.pluginRead (i);
        const float normalised = parameters[i]->getValue();
        if (std::isnan (read) || ! echo.isNews (i, *parameters[i], normalised))
            continue;
        writeToPort (i, normalised);
    }
}

PortBridge::~PortBridge()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void PortBridge::portChanged (uint32_t port, float value)
{
    const auto handle = Ports::parameterAt (port);
    if (! handle || ! std::isfinite (value))
        return;
    const auto i = Parameters::indexOf (*handle);
    const float plain = Parameters::table()[i].range.clamp (value);
    if (! echo.hostSent (i, plain))
        return;
    // The host's thread never waits for JUCE's: the parameter follows later,
    // before anything queued after it (cleanup among them), to the host's
    // latest value, so that a burst of events never sets a stale one.
    juce::MessageManager::callAsync ([this, i] {
        auto& parameter = *parameters[i];
        const float normalised = parameter.convertTo0to1 (echo.hostValue (i));
        if (std::abs (parameter.getValue() - normalised) <= PortEcho::sameValue)
            return;
        // The host may have sent a newer value meanwhile: what is set here is
        // the host's all the same, and never written back.
        const auto applying = echo.applyingHostValue (i);
        parameter.setValueNotifyingHost (normalised);
    });
}

void PortBridge::deliver (LV2UI_Write_Function write, LV2UI_Controller controller, const LV2UI_Touch* touch)
{
    std::vector<Write> due;
    {
        const std::lock_guard<std::mutex> hold (queueLock);
        due.swap (queued);
    }
    // The host is called without the lock: it may send port events back at once.
    for (const auto& w : due)
    {
        if (w.kind == Write::Kind::value)
            write (controller, w.port, sizeof (float), 0, &w.value);
        else if (touch != nullptr)
            touch->touch (touch->handle, w.port, w.kind == Write::Kind::grab);
    }
}

int PortBridge::tableIndexOf (int parameterIndex) const noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getParameterIndex() == parameterIndex)
            return (int) i;
    return -1;
}

// Any thread: the editor, a preset and the message thread move parameters,
// and a host restoring a state does so on its own thread.
void PortBridge::parameterValueChanged (int parameterIndex, float normalised)
{
    const int i = tableIndexOf (parameterIndex);
    if (i >= 0 && echo.isNews ((size_t) i, *parameters[(size_t) i], normalised))
        writeToPort ((size_t) i, normalised);
}

void PortBridge::writeToPort (size_t i, float normalised)
{
    const float plain = parameters[i]->convertFrom0to1 (normalised);
    echo.writing (i, plain);
    queue ({ Write::Kind::value, Ports::parameter (Parameters::handleAt (i)), plain });
}

void PortBridge::parameterGestureChanged (int parameterIndex, bool starting)
{
    if (const int i = tableIndexOf (parameterIndex); i >= 0)
        queue ({ starting ? Write::Kind::grab : Write::Kind::release, Ports::parameter (Parameters::handleAt ((size_t) i)), 0.0f });
}

void PortBridge::queue (Write w)
{
    const std::lock_guard<std::mutex> hold (queueLock);
    queued.push_back (w);
}
} // namespace velmora::lv2
