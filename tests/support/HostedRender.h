#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/VelmoraProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace velmora::test
{
// The plug-in's own parameter with this ID, for its range and mapping.
inline juce::RangedAudioParameter* referenceParameter (const juce::String& parameterId)
{
    static const VelmoraProcessor reference;
    return reference.apvts.getParameter (parameterId);
}

inline bool mapsLinearly (juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "LV2";
}

// The hosted parameter with this ID: JUCE's VST3 hosting keeps the plug-in's
// order; its LV2 hosting names each parameter after its control port's
// symbol, "sym:<ID>".
inline juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterId)
{
    if (! mapsLinearly (plugin))
        return plugin.getParameters()[referenceParameter (parameterId)->getParameterIndex()];
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == "sym:" + parameterId)
                return parameter;
    return nullptr;
}

// Sets a hosted parameter to a plain value. JUCE's VST3 wrapper exchanges the
// plug-in's own normalised values; JUCE's LV2 hosting maps the plain range
// linearly, as the LV2 wrapper's ports describe it.
inline void setPlainValue (juce::AudioPluginInstance& plugin, const juce::String& parameterId, float plain)
{
    auto* parameter = referenceParameter (parameterId);
    const auto& range = parameter->getNormalisableRange();
    auto* hosted = hostedParameter (plugin, parameterId);
    hosted->beginChangeGesture();
    hosted->setValueNotifyingHost (mapsLinearly (plugin) ? (plain - range.start) / (range.end - range.start)
                                                         : parameter->convertTo0to1 (plain));
    hosted->endChangeGesture();
}

// The plain value a hosted parameter holds, by the same mappings.
inline float plainValue (juce::AudioPluginInstance& plugin, const juce::String& parameterId)
{
    auto* parameter = referenceParameter (parameterId);
    const auto& range = parameter->getNormalisableRange();
    const float normalised = hostedParameter (plugin, parameterId)->getValue();
    return mapsLinearly (plugin) ? range.start + normalised * (range.end - range.start) : parameter->convertFrom0to1 (normalised);
}

// Runs stereo audio through the plug-in in blocks, after `warmUpSeconds` of
// silence (parameter changes reach both wrappers by then and every smoother
// has settled), and returns the output for the input's length. `beforeBlock`
// is called with each block's first input sample, for changes on the way.
inline juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                               double sampleRate, double warmUpSeconds = 0.5,
                                               const std::function<void (int)>& beforeBlock = {})
{
    constexpr int blockSize = 512;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin.setBusesLayout (stereo);
    plugin.prepareToPlay (sampleRate, blockSize);

    const int warmUp = (int) std::ceil (warmUpSeconds * sampleRate / blockSize) * blockSize;
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = -warmUp; start < input.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, input.getNumSamples() - start);
        block.setSize (2, n, false, false, true);
        block.clear();
        if (start >= 0 && beforeBlock)
            beforeBlock (start);
        if (start >= 0)
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
        plugin.processBlock (block, midi);
        if (start >= 0)
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
    }
    plugin.releaseResources();
    return output;
}

// A test input: a short decaying noise burst, then a chord, then silence.
inline juce::AudioBuffer<float> burstAndChord (double sampleRate, double seconds)
{
    juce::AudioBuffer<float> input (2, (int) (seconds * sampleRate));
    input.clear();
    juce::Random random (7);
    const int burst = (int) (0.05 * sampleRate), chord = (int) (0.6 * sampleRate);
    for (int i = 0; i < std::min (burst + chord, input.getNumSamples()); ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const double t = (double) i / sampleRate;
            const float x = i < burst ? 0.5f * (random.nextFloat() * 2.0f - 1.0f) * (float) (1.0 - (double) i / burst)
                                      : (float) (0.15 * (std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)
                                                         + std::sin (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 415.3 : 494.0) * t)));
            input.setSample (ch, i, x);
        }
    return input;
}
} // namespace velmora::test
