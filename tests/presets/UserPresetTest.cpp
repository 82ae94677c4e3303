/*
 * Carries parameter values across a preset file in both directions between a VelmoraProcessor and
 * a hosted plug-in instance. Each test sets plain values from a table on one side, produces the
 * preset there, loads it on the other side and compares plain values again. The processor works on
 * a temporary folder handed to its constructor, so the file in that folder is what links the two
 * sides.
 */
#include <gtest/gtest.h>

#include "tests/support/HostedRender.h"
#include "tests/support/PluginHost.h"
#include "tests/support/TemporaryFolder.h"

#include "hosting/VstPresetLoader.h"
#include "presets/PresetFiles.h"
#include "processor/VelmoraProcessor.h"

#include <algorithm>

// A preset saved in the editor is a .vstpreset a VST3 host loads as its own:
// through JUCE's hosting, every value comes back.
TEST (UserPreset, SavedInTheEditorLoadsIntoTheHostedVst3WithEveryValue)
{
    // Declared before the processor, so the folder object is destroyed after the processor that
    // uses it.
    velmora::test::TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    const std::pair<const char*, float> values[] {
        { "preDelay", 123.0f }, { "size", 12.3f }, { "decay", 11.5f }, { "damping", 3210.0f }, { "modulation", 77.7f },
        { "pitch", 0.0f }, { "shimmer", 5.5f }, { "lowCut", 321.0f }, { "highCut", 7654.0f }, { "mix", 88.8f },
        { "output", -7.5f }, { "shifter", 1.0f }, { "freezeMode", 1.0f }, { "bloom", 2.25f },
        { "duck", 44.4f }, { "width", 133.3f },
    };
    for (const auto& [id, v] : values)
    {
        auto* p = processor.apvts.getParameter (id);
        // The setter takes a normalised 0 to 1 value, so the plain value goes through the
        // parameter's own range first.
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }
    ASSERT_TRUE (processor.presets.saveAs ("Hosted Check", false).wasOk());

    velmora::test::PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock file;
    ASSERT_TRUE (processor.presets.library().fileFor ("Hosted Check").loadFileAsData (file));
    ASSERT_TRUE (velmora::loadVstPreset (*plugin, file));
    for (const auto& [id, v] : values)
    {
        const auto* entry = Parameters::find (id);
        // The tolerance is a ten-thousandth of the range's width, to absorb float rounding in the
        // conversions: a range 100 wide allows 0.01.
        EXPECT_NEAR (velmora::test::plainValue (*plugin, id), v, 1.0e-4f * (entry->range.max - entry->range.min)) << id;
    }
    // "freeze" is not in the table, so it must still read 0 although "freezeMode" was saved as 1.
    EXPECT_EQ (velmora::test::plainValue (*plugin, "freeze"), 0.0f);
}

// The other way round: a preset a VST3 host saves from its own browser lands in
// the same folder, and the editor lists and loads it with every value.
TEST (UserPreset, SavedByTheHostIsListedAndLoadsInTheEditorWithEveryValue)
{
    velmora::test::PluginHost host;
    auto plugin = host.load();
    ASSERT_NE (plugin, nullptr);
    const std::pair<const char*, float> values[] {
        { "preDelay", 210.0f }, { "size", 64.0f }, { "decay", 7.5f }, { "damping", 5400.0f }, { "modulation", 12.0f },
        { "pitch", 0.0f }, { "shimmer", 33.0f }, { "lowCut", 180.0f }, { "highCut", 9100.0f }, { "mix", 27.0f },
        { "output", 3.5f }, { "shifter", 1.0f }, { "freezeMode", 1.0f }, { "bloom", 1.5f },
        { "duck", 61.0f }, { "width", 118.0f },
    };
    for (const auto& [id, v] : values)
        velmora::test::setPlainValue (*plugin, id, v);

    // Copies the preset bytes out during the callback. For a plug-in that is not VST3 this
    // override is not called, the block stays empty and the size check below fails.
    struct Visitor : juce::ExtensionsVisitor
    {
        juce::MemoryBlock preset;
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_GT (visitor.preset.getSize(), 0u);

    velmora::test::TemporaryFolder temp;
    // The file's name without its extension is the name the preset is looked up by below.
    ASSERT_TRUE (temp.folder.getChildFile ("From The Host.vstpreset").replaceWithData (visitor.preset.getData(), visitor.preset.getSize()));

    VelmoraProcessor processor { temp.folder };
    const auto& entries = processor.presets.refresh();
    const auto listed = std::find_if (entries.begin(), entries.end(), [] (const auto& e) { return e.name == "From The Host"; });
    // Stops the test here when nothing matched, because the next checks dereference the iterator.
    ASSERT_NE (listed, entries.end());
    EXPECT_FALSE (listed->isFactory());
    EXPECT_EQ (listed->content.status.message, juce::String());

    ASSERT_TRUE (processor.presets.loadPreset ("From The Host").wasOk());
    EXPECT_EQ (processor.presets.currentName(), "From The Host");
    // Loading moves the parameters too, but that must not count as an edit.
    EXPECT_FALSE (processor.presets.isChanged());
    for (const auto& [id, v] : values)
    {
        const auto* entry = Parameters::find (id);
        // The raw value is already plain, not normalised, so it is compared without conversion.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (id)->load(), v, 1.0e-4f * (entry->range.max - entry->range.min)) << id;
    }
}
