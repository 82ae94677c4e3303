/*
 * Checks which blobs readStateBlob turns into a ValueTree and which it refuses with an invalid
 * one. Most cases vary just the XML text, which read() wraps in the binary form; the last test
 * damages the binary header instead. Accepted text has a root and one level of children, with
 * values held in attributes and not in text. The size limits come from StateLimits and are tried
 * at the limit and one beyond it.
 */
#include <gtest/gtest.h>

#include "state/StateReader.h"
#include "tests/support/StateBlob.h"

#include <cstring>
#include <string>

namespace
{
using velmora::StateLimits;
using velmora::test::stateBlob;

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// Wraps the text with the test helper first, so a refusal comes from the text and not from the
// header.
juce::ValueTree read (const std::string& text)
{
    const auto blob = stateBlob (text);
    return velmora::readStateBlob (blob.getData(), (int) blob.getSize());
}

std::string repeated (const std::string& part, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += part;
    return result;
}

// attributes (2) gives a0 and a1, each set to 1 and led by a space, so the result can follow an
// element name directly. The names differ, which keeps the duplicate rule out of the limit cases.
std::string attributes (int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += " a" + std::to_string (i) + "=\"1\"";
    return result;
}
} // namespace

TEST (StateReader, AcceptsWhatJuceAndEarlierVersionsWriteAndRefusesAnythingElse)
{
    const auto param = std::string ("<PARAM id=\"decay\" value=\"2\"/>");
    struct Case { const char* what; std::string text; bool accepted; };
    // The text case adds 25 bytes of tags to a full cap of spaces, so length alone can refuse it.
    // The bytes c3 28 lack a continuation byte, and ed a0 80 encodes the surrogate U+D800. The
    // case with a zero inside passes its length of 18, since a plain literal would end at the
    // zero. The UTF-16 declaration is accepted although the bytes are UTF-8, so the declared
    // encoding does not decide how they are read.
    const Case cases[] {
        { "JUCE's own form", declaration + "<PARAMETERS accentHue=\"0.5\" stateVersion=\"4\">" + param + "</PARAMETERS>", true },
        { "no declaration", "<PARAMETERS>" + param + "</PARAMETERS>", true },
        { "lower-case root", declaration + "<parameters>" + param + "</parameters>", true },
        { "empty root", declaration + "<PARAMETERS/>", true },
        { "whitespace between elements", declaration + "\n<PARAMETERS>\r\n\t" + param + "\n  " + param + "\n</PARAMETERS>\n", true },
        { "comment between elements", "<PARAMETERS><!-- note -->" + param + "</PARAMETERS>", true },
        { "most children", "<PARAMETERS>" + repeated (param, StateLimits::maximumChildren) + "</PARAMETERS>", true },
        { "most attributes", "<PARAMETERS" + attributes (StateLimits::maximumAttributes) + "/>", true },

        { "document type", "<!DOCTYPE PARAMETERS><PARAMETERS/>", false },
        { "entity", "<!DOCTYPE PARAMETERS [<!ENTITY e \"2\">]><PARAMETERS a=\"&e;\"/>", false },
        { "external entity", "<!DOCTYPE PARAMETERS SYSTEM \"file:///etc/passwd\"><PARAMETERS/>", false },
        { "instruction after the declaration", declaration + "<?pi x?><PARAMETERS/>", false },
        { "instruction inside", "<PARAMETERS><?pi x?></PARAMETERS>", false },
        { "third level", "<PARAMETERS><PARAM id=\"decay\"><a/></PARAM></PARAMETERS>", false },
        { "text in the root", "<PARAMETERS>text" + param + "</PARAMETERS>", false },
        { "text in a child", "<PARAMETERS><PARAM id=\"decay\">2</PARAM></PARAMETERS>", false },
        { "reference in text", "<PARAMETERS>&amp;</PARAMETERS>", false },
        { "CDATA text", "<PARAMETERS><![CDATA[x]]></PARAMETERS>", false },
        { "one child too many", "<PARAMETERS>" + repeated (param, StateLimits::maximumChildren + 1) + "</PARAMETERS>", false },
        { "one attribute too many", "<PARAMETERS" + attributes (StateLimits::maximumAttributes + 1) + "/>", false },
        { "text above the cap", "<PARAMETERS>" + std::string (StateLimits::maximumTextBytes, ' ') + "</PARAMETERS>", false },
        { "malformed UTF-8", "<PARAMETERS a=\"\xc3\x28\"/>", false },
        { "UTF-8 surrogate", "<PARAMETERS a=\"\xed\xa0\x80\"/>", false },
        { "zero inside", std::string ("<PARAMETERS/>\0<x/>", 18), false },
        { "unclosed root", "<PARAMETERS>" + param, false },
        { "two roots", "<PARAMETERS/><PARAMETERS/>", false },
        { "duplicate attribute", "<PARAMETERS a=\"1\" a=\"2\"/>", false },
        { "encoding switch", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><PARAMETERS/>", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (read (c.text).isValid(), c.accepted) << c.what;
}

TEST (StateReader, TreeHoldsTheTwoLevelsWithDecodedAttributes)
{
    // The attribute order differs between the children, the line breaks must not become nodes, and
    // the second id mixes named, decimal and hexadecimal references.
    const auto tree = read (declaration + "<PARAMETERS stateVersion=\"4\" accentHue=\"0.25\">\n"
                                          "  <PARAM value=\"2\" id=\"decay\"/>\n"
                                          "  <PARAM id=\"a&amp;b&#65;&#x42;&lt;&quot;&apos;&gt;\" value=\"1\"></PARAM>\n"
                                          "</PARAMETERS>");
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.getProperty ("stateVersion").toString(), "4");
    EXPECT_EQ (tree.getProperty ("accentHue").toString(), "0.25");
    // Fatal, because the checks below index into the children.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "decay");
    EXPECT_EQ (tree.getChild (0).getProperty ("value").toString(), "2");
    EXPECT_EQ (tree.getChild (1).getProperty ("id").toString(), "a&bAB<\"'>");
    // An open and close pair with nothing between counts as an empty element.
    EXPECT_EQ (tree.getChild (1).getNumChildren(), 0);
}

TEST (StateReader, RefusesBlobsOutsideTheBinaryForm)
{
    const auto valid = stateBlob (std::string ("<PARAMETERS/>"));
    auto wrongMagic = valid;
    // The header is four bytes of magic, then four bytes of text length, so offset 0 breaks the
    // magic and offset 4 the length.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = valid;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto shortLength = valid;
    // The length is little-endian, so its lowest byte comes first. With 5 the reader sees an
    // unfinished tag, although the whole text is still in the blob.
    static_cast<char*> (shortLength.getData())[4] = 5; // "<PARA"

    for (const auto& blob : { juce::MemoryBlock(), juce::MemoryBlock (valid.getData(), 8), wrongMagic, zeroLength, shortLength })
        EXPECT_FALSE (velmora::readStateBlob (blob.getData(), (int) blob.getSize()).isValid());
    // A null pointer is refused even when the size claims 100 bytes.
    EXPECT_FALSE (velmora::readStateBlob (nullptr, 100).isValid());
    // The undamaged blob passes, which ties the refusals above to the damage.
    EXPECT_TRUE (velmora::readStateBlob (valid.getData(), (int) valid.getSize()).isValid());
}
