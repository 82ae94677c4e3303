// Renders audio through the built Velmora VST3, loaded with JUCE's VST3 hosting
// as a DAW would load it; usage() below is what --help prints.
//
// Without --in a built-in demo (a few plucked chords) is rendered. Values are
// plain parameter units (ms, %, s, Hz, dB, choice index); they apply on top of
// the preset, a factory preset's name or a .vstpreset file. --bpm is the
// host's tempo, which a synced pre-delay follows; without it there is none. The tool names
// itself as it was run (velmora-render once installed). Errors print one line
// and exit non-zero; the output file only appears when the render succeeded.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "hosting/Vst3Path.h"
#include "hosting/VstPresetLoader.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "parameters/ParameterTable.h"

#include <cmath>
#include <iostream>
#include <optional>

namespace
{
// Thrown by fail() from wherever a check goes wrong and caught once, in main, which prints the
// message and returns 1. It does not derive from std::exception, so a handler for that type would
// not see it.
struct Failure
{
    juce::String message;
};

// The bundle built beside this tool, else the one scripts/run.sh or the Debian package installs.
juce::File defaultPlugin()
{
    // The first path that is a directory wins, so a bundle in the build tree hides an installed
    // one. A VST3 bundle is a folder, so a plain file at one of these paths is passed over.
    for (const auto* path : { VELMORA_VST3_BUNDLE, "~/.vst3/Velmora.vst3", "/usr/lib/vst3/Velmora.vst3" })
        if (const juce::File bundle (path); bundle.isDirectory())
            return bundle;
    // With none of them present the first path is returned anyway, so that loadPlugin has a path
    // to name in its error.
    return juce::File (VELMORA_VST3_BUNDLE);
}

constexpr double defaultTailSeconds = 6.0;
// Shared by the check of --bpm and by the help text, so both state the same limits.
constexpr auto tempos = velmora::Settings::tempoRange;
constexpr double longestTailSeconds = 600.0;

// What parseArguments makes of the command line and render works from. An empty input file selects
// the demo, an empty preset leaves the plug-in's state as loaded, and an empty bpm means that the
// host reports no tempo.
struct Options
{
    juce::File plugin = defaultPlugin();
    juce::File input, output;
    // The latest value for each ID; settingOrder keeps the IDs in the order they first appeared.
    // For "a=1 b=2 a=3" the order is a, b and a holds 3.
    juce::StringPairArray settings;
    juce::StringArray settingOrder;
    double tailSeconds = defaultTailSeconds;
    std::optional<double> bpm;
    juce::String preset;
    bool listPresets = false;
    bool help = false;
};

// The synopsis and the options, under the name the tool was run as.
juce::String usage (const juce::String& name)
{
    // Seven is the length of "usage: ", so the continuation line moves with the length of the
    // tool's name.
    const auto indent = juce::String::repeatedString (" ", name.length() + 7);
    return "usage: " + name + " --out out.wav [--in in.wav] [--plugin Velmora.vst3]\n"
         + indent + "[--preset name|file.vstpreset] [--set id=value]... [--tail seconds] [--bpm tempo]\n"
         + "       " + name + " --list-presets\n"
         + "       " + name + " --help\n"
         + "\n"
         + "  --out file       the WAV file to write\n"
         + "  --in file        the WAV file to process (default: a built-in demo)\n"
         + "  --plugin bundle  the VST3 bundle to load instead of the installed one\n"
         + "  --preset name    a factory preset's name or a .vstpreset file to start from\n"
         + "  --set id=value   a parameter in plain units, choices by index; may repeat\n"
         + "  --tail seconds   how long to render after the input ends, 0 to " + juce::String (longestTailSeconds)
         + " (default " + juce::String (defaultTailSeconds) + ")\n"
         + "  --bpm tempo      the host's tempo for a synced pre-delay, " + juce::String (tempos.min, 0) + " to "
         + juce::String (tempos.max, 0) + " (default: none, read as "
         + juce::String (velmora::Settings::fallbackTempoBpm, 0) + ")\n"
         + "  --list-presets   name the factory presets, each with its purpose\n"
         + "  -h, --help       print this and exit\n";
}

// Being noreturn, it lets callers go on after a failed check without an else or a dummy return
// value.
[[noreturn]] void fail (const juce::String& message)
{
    throw Failure { message };
}

// The whole text has to be one finite number: "12ms", "nan" and "1e999", which overflows to
// infinity, are all refused. Spaces around the number are allowed.
bool isNumber (const juce::String& text)
{
    // A named copy, because start and end point into its storage and must stay valid until the
    // return.
    const auto t = text.trim();
    if (t.isEmpty())
        return false;
    const auto* start = t.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod (start, &end);
    // end equals start when strtod found no number at all, and *end is not 0 when something
    // follows the number.
    return end != start && *end == 0 && std::isfinite (value);
}

// A number from min to max, or the failure that `needs` describes.
double numberWithin (const juce::String& value, double min, double max, const juce::String& needs)
{
    // isNumber has to come first: getDoubleValue turns text without a number into 0, which a range
    // starting at 0, such as that of --tail, would accept. Both limits are themselves allowed.
    if (! isNumber (value) || value.getDoubleValue() < min || value.getDoubleValue() > max)
        fail (needs + ", not '" + value + "'");
    return value.getDoubleValue();
}

// Reads the arguments from left to right and fails at the first bad one. An option given twice
// keeps its last value. File arguments are resolved against the working directory, and absolute
// paths stay as they are.
Options parseArguments (const juce::StringArray& args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the argument after the current one and moves i onto it, so the loop does not read
        // the value as an option. The value is taken as it stands, even if it begins with a dash.
        const auto next = [&]
        {
            if (i + 1 >= args.size())
                fail ("missing value after " + arg);
            return args[++i];
        };
        if (arg == "--out")
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--in")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--tail")
            options.tailSeconds = numberWithin (next(), 0.0, longestTailSeconds,
                                                "--tail needs a number of seconds from 0 to " + juce::String (longestTailSeconds));
        else if (arg == "--bpm")
            options.bpm = numberWithin (next(), tempos.min, tempos.max,
                                        "--bpm needs a tempo from " + juce::String (tempos.min, 0) + " to " + juce::String (tempos.max, 0) + " bpm");
        else if (arg == "--set")
        {
            // Split at the first "=", so "mix=30" gives "mix" and "30". Without an "=" the whole
            // text would end up as the ID, which is why its presence is checked separately.
            const auto pair = next();
            const auto id = pair.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto value = pair.fromFirstOccurrenceOf ("=", false, false).trim();
            if (! pair.contains ("=") || id.isEmpty())
                fail ("--set needs id=value, not '" + pair + "'");
            if (! isNumber (value))
                fail ("value of " + id + " is not a number: '" + value + "'");
            options.settings.set (id, value);
            options.settingOrder.addIfNotAlreadyThere (id);
        }
        else if (arg == "--preset")
            options.preset = next();
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            // Returns at once, so arguments after --help are not looked at and no --out is needed;
            // a bad argument before it still fails.
            return options;
        }
        else
            fail ("unknown argument '" + arg + "' (see --help)");
    }
    if (options.output == juce::File() && ! options.listPresets)
        fail ("no output file given (--out out.wav; see --help)");
    return options;
}

// A few plucked chords with a touch of stereo spread: something the shimmer can grow from.
juce::AudioBuffer<float> makeDemo (double rate)
{
    const double chords[][3] { { 220.0, 261.63, 329.63 }, { 174.61, 220.0, 261.63 }, { 196.0, 246.94, 293.66 }, { 164.81, 207.65, 246.94 } };
    // One second per chord: at 48000 Hz that is 48000 samples, and 192000 for the four chords.
    const int chordLength = (int) (rate * 1.0);
    juce::AudioBuffer<float> demo (2, chordLength * 4);
    // The notes are added on top of each other below, and a new AudioBuffer does not start out
    // zeroed.
    demo.clear();
    for (int c = 0; c < 4; ++c)
        for (int n = 0; n < 3; ++n)
            for (int i = 0; i < chordLength; ++i)
            {
                const double t = i / rate;
                // The attack rises linearly to full level in 2 ms (0.002 * 500 = 1), which avoids
                // a click. The decay has fallen to about 0.018 after the chord's one second, so
                // little is cut off when the next one starts.
                const double envelope = std::exp (-t * 4.0) * std::min (1.0, t * 500.0);
                const double phase = 2.0 * juce::MathConstants<double>::pi * chords[c][n] * t;
                const auto s = (float) (0.18 * envelope * (std::sin (phase) + 0.3 * std::sin (2.0 * phase)));
                demo.addSample (n == 2 ? 1 : 0, c * chordLength + i, s);
                demo.addSample (n == 0 ? 1 : 0, c * chordLength + i, s * 0.7f);
            }
    return demo;
}

// Also sets rate to the file's own sample rate. The plug-in and the output file then run at that
// rate, so nothing is resampled.
juce::AudioBuffer<float> readInput (const juce::File& file, double& rate)
{
    if (! file.existsAsFile())
        fail ("input file not found: " + file.getFullPathName());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        fail ("cannot read audio from " + file.getFullPathName());
    if (reader->lengthInSamples <= 0 || reader->numChannels == 0)
        fail ("no audio in " + file.getFullPathName());
    // Besides limiting memory, this keeps the length within an int for the cast below: an hour at
    // 192 kHz is 691200000 samples.
    if (reader->lengthInSamples > (juce::int64) reader->sampleRate * 3600)
        fail ("input longer than an hour: " + file.getFullPathName());
    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    // Asking for both channels makes JUCE copy a mono file to left and right. Of a file with more
    // channels only the first two are read.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

void listPresets()
{
    for (const auto& preset : velmora::factoryPresets())
        std::cout << preset.name << "\n    " << preset.purpose << "\n";
}

// A factory preset by name, or a .vstpreset file, loaded as a VST3 host loads preset files.
void applyPreset (juce::AudioPluginInstance& plugin, const juce::String& preset)
{
    juce::MemoryBlock file;
    // The ending alone decides: such a text is read as a file and is not looked up among the
    // factory names.
    if (preset.endsWithIgnoreCase (".vstpreset"))
    {
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (preset).loadFileAsData (file))
            fail ("cannot read the preset file " + preset);
    }
    else if (const auto* factory = velmora::findFactoryPreset (preset))
    {
        // The factory preset becomes the same kind of file in memory, so both sources go through
        // loadVstPreset.
        file = velmora::vstPresetFile (velmora::factoryPresetState (*factory), factory->name);
    }
    else
        fail ("no factory preset named '" + preset + "' (see --list-presets)");

    if (! velmora::loadVstPreset (plugin, file))
        fail ("the plug-in did not take the preset " + preset);
}

// Sets the --set values on the hosted plug-in through normalised values, as a host does. An
// unknown ID ends the render instead of being ignored.
void applySettings (juce::AudioPluginInstance& plugin, const Options& options)
{
    // The parameter table maps IDs and plain values; the hosted parameters come in its order.
    const auto& hosted = plugin.getParameters();
    for (const auto& id : options.settingOrder)
    {
        const auto* entry = Parameters::find (id);
        if (entry == nullptr)
            fail ("unknown parameter id '" + id + "'");
        // find returns a pointer into the table, so its distance from the start is the parameter's
        // index. This holds only while the plug-in exposes its parameters in the table's order.
        const auto index = (int) (entry - Parameters::table().data());
        if (index >= hosted.size())
            fail ("the loaded plug-in has no parameter " + id);
        const juce::NormalisableRange<float> range { entry->range.min, entry->range.max, entry->step, entry->skew() };
        const float plain = options.settings[id].getFloatValue();
        auto* target = hosted[index];
        target->beginChangeGesture();
        // Snapping first also clamps, so a value out of range ends at the nearest limit without an
        // error. On a range of 0 to 100 with step 1 and no skew, 30.4 becomes 30 and then 0.3, and
        // 150 becomes 100 and then 1.
        target->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
        target->endChangeGesture();
    }
}

// The transport of the render: playing from the start at the given tempo, or with none.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    explicit RenderPlayHead (std::optional<double> tempo) : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        // Without a tempo the field stays unset, so the plug-in can tell "no tempo" from any
        // number.
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    // The position of the block about to be played; process() sets it before each processBlock
    // call.
    juce::int64 samples = 0;

private:
    const std::optional<double> bpm;
};

// The host's block size; the last block of a render may be shorter.
constexpr int blockSize = 512;

// Opens the first plug-in type the bundle describes, at the rate the audio has. The caller owns
// the instance.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double rate)
{
    if (! bundle.exists())
        fail ("plug-in not found: " + bundle.getFullPathName());
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, velmora::vst3PathToOpen (bundle));
    if (types.isEmpty())
        fail ("not a loadable VST3 plug-in: " + bundle.getFullPathName());

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
    if (plugin == nullptr)
        fail ("cannot instantiate the plug-in: " + error);
    return plugin;
}

// Runs the audio, then the tail in silence, through the plug-in in place.
void process (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, double rate, double tailSeconds, RenderPlayHead& head)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout has to be settled before prepareToPlay, since buses are not to be changed on a
    // prepared processor.
    plugin.setBusesLayout (stereo);
    plugin.prepareToPlay (rate, blockSize);

    const int inputLength = audio.getNumSamples();
    // Rounded up so the tail is never shorter than asked. The demo with the default tail gives
    // 192000 + 288000 = 480000 samples, or 10 s.
    const int total = inputLength + (int) std::ceil (tailSeconds * rate);
    // Keeps the input and zeroes the added samples, which are the silence the tail is rendered
    // from.
    audio.setSize (2, total, true, true, false);

    const bool showProgress = total > rate * 5.0;
    int lastPercent = -1;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // Never larger than at construction, so the memory is reused. With 480000 samples the last
        // block is 256 long.
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);
        // Set before the call, because the plug-in asks for the position while it processes.
        head.samples = start;
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);

        const int percent = (int) (100.0 * (start + n) / total);
        // Prints when the tens change: 10 after 9 does, 11 after 10 does not. As -1 / 10 is 0,
        // nothing appears before 10 %.
        if (showProgress && percent / 10 != lastPercent / 10)
        {
            // The carriage return overwrites the same line. Progress goes to stderr, so stdout
            // holds only the result.
            std::cerr << "\rrendering " << percent << " %" << std::flush;
            lastPercent = percent;
        }
    }
    if (showProgress)
        std::cerr << "\n";
    plugin.releaseResources();
}

// Written beside the target, then moved into place, so a failure leaves no partial file.
void writeWav (const juce::AudioBuffer<float>& audio, double rate, const juce::File& output)
{
    // In the same folder as the target, so the move at the end is a rename within one file system.
    const auto temporary = output.getSiblingFile ("." + output.getFileName() + ".partial");
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary);
        // FileOutputStream opens an existing file at its end, so a leftover partial file has to be
        // rewound and emptied first.
        if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        {
            stream.reset();
            temporary.deleteFile();
            fail ("cannot write " + output.getFullPathName());
        }
        juce::WavAudioFormat wav;
        // The writer takes over the stream only when it is created. On null the stream is still
        // owned here; on success it must be released below, or it would be deleted twice.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            temporary.deleteFile();
            fail ("cannot write " + output.getFullPathName());
        }
        stream.release();
        // Conversion to 24 bits clips samples beyond full scale. The writer is destroyed at the
        // end of this scope, which completes the WAV header and closes the file before it is
        // moved.
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            // Closes the file before it is deleted.
            writer.reset();
            temporary.deleteFile();
            fail ("writing " + output.getFullPathName() + " failed");
        }
    }
    if (! temporary.moveFileTo (output))
    {
        temporary.deleteFile();
        fail ("cannot write " + output.getFullPathName());
    }
}

int render (const Options& options)
{
    // Checked before anything is loaded, so a mistyped folder does not cost a whole render.
    if (! options.output.getParentDirectory().isDirectory())
        fail ("cannot write " + options.output.getFullPathName() + ": no such folder");

    double rate = 48000.0;
    // readInput replaces rate with the file's; the demo keeps 48000. Everything below uses the
    // result.
    auto audio = options.input == juce::File() ? makeDemo (rate) : readInput (options.input, rate);

    const auto plugin = loadPlugin (options.plugin, rate);
    if (options.preset.isNotEmpty())
        applyPreset (*plugin, options.preset);
    // After the preset, because loading one would overwrite these values.
    applySettings (*plugin, options);

    RenderPlayHead head (options.bpm);
    plugin->setPlayHead (&head);
    process (*plugin, audio, rate, options.tailSeconds, head);
    // head is declared after plugin and so destroyed first; the plug-in must not keep a pointer to
    // it.
    plugin->setPlayHead (nullptr);
    writeWav (audio, rate, options.output);
    std::cout << "wrote " << options.output.getFullPathName() << " (" << juce::String (audio.getNumSamples() / rate, 1) << " s)\n";
    return 0;
}

// The file name the tool was run by: velmora-render once installed, velmora_render in a build.
juce::String toolName (int argc, char** argv)
{
    const auto path = argc > 0 ? juce::String::fromUTF8 (argv[0]) : juce::String();
    // Without a slash, as when the tool is found through PATH, the whole text is kept.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    return name.isEmpty() ? juce::String ("velmora-render") : name;
}

// One line, whatever a file name or the plug-in's error text holds.
juce::String oneLine (const juce::String& message)
{
    // Line breaks become the visible characters \r and \n, so scripts can rely on one line per
    // error.
    return message.replace ("\r", "\\r").replace ("\n", "\\n");
}
} // namespace

int main (int argc, char** argv)
{
    // Outside the try block, because the handler needs the name too.
    const auto name = toolName (argc, argv);
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    try
    {
        const auto options = parseArguments (args);
        if (options.help)
        {
            std::cout << usage (name);
            return 0;
        }
        // Created only after parsing, so --help and argument errors do not need JUCE's GUI set up.
        // It outlives the plug-in, which render() destroys before returning.
        const juce::ScopedJuceInitialiser_GUI juce;
        if (options.listPresets)
        {
            listPresets();
            return 0;
        }
        return render (options);
    }
    catch (const Failure& failure)
    {
        std::cerr << oneLine (name + ": error: " + failure.message) << "\n";
        return 1;
    }
}
