// The editor as an LV2 UI, opened as a host opens it: embedded in a plain X11
// window of the host's, driven by real pointer input, talking to the host
// only through its control ports. Each case runs with and without the host's
// instance access.

#include "tests/lv2/Lv2Signals.h"
#include "tests/lv2/UiHost.h"

#include "lv2/PortBridge.h"
#include "state/StateEnvelope.h"

#include "editor/VelmoraEditor.h"
#include "presets/FactoryPresets.h"
#include "processor/VelmoraProcessor.h"

#include <dirent.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace
{
using velmora::test::HostWindow;
using velmora::test::Lv2Instance;
using velmora::test::Lv2World;
using velmora::test::UiHost;
namespace Ports = velmora::lv2::Ports;
using Handle = Parameters::Handle;

constexpr int designWidth = VelmoraEditor::designWidth;
constexpr int designHeight = VelmoraEditor::designHeight;

// An editor of the test's own, for the places of the controls and the parameters' mappings.
struct Reference
{
    VelmoraProcessor processor;
    VelmoraEditor editor { processor };

    // A control's bounds in the editor, found by its ID at any depth.
    juce::Rectangle<int> boundsOf (const juce::String& id)
    {
        auto* component = find (editor, id);
        return component != nullptr ? editor.getLocalArea (component, component->getLocalBounds()) : juce::Rectangle<int>();
    }

    static juce::Component* find (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;
            if (auto* found = find (*child, id))
                return found;
        }
        return nullptr;
    }

    // The dial of a knob: the knob above its value box.
    juce::Point<int> dialOf (Handle handle)
    {
        return boundsOf (juce::String (Parameters::entry (handle).id) + "Knob").withTrimmedBottom (24).getCentre();
    }

    float normalised (Handle handle, float plain) { return Parameters::in (processor.apvts, handle).convertTo0to1 (plain); }
};

int threadCount()
{
    int count = 0;
    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
            count += entry->d_name[0] != '.';
        closedir (dir);
    }
    return count;
}

class Lv2UiTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (! velmora::test::hasDisplay())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE (window.isOpen());
        ASSERT_TRUE (plugin.isValid());
        threadsBefore = threadCount();
        ui = std::make_unique<UiHost> (window, &plugin, GetParam());
        ASSERT_TRUE (ui->isOpen());
        // Shown once the editor's background covers the host's white.
        ASSERT_TRUE (ui->pumpUntil ([this] { return isPainted (window.capture ({ 0, 0, designWidth, designHeight })); }));
        ui->writes.clear();
    }

    static bool isPainted (const juce::Image& image)
    {
        return image.isValid() && image.getPixelAt (designWidth / 2, designHeight - 2) != juce::Colours::white;
    }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        window.moveMouse (from);
        ui->pump (50);
        window.button (true);
        ui->pump (50);
        for (int step = 1; step <= 10; ++step)
        {
            window.moveMouse (from + (to - from) * step / 10);
            ui->pump (20);
        }
        window.button (false);
        ui->pump (100);
    }

    void click (juce::Point<int> at, int times = 1)
    {
        window.moveMouse (at);
        ui->pump (50);
        for (int i = 0; i < times; ++i)
        {
            window.button (true);
            ui->pump (20);
            window.button (false);
            ui->pump (20);
        }
        ui->pump (100);
    }

    std::vector<uint32_t> writtenPorts() const
    {
        std::vector<uint32_t> ports;
        for (const auto& w : ui->writes)
            if (std::find (ports.begin(), ports.end(), w.port) == ports.end())
                ports.push_back (w.port);
        return ports;
    }

    Reference reference;
    Lv2World world;
    Lv2Instance plugin { world };
    HostWindow window { 2 * designWidth, 2 * designHeight };
    std::unique_ptr<UiHost> ui;
    int threadsBefore = 0;
};

TEST_P (Lv2UiTest, OpensAsAChildOfTheHostsWindowAtItsDesignSize)
{
    const auto children = window.children();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_EQ ((HostWindow::WindowId) (uintptr_t) ui->widget, children[0]);
    EXPECT_EQ (window.boundsOf (children[0]), juce::Rectangle<int> (0, 0, designWidth, designHeight));
    ASSERT_FALSE (ui->reportedSizes.empty());
    EXPECT_EQ (ui->reportedSizes.front(), std::make_pair (designWidth, designHeight));

    // A picture of the embedded editor, to look at.
    const juce::File shot = juce::File (VELMORA_TEST_OUTPUT_DIR).getChildFile (GetParam() ? "lv2-ui.png" : "lv2-ui-without-instance.png");
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    juce::FileOutputStream out (shot);
    juce::PNGImageFormat().writeImageToStream (window.capture ({ 0, 0, designWidth, designHeight }), out);
}

// A drag moves the knob's parameter and only it; the host hears the gesture,
// the value in range, and the plug-in takes it from its port. A double-click
// returns exactly to the default.
TEST_P (Lv2UiTest, KnobWritesItsPortWithGestures)
{
    const auto decay = Ports::parameter (Handle::decay);
    const float before = plugin.control (decay);
    drag (reference.dialOf (Handle::decay), reference.dialOf (Handle::decay) - juce::Point<int> (0, 60));

    const auto values = ui->writesTo (decay);
    ASSERT_FALSE (values.empty());
    EXPECT_EQ (writtenPorts(), std::vector<uint32_t> { decay });
    const auto range = Parameters::entry (Handle::decay).range;
    for (float v : values)
        EXPECT_TRUE (v >= range.min && v <= range.max) << v;
    EXPECT_GT (values.back(), before);
    ASSERT_GE (ui->touches.size(), 2u);
    EXPECT_EQ (ui->touches.front().port, decay);
    EXPECT_EQ (ui->touches.front().value, 1.0f);
    EXPECT_EQ (ui->touches.back().value, 0.0f);
    ui->pump (200);
    EXPECT_NEAR (plugin.savedValue ("decay"), values.back(), 1.0e-4f * values.back());

    click (reference.dialOf (Handle::decay), 2);
    EXPECT_NEAR (ui->writesTo (decay).back(), Parameters::entry (Handle::decay).defaultValue, 1.0e-4f);
}

// The host's values move the knobs and are never written back, a burst of
// them neither; a drag then starts from the host's value.
TEST_P (Lv2UiTest, PortEventMovesTheKnobWithoutEcho)
{
    const auto decay = Ports::parameter (Handle::decay);
    const auto dial = reference.boundsOf ("decayKnob");
    const auto before = window.capture (dial);
    for (int round = 1; round <= 50; ++round)
        for (auto handle : { Handle::size, Handle::mix, Handle::freeze })
        {
            const auto range = Parameters::entry (handle).range;
            ui->portEvent (Ports::parameter (handle), range.min + (range.max - range.min) * (float) (round % 3) / 2.0f);
        }
    const float hostValue = 12.0f;
    ui->portEvent (decay, hostValue);

    EXPECT_TRUE (ui->pumpUntil ([&] {
        const auto now = window.capture (dial);
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                    return true;
        return false;
    }));
    ui->pump (300);
    for (const auto& w : ui->writes)
        ADD_FAILURE() << "echoed port " << w.port << " = " << w.value;

    drag (reference.dialOf (Handle::decay), reference.dialOf (Handle::decay) - juce::Point<int> (0, 10));
    ASSERT_FALSE (ui->writesTo (decay).empty());
    const float moved = reference.normalised (Handle::decay, ui->writesTo (decay).back()) - reference.normalised (Handle::decay, hostValue);
    EXPECT_GT (moved, 0.0f);
    EXPECT_LT (moved, 0.1f);
}

// CLEAR presses its trigger port and lets it go; FREEZE is a parameter's port,
// and CLEAR lets go of it too.
TEST_P (Lv2UiTest, ClearAndFreezeGoThroughTheirPorts)
{
    const auto freeze = Ports::parameter (Handle::freeze);
    click (reference.boundsOf ("freezeButton").getCentre());
    EXPECT_EQ (ui->writesTo (freeze), std::vector<float> { 1.0f });

    click (reference.boundsOf ("clearButton").getCentre());
    ui->pump (2 * TriggerPress::holdMilliseconds);
    EXPECT_EQ (ui->writesTo (Ports::clear), (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_EQ (ui->writesTo (freeze), (std::vector<float> { 1.0f, 0.0f }));
}

// SYNC is a parameter's port, written at its index after the audio ports;
// FREEZE pressed while frozen presses the new layer's trigger port and lets it go.
TEST_P (Lv2UiTest, SyncAndTheNewLayerGoThroughTheirPorts)
{
    click (reference.boundsOf ("syncButton").getCentre());
    EXPECT_EQ (ui->writesTo (Ports::preDelaySync), std::vector<float> { 1.0f });

    click (reference.boundsOf ("freezeButton").getCentre());
    ui->pump (200);
    click (reference.boundsOf ("freezeButton").getCentre());
    ui->pump (2 * TriggerPress::holdMilliseconds);
    EXPECT_EQ (ui->writesTo (Ports::newLayer), (std::vector<float> { 1.0f, 0.0f }));
}

// A press of CLEAR reaches the sound through its port alone, so that it clears
// once: with the host holding the editor's writes back, the tail rings on;
// once the host hands the port its press, the tail is gone.
TEST_P (Lv2UiTest, ClearPressReachesTheSoundOnlyThroughItsPort)
{
    plugin.control ("mix") = 100.0f;
    plugin.control ("decay") = 20.0f;
    plugin.process (velmora::test::testInput (1.0), { 480 });

    auto* const host = ui->plugin;
    ui->plugin = nullptr;
    click (reference.boundsOf ("clearButton").getCentre());
    ui->pump (2 * TriggerPress::holdMilliseconds);
    ui->plugin = host;
    EXPECT_EQ (ui->writesTo (Ports::clear), (std::vector<float> { 1.0f, 0.0f }));

    constexpr size_t ms = 48;
    const auto held = plugin.process (velmora::test::silence (100 * ms), { 480 });
    plugin.control (Ports::clear) = 1.0f;
    plugin.runSilence (1);
    plugin.control (Ports::clear) = 0.0f;
    const auto cleared = plugin.process (velmora::test::silence (100 * ms), { 480 });
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        EXPECT_GT (velmora::test::peak (held[ch], 50 * ms), 1.0e-3f);
        EXPECT_LT (velmora::test::peak (cleared[ch], 50 * ms), 1.0e-6f);
    }
}

// A preset loaded from the preset bar reaches the host's ports: each changed
// one written once, after which they hold a factory preset's values exactly.
TEST_P (Lv2UiTest, PresetFromThePresetBarReachesThePorts)
{
    click (reference.boundsOf ("nextButton").getCentre());
    ui->pump (200);
    ASSERT_FALSE (ui->writes.empty());
    for (size_t i = 0; i < (size_t) Parameters::count; ++i)
        EXPECT_LE (ui->writesTo (Ports::parameter (Parameters::handleAt (i))).size(), 1u) << Parameters::table()[i].id;

    const auto holdsPreset = [this] (const velmora::FactoryPreset& preset) {
        const auto values = velmora::factoryPresetValues (preset);
        for (size_t i = 0; i < values.size(); ++i)
            if (std::abs (values[i] - plugin.control (Ports::parameter (Parameters::handleAt (i)))) > 1.0e-4f * std::max (1.0f, std::abs (values[i])))
                return false;
        return true;
    };
    const auto& presets = velmora::factoryPresets();
    EXPECT_TRUE (std::any_of (presets.begin(), presets.end(), holdsPreset));
}

// The host's size reaches the editor at the design's aspect ratio within its
// limits (75 to 200 %), and the editor tells the host the size it took.
TEST_P (Lv2UiTest, TakesTheHostsSizeWithinItsLimits)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };
    const Case cases[] {
        { 876, 700, { 0, 0, 876, 656 } }, // 120 %, the height to spare
        { 4000, 4000, { 0, 0, VelmoraEditor::maximumWidth, VelmoraEditor::maximumHeight } },
        { 100, 100, { 0, 0, VelmoraEditor::minimumWidth, VelmoraEditor::minimumHeight } },
    };
    for (const auto& c : cases)
    {
        window.resize (c.width, c.height);
        ui->resizeInterface->ui_resize (ui->handle, c.width, c.height);
        const auto child = window.children().at (0);
        EXPECT_TRUE (ui->pumpUntil ([&] { return window.boundsOf (child) == c.expected; })) << c.width << " x " << c.height;
        EXPECT_TRUE (ui->pumpUntil ([&] { return ui->reportedSizes.back() == std::make_pair (c.expected.getWidth(), c.expected.getHeight()); }));
    }
}

// The user's drag of the editor's corner reaches the host, at the design's aspect ratio.
TEST_P (Lv2UiTest, UserResizeReachesTheHost)
{
    drag ({ designWidth - 4, designHeight - 4 }, { designWidth + 150, designHeight + 150 });
    ASSERT_TRUE (ui->pumpUntil ([&] { return ui->reportedSizes.back().first > designWidth; }));
    const auto [width, height] = ui->reportedSizes.back();
    EXPECT_NEAR ((double) width / height, (double) designWidth / designHeight, 0.01);
    EXPECT_EQ (window.boundsOf (window.children().at (0)).getWidth(), width);
}

// With the plug-in's processor, the spectrum shows what it plays; without it,
// the editor's own processor plays nothing and the spectrum stays still.
TEST_P (Lv2UiTest, SpectrumIsLiveOnlyWithInstanceAccess)
{
    juce::Random random (7);
    for (auto& channel : ui->input)
        for (auto& sample : channel)
            sample = random.nextFloat() - 0.5f;
    const auto area = reference.boundsOf ("spectrum");
    ui->pump (500);
    const auto first = window.capture (area);
    ui->pump (300);
    const auto second = window.capture (area);
    int changed = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            changed += first.getPixelAt (x, y) != second.getPixelAt (x, y);
    if (GetParam())
        EXPECT_GT (changed, 0);
    else
        EXPECT_EQ (changed, 0);
}

// Closing removes the editor's window and every thread the UI started, even
// with port events still on their way to JUCE's thread.
TEST_P (Lv2UiTest, CleanupLeavesNoWindowOrThread)
{
    for (int i = 0; i < 200; ++i)
        ui->portEvent (Ports::parameter (Handle::mix), (float) (i % 100));
    ui->close();
    EXPECT_TRUE (window.children().empty());
    EXPECT_EQ (threadCount(), threadsBefore);
}

// The host's thread and JUCE's never wait on each other: port events, idle
// calls, the plug-in's state saved and restored (each holding JUCE's message
// lock on the host's thread) and a close with events still queued all finish.
TEST_P (Lv2UiTest, HostAndJuceThreadsNeverDeadlock)
{
    auto finished = std::async (std::launch::async, [this] {
        for (int round = 0; round < 20; ++round)
        {
            for (size_t i = 0; i < (size_t) Parameters::count; ++i)
                ui->portEvent (Ports::parameter (Parameters::handleAt (i)), Parameters::table()[i].range.min + (float) round * 0.01f);
            ui->idleInterface->idle (ui->handle);
            const auto saved = plugin.savedText();
            plugin.restoreProperty (velmora::lv2::stateKey, LV2_ATOM__String, juce::MemoryBlock (saved.toRawUTF8(), saved.getNumBytesAsUTF8() + 1));
        }
        ui->close();
    });
    if (finished.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        // The hung thread cannot be joined: report and leave.
        ADD_FAILURE() << "the host's thread hangs";
        std::fflush (nullptr);
        std::_Exit (1);
    }
}

std::string accessName (const ::testing::TestParamInfo<bool>& access)
{
    return access.param ? "WithInstanceAccess" : "WithoutInstanceAccess";
}

INSTANTIATE_TEST_SUITE_P (Lv2Ui, Lv2UiTest, ::testing::Values (true, false), accessName);

// What a host reads before it opens the UI: one X11 UI in the plug-in's own
// library, asking for nothing but the window to live in.
TEST (Lv2UiState, BundleDescribesOneX11UiInThePluginsLibrary)
{
    Lv2World world;
    auto* uis = lilv_plugin_get_uis (world.plugin);
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
    EXPECT_EQ (juce::String (lilv_node_as_uri (lilv_ui_get_uri (ui))), velmora::lv2::uiUri);
    auto* x11 = world.node (LV2_UI__X11UI);
    EXPECT_TRUE (lilv_ui_is_a (ui, x11));
    lilv_node_free (x11);
    EXPECT_EQ (juce::String (lilv_node_as_uri (lilv_ui_get_binary_uri (ui))), juce::String (lilv_node_as_uri (lilv_plugin_get_library_uri (world.plugin))));

    auto* required = world.node (LV2_CORE__requiredFeature);
    auto* features = lilv_world_find_nodes (world.world, lilv_ui_get_uri (ui), required, nullptr);
    // The parent window, and idle calls: the editor's writes reach the host only then.
    std::set<std::string> uris;
    LILV_FOREACH (nodes, i, features)
        uris.insert (lilv_node_as_uri (lilv_nodes_get (features, i)));
    EXPECT_EQ (uris, (std::set<std::string> { LV2_UI__parent, LV2_UI__idleInterface }));
    lilv_nodes_free (features);
    lilv_node_free (required);
    lilv_uis_free (uis);
}

// A state restored into the plug-in while the editor shows it reaches the
// host's ports, each changed one once, so that they follow it.
TEST (Lv2UiState, RestoredStateReachesThePorts)
{
    if (! velmora::test::hasDisplay())
        GTEST_SKIP() << "no display";
    Lv2World world;
    Lv2Instance source { world }, plugin { world };
    source.control ("decay") = 9.0f;
    source.control ("mix") = 20.0f;
    source.runSilence();
    const auto state = source.savedText();

    HostWindow window { designWidth, designHeight };
    UiHost ui { window, &plugin, true };
    ASSERT_TRUE (ui.isOpen());
    ui.pump (300);
    ui.writes.clear();
    ASSERT_EQ (plugin.restoreProperty (velmora::lv2::stateKey, LV2_ATOM__String, juce::MemoryBlock (state.toRawUTF8(), state.getNumBytesAsUTF8() + 1)),
               LV2_STATE_SUCCESS);
    ui.pump (300);

    EXPECT_EQ (ui.writesTo (Ports::parameter (Handle::decay)), std::vector<float> { 9.0f });
    EXPECT_EQ (ui.writesTo (Ports::parameter (Handle::mix)), std::vector<float> { 20.0f });
    EXPECT_EQ (ui.writes.size(), 2u);
}

// A session of the earlier plug-in restores a state its ports know nothing of:
// opened on it, the editor brings the host's ports to the state, and the
// host's first word on every port (their defaults, as Ardour and jalv send
// them once the editor is open) leaves the sound as it is.
TEST (Lv2UiState, AnEarlierSessionKeepsItsSoundWhenTheEditorOpens)
{
    if (! velmora::test::hasDisplay())
        GTEST_SKIP() << "no display";
    Lv2World world;
    Lv2Instance source { world }, plugin { world, false };
    source.control ("decay") = 9.0f;
    source.control ("mix") = 20.0f;
    source.runSilence();
    const auto text = source.savedText();
    const auto earlier = velmora::StateEnvelope::wrap (text.toRawUTF8()).toBase64Encoding();
    ASSERT_EQ (plugin.restoreProperty (velmora::lv2::legacyStateKey, LV2_ATOM__String,
                                       juce::MemoryBlock (earlier.toRawUTF8(), earlier.getNumBytesAsUTF8() + 1)),
               LV2_STATE_SUCCESS);
    plugin.activate();
    plugin.runSilence();

    HostWindow window { designWidth, designHeight };
    UiHost ui { window, &plugin, true };
    ASSERT_TRUE (ui.isOpen());
    for (size_t i = 0; i < Parameters::count; ++i)
        ui.portEvent (Ports::parameter (Parameters::handleAt (i)), Parameters::table()[i].defaultValue);
    ui.pump (300);

    EXPECT_EQ (ui.writesTo (Ports::parameter (Handle::decay)), std::vector<float> { 9.0f });
    EXPECT_EQ (ui.writesTo (Ports::parameter (Handle::mix)), std::vector<float> { 20.0f });
    EXPECT_EQ (ui.writes.size(), 2u);
    EXPECT_EQ (plugin.savedValue ("decay"), 9.0f);
    EXPECT_EQ (plugin.savedValue ("mix"), 20.0f);
}

// A host that runs UIs in a process of their own: the UI starts JUCE and, closed, shuts it down.
TEST (Lv2UiState, OpensAloneAndLeavesNoThread)
{
    if (! velmora::test::hasDisplay())
        GTEST_SKIP() << "no display";
    HostWindow window { designWidth, designHeight };
    const int before = threadCount();
    {
        UiHost ui { window, nullptr, false };
        ASSERT_TRUE (ui.isOpen());
        ui.pump (200);
        EXPECT_EQ (window.children().size(), 1u);
    }
    EXPECT_TRUE (window.children().empty());
    EXPECT_EQ (threadCount(), before);
}
// A host that passes ui:scaleFactor gets the editor at that scale, within the design's range, and is told its size.
TEST (Lv2UiScale, OpensAtTheHostsScaleFactor)
{
    if (! velmora::test::hasDisplay())
        GTEST_SKIP() << "no display";
    const struct
    {
        float scale;
        int width, height;
    } cases[] = { { 2.0f, 1460, 1094 }, { 1.25f, 913, 684 }, { 3.0f, 1460, 1094 }, { 1.0f, designWidth, designHeight } };
    for (const auto& c : cases)
    {
        HostWindow window { 2 * designWidth, 2 * designHeight };
        UiHost ui { window, nullptr, false, c.scale };
        ASSERT_TRUE (ui.isOpen());
        ui.pump (100);
        ASSERT_EQ (window.children().size(), 1u);
        EXPECT_EQ (window.boundsOf (window.children()[0]), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.scale;
        ASSERT_FALSE (ui.reportedSizes.empty());
        EXPECT_EQ (ui.reportedSizes.front(), std::make_pair (c.width, c.height)) << c.scale;
    }
}
} // namespace
