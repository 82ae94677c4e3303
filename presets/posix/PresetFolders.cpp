// Linux's preset places, as VST3 hosts there look for them.
#include "presets/PresetFolders.h"

namespace velmora::PresetFolders
{
juce::File user()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets/Vantel/Velmora");
}

juce::File factory()
{
    return juce::File ("/usr/share/vst3/presets/Vantel/Velmora");
}
} // namespace velmora::PresetFolders
