// One frame of the editor's display on the message thread: the three spectrum
// analysers refreshed from their taps, then the whole main panel painted at
// 100 % into an image, as a host window repaint would. Budget: 4 ms.

#include <benchmark/benchmark.h>

#include "editor/ShimmerSpectrum.h"
#include "editor/VelmoraPanel.h"
#include "kit/LookAndFeel.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace
{
// Loud, broadband input through the plug-in with a frozen layer, so every
// curve spans the plot and no path is trivial.
void fillTaps (VelmoraProcessor& processor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (5);

    for (int start = 0; start < (int) rate; start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto t = (double) (start + i) / rate;
            const auto chord = std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                             + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 331.0 * t)
                             + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 1250.0 * t);
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) (0.3 * chord) + 0.05f * (random.nextFloat() - 0.5f));
        }
        processor.processBlock (buffer, midi);
    }
}

void displayFrame (benchmark::State& state)
{
    VelmoraProcessor processor;
    Parameters::in (processor.apvts, Parameters::Handle::freeze).setValueNotifyingHost (1.0f);

    vantel::LookAndFeel lookAndFeel;
    lookAndFeel.hueSource = [&processor] { return processor.accentHue.load(); };

    VelmoraPanel panel (processor);
    panel.setLookAndFeel (&lookAndFeel);
    auto& spectrum = dynamic_cast<ShimmerSpectrum&> (*panel.findChildWithID ("spectrum"));
    fillTaps (processor);

    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);

    for (auto _ : state)
    {
        spectrum.timerCallback();
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (400, 150));
    }

    panel.setLookAndFeel (nullptr);
}
} // namespace

BENCHMARK (displayFrame)->Unit (benchmark::kMillisecond)->MinTime (2.0);
