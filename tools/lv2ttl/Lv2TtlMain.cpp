// Writes the LV2 bundle's TTL files from the parameter table and the factory
// presets, beside the plug-in's library:
//
//   velmora_lv2ttl <bundle folder> <library file name> <project version> <homepage>

#include "PluginTurtle.h"

#include "presets/FactoryPresets.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: velmora_lv2ttl <bundle folder> <library file name> <project version> <homepage>\n";
        return 1;
    }
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    velmora::turtle::BundleFacts facts { juce::String::fromUTF8 (argv[2]), 0, 0, juce::String::fromUTF8 (argv[4]) };
    if (! velmora::turtle::lv2Version (argv[3], facts))
    {
        std::cerr << "velmora_lv2ttl: error: the version is not major.minor.patch: " << argv[3] << "\n";
        return 1;
    }
    if (const auto problems = velmora::checkFactoryPresets(); ! problems.isEmpty())
    {
        std::cerr << "velmora_lv2ttl: error: " << problems.joinIntoString ("; ") << "\n";
        return 1;
    }

    // Files of presets renamed or dropped go too.
    for (const auto& old : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        old.deleteFile();
    if (! bundle.createDirectory())
        return 1;
    for (const auto& [name, text] : velmora::turtle::bundleFiles (facts))
        if (! bundle.getChildFile (name).replaceWithText (text, false, false, "\n"))
        {
            std::cerr << "velmora_lv2ttl: error: cannot write " << bundle.getChildFile (name).getFullPathName() << "\n";
            return 1;
        }
    return 0;
}
