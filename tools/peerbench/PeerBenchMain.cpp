// Hosts the built Velmora VST3 and a peer reverb (Debian's Dragonfly Hall, LV2)
// through the same JUCE hosting, feeds both the same pink noise and prints
// their realtime factors (seconds of audio per second of the thread's CPU
// time) side by side, from interleaved rounds, plus Velmora's figure in silence.
//
//   velmora_peerbench [--velmora Velmora.vst3] [--peer URI] [--rounds N] [--seconds S]

#include <juce_audio_processors/juce_audio_processors.h>

#include "tools/PinkNoise.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <vector>

namespace
{
// Carries a message for the user up to main, which prints it as one line and exits with 1.
struct Failure
{
    juce::String message;
};

// Counts only CPU time used by the calling thread, so being descheduled does not lower a plug-in's
// figure, and work it does on other threads is not included.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// Sorts its own copy, so the caller's order stays. An odd count gives the middle value, an even
// one the mean of the middle two: 1, 2, 4 and 10 give 3. The list must not be empty; there is one
// value per round, and parse() keeps the rounds at 1 or more.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Returns an instance already prepared for this rate and block size, so run() can process at once.
// Where a file holds several plug-ins, the first one found is used.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& fileOrId, double rate, int block)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrId);
    if (types.isEmpty())
        throw Failure { "cannot find a plug-in at " + fileOrId };
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
    if (instance == nullptr)
        throw Failure { "cannot load " + fileOrId + ": " + error };
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    instance->setBusesLayout (stereo);
    instance->prepareToPlay (rate, block);
    return instance;
}

// Processes `input` (left and right the same pink noise, shifted) in blocks and
// returns the realtime factor.
double run (juce::AudioPluginInstance& plugin, const std::vector<float>& input, int block, double rate)
{
    // The buffer needs room for every channel the plug-in reports. Two is the minimum, because the
    // input is written to channels 0 and 1.
    const int channels = std::max (2, std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()));
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    // Holds back one block because the right channel reads half a block ahead: at 512 it reads 256
    // samples past the left one, which still lies inside the input.
    const auto length = (int) input.size() - block;
    double cpu = 0.0;
    for (int start = 0; start + block <= length; start += block)
    {
        // The plug-in writes its output into this same buffer, so the last block's result must be
        // cleared from any channels beyond the first two.
        buffer.clear();
        buffer.copyFrom (0, 0, input.data() + start, block);
        buffer.copyFrom (1, 0, input.data() + start + block / 2, block);
        // Only processBlock() lies between the two clock readings; filling the buffer is not
        // counted.
        const double t0 = threadSeconds();
        plugin.processBlock (buffer, midi);
        cpu += threadSeconds() - t0;
    }
    return ((double) length / rate) / cpu;
}

struct Options
{
    juce::String velmora { VELMORA_VST3_BUNDLE };
    juce::String peer { "https://github.com/michaelwillis/dragonfly-reverb" };
    int rounds = 7;
    double seconds = 10.0;
};

Options parse (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        // Moves i on to the value, so that the loop does not take it for an option. On failure i
        // has not moved yet, and the message names the option.
        const auto next = [&]
        {
            if (i + 1 >= args.size())
                throw Failure { "missing value after " + args[i] };
            return args[++i];
        };
        if (args[i] == "--velmora")
            o.velmora = juce::File::getCurrentWorkingDirectory().getChildFile (next()).getFullPathName();
        else if (args[i] == "--peer")
            o.peer = next();
        else if (args[i] == "--rounds")
            o.rounds = juce::jlimit (1, 101, next().getIntValue());
        else if (args[i] == "--seconds")
            o.seconds = juce::jlimit (0.5, 600.0, next().getDoubleValue());
        else
            throw Failure { "usage: velmora_peerbench [--velmora Velmora.vst3] [--peer URI] [--rounds N] [--seconds S]" };
    }
    return o;
}

int bench (const Options& o)
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    std::cout << "Velmora against " << o.peer << ", both hosted by JUCE " << JUCE_MAJOR_VERSION << "." << JUCE_MINOR_VERSION << "."
              << JUCE_BUILDNUMBER << ", pink noise at -26 dBFS, " << o.rounds << " interleaved rounds of " << o.seconds
              << " s, one thread; " << juce::SystemStats::getNumCpus() << " cores, "
              << juce::Time::getCurrentTime().toString (true, false) << "\n\n";
    std::cout << "| rate | block | Velmora | peer | ratio |\n|---|---|---|---|---|\n";

    const struct { double rate; int block; } configs[] { { 48000.0, 512 }, { 96000.0, 512 }, { 48000.0, 64 } };
    for (const auto& c : configs)
    {
        auto velmora = load (vst3, o.velmora, c.rate, c.block);
        auto peer = load (lv2, o.peer, c.rate, c.block);
        // The extra block makes up for the one run() holds back.
        const auto input = velmora::tools::pinkNoise ((int) (o.seconds * c.rate) + c.block, 11);
        run (*velmora, velmora::tools::pinkNoise ((int) (2.0 * c.rate), 3), c.block, c.rate); // a full tail before timing
        run (*peer, velmora::tools::pinkNoise ((int) (2.0 * c.rate), 3), c.block, c.rate);

        std::vector<double> ours, theirs, ratios;
        // Taking turns lets a slow change in the machine's speed touch both plug-ins alike. The
        // ratio is formed within each round, so its median may differ from the ratio of the two
        // medians.
        for (int r = 0; r < o.rounds; ++r)
        {
            ours.push_back (run (*velmora, input, c.block, c.rate));
            theirs.push_back (run (*peer, input, c.block, c.rate));
            ratios.push_back (ours.back() / theirs.back());
        }
        std::cout << "| " << (int) c.rate << " | " << c.block << " | " << juce::String (median (ours), 1) << "x | "
                  << juce::String (median (theirs), 1) << "x | " << juce::String (median (ratios), 2) << " |\n";
    }

    // Silence after a burst: once the tail has died away the plug-in sleeps.
    {
        const double rate = 48000.0;
        const int block = 512;
        auto velmora = load (vst3, o.velmora, rate, block);
        run (*velmora, velmora::tools::pinkNoise ((int) (2.0 * rate), 3), block, rate);
        const std::vector<float> silence ((size_t) (30.0 * rate) + (size_t) block, 0.0f);
        // This result is dropped: the pass only lets the tail decay, so that the rounds below, on
        // the same instance, start from silence.
        run (*velmora, silence, block, rate); // the tail falls below -120 dBFS
        std::vector<double> asleep;
        for (int r = 0; r < o.rounds; ++r)
            asleep.push_back (run (*velmora, silence, block, rate));
        std::cout << "\nVelmora in silence after a burst (48000 Hz, 512): " << juce::roundToInt (median (asleep)) << "x realtime\n";
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after bench() has let go of its plug-ins.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    try
    {
        return bench (parse (args));
    }
    catch (const Failure& failure)
    {
        std::cerr << "velmora_peerbench: error: " << failure.message << "\n";
        return 1;
    }
}
