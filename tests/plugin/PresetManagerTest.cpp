/*
 * Drives the preset manager through a whole processor and checks the parameter values, current
 * name, changed mark and mix lock it leaves behind. The fixture gives the processor a temporary
 * folder for user presets, so tests can also write preset files there by hand and see how the
 * manager treats them. State goes in and out as the memory blocks a host would store, which lets a
 * test reopen it in the same processor or a second one, or alter its XML on the way. Many expected
 * values come from the factory table rather than from the manager.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/VelmoraProcessor.h"
#include "tests/editor/ParameterLog.h"
#include "tests/support/StateBlob.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <unistd.h>

using Parameters::Handle;

namespace
{
using velmora::test::plainValue;

// Member order matters: the folder must exist before the processor is built on it, and presets
// refers into the processor. GoogleTest makes a new fixture for each test, so no preset or setting
// carries over.
class PresetManagerTest : public ::testing::Test
{
protected:
    velmora::test::TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    velmora::PresetManager& presets = processor.presets;

    // The helpers work in plain values such as 12.3, and come in a form for a Handle and one for
    // an ID. An ID must be in the parameter table, because the result of the lookup is
    // dereferenced.
    juce::RangedAudioParameter& parameter (Handle handle) { return Parameters::in (processor.apvts, handle); }
    float value (Handle handle) { return plainValue (parameter (handle)); }
    void set (Handle handle, float plain) { velmora::test::setPlainValue (parameter (handle), plain); }
    // By ID, for tables that name parameters as files do.
    static Handle handle (const char* id) { return Parameters::handleOf (*Parameters::find (id)); }
    juce::RangedAudioParameter& parameter (const char* id) { return parameter (handle (id)); }
    float value (const char* id) { return value (handle (id)); }
    void set (const char* id, float plain) { set (handle (id), plain); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }
    void restore (const juce::MemoryBlock& blob) { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }

    static const velmora::FactoryPreset& factory (const char* name) { return *velmora::findFactoryPreset (name); }
};
} // namespace

TEST_F (PresetManagerTest, LoadingAPresetSetsEveryParameterAsOneGestureEach)
{
    // One log for each parameter, made before the load and in table order, so that index i means
    // the same parameter in logs, expected and defaults.
    std::vector<std::unique_ptr<velmora::test::ParameterLog>> logs;
    for (const auto& entry : Parameters::table())
        logs.push_back (std::make_unique<velmora::test::ParameterLog> (parameter (entry.id)));

    const auto& preset = factory ("Dark Two-Octave Swell");
    ASSERT_TRUE (presets.loadPreset (preset.name).wasOk());
    const auto expected = velmora::factoryPresetValues (preset);
    // The processor is new, so the defaults are the values before the load. A parameter whose
    // preset value equals its default must stay silent, with 0 begins, ends and changes; one that
    // differs gives exactly 1 of each.
    const auto defaults = velmora::defaultPresetValues();
    for (size_t i = 0; i < Parameters::table().size(); ++i)
    {
        const auto* id = Parameters::table()[i].id;
        EXPECT_NEAR (value (id), expected[i], 1.0e-3f) << id;
        // Only what moves is reported, each as one gesture the host can undo.
        const int moves = expected[i] != defaults[i] ? 1 : 0;
        EXPECT_EQ (logs[i]->gestureBegins, moves) << id;
        EXPECT_EQ (logs[i]->gestureEnds, moves) << id;
        EXPECT_EQ (logs[i]->valueChanges, moves) << id;
    }
    EXPECT_EQ (presets.currentName(), preset.name);
    EXPECT_FALSE (presets.isChanged());
}

// Freeze is played live: a preset never switches it, though Freeze Mode comes with the preset.
TEST_F (PresetManagerTest, FreezeIsNeverSwitchedAndALockedMixStays)
{
    struct Case { bool frozen; bool locked; };
    for (const auto c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        SCOPED_TRACE (testing::Message() << "frozen " << c.frozen << ", locked " << c.locked);
        // Lock, freeze and mix are set anew for each case, as the processor is shared by all four.
        // 12.3 is then the mix that a load with the lock on has to leave alone.
        presets.setMixLocked (c.locked);
        set (Handle::freeze, c.frozen ? 1.0f : 0.0f);
        set (Handle::mix, 12.3f);
        for (const auto* name : { "Drone Bed (Dual Freeze)", "Sparkle Send", "Snare Plate" })
        {
            ASSERT_TRUE (presets.loadPreset (name).wasOk());
            EXPECT_EQ (value (Handle::freeze), c.frozen ? 1.0f : 0.0f) << name;
            EXPECT_NEAR (value (Handle::mix), c.locked ? 12.3f : factory (name).valueOr (Handle::mix, 35.0f), 1.0e-3f) << name;
            EXPECT_EQ (value (Handle::freezeMode), factory (name).valueOr (Handle::freezeMode, 0.0f)) << name;
            EXPECT_FALSE (presets.isChanged()) << name;
        }
    }
}

TEST_F (PresetManagerTest, AnyParameterButFreezeAndALockedMixMarksThePresetChanged)
{
    EXPECT_FALSE (presets.isChanged()) << "no preset, nothing to change";
    ASSERT_TRUE (presets.loadPreset ("Snare Plate").wasOk());
    struct Case { Handle id; float plain; bool locked; bool changed; };
    const Case cases[] {
        { Handle::decay, 3.0f, false, true }, { Handle::pitch, 0.0f, false, true }, { Handle::width, 50.0f, false, true },
        { Handle::mix, 80.0f, false, true }, { Handle::mix, 80.0f, true, false }, { Handle::freeze, 1.0f, false, false },
    };
    for (const auto& c : cases)
    {
        // Loading again gives every case the same start. The lock of the case before still holds
        // during this load, which makes no difference because that case moved the mix back to the
        // preset's value at its end.
        ASSERT_TRUE (presets.loadPreset ("Snare Plate").wasOk());
        presets.setMixLocked (c.locked);
        const auto before = value (c.id);
        set (c.id, c.plain);
        EXPECT_EQ (presets.isChanged(), c.changed) << Parameters::entry (c.id).id;
        // The mark follows a comparison with the preset, not the mere fact of a move, so returning
        // to the old value clears it.
        set (c.id, before);
        EXPECT_FALSE (presets.isChanged()) << Parameters::entry (c.id).id << " moved back";
        set (Handle::freeze, 0.0f);
    }
}

TEST_F (PresetManagerTest, StepsThroughFactoryThenUserPresetsAndWraps)
{
    const auto& table = velmora::factoryPresets();
    EXPECT_TRUE (presets.step (1).wasOk());
    EXPECT_EQ (presets.currentName(), table.front().name) << "from no preset, next starts at the first";
    EXPECT_TRUE (presets.step (-1).wasOk());
    EXPECT_EQ (presets.currentName(), table.back().name) << "previous wraps to the last";
    EXPECT_TRUE (presets.step (1).wasOk());
    EXPECT_EQ (presets.currentName(), table.front().name) << "next wraps to the first";

    ASSERT_TRUE (presets.saveAs ("My Pad", false).wasOk());
    // A damaged file in the folder is stepped over.
    temp.folder.getChildFile ("Broken.vstpreset").replaceWithText ("not a preset");
    // From the last factory preset the next step crosses into the user presets, where My Pad is
    // the only one that loads. One more step wraps to the first factory preset.
    ASSERT_TRUE (presets.loadPreset (table.back().name).wasOk());
    EXPECT_TRUE (presets.step (1).wasOk());
    EXPECT_EQ (presets.currentName(), "My Pad");
    EXPECT_TRUE (presets.step (1).wasOk());
    EXPECT_EQ (presets.currentName(), table.front().name);
}

TEST_F (PresetManagerTest, SaveAsKeepsEveryValueButFreezeAndLoadsBack)
{
    const std::pair<Handle, float> values[] { { Handle::preDelay, 123.0f }, { Handle::decay, 11.5f }, { Handle::pitch, 0.0f }, { Handle::mix, 88.8f },
                                                   { Handle::output, -7.5f }, { Handle::shifter, 1.0f }, { Handle::freezeMode, 1.0f }, { Handle::width, 133.3f } };
    for (const auto& [id, v] : values)
        set (id, v);
    // Freeze is on during the save so that the test can see it left out: the file must hold 0 for
    // it while the parameter stays at 1.
    set (Handle::freeze, 1.0f);
    ASSERT_TRUE (presets.saveAs (juce::String::fromUTF8 ("Caf\xc3\xa9 Hall"), false).wasOk());
    EXPECT_EQ (presets.currentName(), juce::String::fromUTF8 ("Caf\xc3\xa9 Hall"));
    EXPECT_FALSE (presets.isChanged());

    const auto content = velmora::readVstPresetFile (presets.library().fileFor (presets.currentName()));
    ASSERT_TRUE (content.ok()) << content.status.message;
    for (size_t i = 0; i < Parameters::table().size(); ++i)
    {
        const auto handle = Parameters::handleAt (i);
        EXPECT_NEAR (content.values[i], handle == Handle::freeze ? 0.0f : value (handle), 1.0e-3f) << Parameters::entry (handle).id;
    }

    // Moves the parameters away from the saved values, for instance decay from 11.5 back to 5.
    // Without this the load below could do nothing and still pass.
    presets.resetToDefaults();
    EXPECT_EQ (presets.currentName(), velmora::PresetManager::defaultsName);
    EXPECT_NEAR (value (Handle::decay), 5.0f, 1.0e-3f);
    ASSERT_TRUE (presets.loadPreset (juce::String::fromUTF8 ("Caf\xc3\xa9 Hall")).wasOk());
    for (const auto& [handle, v] : values)
        EXPECT_NEAR (value (handle), v, 1.0e-3f) << Parameters::entry (handle).id;
    EXPECT_EQ (value (Handle::freeze), 1.0f) << "still frozen";
}

TEST_F (PresetManagerTest, ADamagedOrMissingPresetChangesNothing)
{
    ASSERT_TRUE (presets.loadPreset ("Snare Plate").wasOk());
    auto file = velmora::vstPresetFile (velmora::factoryPresetState (factory ("Infinite Cloud")), "x");
    // The chunk list stands at the end of a preset file, so cutting 3 bytes damages the list and
    // leaves what comes before it whole.
    file.setSize (file.getSize() - 3);
    presets.library().fileFor ("Cut Short").replaceWithData (file.getData(), file.getSize());
    const auto before = velmora::factoryPresetValues (factory ("Snare Plate"));

    // A damaged file, a missing one, a path out of the folder and an empty name. Each load must
    // fail before it sets anything, so the values stay those of Snare Plate.
    for (const auto* name : { "Cut Short", "Not There", "../../etc/passwd", "" })
    {
        const auto result = presets.loadPreset (name);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_EQ (presets.currentName(), "Snare Plate") << name;
        for (size_t i = 0; i < Parameters::table().size(); ++i)
            EXPECT_NEAR (value (Parameters::table()[i].id), before[i], 1.0e-3f) << name;
    }
    EXPECT_TRUE (presets.loadPreset ("Cut Short").message.contains ("its chunk list is damaged"));
}

TEST_F (PresetManagerTest, RenameAndDeleteWorkOnUserPresetsOnly)
{
    // saveAs makes Mine the current preset, so the rename has to carry the current name along and
    // the delete has to clear it. Factory presets refuse both.
    ASSERT_TRUE (presets.saveAs ("Mine", false).wasOk());
    EXPECT_TRUE (presets.rename ("Mine", "Ours").wasOk());
    EXPECT_EQ (presets.currentName(), "Ours");
    EXPECT_TRUE (presets.rename ("Snare Plate", "My Snare").failed());
    EXPECT_TRUE (presets.remove ("Snare Plate").failed());
    EXPECT_NE (velmora::findFactoryPreset ("Snare Plate"), nullptr);
    EXPECT_TRUE (presets.remove ("Ours").wasOk());
    EXPECT_EQ (presets.currentName(), "");
    EXPECT_FALSE (presets.library().fileFor ("Ours").exists());
}

// The saved state remembers the preset's name, its changed mark and the lock.
TEST_F (PresetManagerTest, StateKeepsNameChangedMarkAndLock)
{
    struct Case { const char* preset; bool change; bool locked; };
    for (const auto c : { Case { "Snare Plate", false, false }, Case { "Octave Choir", true, false },
                          Case { "Infinite Cloud", false, true }, Case { "Piano Cathedral", true, true } })
    {
        SCOPED_TRACE (c.preset);
        presets.setMixLocked (c.locked);
        ASSERT_TRUE (presets.loadPreset (c.preset).wasOk());
        if (c.change)
            set (Handle::decay, 2.5f);
        const auto blob = save();

        // The second processor has a folder of its own and no history, so name, mark and lock can
        // only come from the blob.
        velmora::test::TemporaryFolder otherFolder;
        VelmoraProcessor other { otherFolder.folder };
        other.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (other.presets.currentName(), c.preset);
        EXPECT_EQ (other.presets.isChanged(), c.change);
        EXPECT_EQ (other.presets.isMixLocked(), c.locked);
        EXPECT_FALSE (other.apvts.state.hasProperty ("presetName")) << "kept by the preset manager, not the tree";
    }
}

TEST_F (PresetManagerTest, AnOldStateOpensWithNoPresetName)
{
    // Starts from a locked mix and a loaded preset, so that anything left over would show. The
    // state gives only mix, which must arrive as 61 although the mix was locked: a project state
    // that does not mention the lock turns it off.
    presets.setMixLocked (true);
    ASSERT_TRUE (presets.loadPreset ("Snare Plate").wasOk());
    restore (velmora::test::stateBlob (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS stateVersion=\"4\">"
                                                     "<PARAM id=\"mix\" value=\"61\"/></PARAMETERS>")));
    EXPECT_EQ (presets.currentName(), "");
    EXPECT_FALSE (presets.isChanged());
    EXPECT_FALSE (presets.isMixLocked());
    EXPECT_NEAR (value (Handle::mix), 61.0f, 1.0e-3f);
}

// A host's preset browser loads a preset file as a state: it shows the name,
// keeps freeze and a locked mix, and leaves the lock alone.
TEST_F (PresetManagerTest, APresetFileFromTheHostBehavesLikeAPresetFromTheBar)
{
    presets.setMixLocked (true);
    set (Handle::mix, 12.0f);
    set (Handle::freeze, 1.0f);
    const auto& preset = factory ("Sparkle Send");
    // This comes through the same call as a project state but carries a preset. It must therefore
    // leave the lock on and the mix at 12, where the old project state in the test above turned
    // the lock off and set its own mix.
    restore (velmora::factoryPresetState (preset));
    EXPECT_EQ (presets.currentName(), preset.name);
    EXPECT_FALSE (presets.isChanged());
    EXPECT_TRUE (presets.isMixLocked());
    EXPECT_NEAR (value (Handle::mix), 12.0f, 1.0e-3f);
    EXPECT_EQ (value (Handle::freeze), 1.0f);
    EXPECT_NEAR (value (Handle::decay), preset.valueOr (Handle::decay, 0.0f), 1.0e-3f);
}

TEST_F (PresetManagerTest, HostileNamesInAStateAreTamed)
{
    // The first of each pair is the text as it stands in the XML, the second the name to be shown.
    // The escape in the first case is parsed as a line break, which is dropped; 5000 letters are
    // cut to 100; curly quotes pass unchanged.
    const std::pair<juce::String, juce::String> cases[] {
        { "line&#10;break", "linebreak" },
        { juce::String::repeatedString ("n", 5000), juce::String::repeatedString ("n", 100) },
        { juce::String::fromUTF8 ("\xe2\x80\x9cQuoted\xe2\x80\x9d"), juce::String::fromUTF8 ("\xe2\x80\x9cQuoted\xe2\x80\x9d") },
    };
    for (const auto& [stored, shown] : cases)
    {
        restore (velmora::test::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS stateVersion=\"4\" presetName=\""
                                           + stored + "\" presetChanged=\"1\" mixLock=\"0\"/>"));
        EXPECT_EQ (presets.currentName(), shown);
        EXPECT_TRUE (presets.isChanged());
    }
}

namespace
{
// Named by hand: getChildFile takes a name beginning with ~ for a home folder.
void putPreset (const juce::File& folder, const juce::String& fileName, const juce::MemoryBlock& data)
{
    juce::FileOutputStream out (juce::File (folder.getFullPathName() + "/" + fileName));
    ASSERT_TRUE (out.openedOk() && out.write (data.getData(), data.getSize())) << fileName;
}

// The file is always given the name x, whichever factory preset fills it. A test that sees Warm or
// Upper therefore knows that the manager took the name from the file name.
juce::MemoryBlock presetFile (const char* factoryName)
{
    return velmora::vstPresetFile (velmora::factoryPresetState (*velmora::findFactoryPreset (factoryName)), "x");
}
} // namespace

// What the browser lists loads, or fails with the reason the browser shows beside it.
TEST_F (PresetManagerTest, EveryListedUserPresetLoadsOrSaysWhyNot)
{
    for (const auto* fileName : { "Upper.VSTPRESET", "two\nlines.vstpreset", "a: b.vstpreset", " leading.vstpreset", "~home.vstpreset" })
        putPreset (temp.folder, juce::String::fromUTF8 (fileName), presetFile ("Infinite Cloud"));
    // 120 letters of two bytes and the ten of .vstpreset make 250, within the 255 bytes of a file
    // name but over the 100 letters of a preset name.
    putPreset (temp.folder, juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 120) + ".vstpreset", presetFile ("Infinite Cloud"));
    ASSERT_EQ (::symlink ("nowhere", (temp.folder.getFullPathName() + "/loose end.vstpreset").toRawUTF8()), 0);

    // A copy of the list, so the loop below stays valid whatever loadPreset does to the manager's
    // own.
    const auto entries = presets.refresh();
    // Five files, the long name and the dangling link make 7: an entry that cannot load is listed
    // all the same.
    ASSERT_EQ (entries.size(), velmora::factoryPresets().size() + 7);
    for (const auto& entry : entries)
    {
        if (entry.isFactory())
            continue;
        const auto result = presets.loadPreset (entry.name);
        // An empty status message means that the entry loads, which here is true of
        // Upper.VSTPRESET alone. The others must fail with a message that includes the listed
        // reason; for Upper the second check holds trivially, as any text contains the empty one.
        EXPECT_EQ (result.wasOk(), entry.content.status.message.isEmpty()) << entry.name << ": " << result.message;
        EXPECT_TRUE (result.message.contains (entry.content.status.message)) << entry.name << ": " << result.message;
    }
    EXPECT_TRUE (presets.loadPreset ("UPPER").wasOk());
    EXPECT_EQ (presets.currentName(), "Upper") << "as listed";
}

// Two files whose names differ only in case are one preset: the arrows pass it once.
TEST_F (PresetManagerTest, ArrowsPassAPresetOnceWhateverTheCaseOfItsFiles)
{
    for (const auto* fileName : { "Pad.vstpreset", "pad.vstpreset", "Zed.vstpreset" })
        putPreset (temp.folder, fileName, presetFile ("Octave Choir"));
    presets.refresh();
    ASSERT_TRUE (presets.loadPreset ("Zed").wasOk());
    // Back from Zed to Pad and on to the last factory preset, then forward through Pad and Zed to
    // the first. If pad.vstpreset were a stop of its own, one of these steps would land on it
    // instead.
    const struct Step
    {
        int delta;
        juce::String expected;
    } steps[] { { -1, "Pad" }, { -1, velmora::factoryPresets().back().name }, { 1, "Pad" }, { 1, "Zed" }, { 1, velmora::factoryPresets().front().name } };
    for (const auto& s : steps)
    {
        ASSERT_TRUE (presets.step (s.delta).wasOk());
        EXPECT_EQ (presets.currentName(), s.expected) << s.delta;
    }
    const auto& entries = presets.entries();
    EXPECT_EQ (std::count_if (entries.begin(), entries.end(), [] (const auto& e) { return e.name.equalsIgnoreCase ("pad") && e.loadable(); }), 1);
}

// A subfolder of the preset folder is a category: its presets follow the
// folder's own in the list and the arrows, load, rename and delete in their
// subfolder, and a project remembers which one is current.
TEST_F (PresetManagerTest, SubfoldersAreCategoriesWithPresetsOfTheirOwn)
{
    const auto pads = temp.folder.getChildFile ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    putPreset (temp.folder, "Warm.vstpreset", presetFile ("Snare Plate"));
    putPreset (pads, "Warm.vstpreset", presetFile ("Octave Choir"));
    putPreset (pads, "Air.vstpreset", presetFile ("Infinite Cloud"));
    presets.refresh();

    struct Step { int delta; const char* name; const char* category; const char* decayFrom; };
    // After the factory presets the order is Warm, Pads/Air, Pads/Warm. A step back from no preset
    // starts at the end of that, so the first three steps walk it backwards and the fourth turns
    // round. The decay tells the two Warms apart.
    const Step steps[] { { -1, "Warm", "Pads", "Octave Choir" }, { -1, "Air", "Pads", "Infinite Cloud" },
                         { -1, "Warm", "", "Snare Plate" }, { 1, "Air", "Pads", "Infinite Cloud" } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.category) + "/" + s.name);
        ASSERT_TRUE (presets.step (s.delta).wasOk());
        EXPECT_EQ (presets.currentName(), s.name);
        EXPECT_EQ (presets.currentCategory(), s.category);
        EXPECT_NEAR (value (Handle::decay), factory (s.decayFrom).valueOr (Handle::decay, 5.0f), 1.0e-3f);
    }

    // A project reopened elsewhere knows the preset is the one in Pads.
    ASSERT_TRUE (presets.loadPreset ("Warm", "Pads").wasOk());
    const auto blob = save();
    // Loading the folder's own Warm in between clears the category, so the Pads seen after the
    // restore comes from the blob and not from what was current before.
    ASSERT_TRUE (presets.loadPreset ("Warm").wasOk());
    restore (blob);
    EXPECT_EQ (presets.currentCategory(), "Pads");

    // The category tells rename which Warm is meant. As that one is current, the current name
    // follows to Warmer.
    ASSERT_TRUE (presets.rename ("Warm", "Warmer", "Pads").wasOk());
    EXPECT_TRUE (pads.getChildFile ("Warmer.vstpreset").existsAsFile());
    EXPECT_TRUE (temp.folder.getChildFile ("Warm.vstpreset").existsAsFile()) << "the folder's own Warm is another preset";
    EXPECT_EQ (presets.currentName(), "Warmer");
    ASSERT_TRUE (presets.remove ("Air", "Pads").wasOk());
    EXPECT_FALSE (pads.getChildFile ("Air.vstpreset").exists());
    juce::StringArray users;
    for (const auto& entry : presets.entries())
        if (! entry.isFactory())
            users.add (entry.category + "/" + entry.name);
    EXPECT_EQ (users.joinIntoString (","), "/Warm,Pads/Warmer") << "kept right without reading the folder again";
}

// A category from a damaged or hostile project cannot lead out of the preset folder.
TEST_F (PresetManagerTest, ACategoryThatIsNoSubfolderNameIsDropped)
{
    for (const auto* category : { "..", "../..", "~", "a/b", "/etc", " Pads", "Pa\nds" })
    {
        SCOPED_TRACE (category);
        // A state the processor wrote itself is given a name and a category, so the category is
        // the only thing wrong with it.
        const auto saved = save();
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        // The folder holds no preset called Warm. The name in a state is shown even so, which is
        // why it stays while the category is dropped.
        xml->setAttribute (velmora::PresetProperties::name, "Warm");
        xml->setAttribute (velmora::PresetProperties::category, juce::String::fromUTF8 (category));
        juce::MemoryBlock hostile;
        juce::AudioProcessor::copyXmlToBinary (*xml, hostile);
        restore (hostile);
        EXPECT_EQ (presets.currentName(), "Warm");
        EXPECT_EQ (presets.currentCategory(), "");
        EXPECT_FALSE (presets.loadPreset ("Warm", category).wasOk());
    }
}
