#pragma once

// JUCE inside a host that knows nothing of it: the message manager and a
// thread that dispatches its messages (the parameter tree's timer, the preset
// manager's change messages), shared by every instance in the process. The
// first instance starts them, the last one shuts them down, so the library
// can be unloaded and loaded again.
namespace velmora::lv2
{
class JuceRuntime
{
public:
    JuceRuntime();
    ~JuceRuntime();

    JuceRuntime (const JuceRuntime&) = delete;
    JuceRuntime& operator= (const JuceRuntime&) = delete;
};
} // namespace velmora::lv2
