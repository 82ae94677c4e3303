// Reading a crowded user preset folder, as the preset menu does each time it
// opens: the library's scan alone, and the manager's refresh of its list. One
// folder holds only good presets, the other has one file in a hundred damaged.

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK (libraryScan)->Name ("BM_PresetScan")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (managerRefresh)->Name ("BM_PresetManagerScan")->ArgName ("damaged")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
