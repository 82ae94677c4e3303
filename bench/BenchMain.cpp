#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One JUCE initialiser for every benchmark, so message-thread work (fonts,
// components, images) runs as it does in a host.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
