// A crowded user preset folder: reading it (the library's scan alone, and the
// manager's refresh of its list, which the background watcher does when the
// folder changes), and what the user waits for on the message thread: opening
// the browser over the list as read, a search keystroke, and an arrow's step.
// One folder holds only good presets, the other has one file in a hundred damaged.

#include <benchmark/benchmark.h>

#include "editor/PresetBrowser.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetState.h"
#include "processor/VelmoraProcessor.h"

namespace
{
constexpr int presetCount = 5000;

// Written once per process and removed at exit: writing 5,000 files is not what is timed.
class PresetFolder
{
public:
    explicit PresetFolder (int damagedEvery)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velmora-scan-bench", {}))
    {
        folder.createDirectory();
        auto values = velmora::defaultPresetValues();
        for (int i = 0; i < presetCount; ++i)
        {
            const auto name = "Scan " + juce::String (i).paddedLeft ('0', 4);
            const auto file = folder.getChildFile (name + ".vstpreset");
            if (damagedEvery > 0 && i % damagedEvery == 0)
            {
                file.replaceWithText ("not a preset");
                continue;
            }
            values[2] = 1.0f + (float) (i % 20);
            const auto content = velmora::vstPresetFile (velmora::presetState (values, name), name);
            file.replaceWithData (content.getData(), content.getSize());
        }
    }

    ~PresetFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

const juce::File& folderWith (bool damaged)
{
    static const PresetFolder clean (0), onePercentDamaged (100);
    return damaged ? onePercentDamaged.folder : clean.folder;
}

void libraryScan (benchmark::State& state)
{
    const velmora::PresetLibrary library (folderWith (state.range (0) != 0));
    size_t listed = 0;
    for (auto _ : state)
        listed = library.scan().size();
    state.counters["listed"] = (double) listed;
}

void managerRefresh (benchmark::State& state)
{
    VelmoraProcessor processor { folderWith (state.range (0) != 0) };
    size_t listed = 0;
    for (auto _ : state)
        listed = processor.presets.refresh().size();
    state.counters["listed"] = (double) listed;
}
// A processor whose manager has read the folder once, as the watcher leaves it.
struct ReadFolder
{
    explicit ReadFolder (const benchmark::State& state) : processor (folderWith (state.range (0) != 0)) { processor.presets.refresh(); }
    VelmoraProcessor processor;
};

void browserOpen (benchmark::State& state)
{
    ReadFolder read (state);
    auto& processor = read.processor;
    size_t rows = 0;
    for (auto _ : state)
    {
        PresetActions actions (processor.presets);
        PresetBrowser browser (processor.presets, actions);
        browser.setBounds (0, 0, 730, 547);
        browser.setBoxBounds ({ 145, 50, 440, 487 });
        rows = browser.rows().size();
    }
    state.counters["rows"] = (double) rows;
}

void browserSearch (benchmark::State& state)
{
    ReadFolder read (state);
    auto& processor = read.processor;
    PresetActions actions (processor.presets);
    PresetBrowser browser (processor.presets, actions);
    browser.setBounds (0, 0, 730, 547);
    browser.setBoxBounds ({ 145, 50, 440, 487 });
    int keystroke = 0;
    for (auto _ : state)
        browser.setSearchText ("scan 1" + juce::String (keystroke++ % 10));
    state.counters["rows"] = (double) browser.rows().size();
}

void arrowStep (benchmark::State& state)
{
    ReadFolder read (state);
    auto& processor = read.processor;
    for (auto _ : state)
        processor.presets.step (1);
}
} // namespace

BENCHMARK (browserOpen)->Name ("BM_PresetBrowserOpen")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (browserSearch)->Name ("BM_PresetBrowserSearch")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (arrowStep)->Name ("BM_PresetArrowStep")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (libraryScan)->Name ("BM_PresetScan")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (managerRefresh)->Name ("BM_PresetManagerScan")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
