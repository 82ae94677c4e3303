#pragma once

#include <juce_core/juce_core.h>

// The LV2 plug-in's names: its URI (from the build, stable across releases), its UI's,
// the keys of its saved state and the URIs of its factory presets.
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

// "endless-pad-hall" -> "<plug-in>/presets/endless-pad-hall".
inline juce::String presetUri (const juce::String& slug)
{
    return pluginUri + "/presets/" + slug;
}
} // namespace velmora::lv2
