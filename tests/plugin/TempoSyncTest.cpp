// The synced pre-delay through the processor as a VST3 host drives it: the
// host's tempo from the play head, the note, tempo changes and bad tempi; and
// CLEAR and the new layer as host controls.

#include <gtest/gtest.h>

#include "hosting/TempoPlayHead.h"
#include "processor/VelmoraProcessor.h"
#include "state/StateFormat.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using Parameters::Handle;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int ms = 48; // samples per millisecond
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

using Stereo = std::array<std::vector<float>, 2>;

struct Rig
{
    VelmoraProcessor processor;
    velmora::TempoPlayHead head;
    juce::MidiBuffer midi;

    explicit Rig (std::optional<double> bpm = std::nullopt)
    {
        head.bpm = bpm;
        processor.setPlayHead (&head);
    }

    void set (Handle handle, float plain)
    {
        auto& p = Parameters::in (processor.apvts, handle);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
        p.endChangeGesture();
    }

    float value (Handle handle) const { return processor.apvts.getRawParameterValue (Parameters::entry (handle).id)->load(); }

    void prepare() { processor.prepareToPlay (sampleRate, blockSize); }

    // `signal` in blocks; beforeBlock(start) may change things on the way.
    Stereo run (Stereo signal, const std::function<void (int)>& beforeBlock = {})
    {
        const int length = (int) signal[0].size();
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            if (beforeBlock)
                beforeBlock (start);
            const int n = std::min (blockSize, length - start);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal[(size_t) ch].data() + start, n);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (buffer.getReadPointer (ch), n, signal[(size_t) ch].data() + start);
        }
        return signal;
    }
};

Stereo silence (int samples)
{
    return { std::vector<float> ((size_t) samples), std::vector<float> ((size_t) samples) };
}

Stereo impulse (int samples)
{
    auto s = silence (samples);
    s[0][0] = s[1][0] = 1.0f;
    return s;
}

// Independent noise in each channel for `noiseSamples`, then silence.
Stereo noise (int samples, int noiseSamples, float level = 0.3f)
{
    auto s = silence (samples);
    juce::Random random (99);
    for (auto& channel : s)
        for (int i = 0; i < std::min (samples, noiseSamples); ++i)
            channel[(size_t) i] = level * (random.nextFloat() * 2.0f - 1.0f);
    return s;
}

int onset (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > 1.0e-7f)
            return (int) i;
    return -1;
}

float peak (const std::vector<float>& x, size_t from, size_t to = SIZE_MAX)
{
    float largest = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i]));
    return largest;
}

float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

// The wet signal alone of an impulse, with the pre-delay in ms or synced to a
// note; without modulation and shimmer the reverb is time-invariant, so a
// later onset is the pre-delay alone.
Stereo wetImpulse (std::optional<double> bpm, std::optional<velmora::NoteValue> note, int samples)
{
    Rig rig (bpm);
    rig.set (Handle::mix, 100.0f);
    rig.set (Handle::modulation, 0.0f);
    rig.set (Handle::shimmer, 0.0f);
    rig.set (Handle::preDelay, 0.0f);
    if (note)
    {
        rig.set (Handle::preDelaySync, 1.0f);
        rig.set (Handle::preDelayNote, (float) *note);
    }
    rig.prepare();
    return rig.run (impulse (samples));
}

struct OnsetCase
{
    const char* name;
    std::optional<double> bpm;
    velmora::NoteValue note;
    double expectedMs;
};
} // namespace

// The tail's first sound moves by the note's length at the host's tempo, in
// each channel; a host without a tempo, or with none that is one, gives
// 120 bpm, and tempi outside 40 ... 999 bpm are clamped. The longest note at
// the slowest tempo (1/2 D at 40 bpm, 4.5 s) is delayed in full.
TEST (TempoSyncTest, SyncedPreDelayIsTheNotesLengthAtTheHostsTempo)
{
    using velmora::NoteValue;
    const OnsetCase cases[] {
        { "1/8 at 120", 120.0, NoteValue::eighth, 250.0 },
        { "1/8 at 90", 90.0, NoteValue::eighth, 1000.0 / 3.0 },
        { "1/4 at 60", 60.0, NoteValue::quarter, 1000.0 },
        { "1/16 D at 100", 100.0, NoteValue::sixteenthDotted, 225.0 },
        { "1/8 T at 120", 120.0, NoteValue::eighthTriplet, 500.0 / 3.0 },
        { "1/64 T at 120", 120.0, NoteValue::sixtyFourthTriplet, 62.5 / 3.0 },
        { "1/2 D at 40", 40.0, NoteValue::halfDotted, 4500.0 },
        { "no tempo", std::nullopt, NoteValue::eighth, 250.0 },
        { "tempo 0", 0.0, NoteValue::eighth, 250.0 },
        { "negative tempo", -90.0, NoteValue::eighth, 250.0 },
        { "tempo NaN", (double) notANumber, NoteValue::eighth, 250.0 },
        { "10,000 bpm", 10000.0, NoteValue::eighth, 30000.0 / 999.0 },
        { "20 bpm", 20.0, NoteValue::eighth, 750.0 },
    };
    const int length = 260 * ms + 4500 * ms;
    const auto reference = wetImpulse (120.0, std::nullopt, length);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto synced = wetImpulse (c.bpm, c.note, length);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const int from = onset (reference[ch]), to = onset (synced[ch]);
            ASSERT_GE (from, 0);
            ASSERT_GE (to, 0);
            EXPECT_NEAR ((double) (to - from), c.expectedMs * ms, 1.0);
        }
    }
}

// Switched off, the pre-delay is the millisecond knob's again, exactly.
TEST (TempoSyncTest, SyncOffIsTheMillisecondPreDelayBitForBit)
{
    const auto render = [] (bool syncWasMoved)
    {
        Rig rig (90.0);
        rig.set (Handle::mix, 100.0f);
        rig.set (Handle::preDelay, 120.0f);
        if (syncWasMoved)
            rig.set (Handle::preDelayNote, (float) velmora::NoteValue::quarterDotted);
        rig.prepare();
        return rig.run (noise (48000, 4800));
    };
    const auto plain = render (false), withNote = render (true);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ (plain[ch], withNote[ch]) << "channel " << ch;
}

// A tempo step while the pre-delay carries sound glides to the new length:
// no sample-to-sample step after it larger than the signal's own before it,
// in each channel, and the tail then arrives at the new note length.
TEST (TempoSyncTest, TempoStepMidTailGlidesWithoutAJump)
{
    struct Case
    {
        double from, to;
    };
    for (const auto c : { Case { 120.0, 90.0 }, Case { 90.0, 120.0 }, Case { 60.0, 180.0 } })
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + " bpm");
        Rig rig (c.from);
        rig.set (Handle::mix, 100.0f);
        rig.set (Handle::decay, 3.0f);
        rig.set (Handle::preDelaySync, 1.0f);
        rig.set (Handle::preDelayNote, (float) velmora::NoteValue::eighth);
        rig.prepare();
        const int stepAt = 94 * blockSize; // about 1 s in, on a block's start
        const auto out = rig.run (noise (3 * 48000, 3 * 48000, 0.2f), [&] (int start) {
            if (start == stepAt)
                rig.head.bpm = c.to;
        });
        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const float own = largestStep (out[ch], (size_t) stepAt - 500 * ms, (size_t) stepAt);
            EXPECT_GT (own, 0.0f);
            EXPECT_LE (largestStep (out[ch], (size_t) stepAt, (size_t) stepAt + 300 * ms), own * 1.5f);
        }
    }
}

namespace
{
// A 20 s tail, rung by a burst and left to ring for half a second.
Rig& ringing (Rig& rig)
{
    rig.set (Handle::mix, 100.0f);
    rig.set (Handle::decay, 20.0f);
    rig.prepare();
    rig.run (noise (24000, 4800));
    return rig;
}
} // namespace

// CLEAR as automation: its step from off to on silences the tail within
// 50 ms in each channel; held on, it does nothing more: a new sound rings as
// it does after a press that was let go.
TEST (TriggerTest, ClearByAutomationSilencesTheTailAndHeldOnDoesNothingMore)
{
    Rig held, letGo;
    for (auto* rig : { &held, &letGo })
    {
        ringing (*rig);
        rig->set (Handle::clear, 1.0f);
        const auto cleared = rig->run (silence (100 * ms));
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_GT (peak (cleared[ch], 0, 5 * ms), 1.0e-3f) << "channel " << ch;
            EXPECT_EQ (peak (cleared[ch], 50 * ms), 0.0f) << "channel " << ch;
        }
    }
    letGo.set (Handle::clear, 0.0f);
    const auto afterHeld = held.run (noise (48000, 4800));
    const auto afterLetGo = letGo.run (noise (48000, 4800));
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        EXPECT_GT (peak (afterHeld[ch], 40000), 1.0e-3f);
        EXPECT_EQ (afterHeld[ch], afterLetGo[ch]);
    }
    EXPECT_FLOAT_EQ (held.value (Handle::clear), 1.0f);
}

// A saved state never holds a trigger on, and restoring one, even one that
// says on, never clears and leaves the trigger off.
TEST (TriggerTest, StatesNeverHoldATriggerAndRestoringNeverClears)
{
    Rig source;
    ringing (source);
    source.set (Handle::clear, 1.0f);
    source.set (Handle::newLayer, 1.0f);
    source.run (silence (blockSize));
    juce::MemoryBlock saved;
    source.processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    for (const char* id : { "clear", "newLayer" })
    {
        auto* child = xml->getChildByAttribute (velmora::StateFormat::idProperty, id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getDoubleAttribute (velmora::StateFormat::valueProperty, -1.0), 0.0) << id;
    }

    xml->getChildByAttribute (velmora::StateFormat::idProperty, "clear")->setAttribute (velmora::StateFormat::valueProperty, 1.0);
    juce::MemoryBlock sayingOn;
    juce::AudioProcessor::copyXmlToBinary (*xml, sayingOn);

    for (const auto* blob : { &saved, &sayingOn })
    {
        Rig restored, untouched;
        for (auto* rig : { &restored, &untouched })
            ringing (*rig);
        restored.processor.setStateInformation (blob->getData(), (int) blob->getSize());
        EXPECT_EQ (restored.value (Handle::clear), 0.0f);
        EXPECT_FALSE (restored.processor.clearRequestWaiting());
        const auto tail = restored.run (silence (200 * ms));
        const auto expected = untouched.run (silence (200 * ms));
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_GT (peak (tail[ch], 150 * ms), 1.0e-3f) << "channel " << ch;
            EXPECT_EQ (tail[ch], expected[ch]) << "channel " << ch;
        }
    }
}

// A trigger held on while the processor is prepared has nothing to act on.
TEST (TriggerTest, TriggerHeldThroughPrepareDoesNotAct)
{
    Rig rig;
    rig.set (Handle::clear, 1.0f);
    rig.set (Handle::newLayer, 1.0f);
    rig.prepare();
    EXPECT_FALSE (rig.processor.clearRequestWaiting());
    EXPECT_FALSE (rig.processor.refreezeRequestWaiting());
}

namespace
{
// Dual freeze over a held sound, then a second capture a second later and a
// third another second on, asked for one way or the other.
Stereo dualCaptures (const std::function<void (Rig&, int)>& capture)
{
    Rig rig;
    rig.set (Handle::mix, 60.0f);
    rig.set (Handle::freezeMode, 1.0f);
    rig.prepare();
    const int second = 94 * blockSize; // about a second, on a block's start
    return rig.run (noise (4 * second, 4 * second, 0.2f), [&] (int start) {
        if (start == second / 2)
            rig.set (Handle::freeze, 1.0f);
        for (int press = 1; press <= 2; ++press)
            if (start == second / 2 + press * second)
                capture (rig, press);
            else if (start == second / 2 + press * second + 10 * blockSize)
                capture (rig, -press);
    });
}
} // namespace

// A foot switch on the new-layer control captures layer after layer, exactly
// as pressing FREEZE again does; without the presses the sound differs.
TEST (TriggerTest, HostTriggeredCapturesInDualGiveLayersAsFreezePressesDo)
{
    const auto byControl = dualCaptures ([] (Rig& rig, int press) { rig.set (Handle::newLayer, press > 0 ? 1.0f : 0.0f); });
    const auto byRequest = dualCaptures ([] (Rig& rig, int press) {
        if (press > 0)
            rig.processor.requestRefreeze();
    });
    const auto heldOnce = dualCaptures ([] (Rig& rig, int press) {
        if (press == 1)
            rig.set (Handle::newLayer, 1.0f);
    });
    const auto none = dualCaptures ([] (Rig&, int) {});
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        EXPECT_EQ (byControl[ch], byRequest[ch]);
        EXPECT_NE (byControl[ch], none[ch]);
        EXPECT_NE (byControl[ch], heldOnce[ch]);
    }
}

namespace
{
juce::MemoryBlock stateOf (const juce::String& versionAttribute, const juce::String& children)
{
    const auto xml = juce::parseXML ("<PARAMETERS " + versionAttribute + ">" + children + "</PARAMETERS>");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}
} // namespace

// Every earlier version knew no sync: restored into an instance that is
// synced, it plays unsynced at the default note, triggers off, whatever its
// children say; the current version keeps what it stores.
TEST (TempoSyncStateTest, EveryEarlierVersionRestoresUnsyncedWithTriggersOff)
{
    struct Case
    {
        const char* version;
        float sync, note;
    };
    const auto sixteenth = (float) velmora::NoteValue::sixteenth;
    const auto quarter = (float) velmora::NoteValue::quarter;
    const Case cases[] {
        { "", 0.0f, sixteenth }, { "stateVersion=\"0\"", 0.0f, sixteenth }, { "stateVersion=\"1\"", 0.0f, sixteenth },
        { "stateVersion=\"2\"", 0.0f, sixteenth }, { "stateVersion=\"3\"", 0.0f, sixteenth }, { "stateVersion=\"4\"", 0.0f, sixteenth },
        { "stateVersion=\"5\"", 1.0f, quarter },
    };
    const juce::String children = "<PARAM id=\"preDelay\" value=\"80\"/><PARAM id=\"preDelaySync\" value=\"1\"/>"
                                  "<PARAM id=\"preDelayNote\" value=\"13\"/><PARAM id=\"clear\" value=\"1\"/>"
                                  "<PARAM id=\"newLayer\" value=\"1\"/>";
    for (const auto& c : cases)
        for (const auto& stored : { juce::String(), children })
        {
            SCOPED_TRACE (juce::String (c.version) + (stored.isEmpty() ? " without the new children" : " with them"));
            Rig rig;
            rig.set (Handle::preDelaySync, 1.0f);
            rig.set (Handle::preDelayNote, (float) velmora::NoteValue::halfDotted);
            rig.set (Handle::newLayer, 1.0f);
            const auto blob = stateOf (c.version, stored);
            rig.processor.setStateInformation (blob.getData(), (int) blob.getSize());
            const bool current = juce::String (c.version).contains ("5");
            EXPECT_EQ (rig.value (Handle::preDelaySync), current && stored.isEmpty() ? 1.0f : c.sync);
            EXPECT_EQ (rig.value (Handle::preDelayNote), current && stored.isEmpty() ? (float) velmora::NoteValue::halfDotted : c.note);
            EXPECT_EQ (rig.value (Handle::clear), 0.0f);
            EXPECT_EQ (rig.value (Handle::newLayer), 0.0f);
            EXPECT_EQ ((int) rig.processor.apvts.state.getProperty (velmora::StateFormat::versionProperty), velmora::StateFormat::currentVersion);
        }
}

// A preset carries SYNC and the note, never the triggers: loading one sets
// the first two and leaves a held trigger as it is, and a trigger's move never
// marks the preset changed.
TEST (TempoSyncPresetTest, PresetsCarrySyncAndTheNoteNeverTheTriggers)
{
    velmora::test::TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    auto set = [&processor] (Handle handle, float plain)
    {
        auto& p = Parameters::in (processor.apvts, handle);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    };
    auto value = [&processor] (Handle handle) { return processor.apvts.getRawParameterValue (Parameters::entry (handle).id)->load(); };

    set (Handle::preDelaySync, 1.0f);
    set (Handle::preDelayNote, (float) velmora::NoteValue::eighthDotted);
    ASSERT_TRUE (processor.presets.saveAs ("Synced", false).wasOk());
    set (Handle::preDelaySync, 0.0f);
    set (Handle::preDelayNote, (float) velmora::NoteValue::thirtySecond);
    set (Handle::clear, 1.0f);
    set (Handle::newLayer, 1.0f);

    ASSERT_TRUE (processor.presets.loadPreset ("Synced").wasOk());
    EXPECT_EQ (value (Handle::preDelaySync), 1.0f);
    EXPECT_EQ (value (Handle::preDelayNote), (float) velmora::NoteValue::eighthDotted);
    EXPECT_EQ (value (Handle::clear), 1.0f);
    EXPECT_EQ (value (Handle::newLayer), 1.0f);
    EXPECT_FALSE (processor.presets.isChanged());
    set (Handle::clear, 0.0f);
    set (Handle::newLayer, 0.0f);
    EXPECT_FALSE (processor.presets.isChanged());
    set (Handle::preDelayNote, (float) velmora::NoteValue::quarter);
    EXPECT_TRUE (processor.presets.isChanged());
}
