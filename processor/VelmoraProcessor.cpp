#include "processor/VelmoraProcessor.h"

#include "editor/VelmoraEditor.h"
#include "kit/InstanceAccent.h"

VelmoraProcessor::VelmoraProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    const auto& hueId = vantel::InstanceAccent::propertyId;
    if (! apvts.state.hasProperty (hueId))
        apvts.state.setProperty (hueId, (double) vantel::InstanceAccent::randomHue(), nullptr);
    accentHue.store (readHue (apvts.state));

    apvts.state.setProperty ("stateVersion", currentStateVersion, nullptr);

    preDelayParam = apvts.getRawParameterValue ("preDelay");
    sizeParam = apvts.getRawParameterValue ("size");
    decayParam = apvts.getRawParameterValue ("decay");
    dampingParam = apvts.getRawParameterValue ("damping");
    modulationParam = apvts.getRawParameterValue ("modulation");
    pitchParam = apvts.getRawParameterValue ("pitch");
    shimmerParam = apvts.getRawParameterValue ("shimmer");
    lowCutParam = apvts.getRawParameterValue ("lowCut");
    highCutParam = apvts.getRawParameterValue ("highCut");
    mixParam = apvts.getRawParameterValue ("mix");
    outputParam = apvts.getRawParameterValue ("output");
    shifterParam = apvts.getRawParameterValue ("shifter");
    freezeParam = apvts.getRawParameterValue ("freeze");
    freezeModeParam = apvts.getRawParameterValue ("freezeMode");
    bloomParam = apvts.getRawParameterValue ("bloom");
    duckParam = apvts.getRawParameterValue ("duck");
    widthParam = apvts.getRawParameterValue ("width");

    constexpr float butterworthQ = 0.70710677f;
    lowCutFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowCutFilter.setResonance (butterworthQ);
    highCutFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    highCutFilter.setResonance (butterworthQ);
    // Two stages with these resonances make a fourth-order Butterworth low-pass.
    shimmerBandLimit1.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    shimmerBandLimit1.setResonance (0.5412f);
    shimmerBandLimit2.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    shimmerBandLimit2.setResonance (1.3066f);
    shimmerHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    shimmerHighPass.setResonance (butterworthQ);
    shimmerHighPass.setCutoffFrequency (30.0f);
}

VelmoraProcessor::~VelmoraProcessor() = default;

bool VelmoraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* VelmoraProcessor::createEditor()
{
    return new VelmoraEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraProcessor();
}
