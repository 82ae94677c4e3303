// Writes the factory presets as the files VST3 hosts read, from the table in
// presets/FactoryPresets.cpp, after checking the table against the parameter
// table: one "<name>.vstpreset" per preset. (The LV2 bundle's presets are
// written with its other TTL files, by tools/lv2ttl.)
//
//   velmora_presets --vst3 folder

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
    juce::File vst3Folder;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i + 1]));
        if (option == "--vst3")
            vst3Folder = path;
    }
    if (vst3Folder == juce::File())
    {
        std::cerr << "usage: velmora_presets --vst3 folder\n";
        return 1;
    }

    if (const auto problems = velmora::checkFactoryPresets(); ! problems.isEmpty())
    {
        for (const auto& problem : problems)
            std::cerr << "velmora_presets: error: " << problem << "\n";
        return 1;
    }

    if (! recreateFolder (vst3Folder))
    {
        std::cerr << "velmora_presets: error: cannot create the output folder\n";
        return 1;
    }
    for (const auto& preset : velmora::factoryPresets())
    {
        const auto file = velmora::vstPresetFile (velmora::factoryPresetState (preset), preset.name);
        if (! writeFile (vst3Folder.getChildFile (juce::String (preset.name) + ".vstpreset"), file.getData(), file.getSize()))
            return 1;
    }
    std::cout << "wrote " << velmora::factoryPresets().size() << " presets into " << vst3Folder.getFullPathName() << "\n";
    return 0;
}
