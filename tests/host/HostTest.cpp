/*
 * Loads the built VST3 through a host and checks what a DAW would see and hear: its identity, bus
 * layouts, parameter texts, saved state and sound. Each test loads its own instances from the
 * fixture's host, sets parameters by displayed name or by id, and then either drives processBlock
 * itself between prepareToPlay and releaseResources or hands the instance to renderThrough. The
 * sound tests judge peaks, energies and band levels over chosen stretches of the output, so their
 * sample positions must match the settings made before the render.
 */
#include <gtest/gtest.h>

#include "tests/support/HostedRender.h"
#include "tests/support/PluginHost.h"

#include "hosting/VstPresetLoader.h"
#include "presets/FactoryPresets.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
using velmora::test::PluginHost;

// Matches the displayed name, not the parameter id that setPlainValue takes, and returns null when
// no name fits.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// GoogleTest builds a new fixture for each test, so no host is shared between tests. Instances are
// locals of the test bodies and are gone before the host is.
class HostTest : public ::testing::Test
{
protected:
    PluginHost host;
};
} // namespace

TEST_F (HostTest, FactoryReportsTheProductIdentity)
{
    // Checked first, so a missing bundle fails with its path instead of a bare null description.
    ASSERT_TRUE (host.bundle().isDirectory()) << host.bundle().getFullPathName();
    const auto description = host.describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Velmora");
    EXPECT_EQ (description->manufacturerName, "Vantel");
    EXPECT_EQ (description->category, "Fx|Reverb");
    EXPECT_EQ (description->version, "0.1.4");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST_F (HostTest, InstanceAnswersLikeAReverbEffect)
{
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Velmora");
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 60.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
    // JUCE's VST3 hosting hides a single-program list; native hosts see one nameless program.
    EXPECT_LE (plugin->getNumPrograms(), 1);
}

TEST_F (HostTest, BusLayoutsAreMonoOrStereoOnBothSides)
{
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    const Case cases[] {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // One instance goes through the cases in turn, so each request starts from the layout the
        // earlier ones left. Mono to stereo is refused although both sets are accepted when they
        // match.
        EXPECT_EQ (plugin->setBusesLayout (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
        // A refused layout does not take effect, so the channel counts would still be those of an
        // earlier case.
        if (c.accepted)
        {
            EXPECT_EQ (plugin->getMainBusNumInputChannels(), c.in.size());
            EXPECT_EQ (plugin->getMainBusNumOutputChannels(), c.out.size());
        }
    }
}

TEST_F (HostTest, ParametersReadBackTheirNamesTextsAndParsing)
{
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);

    const char* names[] { "Pre-Delay", "Size", "Decay", "Damping", "Modulation", "Pitch", "Shimmer", "Low Cut",
                          "High Cut", "Mix", "Output", "Mode", "Freeze", "Freeze Mode", "Bloom", "Duck", "Width",
                          "Clear", "Pre-Delay Sync", "Pre-Delay Note", "New Layer" };
    const auto& params = plugin->getParameters();
    // Stops the test before the loop below could index past the end of a shorter list.
    ASSERT_GE (params.size(), 21); // the wrapper adds its own bypass parameter after ours
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]) << i;

    // What a user types and what the parameter must then show, which may differ in unit and
    // decimals.
    struct Case { const char* name; const char* typed; const char* shown; };
    const Case cases[] {
        { "Pre-Delay", "250 ms", "250 ms" },
        { "Decay", "5", "5.0 s" },
        { "Damping", "9k", "9.0 kHz" },
        { "Low Cut", "150", "150 Hz" },
        { "High Cut", "12.5 kHz", "12.5 kHz" },
        { "High Cut", "20000", "20 kHz" },
        { "Output", "3.5", "+3.5 dB" },
        { "Output", "0", "0.0 dB" },
        { "Mix", "35", "35 %" },
        { "Width", "150", "150 %" },
        { "Pitch", "-12", "-12" },
        { "Mode", "Vocoder", "Vocoder" },
        { "Freeze Mode", "Dual", "Dual" },
        { "Pre-Delay Note", "1/8 D", "1/8 D" },
        { "Pre-Delay Note", "1/64 T", "1/64 T" },
        { "Pre-Delay Note", "1/2", "1/2" },
    };
    for (const auto& c : cases)
    {
        auto* p = findParameter (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        // Goes from text to the 0 to 1 value and back to text without setting the parameter: "9k"
        // must be read as 9000 Hz to come back as "9.0 kHz".
        const float normalised = p->getValueForText (c.typed);
        EXPECT_EQ (p->getText (normalised, 100), c.shown) << c.name << " '" << c.typed << "'";
    }

    struct Default { const char* name; const char* shown; };
    for (const auto& d : { Default { "Pre-Delay", "20 ms" }, Default { "Size", "70 %" }, Default { "Decay", "5.0 s" },
                           Default { "High Cut", "4.5 kHz" }, Default { "Pitch", "-12" }, Default { "Width", "100 %" },
                           Default { "Pre-Delay Note", "1/16" } })
    {
        auto* p = findParameter (*plugin, d.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), d.shown) << d.name;
    }
}

TEST_F (HostTest, StateSavedFromOneInstanceRestoresIntoAnother)
{
    auto first = host.load();
    auto second = host.load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Values are on the 0 to 1 scale that hosts use, so 0.0 for Pitch is the low end of its range,
    // not a pitch of zero.
    struct Change { const char* name; float normalised; };
    const Change changes[] { { "Decay", 0.8f }, { "Mix", 0.25f }, { "Pitch", 0.0f }, { "Mode", 1.0f }, { "Width", 0.9f } };
    for (const auto& c : changes)
    {
        auto* p = findParameter (*first, c.name);
        p->beginChangeGesture();
        // The gesture calls bracket the change as a control being moved would, which is how a host
        // knows where an edit begins and ends.
        p->setValueNotifyingHost (c.normalised);
        p->endChangeGesture();
    }

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& c : changes)
    {
        auto* a = findParameter (*first, c.name);
        auto* b = findParameter (*second, c.name);
        // Compares the displayed texts, so a rounding difference too small to show does not fail
        // the test.
        EXPECT_EQ (b->getText (b->getValue(), 100), a->getText (a->getValue(), 100)) << c.name;
    }
}

TEST_F (HostTest, ProcessesAStableAudibleTail)
{
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double tailEnergy = 0.0;
    bool finite = true;
    // 200 blocks of 512 samples are 102400 samples, about 2.1 s at 48 kHz.
    for (int block = 0; block < 200; ++block)
    {
        // processBlock writes its output into the same buffer, so without this the tail would be
        // fed back in as input.
        buffer.clear();
        if (block == 0)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample (ch, i, 0.5f);
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float s = buffer.getSample (ch, i);
                // Once a sample is NaN, infinite or 4.0 and above in size, the flag stays false
                // for the rest of the run.
                finite = finite && std::isfinite (s) && std::abs (s) < 4.0f;
                // Counting starts at block 21, sample 10752 or 0.22 s, long after the 64-sample
                // burst and the default 20 ms pre-delay, so the dry signal adds nothing.
                if (block > 20)
                    tailEnergy += (double) s * s;
            }
    }
    plugin->releaseResources();
    EXPECT_TRUE (finite);
    EXPECT_GT (tailEnergy, 1.0e-6);
}

// The shimmer heard through the bundle: a tone burst at 880 Hz leaves energy an
// octave (or two) below it in the tail, with either shifter, against the same
// burst with the shimmer off.
TEST_F (HostTest, ShimmerSoundsInBothModesAtBothIntervals)
{
    constexpr double sampleRate = 48000.0;
    // 65536 samples span 1.37 s at 48 kHz, which gives bins 0.73 Hz wide.
    constexpr int fftOrder = 16, fftSize = 1 << fftOrder;

    // Level of one frequency band in the tail: a Hann-windowed transform, then the squared
    // magnitudes of the bins in the band summed and turned into dB. The signal must hold at least
    // 48000 + 65536 = 113536 samples.
    const auto bandLevelDb = [] (const std::vector<float>& signal, double lowHz, double highHz)
    {
        // JUCE's transform works in place and needs room for twice the transform size.
        std::vector<float> data (2 * (size_t) fftSize, 0.0f);
        // The tone ends at 0.3 s, so a window from here holds only the tail.
        const auto start = (size_t) sampleRate; // from 1 s on
        for (size_t n = 0; n < (size_t) fftSize; ++n)
            data[n] = signal[start + n] * (float) (0.5 - 0.5 * std::cos (6.283185307179586 * (double) n / fftSize));
        juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());
        // A tiny start value keeps the logarithm finite: an empty band reads -200 dB.
        double energy = 1.0e-20;
        // For 440 Hz the band runs from 426.8 to 453.2 Hz, which is bins 582 to 618, both
        // included.
        for (auto k = (size_t) (lowHz * fftSize / sampleRate); k <= (size_t) (highHz * fftSize / sampleRate); ++k)
            energy += (double) data[k] * data[k];
        return 10.0 * std::log10 (energy);
    };

    // Renders the burst and its tail and returns the left channel. ASSERT macros need a function
    // returning void, so a failed load is recorded with EXPECT and answered with an empty vector,
    // which the caller must check before measuring.
    const auto render = [this] (const char* shimmer, const char* mode, const char* pitch)
    {
        auto plugin = host.load (sampleRate, 512);
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return std::vector<float>();
        struct Setting { const char* name; const char* value; };
        // Low Cut goes down to 20 Hz so that it takes little from the 220 and 440 Hz bands, and
        // the decay of 6 s keeps the tail sounding through the measured window.
        for (const auto& s : { Setting { "Shimmer", shimmer }, Setting { "Mode", mode }, Setting { "Pitch", pitch },
                               Setting { "Low Cut", "20" }, Setting { "Decay", "6" } })
        {
            auto* p = findParameter (*plugin, s.name);
            EXPECT_NE (p, nullptr) << s.name;
            if (p != nullptr)
                p->setValueNotifyingHost (p->getValueForText (s.value));
        }
        plugin->prepareToPlay (sampleRate, 512);

        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        const int toneSamples = (int) (0.3 * sampleRate);
        // Whole blocks only: 120000 samples round up to 235 blocks, or 120320 samples, enough for
        // the 113536 that bandLevelDb reads.
        for (int start = 0; start < (int) (2.5 * sampleRate); start += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const int n = start + i;
                // The phase comes from the running sample number n, so the tone is continuous
                // across block edges.
                const auto x = n < toneSamples ? (float) (0.5 * std::sin (6.283185307179586 * 880.0 * n / sampleRate)) : 0.0f;
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }
            plugin->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        plugin->releaseResources();
        return left;
    };

    // One render without shimmer is the reference for the four cases.
    const auto plain = render ("0", "Grains", "-12");
    ASSERT_FALSE (plain.empty());
    struct Case { const char* mode; const char* pitch; double hz; };
    // Twelve semitones down halves 880 Hz to 440, and twenty-four quarter it to 220.
    for (const auto& c : { Case { "Grains", "-12", 440.0 }, Case { "Grains", "-24", 220.0 }, Case { "Vocoder", "-12", 440.0 },
                           Case { "Vocoder", "-24", 220.0 } })
    {
        const auto shimmered = render ("60", c.mode, c.pitch);
        ASSERT_FALSE (shimmered.empty());
        // The band is 3 % to each side, about half a semitone. Subtracting the plain level removes
        // what the burst and the reverb leave there on their own.
        const double gain = bandLevelDb (shimmered, c.hz * 0.97, c.hz * 1.03) - bandLevelDb (plain, c.hz * 0.97, c.hz * 1.03);
        // 20 dB is a hundredfold energy.
        EXPECT_GT (gain, 20.0) << c.mode << " " << c.pitch;
    }
}

namespace
{
// Peak and energy of one channel from `from` on, and whether every sample is finite.
struct ChannelMeasure
{
    float peak = 0.0f;
    double energy = 0.0;
    // Starts true, so an empty stretch counts as finite with zero peak and energy.
    bool finite = true;
};

// Covers from up to but not including to, cut at the end of the buffer.
ChannelMeasure measure (const juce::AudioBuffer<float>& audio, int channel, int from, int to)
{
    ChannelMeasure m;
    for (int i = from; i < std::min (to, audio.getNumSamples()); ++i)
    {
        const float s = audio.getSample (channel, i);
        m.finite = m.finite && std::isfinite (s);
        // std::max keeps the old peak when s is NaN, so the peak alone would not show it; the
        // finite flag does.
        m.peak = std::max (m.peak, std::abs (s));
        m.energy += (double) s * s;
    }
    return m;
}
} // namespace

// Input on one side only: before the pre-delay that side alone carries its dry
// signal, and then the reverb fills both sides. A swapped, dead or summed
// channel shows in one of the cases.
TEST_F (HostTest, EachChannelCarriesItsOwnInputAndBothCarryTheTail)
{
    constexpr double sampleRate = 48000.0;
    // At 48 kHz these are 2400 and 72000 samples. The first must agree with the 50 ms pre-delay
    // set below, and the second with the 1.5 s of input, since clear needs a range inside the
    // buffer.
    const int preDelayEnd = (int) (0.05 * sampleRate), length = (int) (1.5 * sampleRate);
    struct Case { const char* what; bool left, right; };
    for (const auto& c : { Case { "left only", true, false }, Case { "right only", false, true }, Case { "both", true, true } })
    {
        SCOPED_TRACE (c.what);
        auto plugin = host.load (sampleRate);
        ASSERT_NE (plugin, nullptr);
        velmora::test::setPlainValue (*plugin, "preDelay", 50.0f);
        auto input = velmora::test::burstAndChord (sampleRate, 1.5);
        if (! c.left)
            input.clear (0, 0, length);
        if (! c.right)
            input.clear (1, 0, length);
        const auto output = velmora::test::renderThrough (*plugin, input, sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const bool fed = ch == 0 ? c.left : c.right;
            // Stops 64 samples before the pre-delay ends, at sample 2336, so no reverb is counted
            // as dry signal.
            const auto early = measure (output, ch, 0, preDelayEnd - 64);
            // Starts 100 ms after the pre-delay, at sample 7200.
            const auto tail = measure (output, ch, preDelayEnd + 4800, length);
            EXPECT_TRUE (early.finite && tail.finite);
            // The side without input must be exactly zero, so the slightest crosstalk fails. With
            // swapped channels, "left only" would fail on both sides.
            if (fed)
                EXPECT_GT (early.peak, 0.05f);
            else
                EXPECT_EQ (early.peak, 0.0f);
            // Asked of both channels even when one was fed, so the reverb has to cross over.
            EXPECT_GT (tail.energy, 1.0e-3);
            EXPECT_LT (tail.peak, 4.0f);
        }
    }
}

// Every factory preset, from its .vstpreset file as a host's browser loads it,
// takes its values and rings in each channel on its own.
TEST_F (HostTest, EveryFactoryPresetLoadsAndRingsInEachChannel)
{
    constexpr double sampleRate = 48000.0;
    const auto input = velmora::test::burstAndChord (sampleRate, 1.5);
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // A new instance for each preset, so no value left by the preset before can pass for a
        // loaded one.
        auto plugin = host.load (sampleRate);
        ASSERT_NE (plugin, nullptr);
        juce::MemoryBlock file;
        // The file is found by the preset's name, so the two must match exactly.
        const auto path = juce::File (VELMORA_VST3_PRESET_DIR).getChildFile (juce::String (preset.name) + ".vstpreset");
        ASSERT_TRUE (path.loadFileAsData (file)) << path.getFullPathName();
        ASSERT_TRUE (velmora::loadVstPreset (*plugin, file));
        for (const auto& entry : Parameters::table())
        {
            const auto* parameter = velmora::test::referenceParameter (entry.id);
            // A parameter the preset does not set is expected at its default, converted from the 0
            // to 1 scale to plain units to compare with plainValue.
            const float expected = preset.valueOr (Parameters::handleOf (entry), parameter->convertFrom0to1 (parameter->getDefaultValue()));
            // The tolerance scales with the range, so a parameter running from 0 to 100 may be off
            // by 0.01.
            EXPECT_NEAR (velmora::test::plainValue (*plugin, entry.id), expected, 1.0e-4f * (entry.range.max - entry.range.min)) << entry.id;
        }
        const auto output = velmora::test::renderThrough (*plugin, input, sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Measures from 0.8 s, sample 38400, to the end of the render.
            const auto tail = measure (output, ch, (int) (0.8 * sampleRate), output.getNumSamples());
            EXPECT_TRUE (tail.finite) << "channel " << ch;
            EXPECT_GT (tail.energy, 1.0e-4) << "channel " << ch;
            EXPECT_LT (tail.peak, 4.0f) << "channel " << ch;
        }
    }
}
