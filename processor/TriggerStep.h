#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A momentary control as the audio thread sees it once per block: a step from
// off to on acts once; holding it on does nothing more. A release heard from
// the parameter counts even when the press follows within the same block, so
// a quick second press from the editor is not lost.
class TriggerStep : private juce::AudioProcessorParameter::Listener
{
public:
    explicit TriggerStep (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~TriggerStep() override { parameter.removeListener (this); }

    // Audio thread: true on the block in which the control has stepped on.
    bool steps (bool on) noexcept { return on && ! wasOn.exchange (on, std::memory_order_relaxed); }
    // A control held on while the processor is prepared has nothing to act on.
    void settle (bool on) noexcept { wasOn.store (on, std::memory_order_relaxed); }
    // Any thread: whether the next block will take a step.
    bool waiting (bool on) const noexcept { return on && ! wasOn.load (std::memory_order_relaxed); }

private:
    void parameterValueChanged (int, float normalised) override
    {
        if (normalised < 0.5f)
            wasOn.store (false, std::memory_order_relaxed);
    }
    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& parameter;
    std::atomic<bool> wasOn { false };

    JUCE_DECLARE_NON_COPYABLE (TriggerStep)
};
