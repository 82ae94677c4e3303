#pragma once

#include "lv2/BypassFade.h"
#include "lv2/ControlPorts.h"
#include "lv2/HostTime.h"
#include "lv2/JuceRuntime.h"
#include "lv2/PortLayout.h"
#include "lv2/StateInterface.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <memory>
#include <optional>

class VelmoraProcessor;

namespace velmora::lv2
{
// One instance of the LV2 plug-in: the product's processor, exactly as the
// VST3 runs it, fed from the ports. Blocks of any length (0 too) run in slices
// of at most sliceLength samples, so that nothing depends on the host's block size.
class PluginInstance
{
public:
    static constexpr int sliceLength = 1024;

    // Without a URID map the plug-in runs, but cannot save or restore its state.
    PluginInstance (double sampleRate, const LV2_URID_Map*);
    ~PluginInstance();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function, LV2_State_Handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function, LV2_State_Handle);

    // For the editor, through the host's instance access.
    VelmoraProcessor& getProcessor() noexcept { return *processor; }
    const ControlPorts& controlPorts() const noexcept { return controls; }

private:
    // The ports' moves reach the parameters' listeners a few times a second.
    struct Announcer : juce::Timer
    {
        explicit Announcer (ControlPorts& c) : controls (c) {}
        void timerCallback() override { controls.announceMoves(); }
        ControlPorts& controls;
    };

    void processSlice (int start, int length) noexcept;
    void crossfadeSlice (const float* const* in, float* const* out, int length) noexcept;

    JuceRuntime runtime;
    std::unique_ptr<VelmoraProcessor> processor;
    ControlPorts controls;
    HostTime hostTime;
    Announcer announcer { controls };
    const std::optional<StateKeys> stateKeys;
    BypassFade bypass;
    const double sampleRate;

    std::array<const float*, Ports::channels> inputs {};
    std::array<float*, Ports::channels> outputs {};
    // The dry input while bypassing (the host may pass one buffer as input and output) and the processed signal.
    juce::AudioBuffer<float> dry { Ports::channels, sliceLength };
    juce::AudioBuffer<float> processed { Ports::channels, sliceLength };
    juce::MidiBuffer noMidi;
};
} // namespace velmora::lv2
