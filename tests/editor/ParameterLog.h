/*
 * Counts the changes and gestures one parameter reports, registered as a listener from
 * construction to destruction, and reads or sets parameters in their own units.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora::test
{
// Records the values and gestures a parameter reports while the log is alive.
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    // The parameter must outlive the log, which unregisters through this reference.
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    int gestureBegins = 0;
    int gestureEnds = 0;
    int valueChanges = 0;

private:
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }

    juce::AudioProcessorParameter& parameter;
};

inline float plainValue (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

inline void setPlainValue (juce::RangedAudioParameter& p, float value)
{
    // Goes by the host notification, so listeners such as the log hear of it; no gesture surrounds
    // it.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}
} // namespace velmora::test
