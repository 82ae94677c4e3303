#include "processor/VelmoraProcessor.h"

#include "editor/VelmoraEditor.h"
#include "kit/InstanceAccent.h"
#include "processor/StateFormat.h"

VelmoraProcessor::VelmoraProcessor (juce::File userPresetFolder)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, velmora::StateFormat::rootType, createParameterLayout()),
      presets (apvts, std::move (userPresetFolder)),
      parameters (apvts)
{
    namespace InstanceAccent = vantel::InstanceAccent;
    if (! apvts.state.hasProperty (InstanceAccent::propertyId))
        apvts.state.setProperty (InstanceAccent::propertyId, (double) InstanceAccent::randomHue(), nullptr);
    accentHue.store (InstanceAccent::read (apvts.state));

    apvts.state.setProperty (velmora::StateFormat::versionProperty, velmora::StateFormat::currentVersion, nullptr);
}

VelmoraProcessor::~VelmoraProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraProcessor::createParameterLayout()
{
    return Parameters::createLayout();
}

bool VelmoraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void VelmoraProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    engine.setSettings (parameters.read());
    engine.prepare (sampleRate, maximumBlockSize);
}

void VelmoraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;
    const int numSamples = buffer.getNumSamples();

    engine.setSettings (parameters.read());
    auto* const* audio = buffer.getArrayOfWritePointers();
    engine.process (audio, audio, juce::jmin (channels, 2), numSamples);

    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

juce::AudioProcessorEditor* VelmoraProcessor::createEditor()
{
    return new VelmoraEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraProcessor();
}
