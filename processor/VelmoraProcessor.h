#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>

#include "engine/Allpass.h"
#include "engine/Fdn.h"
#include "engine/FrozenLayer.h"
#include "engine/GrainShifter.h"
#include "engine/PreDelay.h"
#include "engine/VocoderShifter.h"
#include "kit/SpectrumTap.h"

class VelmoraProcessor : public juce::AudioProcessor
{
public:
    VelmoraProcessor();
    ~VelmoraProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // "150 Hz", "4.5 kHz", "12.5 kHz": the text of the frequency parameters,
    // also shown by the spectrum display's handles.
    static juce::String frequencyText (float hz);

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

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr int currentStateVersion = 4;

    // One-shot requests of the editor's CLEAR and of FREEZE pressed while frozen;
    // the audio thread takes them at the start of its next block.
    void requestClear() noexcept { clearRequested.store (true); }
    void requestRefreeze() noexcept { refreezeRequested.store (true); }

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

    vantel::SpectrumTap inputTap, tailTap, frozenTap;
    std::atomic<bool> analyserActive { false };

    std::atomic<float> accentHue { 0.0f };

    // A parameter's plain value as the engine reads it: a value that is not a
    // number (a misbehaving host) reads as 0, which every mapping then clamps.
    static float readParameter (const std::atomic<float>* parameter) noexcept
    {
        const float value = parameter->load (std::memory_order_relaxed);
        return std::isfinite (value) ? value : 0.0f;
    }

    std::atomic<float>* preDelayParam = nullptr;
    std::atomic<float>* sizeParam = nullptr;
    std::atomic<float>* decayParam = nullptr;
    std::atomic<float>* dampingParam = nullptr;
    std::atomic<float>* modulationParam = nullptr;
    std::atomic<float>* pitchParam = nullptr;
    std::atomic<float>* shimmerParam = nullptr;
    std::atomic<float>* lowCutParam = nullptr;
    std::atomic<float>* highCutParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* shifterParam = nullptr;
    std::atomic<float>* freezeParam = nullptr;
    std::atomic<float>* freezeModeParam = nullptr;
    std::atomic<float>* bloomParam = nullptr;
    std::atomic<float>* duckParam = nullptr;
    std::atomic<float>* widthParam = nullptr;

    //==============================================================================
    // Engine state. Public so that tests and tools can observe the engine;
    // only the audio thread (and prepareToPlay) writes it.
    using Filter = juce::dsp::StateVariableTPTFilter<float>;
    using LinearSmoother = juce::SmoothedValue<float>;
    using FrequencySmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    double engineSampleRate = 48000.0;
    double frequencyLimit = 21600.0;

    velmora::PreDelay preDelay;
    std::array<std::array<velmora::Allpass, 4>, 2> diffusers;

    velmora::Fdn liveNetwork;
    float tankOutL = 0.0f, tankOutR = 0.0f;

    // Freeze engine
    bool frozen = false;
    bool dualFreeze = false;
    std::array<velmora::FrozenLayer, 2> layers;
    int activeLayer = -1;
    bool captureRequested = false;
    std::atomic<bool> refreezeRequested { false };
    velmora::Fdn stashNetwork;
    bool stashActive = false;
    float progressStep = 0.0f;
    float releaseStep = 0.0f;
    float fastReleaseStep = 0.0f;
    float livePowerL = 0.0f, livePowerR = 0.0f;
    float levelSmoothing = 0.0f;
    float correctionSmoothing = 0.0f;
    float liveFade = 1.0f;
    float liveFadeStep = 0.0f;

    // Shimmer path
    Filter shimmerBandLimit1, shimmerBandLimit2, shimmerHighPass;
    std::array<velmora::GrainShifter, 2> grainShifters;
    std::array<velmora::VocoderShifter, 2> vocoderShifters;
    LinearSmoother grainsMix, vocoderMix;

    // Tone filters and smoothers
    Filter lowCutFilter, highCutFilter;
    FrequencySmoother lowCutHz, highCutHz;
    LinearSmoother shimmerAmount, mixAmount, outputGain, duckAmount, widthAmount;
    LinearSmoother liveInputGain;

    // Bloom
    float shimmerPower = 0.0f;
    float bloomPower = 0.0f;
    float shimmerPowerSmoothing = 0.0f;
    float bloomCoefficient = 0.0f;
    bool bloomEnabled = false;

    // Ducker
    float duckEnvelope = 0.0f;
    float duckAttack = 0.0f;
    float duckRelease = 0.0f;

    // Clear request
    std::atomic<bool> clearRequested { false };
    float clearGain = 1.0f;
    float clearStep = 0.0f;
    bool clearPending = false;

private:
    // The state tree's hue, clamped to 0 ... 1 (0 when it is not a number).
    static float readHue (const juce::ValueTree& state);

    void updateShimmerSettings();
    void runFreezeStateMachine (bool refreeze);
    void resetFreezeEngine();
    void silenceLayers();
    void captureFrozenLayer();
    void retireFrozenLayers();
    void flushEngine();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraProcessor)
};
