/*
 * Generates the soak's stereo test signal sample by sample from a seeded random generator. A
 * phrase is a stretch of sound followed by a breath of zeros, and one countdown covers both; when
 * it runs out, the next phrase is drawn before the next sample is made. During a silence the
 * output is zero and the countdown stands still, and ending the silence drops the interrupted
 * phrase for a new chord.
 */
#include "tools/soak/Music.h"

#include <algorithm>
#include <cmath>

namespace velmora::soak
{
Music::Music (double rate, unsigned seed) : sampleRate (rate), random (seed) { nextPhrase(); }

void Music::stopSilence()
{
    silent = false;
    nextPhrase (Kind::chord);
}

void Music::fill (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        if (! silent)
        {
            if (remaining <= 0)
                nextPhrase();
            sample (left, right);
            --remaining;
        }
        buffer.setSample (0, i, left);
        buffer.setSample (1, i, right);
    }
}

void Music::nextPhrase (Kind newKind)
{
    kind = newKind;
    length = (long) (sampleRate * std::uniform_real_distribution<double> (2.0, 12.0) (random));
    breath = (long) (sampleRate * std::uniform_real_distribution<double> (0.0, 1.0) (random));
    remaining = length + breath;
    for (auto& f : frequencies)
        f = std::uniform_real_distribution<double> (80.0, 2000.0) (random);
    // Cleared so that the new phrase starts without the last one's filter state or decaying hit.
    phases.fill (0.0);
    pink.fill (0.0);
    hit = 0.0f;
}

void Music::sample (float& left, float& right)
{
    // Counts up from 0 as remaining falls. At 48 kHz the fade-in takes 480 samples, so t = 240
    // gives an edge of 0.5; from t = length on, the breath keeps the caller's zeros.
    const long t = length + breath - remaining;
    if (t >= length)
        return;
    // 10 ms in, 50 ms out, so a phrase's edges are no clicks of their own.
    const double edge = std::min ({ 1.0, (double) t / (0.01 * sampleRate), (double) (length - t) / (0.05 * sampleRate) });
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    switch (kind)
    {
        case Kind::chord:
        {
            double sum = 0.0;
            for (size_t k = 0; k < frequencies.size(); ++k)
            {
                sum += std::sin (phases[k]);
                phases[k] += juce::MathConstants<double>::twoPi * frequencies[k] / sampleRate;
                if (phases[k] > juce::MathConstants<double>::twoPi)
                    phases[k] -= juce::MathConstants<double>::twoPi;
            }
            left = right = (float) (0.03 * edge * sum);
            break;
        }
        case Kind::noise:
            left = (float) (0.1 * edge * pinkSample (0, white (random)));
            right = (float) (0.1 * edge * pinkSample (1, white (random)));
            break;
        case Kind::hits:
            // One chance in a quarter second's worth of samples, so about four hits a second; each
            // then decays to roughly a third in 2000 samples.
            if (random() % (unsigned) (sampleRate / 4) == 0)
                hit = 0.5f;
            hit *= 0.9995f;
            left = (float) edge * hit * white (random);
            right = (float) edge * hit * white (random);
            break;
    }
}

// A three-pole approximation of pink noise, one per channel.
double Music::pinkSample (size_t channel, float white)
{
    // Three filter states per channel: channel 1 starts at pink[3].
    auto* b = &pink[channel * 3];
    b[0] = 0.99765 * b[0] + white * 0.0990460;
    b[1] = 0.96300 * b[1] + white * 0.2965164;
    b[2] = 0.57000 * b[2] + white * 1.0526913;
    return 0.2 * (b[0] + b[1] + b[2] + white * 0.1848);
}
} // namespace velmora::soak
