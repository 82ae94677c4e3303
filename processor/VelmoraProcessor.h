#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "engine/Engine.h"
#include "parameters/ParameterTable.h"
#include "presets/PresetManager.h"
#include "processor/TriggerStep.h"

// The plug-in as a host sees it: identity, buses, parameters, saved state and
// the editor. Once per block it reads the parameters into the engine's
// settings and lets the engine process the block.
class VelmoraProcessor : public juce::AudioProcessor
{
public:
    // The user's presets live in userPresetFolder; tests give their own.
    explicit VelmoraProcessor (juce::File userPresetFolder = velmora::PresetLibrary::defaultFolder());
    ~VelmoraProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Velmora"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    double getTailLengthSeconds() const override { return 60.0; }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // One nameless program; the LV2 wrapper writes each program into the
    // plug-in's manifest as a preset, so there it reports none and the named
    // factory presets of the preset bundle are the only ones listed.
    int getNumPrograms() override { return wrapperType == wrapperType_LV2 ? 0 : 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // CLEAR, and FREEZE pressed while frozen: taken at the start of the next
    // block, asked for directly or by a step of the `clear` and `newLayer` controls.
    void requestClear() noexcept { engine.requestClear(); }
    void requestRefreeze() noexcept { engine.requestRefreeze(); }
    bool clearRequestWaiting() const noexcept;
    bool refreezeRequestWaiting() const noexcept;

    // The tempo the host gave with the last block, in bpm; 0 when it gave none
    // (a synced pre-delay then reads its note at 120 bpm). Unknown until a
    // block has run (an LV2 editor's own processor never runs one).
    float hostTempo() const noexcept { return lastHostTempo.load (std::memory_order_relaxed); }
    bool hostTempoKnown() const noexcept { return tempoKnown.load (std::memory_order_relaxed); }

    // The spectrum display's data: filled while a display is active.
    const velmora::Engine::SpectrumTaps& spectrumTaps() const noexcept { return engine.spectrumTaps(); }
    void setAnalyserActive (bool active) noexcept { engine.setSpectrumTapsActive (active); }
    bool isAnalyserActive() const noexcept { return engine.spectrumTapsActive(); }

    // Whether the last block found the engine asleep; read on the audio thread (the soak watches it).
    bool engineAsleep() const noexcept { return engine.isAsleep(); }

    juce::AudioProcessorValueTreeState apvts;
    std::atomic<float> accentHue { 0.0f };
    // The editor's preset bar and its presets; message thread only.
    velmora::PresetManager presets;

private:
    float tempoFromPlayHead() const noexcept;
    bool triggersFromParameters() const noexcept;
    void takeTriggers() noexcept;

    Parameters::References parameters;
    velmora::Engine engine;
    TriggerStep clearStep { Parameters::in (apvts, Parameters::Handle::clear) };
    TriggerStep newLayerStep { Parameters::in (apvts, Parameters::Handle::newLayer) };
    std::atomic<float> lastHostTempo { 0.0f };
    std::atomic<bool> tempoKnown { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraProcessor)
};
