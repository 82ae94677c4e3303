/*
 * Connects the host to the engine, the parameter tree and the preset manager. Each block copies
 * the current parameters into the engine, which then processes the buffer in place. Saving writes
 * a copy of the tree with the preset manager's additions; loading checks, upgrades and completes
 * the incoming tree before it replaces the live one. The accent hue is kept twice, as a tree
 * property for saving and as an atomic for readers.
 */
#include "processor/VelmoraProcessor.h"

#include "editor/VelmoraEditor.h"
#include "kit/InstanceAccent.h"
#include "state/StateFormat.h"
#include "state/StateMigration.h"
#include "state/StateReader.h"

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

    // A missing version counts as 0, so without this stamp upgradeState would read a saved pitch
    // index 1 as the old -7 entry.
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
    // Input and output must match: mono to mono or stereo to stereo passes, mono to stereo does
    // not.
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
    // Input and output are the same pointers, so the engine overwrites the buffer. With 4 channels
    // it gets the first two and the loop below silences channels 2 and 3.
    engine.process (audio, audio, juce::jmin (channels, 2), numSamples);

    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

void VelmoraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Working on a copy keeps the preset properties added below out of the live tree.
    auto state = apvts.copyState();
    if (! state.isValid())
        return;
    presets.addTo (state);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = velmora::readStateBlob (data, sizeInBytes);
    // Rejected data returns here, before anything in the instance has changed.
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // A state without a hue keeps this instance's colour.
    namespace InstanceAccent = vantel::InstanceAccent;
    const auto& hueId = InstanceAccent::propertyId;
    if (! tree.hasProperty (hueId))
    {
        if (apvts.state.hasProperty (hueId))
            tree.setProperty (hueId, apvts.state.getProperty (hueId), nullptr);
        else
            tree.setProperty (hueId, (double) InstanceAccent::randomHue(), nullptr);
    }
    accentHue.store (InstanceAccent::read (tree));

    // This has to come before missing parameters are filled in below: those values are already in
    // current form, and migratePitch would treat a current pitch index as one from the old list.
    velmora::upgradeState (tree);

    presets.keepWhatPresetsLeave (tree);
    // The preset bar's properties live with the preset manager, not in the parameter tree.
    const auto presetProperties = tree.createCopy();
    for (const auto* property : { velmora::PresetProperties::name, velmora::PresetProperties::changed, velmora::PresetProperties::mixLock })
        tree.removeProperty (property, nullptr);

    // A parameter the state does not mention keeps its current value (the
    // parameter tree would otherwise reset it to its default).
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty (velmora::StateFormat::idProperty, ranged->paramID).isValid())
                tree.appendChild (juce::ValueTree (velmora::StateFormat::parameterType,
                                                   { { velmora::StateFormat::idProperty, ranged->paramID },
                                                     { velmora::StateFormat::valueProperty, ranged->convertFrom0to1 (ranged->getValue()) } }),
                                  nullptr);

    apvts.replaceState (tree);
    // Restored from the copy, since the tree itself has lost these properties by now.
    presets.restoreFrom (presetProperties);
}

juce::AudioProcessorEditor* VelmoraProcessor::createEditor()
{
    return new VelmoraEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraProcessor();
}
