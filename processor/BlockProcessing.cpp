/*
 * Renders the reverb sample by sample. The pre-delayed input and a pitch-shifted return of the
 * previous tank output pass through tone filters, a soft clip and diffusers into the live network;
 * a stash network and up to two frozen layers take the same diffused signal, weighted by the
 * complement of the live fade. The tank outputs carry the feedback from one sample to the next.
 * prepareToPlay has to run first, since it sets the rate-dependent coefficients; processBlock then
 * reads parameters once a block and steps their smoothers once a sample.
 */
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace
{
constexpr float pi = 3.14159265f;
constexpr int pitchSemitones[2] { -24, -12 };

// Bounds the network input to +-2: identity up to 1, then a / (a + 1) above it.
inline float softClip (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude <= 1.0f)
        return x;
    // An input of 3 gives a = 2 and returns 2/3 + 1, about 1.67; -3 gives -1.67. The slope is 1 on
    // both sides of the knee, so the curve has no corner there.
    const float a = magnitude - 1.0f;
    return std::copysign (a / (a + 1.0f) + 1.0f, x);
}

// Filled by position in mapParameters, so the field order must match the list there. Cutoffs are
// in Hz, output is a linear gain and the rest are fractions, width reaching 1.5.
struct ParameterTargets
{
    float lowCutHz, highCutHz, shimmer, mix, output, duck, width;
};

ParameterTargets mapParameters (const VelmoraProcessor& p)
{
    const auto limit = (float) p.frequencyLimit;
    // A low cut of 950 Hz with a high cut of 1000 Hz is pulled down to 900 Hz.
    const float lowCut = VelmoraProcessor::readParameter (p.lowCutParam), highCut = VelmoraProcessor::readParameter (p.highCutParam);
    // The low cut stays 100 Hz below the high cut, and both stay within 20 Hz ... 0.45 fs.
    const auto limitCutoff = [limit] (float x) { return x < 20.0f ? 20.0f : std::min (x, limit); };
    const float output = VelmoraProcessor::readParameter (p.outputParam);
    return {
        limitCutoff (std::min (lowCut, highCut - 100.0f)),
        limitCutoff (highCut),
        VelmoraProcessor::readParameter (p.shimmerParam) * 0.01f * 0.7f,
        VelmoraProcessor::readParameter (p.mixParam) * 0.01f,
        juce::Decibels::decibelsToGain (output),
        VelmoraProcessor::readParameter (p.duckParam) * 0.01f,
        juce::jlimit (0.0f, 150.0f, VelmoraProcessor::readParameter (p.widthParam)) * 0.01f,
    };
}
} // namespace

void VelmoraProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const double fs = sampleRate;
    engineSampleRate = fs;
    // Must be set before mapParameters runs below, because that clamps both cutoffs to it. At 48
    // kHz it is 21600 Hz.
    frequencyLimit = 0.45 * fs;

    preDelay.prepare (fs);
    for (size_t stage = 0; stage < 4; ++stage)
    {
        diffusers[0][stage].prepare (fs, velmora::diffuserStages[stage].leftMs);
        diffusers[1][stage].prepare (fs, velmora::diffuserStages[stage].rightMs);
    }

    liveNetwork.prepare (fs);
    layers[0].network.prepare (fs);
    layers[1].network.prepare (fs);
    stashNetwork.prepare (fs);
    tankOutL = tankOutR = 0.0f;
    stashActive = false;

    for (auto& shifter : grainShifters)
        shifter.prepare (fs);
    for (auto& shifter : vocoderShifters)
        shifter.prepare (fs);

    // The filters keep state for two channels even when the buffer is mono, since the sample loop
    // runs both sides of the wet path in either case.
    const juce::dsp::ProcessSpec stereoAtRate { fs, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
    for (auto* filter : { &lowCutFilter, &highCutFilter, &shimmerBandLimit1, &shimmerBandLimit2, &shimmerHighPass })
        filter->prepare (stereoAtRate);

    clearRequested.store (false, std::memory_order_release);
    clearPending = false;
    clearGain = 1.0f;
    // Fades to zero in 20 ms: at 48 kHz the step is 1/960. The lower bound of 1 on the divisor
    // keeps the step from exceeding 1.
    clearStep = (float) (1.0 / juce::jmax (0.02 * fs, 1.0));

    const int steps = (int) std::floor (0.02 * fs);
    const auto targets = mapParameters (*this);
    const bool vocoder = juce::roundToInt (readParameter (shifterParam)) == 1;
    // Sets the ramp length and jumps straight to the value, so playback does not open with a glide
    // from an old setting.
    const auto settle = [steps] (auto& smoother, float value)
    {
        smoother.reset (steps);
        smoother.setCurrentAndTargetValue (value);
    };
    settle (grainsMix, vocoder ? 0.0f : 1.0f);
    settle (vocoderMix, vocoder ? 1.0f : 0.0f);
    settle (lowCutHz, targets.lowCutHz);
    settle (highCutHz, targets.highCutHz);
    settle (shimmerAmount, targets.shimmer);
    settle (mixAmount, targets.mix);
    settle (outputGain, targets.output);
    settle (duckAmount, targets.duck);
    settle (widthAmount, targets.width);

    resetFreezeEngine();

    shimmerPower = bloomPower = 0.0f;
    shimmerPowerSmoothing = (float) std::exp (-1.0 / (0.05 * fs));

    duckEnvelope = 0.0f;
    // One-pole coefficients: the distance to the input peak shrinks to 1/e in 5 ms when rising and
    // in 100 ms when falling.
    duckAttack = (float) std::exp (-1.0 / (0.005 * fs));
    duckRelease = (float) std::exp (-1.0 / (0.1 * fs));

    lowCutFilter.setCutoffFrequency (lowCutHz.getCurrentValue());
    highCutFilter.setCutoffFrequency (highCutHz.getCurrentValue());
}

void VelmoraProcessor::updateShimmerSettings()
{
    const int index = juce::roundToInt (readParameter (pitchParam)) > 0 ? 1 : 0;
    // -24 semitones gives a ratio of 0.25 and -12 gives 0.5.
    const float ratio = std::exp2 ((float) pitchSemitones[index] / 12.0f);
    for (auto& shifter : grainShifters)
        shifter.ratio = ratio;
    for (auto& shifter : vocoderShifters)
        shifter.ratio = ratio;

    // exp(-3) ~ 0.05: the bloom follower covers 95 % of a rise in `bloom` seconds.
    const float bloom = juce::jlimit (0.0f, 4.0f, readParameter (bloomParam));
    // At 5 ms or less bloom is off, which also keeps a zero time out of the division below.
    bloomEnabled = bloom > 0.005f;
    bloomCoefficient = bloomEnabled ? (float) std::exp (-3.0 / (engineSampleRate * bloom)) : 0.0f;

    const auto cutoff = (float) (frequencyLimit / juce::jmax ((double) ratio, 1.0));
    shimmerBandLimit1.setCutoffFrequency (cutoff);
    shimmerBandLimit2.setCutoffFrequency (cutoff);

    // Only the weights' targets change. Both shifters run on every sample whatever their weight,
    // so a switch is a 20 ms crossfade.
    const int shifter = juce::roundToInt (readParameter (shifterParam));
    grainsMix.setTargetValue (shifter == 0 ? 1.0f : 0.0f);
    vocoderMix.setTargetValue (shifter == 1 ? 1.0f : 0.0f);
}

void VelmoraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;
    const int numSamples = buffer.getNumSamples();

    liveNetwork.configure (readParameter (sizeParam), readParameter (decayParam), readParameter (dampingParam), readParameter (modulationParam));
    preDelay.setTarget (readParameter (preDelayParam), (float) engineSampleRate);
    updateShimmerSettings();

    const auto targets = mapParameters (*this);
    lowCutHz.setTargetValue (targets.lowCutHz);
    highCutHz.setTargetValue (targets.highCutHz);
    shimmerAmount.setTargetValue (targets.shimmer);
    mixAmount.setTargetValue (targets.mix);
    outputGain.setTargetValue (targets.output);

    // The exchange consumes the request, so it is acted on once even if it was raised between
    // blocks.
    runFreezeStateMachine (refreezeRequested.exchange (false));

    duckAmount.setTargetValue (targets.duck);
    widthAmount.setTargetValue (targets.width);

    // Recomputing the tone filters per sample costs a tan() each, so only while they glide.
    const bool cutoffsGlide = lowCutHz.isSmoothing() || highCutHz.isSmoothing();
    if (! cutoffsGlide)
    {
        lowCutFilter.setCutoffFrequency (lowCutHz.getTargetValue());
        highCutFilter.setCutoffFrequency (highCutHz.getTargetValue());
    }

    // The pending flag outlives the block, because the fade may need several blocks to reach zero.
    if (clearRequested.exchange (false))
        clearPending = true;

    float* left = buffer.getWritePointer (0);
    // In mono both pointers name channel 0; the loop reads through the second one but writes
    // through it only when stereo.
    float* right = buffer.getWritePointer (channels >= 2 ? 1 : 0);
    const bool stereo = channels >= 2;

    for (auto& layer : layers)
        layer.blockPeak = 0.0f;

    // Read once per block so that the slots written and the counters advanced at the end agree.
    // All three taps share the input tap's position, as they advance together.
    const bool tapping = analyserActive.load (std::memory_order_relaxed);
    const auto written = (juce::uint32) inputTap.written.load (std::memory_order_relaxed);

    // An empty block has no peaks to judge by: retiring layers now would drop
    // a thawing layer that is still sounding.
    if (numSamples == 0)
        return;

    const float normalisation = liveNetwork.normalisation;

    for (int i = 0; i < numSamples; ++i)
    {
        if (clearPending)
        {
            clearGain -= clearStep;
            if (clearGain <= 0.0f)
            {
                // The engine is emptied only once its output has faded to nothing, so the gain can
                // return to 1 at once without a click.
                flushEngine();
                clearGain = 1.0f;
                clearPending = false;
            }
        }

        for (auto& layer : layers)
        {
            if (! layer.releasing)
                continue;
            layer.releaseGain -= layer.releaseStep;
            if (layer.releaseGain <= 0.0f)
            {
                layer.active = layer.releasing = false;
                layer.releaseGain = 1.0f;
            }
        }
        if (captureRequested)
            captureFrozenLayer();

        if (cutoffsGlide)
        {
            lowCutFilter.setCutoffFrequency (lowCutHz.getNextValue());
            highCutFilter.setCutoffFrequency (highCutHz.getNextValue());
        }

        preDelay.step();

        // These smoothers advance on every sample, even where a value goes unused, so that their
        // ramps keep real time.
        const float grainsWeight = grainsMix.getNextValue();
        const float vocoderWeight = vocoderMix.getNextValue();
        const float shimmer = shimmerAmount.getNextValue();
        const float mix = mixAmount.getNextValue();
        const float out = outputGain.getNextValue();
        const float liveGain = liveInputGain.getNextValue();
        const float duck = duckAmount.getNextValue();
        const float width = widthAmount.getNextValue();

        // Processing is in place: the dry mix and the analyser still need these samples after the
        // output has overwritten them.
        const float inL = left[i];
        const float inR = right[i];

        // Shimmer return from the previous sample's tank output.
        float limited[2], grains[2], shifted[2];
        const float tank[2] { tankOutL, tankOutR };
        for (int ch = 0; ch < 2; ++ch)
            limited[ch] = shimmerBandLimit2.processSample (ch, shimmerBandLimit1.processSample (ch, tank[ch]));
        velmora::GrainShifter::processPair (grainShifters[0], grainShifters[1], limited[0], limited[1], grains[0], grains[1]);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float v = vocoderShifters[(size_t) ch].processSample (limited[ch]);
            shifted[ch] = shimmerHighPass.processSample (ch, vocoderWeight * v + grainsWeight * grains[ch]);
        }
        const float p = (shifted[1] * shifted[1] + shifted[0] * shifted[0]) * 0.5f;
        shimmerPower = p + shimmerPowerSmoothing * (shimmerPower - p);
        // Bloom power rises slowly but drops at once, so it never exceeds shimmer power and the
        // gain stays at or below 1. If shimmer power jumps from 0.01 to 0.04, the gain starts near
        // sqrt(0.25) = 0.5 and climbs back to 1.
        if (bloomEnabled && bloomPower < shimmerPower)
            bloomPower = shimmerPower + bloomCoefficient * (bloomPower - shimmerPower);
        else
            bloomPower = shimmerPower;
        const float bloomGain = shimmerPower > 1.0e-18f ? std::sqrt (bloomPower / shimmerPower) : 1.0f;

        // Input stage: pre-delay, shimmer return, tone filters, soft clip, diffusers.
        // A non-finite input sample would poison the tank for good, so the wet
        // path takes silence in its place; the dry path passes it untouched.
        const float input[2] { std::isfinite (inL) ? inL : 0.0f, std::isfinite (inR) ? inR : 0.0f };
        float diffused[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float x = preDelay.process (ch, input[ch]) + shifted[ch] * bloomGain * shimmer;
            x = lowCutFilter.processSample (ch, x);
            x = highCutFilter.processSample (ch, x);
            x = softClip (x);
            for (size_t stage = 0; stage < 4; ++stage)
                x = diffusers[(size_t) ch][stage].process (x, velmora::diffuserStages[stage].gain);
            diffused[ch] = x;
        }
        preDelay.advance();
        const float dL = diffused[0], dR = diffused[1];

        // Live network, with the input faded back in after a capture.
        const float fade = liveFade;
        // The value before this step is used for the whole sample: the live network gets fade,
        // while the stash and the newest layer get 1 - fade.
        liveFade = std::min (liveFade + liveFadeStep, 1.0f);
        float oL, oR;
        liveNetwork.process (liveGain * fade * dL, liveGain * fade * dR, oL, oR, 0.0f);
        // Applying clearGain here fades the shimmer feedback too, since the next sample's return
        // is taken from these outputs.
        tankOutL = oL * normalisation * clearGain;
        tankOutR = oR * normalisation * clearGain;

        // The newest layer's fade-in, shared by the stash (its complement) and the layer itself.
        const float activeFadeIn = activeLayer < 0 ? 1.0f : velmora::FrozenLayer::fadeIn (layers[(size_t) activeLayer].progress);

        // The stash rings out the pre-capture tail along the complement of the layer's fade-in.
        if (stashActive)
        {
            const float h = activeFadeIn;
            float sL, sR;
            stashNetwork.process ((1.0f - fade) * dL, (1.0f - fade) * dR, sL, sR, 0.0f);
            const float w = (1.0f - h) * clearGain * stashNetwork.normalisation;
            tankOutL += sL * w;
            tankOutR += sR * w;
            // At a full fade-in the stash's weight is already zero, so dropping it is inaudible.
            // With no active layer that is the case straight away.
            if (h >= 1.0f)
                stashActive = false;
        }

        livePowerL = levelSmoothing * livePowerL + (1.0f - levelSmoothing) * (tankOutL * tankOutL);
        livePowerR = levelSmoothing * livePowerR + (1.0f - levelSmoothing) * (tankOutR * tankOutR);

        const float mid = (tankOutL + tankOutR) * 0.5f;
        // Width 0 gives mono and 1 leaves the pair unchanged. At 1.5 an input of (1, 0) becomes
        // (1.25, -0.25).
        const float side = width * (tankOutL - tankOutR) * 0.5f;
        float wetL = mid + side;
        float wetR = mid - side;

        // Ducking: 0 dB at an input envelope of -50 dBFS, down to -24 dB x duck at -20 dBFS.
        const float peak = std::max (std::abs (input[0]), std::abs (input[1]));
        duckEnvelope = peak + (peak > duckEnvelope ? duckAttack : duckRelease) * (duckEnvelope - peak);
        // Below -50 dBFS the gain is exactly 1, so the pow is skipped there.
        const float level = duck > 0.0f ? juce::Decibels::gainToDecibels (duckEnvelope) + 50.0f : 0.0f;
        if (level > 0.0f)
        {
            // With the envelope at -35 dBFS, level is 15; at duck 0.5 the attenuation is -24 * 0.5
            // * 0.5 = -6 dB.
            const float attenuation = -24.0f * duck * juce::jmin (1.0f, level / 30.0f);
            const float gain = juce::Decibels::decibelsToGain (attenuation);
            wetL *= gain;
            wetR *= gain;
        }

        // Frozen layers, each at the mix and output level captured with it.
        float frozenL = 0.0f, frozenR = 0.0f, rawL = 0.0f, rawR = 0.0f;
        for (int k = 0; k < 2; ++k)
        {
            auto& layer = layers[(size_t) k];
            if (! layer.active)
                continue;
            // Only the newest layer still takes input, fading out as the live network fades in; an
            // older one gets silence.
            const float e = k == activeLayer ? 1.0f - fade : 0.0f;
            float yL, yR;
            layer.network.process (e * dL, e * dR, yL, yR, layer.freezeAmount.getNextValue());

            const float n = layer.normalisation;
            const bool adapting = layer.correctionCountdown > 0;
            if (adapting)
                --layer.correctionCountdown;
            // Power is measured with the normalisation included, although the correction is
            // applied to the raw output; the normalisation follows in gain below.
            velmora::FrozenLayer::matchLevel ((yL * n) * (yL * n), layer.powerL, layer.targetPowerL, layer.correctionL,
                                              adapting, levelSmoothing, correctionSmoothing);
            velmora::FrozenLayer::matchLevel ((yR * n) * (yR * n), layer.powerR, layer.targetPowerR, layer.correctionR,
                                              adapting, levelSmoothing, correctionSmoothing);
            const float zL = yL * layer.correctionL;
            const float zR = yR * layer.correctionR;

            const float h = k == activeLayer ? activeFadeIn : velmora::FrozenLayer::fadeIn (layer.progress);
            layer.progress = std::min (layer.progress + progressStep, 1.0f);
            // Bends the linear release into a quarter sine: halfway down the gain is about 0.71,
            // not 0.5.
            const float release = layer.releaseGain >= 1.0f ? 1.0f : std::sin (pi * 0.5f * layer.releaseGain);
            const float gain = clearGain * n * release * h * 0.5f;

            const float m = (zL + zR) * gain;
            const float s = layer.width * (zL - zR) * gain;
            const float L = m + s, R = m - s;
            // Taken before the layer's own mix and output gain, so those settings do not affect
            // the peak.
            layer.blockPeak = std::max (layer.blockPeak, std::abs (L) + std::abs (R));
            rawL += L;
            rawR += R;
            frozenL += L * (layer.mix * layer.outputGain);
            frozenR += R * (layer.mix * layer.outputGain);
        }

        if (stereo)
        {
            // The current output gain and mix touch only the dry and live wet signals, as the
            // frozen sum already carries its captured ones.
            left[i] = frozenL + out * (inL + mix * (wetL - inL));
            right[i] = frozenR + out * (inR + mix * (wetR - inR));
        }
        else
        {
            left[i] = (frozenL + frozenR) * 0.5f + out * (inL + mix * ((wetL + wetR) * 0.5f - inL));
        }

        if (tapping)
        {
            const auto slot = (size_t) ((written + (juce::uint32) i) & (juce::uint32) vantel::SpectrumTap::mask);
            inputTap.samples[slot] = stereo ? (inL + inR) * 0.5f : inL;
            tailTap.samples[slot] = (wetL + wetR) * 0.5f;
            frozenTap.samples[slot] = (rawL + rawR) * 0.5f;
        }
    }

    // The release order publishes the samples before the count, so a reader that loads the count
    // with acquire finds them written.
    if (tapping)
        for (auto* tap : { &inputTap, &tailTap, &frozenTap })
            tap->written.fetch_add (numSamples, std::memory_order_release);

    // Has to follow the loop, when each layer's blockPeak covers the whole block.
    retireFrozenLayers();

    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

// Empties whatever could carry old sound into the next sample: delays, networks, shifters, filters
// and the feedback pair. Parameter smoothers and the duck envelope are left alone, so settings do
// not jump and ducking keeps following the input.
void VelmoraProcessor::flushEngine()
{
    preDelay.clear();
    for (auto& chain : diffusers)
        for (auto& stage : chain)
            stage.clear();

    liveNetwork.clear();
    for (auto& layer : layers)
        layer.network.clear();
    stashNetwork.clear();
    stashActive = false;
    silenceLayers();

    for (auto& shifter : grainShifters)
        shifter.flush();
    for (auto& shifter : vocoderShifters)
        shifter.flush();

    for (auto* filter : { &lowCutFilter, &highCutFilter, &shimmerBandLimit1, &shimmerBandLimit2, &shimmerHighPass })
        filter->reset();

    // Left as they were, these would send the old tail back in through the shimmer return on the
    // next sample.
    tankOutL = tankOutR = 0.0f;
    shimmerPower = bloomPower = 0.0f;
}
