#include <gtest/gtest.h>

#include "tests/support/PluginHost.h"
#include "tests/support/X11Host.h"
#include "tests/support/XResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using velmora::test::MergedXResources;
using velmora::test::PluginHost;

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

struct DpiCase
{
    const char* dpi;
    int width, height;
};

const DpiCase dpiCases[] = { { "192", 1460, 1094 }, { "96", 730, 547 }, { "144", 1095, 820 }, { "240", 1460, 1094 } };

struct DesktopScaleTest : testing::Test
{
    void SetUp() override
    {
        if (! velmora::test::hasDisplay() || ! MergedXResources::available())
            GTEST_SKIP() << "needs a display and xrdb";
        velmora::test::prepareX11LikeAHost();
        // JUCE's own display connection keeps the merged resources alive.
        juce::Desktop::getInstance().getDisplays();
    }
};

// The editor a JUCE host opens takes the desktop's Xft.dpi; nothing of the host's scale is involved.
TEST_F (DesktopScaleTest, Vst3EditorInAHostOpensAtTheDesktopsDpi)
{
    PluginHost host;
    auto plugin = host.load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : dpiCases)
    {
        const MergedXResources resources (juce::String ("Xft.dpi:\t") + c.dpi + "\n");
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pump (150);
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (c.width, c.height)) << c.dpi << " dpi";
        editor.reset();
        pump (30);
    }
}

// A host's content scale reaches the editor through JUCE's VST3 client and wins over the desktop's.
TEST_F (DesktopScaleTest, HostsContentScaleWinsThroughTheVst3Client)
{
    const MergedXResources resources ("Xft.dpi:\t144\n");
    PluginHost host;
    auto plugin = host.load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (150);
    ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (1095, 820));

    for (const auto& [scale, width, height] : { std::tuple { 2.0f, 1460, 1094 }, std::tuple { 1.25f, 913, 684 } })
    {
        editor->setScaleFactor (scale);
        pump (200);
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (width, height)) << scale;
    }
}

// The app's window, found and measured as a person's tools would.
juce::Rectangle<int> appWindowAt (const juce::String& dpi)
{
    const MergedXResources resources ("Xft.dpi:\t" + dpi + "\n");
    juce::ChildProcess app;
    if (! app.start (VELMORA_STANDALONE_APP, 0))
        return {};

    // The app is the only window of that name on the test's display.
    const auto window = MergedXResources::run (juce::StringArray { "timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Velmora$" })
                            .trim();
    pump (500);
    const auto info = MergedXResources::run (juce::StringArray { "xwininfo", "-id", window.upToFirstOccurrenceOf ("\n", false, false) });
    app.kill();

    const auto field = [info] (const char* name) { return info.fromFirstOccurrenceOf (name, false, false).getIntValue(); };
    return { field ("Width:"), field ("Height:") };
}

TEST_F (DesktopScaleTest, AppWindowOpensAtTheDesktopsDpi)
{
    const auto atDesign = appWindowAt ("96");
    ASSERT_GT (atDesign.getWidth(), 730) << "the app's window holds the editor at 730 x 547 and its own bar";

    // The window's own frame stays; the editor in it doubles.
    const auto doubled = appWindowAt ("192");
    EXPECT_EQ (doubled.getWidth() - atDesign.getWidth(), 730);
    EXPECT_EQ (doubled.getHeight() - atDesign.getHeight(), 547);
}
} // namespace
