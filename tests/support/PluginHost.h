#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::test
{
// Loads the built Velmora.vst3 bundle through JUCE's VST3 hosting, as a DAW does.
struct PluginHost
{
    juce::VST3PluginFormat format;

    juce::File bundle() const { return juce::File (VELMORA_VST3_BUNDLE); }

    std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        if (found.isEmpty())
            return nullptr;
        return std::make_unique<juce::PluginDescription> (*found[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        const auto description = describe();
        if (description == nullptr)
            return nullptr;
        juce::String error;
        return format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
    }
};
} // namespace velmora::test
