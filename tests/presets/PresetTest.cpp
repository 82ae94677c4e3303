/*
 * Checks the factory presets as a host would get them, from the table down to the rendered sound.
 * The table tests look at lookup and the bytes of a built preset file. The hosted tests load each
 * preset through VST3 from its file and, in two of them, through LV2 by program name, then compare
 * parameter values, output samples or measured tails with what tableValue gives. The helpers above
 * the tests make the test signals and reduce the rendered audio to a decay time, a level or a band
 * level.
 */
#include <gtest/gtest.h>

#include "tests/support/HostedRender.h"
#include "tests/support/PluginHost.h"
#include "tests/support/VstPresetChunks.h"

#include "presets/FactoryPresets.h"
#include "hosting/VstPresetLoader.h"
#include "presets/PresetFiles.h"
#include "state/StateFormat.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iostream>

namespace
{
using velmora::FactoryPreset;
using velmora::test::LV2PluginHost;
using velmora::test::PluginHost;
using velmora::test::vstPresetChunk;

// Shared by the hosts, the test signals and the measurements. Seconds are turned into sample
// positions with it, so rendering at another rate would shift every measuring window.
constexpr double sampleRate = 48000.0;

// Expected value in plain units. A parameter the preset does not name falls back to the reference
// parameter's default, which is stored as 0 to 1 and so has to be converted first. The id must
// exist in the parameter table, as the result of find is dereferenced unchecked.
float tableValue (const FactoryPreset& preset, const juce::String& id)
{
    const auto* parameter = velmora::test::referenceParameter (id);
    return preset.valueOr (Parameters::handleOf (*Parameters::find (id)), parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

// Null means that the plug-in did not load, the file could not be read or the preset was refused.
// The conditions run in that order, so the preset is applied only to an existing plug-in and with
// the file's bytes in hand.
std::unique_ptr<juce::AudioPluginInstance> loadThroughVst3 (PluginHost& host, const FactoryPreset& preset)
{
    auto plugin = host.load (sampleRate);
    juce::MemoryBlock file;
    const auto path = juce::File (VELMORA_VST3_PRESET_DIR).getChildFile (juce::String (preset.name) + ".vstpreset");
    if (plugin == nullptr || ! path.loadFileAsData (file) || ! velmora::loadVstPreset (*plugin, file))
        return nullptr;
    return plugin;
}

// The LV2 presets are the hosted plug-in's programs, by name.
std::unique_ptr<juce::AudioPluginInstance> loadThroughLv2 (LV2PluginHost& host, const FactoryPreset& preset)
{
    auto plugin = host.load (sampleRate);
    if (plugin == nullptr)
        return nullptr;
    // The name has to match exactly, and the first match wins. A preset missing from the program
    // list gives null instead of an instance left at its initial program.
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        if (plugin->getProgramName (i) == preset.name)
        {
            plugin->setCurrentProgram (i);
            return plugin;
        }
    return nullptr;
}

// Energy in 10 ms frames of both channels, from `from` on.
std::vector<double> frameEnergies (const juce::AudioBuffer<float>& audio, int from)
{
    // 480 samples at 48 kHz. A remainder shorter than a frame at the end of the buffer is dropped,
    // so each entry covers the same length of time.
    const int frame = (int) (0.01 * sampleRate);
    std::vector<double> energies;
    for (int start = from; start + frame <= audio.getNumSamples(); start += frame)
    {
        double e = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < start + frame; ++i)
                e += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
        energies.push_back (e);
    }
    return energies;
}

// RT60 from the Schroeder decay curve of the tail: twice the time it takes
// from 5 dB to 35 dB below the tail's total energy.
double decaySeconds (const juce::AudioBuffer<float>& audio, int tailStart)
{
    const auto energies = frameEnergies (audio, tailStart);
    // One entry more than there are frames: the final zero lets the backward sum read remaining[i
    // + 1] for the last frame too. Afterwards remaining[i] is the energy from frame i to the end,
    // which never rises with i.
    std::vector<double> remaining (energies.size() + 1, 0.0);
    for (size_t i = energies.size(); i-- > 0;)
        remaining[i] = remaining[i + 1] + energies[i];
    // Time of the first frame whose remaining energy is more than db below the total, in steps of
    // 10 ms. The tiny offset keeps the logarithm finite at zero energy. A curve that never falls
    // that far gives infinity.
    const auto crossing = [&] (double db)
    {
        for (size_t i = 0; i < energies.size(); ++i)
            if (10.0 * std::log10 (remaining[i] / remaining[0] + 1.0e-30) < -db)
                return (double) i * 0.01;
        return std::numeric_limits<double>::infinity();
    };
    // The 30 dB between the two points are doubled to 60 dB: crossings at 0.2 s and 1.2 s give 2.0
    // s. If only the 35 dB point is missing the result is infinite, and for a silent tail it is
    // NaN; either way the caller's range check fails.
    return 2.0 * (crossing (35.0) - crossing (5.0));
}

// Mean square of both channels together, in dB relative to 1.0. From 2.0 s to 2.5 s that is 24000
// samples per channel, so the sum is divided by 48000. Silence reads as -300 dB. The span must not
// be empty and must lie inside the buffer.
double rmsDb (const juce::AudioBuffer<float>& audio, double fromSeconds, double toSeconds)
{
    const auto from = (int) (fromSeconds * sampleRate), to = (int) (toSeconds * sampleRate);
    double e = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            e += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return 10.0 * std::log10 (e / (2.0 * (to - from)) + 1.0e-30);
}

// Energy of the left channel between two frequencies, over 65536 samples or about 1.37 s. The
// result is not normalised, so only differences between two calls mean anything.
double bandLevelDb (const juce::AudioBuffer<float>& audio, double fromSeconds, double lowHz, double highHz)
{
    constexpr int order = 16, size = 1 << order;
    // JUCE's transform works in place and needs room for twice its size. The zeros also stand in
    // for samples past the end of the audio.
    std::vector<float> data (2 * (size_t) size, 0.0f);
    const auto start = (int) (fromSeconds * sampleRate);
    // The Hann window fades both ends of the excerpt, which keeps a strong tone from leaking into
    // the distant bins being measured.
    for (int n = 0; n < size && start + n < audio.getNumSamples(); ++n)
        data[(size_t) n] = audio.getSample (0, start + n) * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / size));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    double energy = 1.0e-20;
    // Bins are about 0.73 Hz wide and both edges round down: 426.8 Hz to 453.2 Hz covers bins 582
    // to 618, inclusive.
    for (auto k = (size_t) (lowHz * size / sampleRate); k <= (size_t) (highHz * size / sampleRate); ++k)
        energy += (double) data[k] * data[k];
    return 10.0 * std::log10 (energy);
}

// 50 ms of noise within ±0.5, then silence. The fixed seed repeats the same samples on every call.
// The length must be at least 0.05 s, or the loop writes past the buffer.
juce::AudioBuffer<float> noiseBurst (double seconds)
{
    juce::AudioBuffer<float> input (2, (int) (seconds * sampleRate));
    input.clear();
    juce::Random random (3);
    for (int i = 0; i < (int) (0.05 * sampleRate); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    return input;
}

// Sine at amplitude 0.4, equal in both channels, followed by silence up to the full length. The
// tone must not be longer than the buffer.
juce::AudioBuffer<float> tone (double hz, double toneSeconds, double seconds)
{
    juce::AudioBuffer<float> input (2, (int) (seconds * sampleRate));
    input.clear();
    for (int i = 0; i < (int) (toneSeconds * sampleRate); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate)));
    return input;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

// The hosts are fixture members, so they outlive the plug-in instances the test bodies hold as
// locals.
class PresetTest : public ::testing::Test
{
protected:
    PluginHost vst3;
    LV2PluginHost lv2;
};
} // namespace

TEST (FactoryPresetTable, NamesEveryParameterByItsIdWithinItsRange)
{
    EXPECT_EQ (velmora::checkFactoryPresets(), juce::StringArray());
    EXPECT_GE (velmora::factoryPresets().size(), 10u);
    for (const auto& preset : velmora::factoryPresets())
    {
        EXPECT_GT (juce::String (preset.purpose).length(), 20) << preset.name;
        // Compares addresses: a lookup in another letter case must return the table's own entry,
        // not a copy.
        EXPECT_EQ (velmora::findFactoryPreset (juce::String (preset.name).toUpperCase()), &preset);
    }
    EXPECT_EQ (velmora::findFactoryPreset ("no such preset"), nullptr);
}

TEST (FactoryPresetTable, PresetFilesCarryTheStateWithoutAnAccentColour)
{
    const auto& preset = velmora::factoryPresets().front();
    const auto state = velmora::factoryPresetState (preset);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("accentHue"));
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), velmora::StateFormat::currentVersion);
    EXPECT_EQ (xml->getNumChildElements(), Parameters::count);

    const auto file = velmora::vstPresetFile (state, preset.name);
    const auto* bytes = static_cast<const char*> (file.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VST3");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 1u);
    EXPECT_EQ (juce::String (bytes + 8, 32), velmora::vst3ComponentClassId());
    // The header holds the position of the chunk list as 64 bits at byte 40. It is checked against
    // the file size before it is followed to the entry count, four bytes into the list.
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    ASSERT_LT (listOffset + 8, file.getSize());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + listOffset + 4), 2u);
    EXPECT_EQ (vstPresetChunk (file, "Comp"), state);
    const auto meta = juce::parseXML (vstPresetChunk (file, "Info").toString());
    ASSERT_NE (meta, nullptr);
    juce::StringPairArray attributes;
    for (auto* attribute : meta->getChildWithTagNameIterator ("Attribute"))
        attributes.set (attribute->getStringAttribute ("id"), attribute->getStringAttribute ("value"));
    EXPECT_EQ (attributes["MediaType"], "VstPreset");
    EXPECT_EQ (attributes["PlugInName"], "Velmora");
    EXPECT_EQ (attributes["PlugInCategory"], "Fx|Reverb");
    EXPECT_EQ (attributes["Name"], preset.name);
}

// Every preset, from its file through each format, sets every parameter as the table says.
TEST_F (PresetTest, EveryPresetLoadsThroughBothFormats)
{
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto viaVst3 = loadThroughVst3 (vst3, preset);
        auto viaLv2 = loadThroughLv2 (lv2, preset);
        ASSERT_NE (viaVst3, nullptr);
        ASSERT_NE (viaLv2, nullptr);
        // The LV2 wrapper reports the loaded values with the next block.
        velmora::test::renderThrough (*viaLv2, juce::AudioBuffer<float> (2, 512), sampleRate, 0.0);
        for (const auto& entry : Parameters::table())
        {
            const juce::String id (entry.id);
            // A ten-thousandth of the range, to absorb rounding in the conversion to 0 to 1 and
            // back: a range of 100 units allows 0.01.
            const float tolerance = 1.0e-4f * (entry.range.max - entry.range.min);
            const float expected = tableValue (preset, id);
            EXPECT_NEAR (velmora::test::plainValue (*viaVst3, id), expected, tolerance) << id << " VST3";
            EXPECT_NEAR (velmora::test::plainValue (*viaLv2, id), expected, tolerance) << id << " LV2";
        }
    }
}

// The same preset through either format sounds the same.
TEST_F (PresetTest, EveryPresetSoundsTheSameThroughBothFormats)
{
    const auto input = velmora::test::burstAndChord (sampleRate, 2.0);
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto viaVst3 = loadThroughVst3 (vst3, preset);
        auto viaLv2 = loadThroughLv2 (lv2, preset);
        ASSERT_NE (viaVst3, nullptr);
        ASSERT_NE (viaLv2, nullptr);
        const auto a = velmora::test::renderThrough (*viaVst3, input, sampleRate);
        const auto b = velmora::test::renderThrough (*viaLv2, input, sampleRate);
        float difference = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        EXPECT_TRUE (allFinite (a));
        // No tolerance: both formats have to produce equal samples from the same input.
        EXPECT_EQ (difference, 0.0f);
    }
}

// Each preset's tail does what its purpose says: it dies away in about the
// set decay time (or holds, frozen, for the freeze preset); a shimmer preset
// fills the octave (or two) below; a ducking preset steps back while played.
TEST_F (PresetTest, EveryPresetsTailMatchesItsPurpose)
{
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto value = [&preset] (const char* id) { return tableValue (preset, id); };

        {
            auto plugin = loadThroughVst3 (vst3, preset);
            ASSERT_NE (plugin, nullptr);
            const double set = value ("decay");
            // The burst's last sample enters the reverb at 0.05 s and is held back by the
            // pre-delay, given in milliseconds. With 20 ms the tail is measured from 0.07 s.
            const double burstEnd = 0.05 + value ("preDelay") / 1000.0;
            // The silence after the burst leaves room for the 35 dB point. Even at the longest
            // accepted decay, 1.4 times the setting, that point comes after about 0.82 times the
            // setting.
            const auto output = velmora::test::renderThrough (*plugin, noiseBurst (burstEnd + 1.3 * set + 1.5), sampleRate);
            EXPECT_TRUE (allFinite (output));
            const double measured = decaySeconds (output, (int) (burstEnd * sampleRate));
            std::cout << "[ decay    ] " << preset.name << ": set " << set << " s, measured RT60 " << juce::String (measured, 2) << " s\n";
            // The shimmer's feedback may lengthen the tail a little.
            EXPECT_GT (measured, 0.8 * set);
            EXPECT_LT (measured, 1.4 * set);
        }

        if (value ("freezeMode") > 0.5f)
        {
            auto plugin = loadThroughVst3 (vst3, preset);
            ASSERT_NE (plugin, nullptr);
            // Freeze pressed at 1 s, over the chord's tail.
            bool pressed = false;
            // Switches freeze on at the first call at or after sample 48000; pressed then stays
            // true, so later calls leave the parameter alone.
            const auto press = [&] (int sample)
            {
                if (! pressed && sample >= (int) sampleRate)
                    velmora::test::setPlainValue (*plugin, "freeze", 1.0f);
                pressed = pressed || sample >= (int) sampleRate;
            };
            const auto output = velmora::test::renderThrough (*plugin, velmora::test::burstAndChord (sampleRate, 8.0), sampleRate, 0.5, press);
            const double early = rmsDb (output, 2.0, 2.5), late = rmsDb (output, 7.5, 8.0);
            std::cout << "[ freeze   ] " << preset.name << ": frozen level " << juce::String (early, 1) << " dB at 2 s, "
                      << juce::String (late, 1) << " dB at 7.5 s\n";
            // Without this floor a silent output would pass, since two equally silent windows also
            // lie within 3 dB of each other.
            EXPECT_GT (early, -50.0);
            EXPECT_NEAR (late, early, 3.0);
        }

        if (value ("shimmer") >= 30.0f)
        {
            // The test tone is 880 Hz, so 220 Hz is two octaves below it and 440 Hz one.
            const double below = value ("pitch") < 0.5f ? 220.0 : 440.0;
            // Renders a fresh instance with only the shimmer amount replaced, after the preset has
            // set the rest. Listening starts at 1.0 s, 0.7 s after the tone has stopped, so the
            // tail is what gets measured.
            const auto level = [&] (float shimmer)
            {
                auto plugin = loadThroughVst3 (vst3, preset);
                velmora::test::setPlainValue (*plugin, "shimmer", shimmer);
                const auto output = velmora::test::renderThrough (*plugin, tone (880.0, 0.3, 2.6), sampleRate);
                return bandLevelDb (output, 1.0, below * 0.97, below * 1.03);
            };
            const double gain = level (value ("shimmer")) - level (0.0f);
            std::cout << "[ shimmer  ] " << preset.name << ": " << below << " Hz +" << juce::String (gain, 1) << " dB\n";
            EXPECT_GT (gain, 10.0);
        }

        if (value ("duck") >= 50.0f)
        {
            // Fully wet, so that only the reverb is heard: quieter under a held chord than without ducking.
            const auto level = [&] (float duck)
            {
                auto plugin = loadThroughVst3 (vst3, preset);
                velmora::test::setPlainValue (*plugin, "duck", duck);
                velmora::test::setPlainValue (*plugin, "mix", 100.0f);
                juce::AudioBuffer<float> chord (2, (int) (3.0 * sampleRate));
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < chord.getNumSamples(); ++i)
                        chord.setSample (ch, i, (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (ch == 0 ? 330.0 : 440.0) * i / sampleRate)));
                // The chord lasts the full 3 s, so the last second is measured while it is still
                // sounding and the ducking has had 2 s to settle.
                return rmsDb (velmora::test::renderThrough (*plugin, chord, sampleRate), 2.0, 3.0);
            };
            // Positive when ducking lowers the level. Both renders are fully wet and differ only
            // in duck; 6 dB is about half the amplitude.
            const double reduction = level (0.0f) - level (value ("duck"));
            std::cout << "[ duck     ] " << preset.name << ": " << juce::String (reduction, 1) << " dB down under a held chord\n";
            EXPECT_GT (reduction, 6.0);
        }
    }
}
