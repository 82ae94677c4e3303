/*
 * Joins the host to the engine, the parameter tree and the preset manager. On the audio thread
 * each block reads the parameters into engine settings, turns newly pressed triggers into engine
 * requests and then processes the buffer in place. Saving works on a copy of the tree; restoring
 * prepares the incoming tree completely before it replaces the live one. The preset bar's
 * properties travel in the saved state but are kept out of the live tree. Triggers are momentary,
 * so both directions write them as off.
 */
#include "processor/VelmoraProcessor.h"

#include "editor/VelmoraEditor.h"
#include "kit/InstanceAccent.h"
#include "state/StateFormat.h"
#include "state/StateMigration.h"
#include "state/StateReader.h"

#include <cmath>

VelmoraProcessor::VelmoraProcessor (juce::File userPresetFolder)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, velmora::StateFormat::rootType, createParameterLayout()),
      presets (apvts, std::move (userPresetFolder)),
      parameters (apvts)
{
    namespace InstanceAccent = vantel::InstanceAccent;
    // The hue is drawn once and kept in the tree, so a saved state carries it; accentHue mirrors
    // it outside the tree.
    if (! apvts.state.hasProperty (InstanceAccent::propertyId))
        apvts.state.setProperty (InstanceAccent::propertyId, (double) InstanceAccent::randomHue(), nullptr);
    accentHue.store (InstanceAccent::read (apvts.state));

    // getStateInformation copies this tree, so the stamp tells a later load which format the
    // values were written in.
    apvts.state.setProperty (velmora::StateFormat::versionProperty, velmora::StateFormat::currentVersion, nullptr);
}

VelmoraProcessor::~VelmoraProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraProcessor::createParameterLayout()
{
    return Parameters::createLayout();
}

// Mono to mono or stereo to stereo. Input and output must match because processBlock hands the
// engine the same channels for both; a disabled main output is refused too.
bool VelmoraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void VelmoraProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The settings go in before prepare, so the engine is prepared with the current values and
    // tempo already set.
    auto settings = parameters.read();
    settings.tempoBpm = hostTempo();
    engine.setSettings (settings);
    engine.prepare (sampleRate, maximumBlockSize);
    clearStep.settle (parameters.isOn (Parameters::Handle::clear));
    newLayerStep.settle (parameters.isOn (Parameters::Handle::newLayer));
}

// The host's tempo for this block, or 0 without one (or with one that is none). getPosition() copies a
// plain struct: nothing allocates or locks.
float VelmoraProcessor::tempoFromPlayHead() const noexcept
{
    // The play head, its position and the tempo can each be missing, and any gap ends in 0. The
    // check follows the narrowing to float, so it judges the value that is returned.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                if (const auto b = (float) *bpm; std::isfinite (b) && b > 0.0f)
                    return b;
    return 0.0f;
}

// The LV2 takes its triggers from the host's ports alone, so that a press of
// the editor's, which reaches the host's port too, acts once.
bool VelmoraProcessor::triggersFromParameters() const noexcept
{
    return wrapperType != wrapperType_LV2;
}

void VelmoraProcessor::takeTriggers() noexcept
{
    if (! triggersFromParameters())
        return;
    // Called once per block: a control held on for three blocks makes one request, in the first.
    // steps() also marks the press as used, so a second call in the same block would find nothing.
    if (clearStep.steps (parameters.isOn (Parameters::Handle::clear)))
        engine.requestClear();
    if (newLayerStep.steps (parameters.isOn (Parameters::Handle::newLayer)))
        engine.requestRefreeze();
}

bool VelmoraProcessor::clearRequestWaiting() const noexcept
{
    // A press is pending either in the engine or still in the parameter, before a block has picked
    // it up. waiting() only looks, so asking does not use up the press.
    return engine.clearRequestWaiting() || (triggersFromParameters() && clearStep.waiting (parameters.isOn (Parameters::Handle::clear)));
}

bool VelmoraProcessor::refreezeRequestWaiting() const noexcept
{
    return engine.refreezeRequestWaiting() || (triggersFromParameters() && newLayerStep.waiting (parameters.isOn (Parameters::Handle::newLayer)));
}

void VelmoraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int channels = buffer.getNumChannels();
    if (channels == 0)
        return;
    const int numSamples = buffer.getNumSamples();

    const float tempo = tempoFromPlayHead();
    lastHostTempo.store (tempo, std::memory_order_relaxed);
    // Set even when the tempo is 0: it says that a block has asked the host, not that the host has
    // a tempo.
    tempoKnown.store (true, std::memory_order_relaxed);
    auto settings = parameters.read();
    settings.tempoBpm = tempo;
    engine.setSettings (settings);
    takeTriggers();
    auto* const* audio = buffer.getArrayOfWritePointers();
    engine.process (audio, audio, juce::jmin (channels, 2), numSamples);

    // The engine gets two channels at most. With four, channels 2 and 3 would otherwise pass their
    // input straight to the output.
    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

namespace
{
void switchTriggersOff (juce::ValueTree& tree)
{
    for (size_t i = 0; i < (size_t) Parameters::count; ++i)
    {
        const auto handle = Parameters::handleAt (i);
        if (! Parameters::isTrigger (handle))
            continue;
        const auto* id = Parameters::entry (handle).id;
        auto child = tree.getChildWithProperty (velmora::StateFormat::idProperty, id);
        // A missing trigger is added rather than skipped: setStateInformation fills parameters
        // without an entry from their current values, which could bring a held trigger back on.
        if (! child.isValid())
        {
            child = juce::ValueTree (velmora::StateFormat::parameterType, { { velmora::StateFormat::idProperty, id } });
            tree.appendChild (child, nullptr);
        }
        child.setProperty (velmora::StateFormat::valueProperty, 0.0, nullptr);
    }
}
} // namespace

void VelmoraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A copy, so switching triggers off and adding the preset properties leaves the running
    // instance alone. An invalid tree leaves destData untouched.
    auto state = apvts.copyState();
    if (! state.isValid())
        return;
    // A saved state never holds a trigger on.
    switchTriggersOff (state);
    presets.addTo (state);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = velmora::readStateBlob (data, sizeInBytes);
    // Data that cannot be read, or whose root is of another type, is dropped before anything in
    // the instance has changed.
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

    // Upgraded first, so that the steps below work on current-format values.
    velmora::upgradeState (tree);
    // Restoring never fires a trigger, nor leaves one on.
    switchTriggersOff (tree);

    // Comes before the properties are removed, since which of them the root carries tells a preset
    // file from a project.
    presets.keepWhatPresetsLeave (tree);
    // The preset bar's properties live with the preset manager, not in the parameter tree.
    const auto presetProperties = tree.createCopy();
    // createCopy matters here: a plain ValueTree copy shares its data, and these removals would
    // empty presetProperties as well.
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

    // Each ranged parameter has an entry by now, in plain units rather than 0 to 1. The preset
    // manager follows last, when the restored tree is in place.
    apvts.replaceState (tree);
    presets.restoreFrom (presetProperties);
}

juce::AudioProcessorEditor* VelmoraProcessor::createEditor()
{
    return new VelmoraEditor (*this);
}

// The entry point through which JUCE's plug-in wrappers create an instance; the caller owns the
// result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraProcessor();
}
