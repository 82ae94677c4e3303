#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Settings.h"

#include <array>
#include <atomic>

// One parameter of the plug-in, declared once: its ID, name, range, step,
// centre, default, unit and texts, and the engine setting it drives. The
// layout, the cached references, the editor and the render tool all read the
// table of these entries; the host sees the parameters in its order.
struct ParameterEntry
{
    enum class Kind
    {
        continuous,
        choice,
        toggle,
        // A momentary control: a step from off to on acts once; it drives no
        // setting, is saved off and never belongs to a preset.
        trigger
    };

    // What a value measures; the LV2 ports name it through the units extension.
    enum class Unit
    {
        none,
        milliseconds,
        seconds,
        hertz,
        percent,
        decibels
    };

    using ToText = juce::String (*) (float value, int maximumLength);
    using FromText = float (*) (const juce::String& text);
    using Choices = juce::StringArray (*)();
    // Decodes a plain value into the engine's setting: a number as it is, a
    // choice into its enum, a toggle into a bool.
    using Write = void (*) (velmora::Settings&, float plain);

    const char* id;
    const char* name;
    Kind kind;
    velmora::Range range;
    float step; // 0: continuous
    float centre; // the value at mid-travel
    float defaultValue;
    Unit unit;
    ToText toText; // continuous parameters only
    FromText fromText;
    Choices choices; // choice parameters only
    Write write;

    // The unit a host shows beside the value: none for hertz, whose texts
    // ("150 Hz", "4.5 kHz") carry their own.
    const char* label() const noexcept;

    // The skew of a range whose mid-travel sits at `centre`, as JUCE's setSkewForCentre computes it.
    float skew() const noexcept;
};

namespace Parameters
{
// How code names a parameter: one handle per table entry, in table order.
enum class Handle
{
    preDelay,
    size,
    decay,
    damping,
    modulation,
    pitch,
    shimmer,
    lowCut,
    highCut,
    mix,
    output,
    shifter,
    freeze,
    freezeMode,
    bloom,
    duck,
    width,
    clear,
    preDelaySync,
    preDelayNote,
    newLayer
};

inline constexpr int count = (int) Handle::newLayer + 1;

// A handle's place in the table, and back.
constexpr size_t indexOf (Handle handle) noexcept { return (size_t) handle; }
constexpr Handle handleAt (size_t index) noexcept { return (Handle) index; }

const std::array<ParameterEntry, count>& table();

const ParameterEntry& entry (Handle);
// The handle of an entry of the table.
Handle handleOf (const ParameterEntry&);

// The entry of an ID, or null: for IDs that come from outside (files, command lines).
const ParameterEntry* find (juce::StringRef id);

// A choice's index as the engine and the editor take it: the nearest whole
// number within the range, a tie going to the even one. A toggle is on above
// half way.
int choiceIndex (velmora::Range, float plain) noexcept;
int choiceIndex (Handle, float plain) noexcept;
constexpr bool isOn (float plain) noexcept { return plain > 0.5f; }
bool isTrigger (Handle);

// The tree's parameter of a handle.
juce::RangedAudioParameter& in (juce::AudioProcessorValueTreeState&, Handle);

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
    // A toggle or trigger's raw value, on or off.
    bool isOn (Handle) const noexcept;

private:
    std::array<std::atomic<float>*, count> values {};
};
} // namespace Parameters
