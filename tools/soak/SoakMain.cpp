// A long randomised run of the plug-in, faster than real time, driven as a
// host drives it: blocks of varying size, parameter automation through the
// host's notification (a value per block along ramps, in bursts with pauses),
// freeze on and off in both modes, capture again, CLEAR, and silences long
// enough for the engine to fall asleep before the music wakes it.
//
//   velmora_soak [--seconds 3600] [--rate 48000]... [--seed 1] [--check]
//
// Without --rate it runs at 44.1, 48 and 96 kHz in turn. Per rate it reports
// non-finite samples, the largest sample-to-sample jump after each parameter's
// changes against the same jump with the parameter still, the slowest block's
// processing cost against the median, and resident memory at start and end.
// With --check it exits non-zero on a non-finite sample or on memory growth
// (never on timing: the machine's speed is not the plug-in's fault).

#include <juce_events/juce_events.h>

#include "tools/soak/Report.h"
#include "tools/soak/Soak.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The run's resident memory may not grow by more than this between start and end.
constexpr long allowedGrowthKiB = 512;

struct Options
{
    double seconds = 3600.0;
    std::vector<double> rates;
    unsigned seed = 1;
    bool check = false;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (arg == "--rate" && hasValue)
            options.rates.push_back (std::atof (argv[++i]));
        else if (arg == "--seed" && hasValue)
            options.seed = (unsigned) std::strtoul (argv[++i], nullptr, 10);
        else if (arg == "--check")
            options.check = true;
        else
            return false;
    }
    if (options.rates.empty())
        options.rates = { 44100.0, 48000.0, 96000.0 };
    return options.seconds > 0.0
           && std::all_of (options.rates.begin(), options.rates.end(), [] (double r) { return r >= 8000.0 && r <= 384000.0; });
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: velmora_soak [--seconds 3600] [--rate 48000]... [--seed 1] [--check]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    bool failed = false;
    for (const auto rate : options.rates)
    {
        const auto report = velmora::soak::Soak (rate, options.seed, options.seconds).run();
        velmora::soak::print (report);
        failed = failed || report.nonFinite != 0 || report.residentEndKiB - report.residentStartKiB > allowedGrowthKiB;
    }
    if (options.check && failed)
    {
        std::printf ("\nFAILED: non-finite samples or resident memory grew by more than %ld KiB\n", allowedGrowthKiB);
        return 1;
    }
    return 0;
}
