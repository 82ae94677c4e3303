#pragma once

#include "presets/Preset.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora
{
// The user's presets: .vstpreset files in one folder, the folder VST3 hosts
// browse for this plug-in, so the editor and the host see the same files.
// Every format uses it. Files named like a factory preset are the installed
// copies of the factory table and are left to it.
//
// Names that differ only in letter case are one preset, and every path is the
// folder and a name this class checked or read from the folder: no name is
// interpreted on the way (~, .., /), so nothing outside the folder is touched.
class PresetLibrary
{
public:
    // A category's library knows its subfolder's name, which its presets carry.
    explicit PresetLibrary (juce::File folder, juce::String categoryName = {});

    // The platform's user preset folder (PresetFolders::user).
    static juce::File defaultFolder();

    const juce::File& folder() const noexcept { return userFolder; }

    // The folder's presets by name (case-insensitively), each read and checked.
    // Whatever else the folder holds (pipes, devices, links, huge or unreadable
    // files) is listed with the reason it cannot be loaded; folders are not
    // listed. Only reads: nothing in the folder changes.
    std::vector<Preset> scan() const;

    // The preset scan() lists under this name or one differing only in case.
    std::optional<Preset> find (const juce::String& name) const;
    // The preset a scan listed as loadable, read from its file without looking
    // through the folder; as find() does when that file is no longer there.
    std::optional<Preset> findListed (const juce::String& listedName) const;

    // The folder's subfolders whose names could be a preset's, sorted: each
    // holds a category of presets, a library of its own.
    std::vector<juce::String> categories() const;
    PresetLibrary category (const juce::String& name) const;

    // Takes away what an interrupted save left behind (a save does it first).
    void removeStaleTemporaries() const;

    // Saved durably: a preset is either kept whole or replaced whole. Over a
    // preset of the same name in another case, the one file is replaced and
    // takes the new case.
    Result save (const juce::String& name, const juce::MemoryBlock& fileContent, bool overwrite) const;
    // The file is written again with the new name in its state.
    Result rename (const juce::String& from, const juce::String& to) const;
    Result remove (const juce::String& name) const;

    enum class Edit
    {
        rename,
        remove
    };
    // Factory presets stay as they are: only the user's own are renamed or deleted.
    static Result mayEdit (const juce::String& name, Edit);

    // The preset's file, or where a new one of that name goes; no file for a name that cannot be one.
    juce::File fileFor (const juce::String& name) const;

private:
    struct FileName;
    std::vector<FileName> fileNames() const;
    std::optional<FileName> existing (const juce::String& name) const;
    VstPresetContent read (const FileName&) const;
    // sameName: the listed file whose name this one's equals but for case.
    Preset examine (const FileName&, const FileName* sameName) const;
    bool store (const std::optional<FileName>& current, const juce::String& name, const juce::MemoryBlock& fileContent) const;

    Result checkNewName (const juce::String& name) const;
    Result cannotWrite (const juce::String& what) const;
    std::string folderPath() const;
    juce::File fileNamed (const std::string& fileName) const;

    juce::File userFolder;
    juce::String categoryName;
};
} // namespace velmora
