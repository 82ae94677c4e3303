#pragma once

#include "presets/PresetState.h"
#include "presets/Result.h"

namespace velmora
{
// What a .vstpreset file holds for this plug-in, or why it cannot be loaded.
struct VstPresetContent
{
    Result status; // cannotRead, with why, when it cannot be loaded
    PresetValues values {}; // parameters the file does not name take their defaults
    juce::String name; // as its state names it

    bool ok() const noexcept { return status.wasOk(); }
};

struct VstPresetLimits
{
    // A preset is a few KiB; the state inside may be at most the state reader's cap.
    static constexpr juce::int64 maximumFileBytes = 2 << 20;
    static constexpr int maximumChunks = 64;
};

// Reads a .vstpreset file's bytes: the header, class ID and chunk list are
// checked against the file's length, and the component state goes through
// the strict state reader. Either every value comes out or none.
VstPresetContent readVstPreset (const void* data, size_t size);

// The same for a file on disk: only a regular file, or a link to one, is read,
// and no more of it than the cap.
VstPresetContent readVstPresetFile (const juce::File& file);
} // namespace velmora
