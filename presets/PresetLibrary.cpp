#include "presets/PresetLibrary.h"

#include "presets/FactoryPresets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>

namespace velmora
{
namespace
{
constexpr const char* extension = ".vstpreset";

// Invalid bytes shown as question marks, so the menu can still name the file.
juce::String readableName (const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size()))
        return juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size());
    juce::String name;
    for (auto c : bytes)
        name += (unsigned char) c < 0x80 ? juce::String::charToString ((juce::juce_wchar) c) : juce::String ("?");
    return name;
}

juce::String quoted (const juce::String& name)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + name + juce::String::fromUTF8 ("\xe2\x80\x9d");
}

struct DirectoryCloser
{
    void operator() (DIR* directory) const { closedir (directory); }
};

bool renameFile (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

PresetLibrary::PresetLibrary (juce::File folder) : userFolder (std::move (folder)) {}

juce::File PresetLibrary::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets/Vantel/Velmora");
}

juce::File PresetLibrary::fileFor (const juce::String& name) const
{
    return userFolder.getChildFile (name + extension);
}

std::vector<PresetLibrary::Preset> PresetLibrary::scan() const
{
    std::vector<Preset> presets;
    // The raw names, so that a name that is not UTF-8 is seen as such.
    std::unique_ptr<DIR, DirectoryCloser> directory { opendir (userFolder.getFullPathName().toRawUTF8()) };
    if (directory == nullptr)
        return presets;

    const auto extensionLength = std::strlen (extension);
    while (const auto* entry = readdir (directory.get()))
    {
        const std::string fileName (entry->d_name);
        if (entry->d_type == DT_DIR || fileName.empty() || fileName[0] == '.' || fileName.size() <= extensionLength
            || ! juce::String (fileName.substr (fileName.size() - extensionLength)).equalsIgnoreCase (extension))
            continue;

        const auto stem = fileName.substr (0, fileName.size() - extensionLength);
        Preset preset { readableName (stem), {}, {} };
        if (findFactoryPreset (preset.name) != nullptr)
            continue;
        if ((int) presets.size() >= maximumPresets)
            break;

        if (! juce::CharPointer_UTF8::isValidString (stem.c_str(), (int) stem.size()))
            preset.content.problem = "its file name is not valid UTF-8";
        else
        {
            preset.file = fileFor (preset.name);
            preset.content = readVstPresetFile (preset.file);
        }
        presets.push_back (std::move (preset));
    }

    std::sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b)
               { return a.name.compareNatural (b.name) < 0; });
    return presets;
}

juce::String PresetLibrary::nameProblem (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A preset needs a name.";
    if (name != name.trim())
        return "A preset name cannot begin or end with a space.";
    if (name.startsWithChar ('.'))
        return "A preset name cannot begin with a dot.";
    if (name.length() > PresetProperties::maximumNameLength)
        return "A preset name can have at most " + juce::String (PresetProperties::maximumNameLength) + " characters.";
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return "A preset name cannot contain control characters.";
    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return "A preset name cannot contain any of  / \\ : * ? \" < > |";
    return {};
}

PresetLibrary::Result PresetLibrary::checkNewName (const juce::String& name) const
{
    if (const auto problem = nameProblem (name); problem.isNotEmpty())
        return { Outcome::invalidName, problem };
    if (findFactoryPreset (name) != nullptr)
        return { Outcome::factoryName, quoted (name) + " is a factory preset. Please choose another name." };
    return { Outcome::done, {} };
}

PresetLibrary::Result PresetLibrary::cannotWrite (const juce::String& what) const
{
    return { Outcome::cannotWrite, "Velmora cannot " + what + " in the preset folder " + userFolder.getFullPathName()
                                       + ". Check that the folder exists and that you may write to it. "
                                         "Nothing already saved was changed." };
}

PresetLibrary::Result PresetLibrary::save (const juce::String& name, const juce::MemoryBlock& fileContent, bool overwrite) const
{
    if (const auto check = checkNewName (name); check.outcome != Outcome::done)
        return check;
    const auto target = fileFor (name);
    if (target.exists() && ! overwrite)
        return { Outcome::exists, "A preset named " + quoted (name) + " already exists. Replace it?" };
    if (target.isDirectory())
        return cannotWrite ("save " + quoted (name));

    if (! userFolder.createDirectory().wasOk())
        return cannotWrite ("save " + quoted (name));

    const auto temporary = userFolder.getChildFile ("." + name + extension + ".part");
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
            written = out.write (fileContent.getData(), fileContent.getSize()) && (out.flush(), out.getStatus().wasOk());
    }
    if (! written || ! renameFile (temporary, target))
    {
        temporary.deleteFile();
        return cannotWrite ("save " + quoted (name));
    }
    return { Outcome::done, {} };
}

PresetLibrary::Result PresetLibrary::rename (const juce::String& from, const juce::String& to) const
{
    const auto source = fileFor (from);
    if (nameProblem (from).isNotEmpty() || ! source.existsAsFile())
        return { Outcome::missing, "The preset " + quoted (from) + " is no longer in the preset folder." };
    if (const auto check = checkNewName (to); check.outcome != Outcome::done)
        return check;
    const auto target = fileFor (to);
    // A change of case only is a rename of the same file.
    if (target.exists() && ! from.equalsIgnoreCase (to))
        return { Outcome::exists, "A preset named " + quoted (to) + " already exists. Please choose another name." };
    if (! renameFile (source, target))
        return cannotWrite ("rename " + quoted (from));
    return { Outcome::done, {} };
}

PresetLibrary::Result PresetLibrary::remove (const juce::String& name) const
{
    if (findFactoryPreset (name) != nullptr)
        return { Outcome::factoryName, quoted (name) + " is a factory preset and cannot be deleted." };
    const auto file = fileFor (name);
    if (nameProblem (name).isNotEmpty() || ! file.existsAsFile())
        return { Outcome::missing, "The preset " + quoted (name) + " is no longer in the preset folder." };
    if (! file.deleteFile())
        return cannotWrite ("delete " + quoted (name));
    return { Outcome::done, {} };
}
} // namespace velmora
