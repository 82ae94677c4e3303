// Restoring a whole default state, as a host does when it opens a project or
// switches presets: the blob saved by a fresh instance, read back into another.

#include <benchmark/benchmark.h>

#include "processor/VelmoraProcessor.h"

namespace
{
void restoreState (benchmark::State& state)
{
    juce::MemoryBlock blob;
    VelmoraProcessor { }.getStateInformation (blob);

    VelmoraProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) blob.getSize());
}
} // namespace

BENCHMARK (restoreState)->Name ("BM_RestoreState")->Unit (benchmark::kMicrosecond);
