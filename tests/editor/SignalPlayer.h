#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

namespace velmora::test
{
// Plays a repeating plucked chord with a little noise through the processor in
// 512-sample blocks at 48 kHz, calling onFrame about 30 times a second, as the
// display's timer would. Later calls continue where the last one stopped.
inline void playChord (juce::AudioProcessor& processor, double seconds, const std::function<void()>& onFrame)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int samplesPerFrame = 1600;
    constexpr double notes[] = { 220.0, 277.18, 329.63, 440.0 };

    // Prepare once only: preparing again would flush the tail that a later freeze should capture.
    if (processor.getSampleRate() != rate || processor.getBlockSize() != blockSize)
    {
        processor.setPlayConfigDetails (2, 2, rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (7);
    const auto total = (int) (seconds * rate);
    int untilFrame = samplesPerFrame;

    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = start + i;
            const auto t = (double) (n % 36000) / rate; // a new pluck every 0.75 s
            double sample = 0.0;

            for (auto hz : notes)
                for (int harmonic = 1; harmonic <= 6; ++harmonic)
                    sample += std::sin (6.283185307179586 * hz * harmonic * (double) n / rate) / (harmonic * harmonic);

            const auto value = (float) (0.12 * sample * std::exp (-3.0 * t)) + 0.01f * (noise.nextFloat() - 0.5f);
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }

        processor.processBlock (buffer, midi);

        if ((untilFrame -= blockSize) <= 0)
        {
            untilFrame += samplesPerFrame;
            onFrame();
        }
    }
}
} // namespace velmora::test
