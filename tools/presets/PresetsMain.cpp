// Writes the factory presets as files hosts read, from the table in
// presets/FactoryPresets.cpp, after checking the table against the
// parameter table.
//
//   velmora_presets --vst3 folder --lv2 Velmora.lv2
//
// The VST3 folder gets one "<name>.vstpreset" per preset; the LV2 preset
// bundle beside the given plug-in bundle gets manifest.ttl and one .ttl per preset.

#include "hosting/Lv2PresetBundle.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/VelmoraProcessor.h"

#include <iostream>

namespace
{
bool writeFile (const juce::File& file, const void* data, size_t size)
{
    if (file.replaceWithData (data, size))
        return true;
    std::cerr << "velmora_presets: error: cannot write " << file.getFullPathName() << "\n";
    return false;
}

bool recreateFolder (const juce::File& folder)
{
    if (folder.exists() && ! folder.deleteRecursively())
        return false;
    return folder.createDirectory().wasOk();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File vst3Folder, lv2Bundle;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i + 1]));
        if (option == "--vst3")
            vst3Folder = path;
        else if (option == "--lv2")
            lv2Bundle = path.getSiblingFile (velmora::lv2PresetBundleName);
    }
    if (vst3Folder == juce::File() || lv2Bundle == juce::File())
    {
        std::cerr << "usage: velmora_presets --vst3 folder --lv2 Velmora.lv2\n";
        return 1;
    }

    if (const auto problems = velmora::checkFactoryPresets(); ! problems.isEmpty())
    {
        for (const auto& problem : problems)
            std::cerr << "velmora_presets: error: " << problem << "\n";
        return 1;
    }

    if (! recreateFolder (vst3Folder) || ! recreateFolder (lv2Bundle))
    {
        std::cerr << "velmora_presets: error: cannot create the output folders\n";
        return 1;
    }
    for (const auto& preset : velmora::factoryPresets())
    {
        const auto file = velmora::vstPresetFile (velmora::factoryPresetState (preset), preset.name);
        if (! writeFile (vst3Folder.getChildFile (juce::String (preset.name) + ".vstpreset"), file.getData(), file.getSize()))
            return 1;
    }
    for (const auto& [name, text] : velmora::lv2PresetBundle())
        if (! writeFile (lv2Bundle.getChildFile (name), text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return 1;

    std::cout << "wrote " << velmora::factoryPresets().size() << " presets into " << vst3Folder.getFullPathName()
              << " and " << lv2Bundle.getFullPathName() << "\n";
    return 0;
}
