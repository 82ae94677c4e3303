/*
 * Stores the host's port pointers and turns its blocks into calls on the processor. The audio
 * ports must be connected and activate() called before run(), which slices through those pointers
 * without checking them. Each run() reads the controls and the host's time once, so they hold for
 * the whole block. A slice is then processed directly in the output buffers, or goes through two
 * scratch buffers while the bypass is involved.
 */
#include "lv2/PluginInstance.h"

#include "lv2/ProcessorCreation.h"
#include "processor/VelmoraProcessor.h"

#include <algorithm>

namespace velmora::lv2
{
namespace
{
// The guard keeps std::copy's rule that the destination must not begin inside the source range.
void copyUnlessSame (const float* from, float* to, int length) noexcept
{
    if (from != to)
        std::copy (from, from + length, to);
}
} // namespace

PluginInstance::PluginInstance (double rate, const LV2_URID_Map* map)
    : processor (createProcessor()),
      controls (*processor),
      hostTime (map),
      stateKeys (map != nullptr ? std::optional<StateKeys> (*map) : std::nullopt),
      sampleRate (rate)
{
    // The processor keeps a plain pointer to hostTime, so the destructor resets the processor
    // while that member still exists.
    processor->setPlayHead (&hostTime);
    announcer.startTimerHz (20);
}

PluginInstance::~PluginInstance()
{
    // Held to the end of the destructor, so no announcement can be running on the message thread
    // while the processor goes.
    const juce::MessageManagerLock messageThread;
    announcer.stopTimer();
    processor.reset();
}

void PluginInstance::connect (uint32_t port, void* data) noexcept
{
    if (controls.connect (port, static_cast<const float*> (data)))
        return;
    // With audioIn at 20, port 21 becomes inputs[1]; an index that matches nothing is ignored.
    if (port == Ports::time)
        hostTime.connect (data);
    else if (port >= Ports::audioIn && port < Ports::audioIn + Ports::channels)
        inputs[port - Ports::audioIn] = static_cast<const float*> (data);
    else if (port >= Ports::audioOut && port < Ports::audioOut + Ports::channels)
        outputs[port - Ports::audioOut] = static_cast<float*> (data);
}

// The ports as they stand now reach the engine before it settles its
// smoothers; a CLEAR held meanwhile has nothing to clear. The time port's
// events are only there in run().
void PluginInstance::activate()
{
    const auto switches = controls.read();
    processor->setRateAndBufferSizeDetails (sampleRate, sliceLength);
    processor->prepareToPlay (sampleRate, sliceLength);
    bypass.prepare (sampleRate, switches.enabled);
}

void PluginInstance::run (uint32_t numSamples) noexcept
{
    const auto switches = controls.read();
    hostTime.read();
    if (switches.clearPressed)
        processor->requestClear();
    if (switches.newLayerPressed)
        processor->requestRefreeze();
    processor->setNonRealtime (switches.freeWheeling);
    bypass.setEnabled (switches.enabled);
    // 2500 samples run as 1024, 1024 and 452; a block of 0 has moved the controls but processes
    // nothing.
    for (uint32_t start = 0; start < numSamples; start += (uint32_t) sliceLength)
        processSlice ((int) start, (int) std::min (numSamples - start, (uint32_t) sliceLength));
}

void PluginInstance::processSlice (int start, int length) noexcept
{
    const float* in[] { inputs[0] + start, inputs[1] + start };
    float* out[] { outputs[0] + start, outputs[1] + start };
    if (bypass.fullyOn())
    {
        for (int ch = 0; ch < Ports::channels; ++ch)
            copyUnlessSame (in[ch], out[ch], length);
        juce::AudioBuffer<float> block (out, Ports::channels, length);
        processor->processBlock (block, noMidi);
        return;
    }
    crossfadeSlice (in, out, length);
}

// While the bypass fades or holds, the engine hears the input until the fade
// has ended and silence after it, so that its tail dies away (and it falls
// asleep) while bypassed.
void PluginInstance::crossfadeSlice (const float* const* in, float* const* out, int length) noexcept
{
    // Decided once per slice, so a fade ending midway still feeds input to the slice's end.
    const bool silent = bypass.fullyOff();
    for (int ch = 0; ch < Ports::channels; ++ch)
    {
        // Both inputs are copied before any output is written, as they may share memory.
        dry.copyFrom (ch, 0, in[ch], length);
        if (silent)
            processed.clear (ch, 0, length);
        else
            processed.copyFrom (ch, 0, in[ch], length);
    }
    juce::AudioBuffer<float> block (processed.getArrayOfWritePointers(), Ports::channels, length);
    processor->processBlock (block, noMidi);

    for (int i = 0; i < length; ++i)
    {
        // Drawn once per sample frame, so both channels get the same share and the fade keeps its
        // speed.
        const float share = bypass.next();
        for (int ch = 0; ch < Ports::channels; ++ch)
        {
            const float d = dry.getSample (ch, i);
            // Dry 0.2, processed 0.6 and share 0.25 give 0.3.
            out[ch][i] = d + share * (processed.getSample (ch, i) - d);
        }
    }
}

LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (! stateKeys)
        return LV2_STATE_ERR_NO_FEATURE;
    return saveState (*processor, controls, *stateKeys, store, handle);
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (! stateKeys)
        return LV2_STATE_ERR_NO_FEATURE;
    return restoreState (*processor, controls, *stateKeys, retrieve, handle);
}
} // namespace velmora::lv2
