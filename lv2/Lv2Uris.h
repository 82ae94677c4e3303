#pragma once

#include <juce_core/juce_core.h>

// The LV2 plug-in's names: its URI (from the build, stable across releases), its UI's,
// its audio groups, the keys of its saved state and the URIs of its factory presets.
namespace velmora::lv2
{
inline const juce::String pluginUri { JucePlugin_LV2URI };

// The editor, as an X11 UI in the plug-in's own library.
inline const juce::String uiUri = pluginUri + "#ui";

// The processor's state as its XML text.
inline const juce::String stateKey = pluginUri + "#state";

// Where the JUCE-built plug-in kept the same state, base64-encoded: sessions
// and presets saved by it still load.
inline const juce::String legacyStateKey = pluginUri + ":StateString";

// The stereo input and output, each one group of the left and right audio ports.
inline const juce::String inputGroupUri = pluginUri + "#in";
inline const juce::String outputGroupUri = pluginUri + "#out";

// "Endless Pad Hall" -> "endless-pad-hall": a factory preset's file and URI name.
inline juce::String presetSlug (const juce::String& presetName)
{
    juce::String slug;
    for (auto c : presetName.toLowerCase())
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            slug << juce::String::charToString (c);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug << "-";
    return slug.trimCharactersAtEnd ("-");
}

// "endless-pad-hall" -> "<plug-in>/presets/endless-pad-hall".
inline juce::String presetUri (const juce::String& slug)
{
    return pluginUri + "/presets/" + slug;
}
} // namespace velmora::lv2
