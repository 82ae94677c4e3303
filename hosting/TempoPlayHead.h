#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace velmora
{
// A host's transport at a tempo, or at none: the play head the tests and
// tools hand the plug-in to stand in for a DAW's.
struct TempoPlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};
} // namespace velmora
