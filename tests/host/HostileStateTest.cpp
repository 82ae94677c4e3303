#include <gtest/gtest.h>

#include "tests/support/PluginHost.h"
#include "tests/support/StateBlob.h"

#include <chrono>
#include <string>
#include <vector>

namespace
{
using velmora::test::stateBlob;

constexpr int deepLevels = 300000;

std::string repeated (const std::string& part, int times)
{
    std::string result;
    result.reserve (part.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += part;
    return result;
}

// Each level opens an element and then holds a closing mark where a character
// count would take it for one.
std::string deepNesting (const std::string& level)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + repeated (level, deepLevels);
}

std::string withDoctype (const std::string& internalSubset, const std::string& use)
{
    return "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [" + internalSubset + "]><PARAMETERS stateVersion=\"4\">"
           "<PARAM id=\"decay\" value=\"" + use + "\"/></PARAMETERS>";
}

std::string billionLaughs()
{
    std::string entities = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        entities += "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
    return withDoctype (entities, "&l9;");
}

std::string manyAttributes()
{
    std::string text = "<PARAMETERS";
    for (int i = 0; i < 300000; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

juce::MemoryBlock rawBlob (juce::uint32 storedLength, const std::string& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) storedLength);
    out.write (text.data(), text.size());
    out.flush();
    return blob;
}

// JUCE's VST3 hosting keeps the component's state base64-encoded in its own
// XML; the component then hands the whole chunk to the plug-in, as it ends
// without JUCE's private-data trailer.
juce::MemoryBlock hostChunk (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    return chunk;
}

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (HostileState, HostedPluginRefusesEachQuicklyAndKeepsItsState)
{
    velmora::test::PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == "Decay" || p->getName (100) == "Mix")
            p->setValueNotifyingHost (0.3f);

    const std::string state = "<PARAMETERS stateVersion=\"4\"><PARAM id=\"decay\" value=\"2\"/>";
    struct Case { const char* what; juce::MemoryBlock blob; };
    const Case cases[] {
        { "\"/>\" in text", stateBlob (deepNesting ("<a>/>")) },
        { "\"/>\" in an attribute", stateBlob (deepNesting ("<a b=\"/>\">")) },
        { "\"</\" in an attribute", stateBlob (deepNesting ("<a b=\"</\">")) },
        { "\"</\" in a comment", stateBlob (deepNesting ("<a><!--</-->")) },
        { "\"/>\" in CDATA", stateBlob (deepNesting ("<a><![CDATA[/>]]>")) },
        { "plain nesting", stateBlob (deepNesting ("<a>")) },
        { "self-referencing entity", stateBlob (withDoctype ("<!ENTITY a \"&a;\">", "&a;")) },
        { "entities referring to each other", stateBlob (withDoctype ("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">", "&a;")) },
        { "billion laughs", stateBlob (billionLaughs()) },
        { "length far above the blob", rawBlob (0x7fffffff, state) },
        { "truncated UTF-8", rawBlob (13, "<PARAMETERS>\xf4") },
        { "zero inside the text", stateBlob (state + std::string (1, '\0') + "</PARAMETERS>") },
        { "hundreds of thousands of attributes", stateBlob (manyAttributes()) },
    };

    // Read back once through the host, so that its parameter cache holds the
    // plug-in's own (snapped) values.
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    plugin->setStateInformation (before.getData(), (int) before.getSize());
    const auto valuesBefore = parameterValues (*plugin);

    for (const auto& c : cases)
    {
        const auto chunk = hostChunk (c.blob);
        const auto start = std::chrono::steady_clock::now();
        plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT (elapsed.count(), 1.0) << c.what;

        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        EXPECT_EQ (after, before) << c.what;
        EXPECT_EQ (parameterValues (*plugin), valuesBefore) << c.what;
    }

    // The same path carries a well-formed state all the way to the plug-in.
    const auto chunk = hostChunk (stateBlob (state + "</PARAMETERS>"));
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NE (parameterValues (*plugin), valuesBefore);
}
