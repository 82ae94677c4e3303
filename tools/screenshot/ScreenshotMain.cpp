// Renders the Velmora editor headless into PNG files, with live spectra: a demo
// signal is played through the processor while the display's timer is pumped.
//
//   velmora_screenshot <output folder>
//
// Writes velmora-editor.png (100 %), velmora-editor-75.png, velmora-editor-200.png,
// the preset browser open at 100 % and 200 % (velmora-presets.png,
// velmora-presets-200.png), searching (velmora-presets-search.png),
// velmora-editor-frozen.png, velmora-editor-about.png, and the pre-delay synced
// to the host's tempo at 100 % and 200 % (velmora-editor-sync.png,
// velmora-editor-sync-200.png) and without one (velmora-editor-sync-no-tempo.png).
// Errors print one line and exit non-zero.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PresetBar.h"
#include "editor/ShimmerSpectrum.h"
#include "editor/VelmoraEditor.h"
#include "hosting/TempoPlayHead.h"
#include "kit/InfoButton.h"
#include "kit/Palette.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>
#include <iostream>
#include <optional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerFrame = 1600; // the display's 30 Hz at 48 kHz

// A fixed accent, so that repeated runs give the same pictures.
constexpr float documentationHue = 0.58f;

// Plucked minor-seventh chords with a soft noise floor, a new chord every 1.5 s.
class DemoSignal
{
public:
    float next()
    {
        static constexpr double chords[2][4] = { { 110.0, 261.63, 329.63, 392.0 }, { 87.31, 220.0, 261.63, 329.63 } };
        const auto chordLength = (int) (1.5 * sampleRate);
        const auto& chord = chords[(position / chordLength) % 2];
        const auto t = (double) (position % chordLength) / sampleRate;
        double value = 0.0;

        for (auto hz : chord)
            for (int harmonic = 1; harmonic <= 8; ++harmonic)
                value += std::sin (juce::MathConstants<double>::twoPi * hz * harmonic * (double) position / sampleRate)
                       / (harmonic * harmonic);

        ++position;
        return (float) (0.1 * value * std::exp (-2.5 * t)) + 0.004f * (noise.nextFloat() - 0.5f);
    }

private:
    juce::int64 position = 0;
    juce::Random noise { 11 };
};

struct Screenshotter
{
    // Two example user presets in a folder of their own, so the pictures do not depend on this machine's.
    juce::TemporaryFile presetFolder;
    VelmoraProcessor processor { presetFolder.getFile() };
    std::unique_ptr<VelmoraEditor> editor;
    velmora::TempoPlayHead playHead;
    DemoSignal signal;
    juce::File folder;

    explicit Screenshotter (juce::File outputFolder) : folder (std::move (outputFolder))
    {
        processor.accentHue.store (documentationHue);
        processor.setPlayHead (&playHead);
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        editor.reset (dynamic_cast<VelmoraEditor*> (processor.createEditorIfNeeded()));

        if (editor == nullptr)
            throw std::runtime_error ("the processor did not create a Velmora editor");
    }

    ~Screenshotter()
    {
        editor.reset();
        processor.releaseResources();
        presetFolder.getFile().deleteRecursively();
    }

    juce::Component& panelChild (const char* id)
    {
        auto* child = editor->getPanel().findChildWithID (id);

        if (child == nullptr)
            throw std::runtime_error (std::string ("the panel has no ") + id);

        return *child;
    }

    // Plays the demo through the processor, refreshing the display once per frame.
    void play (double seconds)
    {
        auto& spectrum = dynamic_cast<ShimmerSpectrum&> (panelChild ("spectrum"));
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int untilFrame = samplesPerFrame;

        for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto value = signal.next();
                buffer.setSample (0, i, value);
                buffer.setSample (1, i, value);
            }

            processor.processBlock (buffer, midi);

            if ((untilFrame -= blockSize) <= 0)
            {
                untilFrame += samplesPerFrame;
                spectrum.timerCallback();
            }
        }
    }

    // Resizes as the host would and lets the size badge run out, for a clean picture.
    void resize (int width, int height)
    {
        editor->setBoundsConstrained ({ 0, 0, width, height });

        for (int tick = 0; tick < 60; ++tick)
            editor->getBadge().timerCallback();
    }

    void write (const juce::String& name) { writeImage (editor->createComponentSnapshot (editor->getLocalBounds()), name); }

    // The editor with the preset browser open below the bar, searching for search when it is not empty.
    void writeWithBrowser (const juce::String& name, const juce::String& search)
    {
        auto& bar = dynamic_cast<PresetBar&> (panelChild ("presetBar"));
        bar.toggleBrowser();
        if (bar.browser() == nullptr)
            throw std::runtime_error ("the preset browser did not open");
        bar.browser()->setSearchText (search);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        write (name);
        bar.toggleBrowser();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // User presets in the folder and in a category, and one file that cannot be loaded.
    void addUserPresets()
    {
        for (const auto* name : { "Glass Pad Send", "Vocal Bloom" })
            processor.presets.saveAs (name, true);
        auto pads = presetFolder.getFile().getChildFile ("Pads");
        pads.createDirectory();
        for (const auto* name : { "Choir Wash", "Frozen Strings" })
            presetFolder.getFile().getChildFile (juce::String (name) + ".vstpreset").moveFileTo (pads.getChildFile (juce::String (name) + ".vstpreset"));
        presetFolder.getFile().getChildFile ("Tape Memory.vstpreset").replaceWithText ("not a preset");
        processor.presets.refresh();
    }

    void writeImage (const juce::Image& image, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            throw std::runtime_error ("could not write " + file.getFullPathName().toStdString());

        std::cout << file.getFullPathName() << "  " << image.getWidth() << " x " << image.getHeight() << "\n";
    }

    // SYNC on, 1/8 D: at the host's 96 bpm at 200 % and 100 %, then without a tempo.
    void writeSynced()
    {
        auto set = [this] (Parameters::Handle handle, float plain)
        {
            auto& p = Parameters::in (processor.apvts, handle);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
        };
        set (Parameters::Handle::preDelaySync, 1.0f);
        set (Parameters::Handle::preDelayNote, (float) velmora::NoteValue::eighthDotted);
        playHead.bpm = 96.0;
        play (0.5);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        write ("velmora-editor-sync-200.png");
        resize (VelmoraEditor::designWidth, VelmoraEditor::designHeight);
        write ("velmora-editor-sync.png");
        playHead.bpm = std::nullopt;
        play (0.5);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        write ("velmora-editor-sync-no-tempo.png");
        set (Parameters::Handle::preDelaySync, 0.0f);
        set (Parameters::Handle::preDelayNote, (float) velmora::NoteValue::sixteenth);
        resize (VelmoraEditor::maximumWidth, VelmoraEditor::maximumHeight);
    }

    void run()
    {
        play (4.0);
        write ("velmora-editor.png");

        resize (VelmoraEditor::minimumWidth, VelmoraEditor::minimumHeight);
        write ("velmora-editor-75.png");

        resize (VelmoraEditor::maximumWidth, VelmoraEditor::maximumHeight);
        write ("velmora-editor-200.png");
        writeSynced();

        for (const auto* name : { "Choir Wash", "Frozen Strings" })
            processor.presets.saveAs (name, true);
        addUserPresets();
        processor.presets.loadPreset ("Endless Pad Hall");
        // Changed since loading, and the mix locked.
        Parameters::in (processor.apvts, Parameters::Handle::decay).setValueNotifyingHost (0.7f);
        processor.presets.setMixLocked (true);
        resize (VelmoraEditor::designWidth, VelmoraEditor::designHeight);
        writeWithBrowser ("velmora-presets.png", {});
        writeWithBrowser ("velmora-presets-search.png", "pad");
        resize (VelmoraEditor::maximumWidth, VelmoraEditor::maximumHeight);
        writeWithBrowser ("velmora-presets-200.png", {});
        processor.presets.resetToDefaults();
        processor.presets.setMixLocked (false);

        resize (VelmoraEditor::designWidth, VelmoraEditor::designHeight);
        Parameters::in (processor.apvts, Parameters::Handle::freeze).setValueNotifyingHost (1.0f);
        play (3.0);
        write ("velmora-editor-frozen.png");

        auto& info = dynamic_cast<vantel::InfoButton&> (panelChild ("infoButton"));
        if (info.onClick)
            info.onClick();
        write ("velmora-editor-about.png");
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora_screenshot <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (! folder.createDirectory())
    {
        std::cerr << "velmora_screenshot: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    try
    {
        Screenshotter (folder).run();
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora_screenshot: " << e.what() << "\n";
        return 1;
    }

    return 0;
}
