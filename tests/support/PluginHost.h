#pragma once

#include "hosting/Vst3Path.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace velmora::test
{
// The VST3 bundle is identified by its path.
struct Vst3Bundle
{
    using Format = juce::VST3PluginFormat;
    static constexpr const char* environmentVariable = "VELMORA_VST3_BUNDLE";
    static constexpr const char* builtPath = VELMORA_VST3_BUNDLE;

    static juce::String identifier (Format&, const juce::File& bundle) { return vst3PathToOpen (bundle); }
};

// The LV2 plug-in is identified by its URI, after JUCE's hosting has read the
// bundles in the plug-in's folder: the plug-in and its presets.
struct Lv2Bundle
{
    using Format = juce::LV2PluginFormat;
    static constexpr const char* environmentVariable = "VELMORA_LV2_BUNDLE";
    static constexpr const char* builtPath = VELMORA_LV2_BUNDLE;

    static juce::String identifier (Format& format, const juce::File& bundle)
    {
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        return JucePlugin_LV2URI;
    }
};

// Loads the built bundle (or the copy the environment variable names, an
// installed one, say) through JUCE's hosting, as a DAW does.
template <typename Bundle>
struct BasicPluginHost
{
    typename Bundle::Format format;

    static juce::File bundle()
    {
        const auto overridden = juce::SystemStats::getEnvironmentVariable (Bundle::environmentVariable, {});
        return juce::File (overridden.isNotEmpty() ? overridden : juce::String (Bundle::builtPath));
    }

    std::unique_ptr<juce::PluginDescription> describe()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, Bundle::identifier (format, bundle()));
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

using PluginHost = BasicPluginHost<Vst3Bundle>;
using LV2PluginHost = BasicPluginHost<Lv2Bundle>;
} // namespace velmora::test
