/*
 * Checks how the processor saves its state and what it makes of blobs that are current, old, odd
 * or damaged. The helpers build XML text, wrap it as a binary blob and pass it to
 * setStateInformation; the tests then compare the parameters' values, the state tree and
 * accentHue, which must agree with one another. A blob is either refused, leaving all three as
 * they were, or read, with old pitch indices migrated by the version it stores. Tests that must
 * tell a restored value from a leftover one first set a different value or use a new processor.
 */
#include <gtest/gtest.h>

#include "processor/VelmoraProcessor.h"
#include "state/StateFormat.h"
#include "tests/support/StateBlob.h"

#include <cmath>
#include <limits>

using Parameters::Handle;

namespace
{
juce::MemoryBlock blobFromText (const juce::String& xmlText) { return velmora::test::stateBlob (xmlText); }

// Both arguments go into the text unescaped, so a caller can leave out the version or write
// malformed content on purpose.
juce::String stateXml (const juce::String& rootAttributes, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS " + rootAttributes + ">" + children + "</PARAMETERS>";
}

// The value is text, not a number, so that "abc", "nan" or "3e9" can be stored too.
juce::String pitchChild (const juce::String& value)
{
    return "<PARAM id=\"pitch\" value=\"" + value + "\"/>";
}

// GoogleTest builds a new fixture for each test, so each starts with a processor of its own.
class StateTest : public ::testing::Test
{
protected:
    VelmoraProcessor processor;

    // Reads the plain value, not the normalised one; for a choice such as pitch that is its index.
    float value (Handle handle) { return processor.apvts.getRawParameterValue (Parameters::entry (handle).id)->load(); }

    void set (Handle handle, float plain)
    {
        auto& p = Parameters::in (processor.apvts, handle);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    void restore (const juce::MemoryBlock& blob) { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }
};

// A value equal to the parameter's default would pass the round trip even if it were never
// restored, so these need to stay off the defaults.
const std::pair<Handle, float> nonDefaultValues[] {
    { Handle::preDelay, 123.0f }, { Handle::size, 12.3f }, { Handle::decay, 11.5f }, { Handle::damping, 3210.0f }, { Handle::modulation, 77.7f },
    { Handle::pitch, 0.0f }, { Handle::shimmer, 5.5f }, { Handle::lowCut, 321.0f }, { Handle::highCut, 7654.0f }, { Handle::mix, 88.8f },
    { Handle::output, -7.5f }, { Handle::shifter, 1.0f }, { Handle::freeze, 1.0f }, { Handle::freezeMode, 1.0f }, { Handle::bloom, 2.25f },
    { Handle::duck, 44.4f }, { Handle::width, 133.3f },
};
} // namespace

TEST_F (StateTest, FreshInstanceCarriesVersionFiveAndAWholeDegreeHue)
{
    EXPECT_EQ (processor.apvts.state.getType().toString(), "PARAMETERS");
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("stateVersion"), 5);
    // The hue is a whole degree divided by 360, from 0 to 359/360 (about 0.9972). 1.0 is left out,
    // being the same colour as 0. The tolerances absorb float rounding.
    const double hue = processor.apvts.state.getProperty ("accentHue");
    EXPECT_GE (hue, 0.0);
    EXPECT_LE (hue, 359.0 / 360.0 + 1.0e-6);
    EXPECT_NEAR (hue * 360.0, std::round (hue * 360.0), 1.0e-3);
    // The hue is held twice, as a property of the tree and as an atomic float, and the two must
    // match.
    EXPECT_FLOAT_EQ (processor.accentHue.load(), (float) hue);
}

TEST_F (StateTest, RoundTripRestoresEveryParameterAndTheHue)
{
    for (const auto& [id, plain] : nonDefaultValues)
        set (id, plain);
    const float hue = processor.accentHue.load();
    const auto blob = save();

    // The blob is JUCE's binary XML: magic, length = size - 9, one-line text, terminator.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), velmora::StateFormat::magic);
    // The 9 bytes not counted are the 4 of the magic, the 4 of this length and the closing zero.
    // The size check above keeps the unsigned subtraction from wrapping.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    // Reads up to the closing zero, the byte checked just before.
    const juce::String text (bytes + 8);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (text.containsChar ('\n'));

    // A second processor, so that the values can only have come through the blob.
    VelmoraProcessor other;
    other.setStateInformation (blob.getData(), (int) blob.getSize());
    for (const auto& [handle, plain] : nonDefaultValues)
    {
        const auto* id = Parameters::entry (handle).id;
        auto* p = other.apvts.getParameter (id);
        // The expected value takes the same way through the normalised range as set() does, so a
        // parameter that snaps to steps is compared with its snapped value.
        EXPECT_NEAR (other.apvts.getRawParameterValue (id)->load(), p->convertFrom0to1 (p->convertTo0to1 (plain)), 1.0e-3f) << id;
    }
    EXPECT_FLOAT_EQ (other.accentHue.load(), hue);
    EXPECT_EQ ((int) other.apvts.state.getProperty ("stateVersion"), 5);
}

TEST_F (StateTest, PitchMigratesByStoredVersion)
{
    // Expected pitch index after restore, by stored index 0 ... 9.
    struct Case { const char* versionAttribute; int expected[10]; };
    // Index 0 is now "-24" and 1 is "-12". Old intervals of 19 and 24 go to 0, those of 7 and 12
    // to 1, whatever their sign. In version 2, index 1 (-19) gives 0 and index 4 (+7) gives 1. An
    // index past the end counts as the last entry: 9 in version 3 is -7, so 1. A missing, zero or
    // negative version is read as version 1.
    const Case cases[] {
        { "", { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0 } },
        { "stateVersion=\"0\"", { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0 } },
        { "stateVersion=\"-3\"", { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0 } },
        { "stateVersion=\"1\"", { 1, 1, 1, 1, 0, 0, 0, 0, 0, 0 } },
        { "stateVersion=\"2\"", { 0, 0, 1, 1, 1, 1, 0, 0, 0, 0 } },
        { "stateVersion=\"3\"", { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };
    for (const auto& c : cases)
        for (int index = 0; index < 10; ++index)
        {
            VelmoraProcessor fresh;
            const auto blob = blobFromText (stateXml (c.versionAttribute, pitchChild (juce::String (index))));
            fresh.setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_EQ ((int) fresh.apvts.getRawParameterValue (Parameters::entry (Parameters::Handle::pitch).id)->load(), c.expected[index]) << c.versionAttribute << " index " << index;
            // The tree carries the current version after a restore, so a later save is not
            // migrated a second time.
            EXPECT_EQ ((int) fresh.apvts.state.getProperty ("stateVersion"), 5);
        }
}

TEST_F (StateTest, CurrentAndNewerVersionsAreNotMigrated)
{
    // Both indices are needed: version 1's rule would turn 0 into 1, and version 3's would turn 1
    // into 0. Version 17, newer than the current one, is read and not refused.
    for (const char* version : { "4", "5", "17" })
        for (int index : { 0, 1 })
        {
            VelmoraProcessor fresh;
            const auto blob = blobFromText (stateXml ("stateVersion=\"" + juce::String (version) + "\"", pitchChild (juce::String (index))));
            fresh.setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_EQ ((int) fresh.apvts.getRawParameterValue (Parameters::entry (Parameters::Handle::pitch).id)->load(), index) << version;
        }
}

TEST_F (StateTest, MigrationReadsOddValuesAsNumbers)
{
    // The texts read as the numbers they name; the migration sees those.
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // These pin down JUCE's own text conversion, on which the expected values below depend.
    EXPECT_EQ ((double) juce::var ("3e9"), 3.0e9);
    EXPECT_EQ ((double) juce::var ("inf"), infinity);
    EXPECT_EQ ((double) juce::var ("-inf"), -infinity);
    EXPECT_TRUE (std::isnan ((double) juce::var ("nan")));

    // Lists: version 1 -12 -7 +7 +12 +19 +24 (first "-12", last "-24"); version 2
    // -24 -19 -12 -7 +7 +12 +19 +24; version 3 -24 -19 -12 -7 (first "-24", last "-12").
    struct Case { int version; const char* value; int expected; };
    // A fraction goes to the nearest index: "5.5" in version 2 becomes 6 (+19), hence 0, where
    // cutting it off would give 5 (+12), hence 1. "3e9" is beyond the range of int, so the value
    // has to be clamped before it is converted. NaN counts as the first entry, which gives 1 in
    // version 1 and 0 in version 3; "abc" reads as 0.
    const Case cases[] {
        { 2, "abc", 0 }, { 2, "-4", 0 }, { 2, "2.4", 1 }, { 2, "2.5", 1 }, { 2, "3.5", 1 }, { 2, "5.5", 0 }, { 2, "1e9", 0 },
        { 1, "3e9", 0 }, { 1, "1e300", 0 }, { 1, "inf", 0 }, { 1, "nan", 1 }, { 1, "-4", 1 }, { 1, "-3e9", 1 }, { 1, "-inf", 1 },
        { 3, "3e9", 1 }, { 3, "inf", 1 }, { 3, "nan", 0 }, { 3, "-2", 0 }, { 3, "-inf", 0 },
    };
    for (const auto& c : cases)
    {
        VelmoraProcessor fresh;
        const auto blob = blobFromText (stateXml ("stateVersion=\"" + juce::String (c.version) + "\"", pitchChild (c.value)));
        fresh.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ ((int) fresh.apvts.getRawParameterValue (Parameters::entry (Parameters::Handle::pitch).id)->load(), c.expected) << "version " << c.version << " value " << c.value;
    }
}

TEST_F (StateTest, MigrationTouchesOnlyThePitchParamChildren)
{
    // The decay of 4 is the telltale: taken for a version 1 pitch index, it would become 0. An
    // element of another name, or an id that differs in case, is not the pitch.
    const auto blob = blobFromText (stateXml ("stateVersion=\"1\"",
                                              "<PARAM id=\"shifter\" value=\"1\"/><OTHER id=\"pitch\" value=\"4\"/>"
                                              "<PARAM id=\"Pitch\" value=\"4\"/><PARAM id=\"decay\" value=\"4\"/>"));
    restore (blob);
    EXPECT_EQ ((int) value (Handle::shifter), 1);
    EXPECT_FLOAT_EQ (value (Handle::decay), 4.0f);
    EXPECT_EQ ((int) value (Handle::pitch), 1); // no "pitch" PARAM: keeps its value
}

TEST_F (StateTest, RefusedBlobsChangeNothing)
{
    // 7 differs from the 2 that the blobs carry, so even a partial restore would show.
    set (Handle::decay, 7.0f);
    const auto before = processor.apvts.state.toXmlString();
    const float hue = processor.accentHue.load();

    // The intact blob from which the next three are made, each with one kind of damage.
    const auto valid = blobFromText (stateXml ("accentHue=\"0.5\" stateVersion=\"4\"", "<PARAM id=\"decay\" value=\"2\"/>"));
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = valid;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    // The header alone, with no text after it.
    const juce::MemoryBlock eightBytes (valid.getData(), 8);

    // In order: empty, header only, wrong magic, length zero, root not closed, no XML, another
    // root, and a child not closed.
    const juce::MemoryBlock refused[] {
        {},
        eightBytes,
        wrongMagic,
        zeroLength,
        blobFromText ("<PARAMETERS accentHue=\"0.5\"><PARAM id=\"decay\" value=\"2\"/>"),
        blobFromText ("not xml at all"),
        blobFromText ("<?xml version=\"1.0\"?> <OTHER accentHue=\"0.5\"><PARAM id=\"decay\" value=\"2\"/></OTHER>"),
        blobFromText ("<?xml version=\"1.0\"?> <PARAMETERS><unclosed>"),
    };
    for (const auto& blob : refused)
    {
        restore (blob);
        EXPECT_EQ (processor.apvts.state.toXmlString(), before);
        EXPECT_FLOAT_EQ (value (Handle::decay), 7.0f);
        EXPECT_FLOAT_EQ (processor.accentHue.load(), hue);
    }
    // The size claims 100 bytes, so the null pointer itself has to be checked before anything is
    // read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (processor.apvts.state.toXmlString(), before);
}

TEST_F (StateTest, HostileBlobsAreRefusedWithoutHarm)
{
    set (Handle::decay, 7.0f);
    const auto before = processor.apvts.state.toXmlString();

    // 200,000 levels of nesting: a parser that calls itself for each level would run out of stack,
    // so the depth has to be found before parsing.
    const auto deep = "<?xml version=\"1.0\"?> <PARAMETERS>" + juce::String::repeatedString ("<a>", 200000)
                      + juce::String::repeatedString ("</a>", 200000) + "</PARAMETERS>";
    // The length becomes 0xffffffff, which is -1 as a signed int. This blob is kept out of the
    // loop below because it is to be read, not refused.
    auto longLength = blobFromText (stateXml ("", "<PARAM id=\"decay\" value=\"2\"/>"));
    std::memset (static_cast<char*> (longLength.getData()) + 4, 0xff, 4);

    // A lead byte of a multi-byte sequence as the blob's last byte, with no terminator.
    const char text[] = "<PARAMETERS>\xf4";
    // Built by hand, since the text must end without a closing zero. The byte 0xf4 announces three
    // more bytes, which would lie beyond the blob's end.
    juce::MemoryBlock truncatedUtf8;
    const auto magic = juce::ByteOrder::swapIfBigEndian (velmora::StateFormat::magic);
    truncatedUtf8.append (&magic, 4);
    // sizeof counts the literal's closing zero, so one is taken off: 12 characters and the lead
    // byte make 13.
    const juce::uint32 length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) sizeof (text) - 1);
    truncatedUtf8.append (&length, 4);
    truncatedUtf8.append (text, sizeof (text) - 1);

    // Found by the fuzzer: a four-byte lead byte right before the terminator, and
    // a processing instruction inside an element (JUCE's reader never returns).
    const auto regression = [] (const char* name)
    {
        juce::MemoryBlock blob;
        // A file that failed to load would leave an empty blob, which is refused as well, so the
        // load needs a check of its own.
        EXPECT_TRUE (juce::File (VELMORA_SOURCE_DIR "/tests/fuzz/regressions").getChildFile (name).loadFileAsData (blob));
        return blob;
    };
    const auto instructionInside = blobFromText (stateXml ("", "<PARAM id=\"decay\" value=\"2\"/><?pi?>text"));

    for (const auto& blob : { blobFromText (deep), truncatedUtf8, regression ("invalid-utf8-at-end"),
                              regression ("instruction-inside-element"), instructionInside })
    {
        // Returning from this call is part of the test, as a hang or a crash would end it here.
        restore (blob);
        EXPECT_EQ (processor.apvts.state.toXmlString(), before);
    }

    // A length field beyond the blob reads what the blob holds.
    restore (longLength);
    // The 2 replaces the 7 set at the start, which shows that the blob was read.
    EXPECT_FLOAT_EQ (value (Handle::decay), 2.0f);
}

TEST_F (StateTest, LowerCaseRootIsAccepted)
{
    // The root's name is compared without regard to case, unlike the ids of the children.
    restore (blobFromText ("<?xml version=\"1.0\"?> <parameters stateVersion=\"4\"><PARAM id=\"decay\" value=\"2\"/></parameters>"));
    EXPECT_FLOAT_EQ (value (Handle::decay), 2.0f);
}

TEST_F (StateTest, MissingChildrenKeepTheirValues)
{
    // Set first, so that a restore which reset absent parameters to their defaults would show.
    set (Handle::mix, 50.0f);
    restore (blobFromText (stateXml ("stateVersion=\"4\"", "<PARAM id=\"decay\" value=\"2\"/>")));
    EXPECT_FLOAT_EQ (value (Handle::decay), 2.0f);
    EXPECT_FLOAT_EQ (value (Handle::mix), 50.0f);
}

TEST_F (StateTest, HuePreferenceIsTheBlobsThenTheInstances)
{
    // The order matters: the 0.25 restored here is the instance's hue that the next blob, which
    // has none, must leave in place.
    restore (blobFromText (stateXml ("accentHue=\"0.25\" stateVersion=\"4\"", "")));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.25f);
    EXPECT_DOUBLE_EQ ((double) processor.apvts.state.getProperty ("accentHue"), 0.25);

    restore (blobFromText (stateXml ("stateVersion=\"4\"", "")));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.25f);
    EXPECT_DOUBLE_EQ ((double) processor.apvts.state.getProperty ("accentHue"), 0.25);

    struct Case { const char* stored; float expected; };
    // Stored hues are clamped to 0 ... 1, so 1.75 gives 1 and -3 gives 0; "purple" reads as the
    // number 0.
    for (const auto& c : { Case { "1.75", 1.0f }, Case { "-3", 0.0f }, Case { "purple", 0.0f } })
    {
        restore (blobFromText (stateXml ("accentHue=\"" + juce::String (c.stored) + "\"", "")));
        EXPECT_FLOAT_EQ (processor.accentHue.load(), c.expected) << c.stored;
    }
}

TEST_F (StateTest, ProgramListIsOneNamelessProgram)
{
    // JUCE expects a plug-in to report at least one program, even if it has no use for them.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    const auto before = processor.apvts.state.toXmlString();
    // Both calls are accepted and do nothing: neither the name nor the state changes.
    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Renamed");
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.apvts.state.toXmlString(), before);
}

TEST_F (StateTest, ManyFlatChildrenAreNotMistakenForDeepNesting)
{
    juce::String children;
    // These elements close themselves, so the depth stays the same however many there are; a check
    // that counted only opening tags would see 200 levels.
    for (int i = 0; i < 200; ++i)
        children << "<EXTRA id=\"x" << i << "\" value=\"1\"/>";
    // The decay comes last, so it is restored only if reading gets past all 200 unknown elements.
    restore (blobFromText (stateXml ("stateVersion=\"4\"", children + "<PARAM id=\"decay\" value=\"3\"/>")));
    EXPECT_FLOAT_EQ (value (Handle::decay), 3.0f);
}
