#include <gtest/gtest.h>

#include "tests/support/PluginHost.h"
#include "tests/support/HostileStates.h"

#include <chrono>
#include <vector>

namespace
{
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

    const auto& state = velmora::test::hostileStatePrefix;
    const auto cases = velmora::test::hostileStates();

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
    const auto chunk = hostChunk (velmora::test::stateBlob (state + "</PARAMETERS>"));
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_NE (parameterValues (*plugin), valuesBefore);
}
