#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Settings.h"

#include <array>
#include <atomic>

// Every parameter of the plug-in, declared once: its ID, name, range, step,
// centre, default, unit and texts, and the engine setting it drives. The
// layout, the cached references, the editor's knobs and the render tool all
// read this table; the host sees the parameters in its order.
struct ParameterSpec
{
    enum class Kind
    {
        continuous,
        choice,
        toggle
    };

    using ToText = juce::String (*) (float value, int maximumLength);
    using FromText = float (*) (const juce::String& text);
    using Choices = juce::StringArray (*)();

    const char* id;
    const char* name;
    Kind kind;
    velmora::Range range;
    float step; // 0: continuous
    float centre; // the value at mid-travel
    float defaultValue;
    const char* label;
    ToText toText; // continuous parameters only
    FromText fromText;
    Choices choices; // choice parameters only
    float velmora::Settings::*setting;

    // The skew of a range whose mid-travel sits at `centre`, as JUCE's setSkewForCentre computes it.
    float skew() const noexcept;
};

namespace Parameters
{
inline constexpr int count = 17;

const std::array<ParameterSpec, count>& table();

// The entry of an ID, or null.
const ParameterSpec* find (juce::StringRef id);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// The engine settings of a fresh instance.
velmora::Settings defaults();

// "150 Hz", "4.5 kHz", "12.5 kHz": the frequency parameters' text, also shown
// by the spectrum display's handles.
juce::String frequencyText (float hz);

// The tree's raw values in table order, read once per block into engine settings.
class References
{
public:
    explicit References (juce::AudioProcessorValueTreeState&);

    velmora::Settings read() const noexcept;

private:
    std::array<std::atomic<float>*, count> values {};
};
} // namespace Parameters
