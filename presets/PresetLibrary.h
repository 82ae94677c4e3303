#pragma once

#include "presets/VstPresetReader.h"

#include <vector>

namespace velmora
{
// The user's presets: .vstpreset files in one folder, the folder VST3 hosts
// browse for this plug-in, so the editor and the host see the same files.
// Every format uses it. Files named like a factory preset are the installed
// copies of the factory table and are left to it.
class PresetLibrary
{
public:
    explicit PresetLibrary (juce::File folder);

    // ~/.vst3/presets/Vantel/Velmora
    static juce::File defaultFolder();

    const juce::File& folder() const noexcept { return userFolder; }

    struct Preset
    {
        juce::String name;
        juce::File file;
        VstPresetContent content; // content.problem says why it cannot be loaded
    };

    // The folder's presets by name (case-insensitively), each read and checked.
    std::vector<Preset> scan() const;

    // Bounds the work a crowded folder can cause.
    static constexpr int maximumPresets = 1000;

    enum class Outcome
    {
        done,
        invalidName,
        factoryName,
        exists,
        missing,
        cannotWrite
    };

    struct Result
    {
        Outcome outcome;
        juce::String message; // for the user; empty when done
    };

    // Empty when the name can be a preset's file name; otherwise why not.
    static juce::String nameProblem (const juce::String& name);

    // Written beside its final name and then renamed over it, so an existing
    // preset is either kept whole or replaced whole.
    Result save (const juce::String& name, const juce::MemoryBlock& fileContent, bool overwrite) const;
    Result rename (const juce::String& from, const juce::String& to) const;
    Result remove (const juce::String& name) const;

    juce::File fileFor (const juce::String& name) const;

private:
    Result checkNewName (const juce::String& name) const;
    Result cannotWrite (const juce::String& what) const;

    juce::File userFolder;
};
} // namespace velmora
