// Windows' preset places, as VST3 hosts there look for them: the user's under
// Documents, the installed factory presets under ProgramData.
#include "presets/PresetFolders.h"

namespace velmora::PresetFolders
{
juce::File user()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets/Vantel/Velmora");
}

juce::File factory()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("VST3 Presets/Vantel/Velmora");
}
} // namespace velmora::PresetFolders
