/*
 * Opens, resizes and closes the hosted plug-in's editor in cycles on the message thread while a
 * second thread keeps calling processBlock, then bounds how much the heap grew. The fixture loads
 * and prepares the plug-in before the test body and releases it after. The audio thread is a local
 * of the test body, so it is joined before the resources are released.
 */
#include <gtest/gtest.h>

#include "tests/support/EditorPlatform.h"
#include "tests/support/PluginHost.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using velmora::test::PluginHost;
using velmora::test::canShowEditors;
using velmora::test::heapInUse;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Feeds the plug-in noise bursts on its own thread, a little faster than real
// time, as a host's audio callback would while the user works in the editor.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
    {
        // Started in the body, not the initialiser list, so run() finds stop and blocks already
        // built.
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        // Without the flag set first, join() would wait forever on the loop in run().
        stop = true;
        thread.join();
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (! stop)
        {
            // Blocks 0 to 19 carry noise, 20 to 39 silence, 40 to 59 noise again.
            const auto burst = (blocks.load() / 20) % 2 == 0;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, burst ? 0.3f * (random.nextFloat() - 0.5f) : 0.0f);

            plugin.processBlock (buffer, midi);
            ++blocks;
            // A block holds 512 / 48000 s = 10.7 ms of sound, so the loop stays ahead of real time
            // while processing takes under 5.7 ms.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

struct EditorHostTest : testing::Test
{
    // Members are destroyed in reverse order, so the plug-in goes before the host that loaded it.
    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        if (canShowEditors())
            velmora::test::prepareToShowEditors();

        plugin = host.load (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr) << host.bundle().getFullPathName();
        plugin->enableAllBuses();
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        // TearDown runs even when the load in SetUp failed, and plugin is null then.
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // One open-use-close cycle of the editor, on screen when a display exists.
    void openResizeAndClose (bool onScreen)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());

        if (onScreen)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            pump (150);

            // The plug-in keeps its fixed ratio and its limits whatever the host asks for.
            for (auto [w, h, expectedW, expectedH] : { std::tuple { 1095, 821, 1095, 820 },
                                                        std::tuple { 4000, 3000, 1460, 1094 },
                                                        std::tuple { 300, 200, 547, 410 },
                                                        std::tuple { 730, 547, 730, 547 } })
            {
                // The ratio is 730 : 547. The expected sizes are 1.5, 2, 0.75 and 1 times that, so
                // 300 x 200 ends at the lower limit, 547 x 410.
                editor->setSize (w, h);
                pump (60);
                EXPECT_NEAR (editor->getWidth(), expectedW, 1) << w << " x " << h;
                EXPECT_NEAR (editor->getHeight(), expectedH, 1) << w << " x " << h;
            }
        }
        else
        {
            editor->setSize (1095, 821);
        }

        // Each cycle flips the switch, so after the 4 warm-up cycles and again after the 8
        // measured ones it is back where it began.
        if (auto* freeze = findParameter (*plugin, "Freeze"))
            freeze->setValueNotifyingHost (freeze->getValue() < 0.5f ? 1.0f : 0.0f);

        pump (100);
        editor.reset();
        pump (30);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }
};
} // namespace

TEST_F (EditorHostTest, EditorOpensResizesAndClosesRepeatedlyWhileAudioRuns)
{
    const auto onScreen = canShowEditors();
    AudioThread audio (*plugin);

    // The first cycles fill JUCE's glyph and font caches, which then level off.
    for (int cycle = 0; cycle < 4; ++cycle)
        openResizeAndClose (onScreen);

    const auto heapBefore = heapInUse();

    for (int cycle = 0; cycle < 8; ++cycle)
        openResizeAndClose (onScreen);

    pump (100);
    // One leaked editor alone would hold well over 128 KB (its analysers' buffers).
    const auto growth = (long) heapInUse() - (long) heapBefore;
    RecordProperty ("heapGrowthBytes", (int) growth);
    // Eight editors leaked at 128 KB each would come to 1 MB; this limit leaves 32 KB a cycle.
    EXPECT_LT (growth, 256 * 1024) << "heap grew by " << growth << " bytes over 8 editor cycles";
    EXPECT_GT (audio.blocksProcessed(), 50);

    // Comes last, so the heap and audio checks above still count without a display.
    if (! onScreen)
        GTEST_SKIP() << "no display: editors were opened and closed but not shown; run under xvfb-run to show them";
}
