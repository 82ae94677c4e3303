#pragma once

#include "parameters/ParameterTable.h"

#include <array>
#include <atomic>

namespace velmora::lv2
{
// Moves the processor's parameters from the audio thread without a lock: the
// parameter's value and the raw value the processor reads each block change
// at once, exactly as JUCE's listener chain would change them, so the engine
// smooths the move as it does for the VST3's automation. The listeners (the
// parameter tree, the preset manager) hear of it later, on the message thread.
class ParameterWriter
{
public:
    explicit ParameterWriter (juce::AudioProcessorValueTreeState&);

    // Audio thread.
    void set (Parameters::Handle, float plain) noexcept;

    // Message thread: the parameter tree takes the moved values and the
    // parameters' listeners hear of them.
    void announce();
    bool isAnnouncing() const noexcept { return announcing.load(); }

private:
    juce::AudioProcessorValueTreeState& tree;
    std::array<juce::RangedAudioParameter*, Parameters::count> parameters {};
    std::array<std::atomic<float>*, Parameters::count> rawValues {};
    std::array<std::atomic<bool>, Parameters::count> unannounced {};
    std::atomic<bool> announcing { false };
};
} // namespace velmora::lv2
