#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A press of a trigger control (CLEAR, a new layer) from the editor: the
// control goes on and, a moment later, off again, as one gesture, so that the
// host records it as a foot switch's press and the LV2's port holds it long
// enough for the plug-in to read it.
class TriggerPress : private juce::Timer
{
public:
    explicit TriggerPress (juce::RangedAudioParameter&);
    ~TriggerPress() override;

    // A press while one is held lets go and presses again.
    void press();

    static constexpr int holdMilliseconds = 100;

private:
    void timerCallback() override;
    void release();

    juce::RangedAudioParameter& parameter;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (TriggerPress)
};
