#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <random>

namespace velmora::soak
{
// The music: phrases of chords (sines with soft edges), pink noise or
// percussive hits, with short breaths between them and, now and then, a long
// silence that lasts until the engine sleeps.
class Music
{
public:
    Music (double rate, unsigned seed);

    // Starts a silence that lasts until stopSilence().
    void startSilence() { silent = true; }
    // The music after a silence is a chord: steady sines, where a click on waking would stand out.
    void stopSilence();
    bool inSilence() const { return silent; }
    bool chord() const { return ! silent && kind == Kind::chord; }
    // Sustained sines, whose own sample-to-sample steps are small and even.
    bool playingChord() const { return ! silent && kind == Kind::chord && remaining > breath + (long) (0.2 * sampleRate); }

    void fill (juce::AudioBuffer<float>& buffer, int numSamples);

private:
    enum class Kind { chord, noise, hits };

    void nextPhrase() { nextPhrase ((Kind) (random() % 3)); }
    void nextPhrase (Kind newKind);
    void sample (float& left, float& right);
    double pinkSample (size_t channel, float white);

    double sampleRate;
    std::mt19937 random;
    Kind kind = Kind::chord;
    long length = 0, breath = 0, remaining = 0;
    bool silent = false;
    std::array<double, 4> frequencies {}, phases {};
    std::array<double, 6> pink {};
    float hit = 0.0f;
};
} // namespace velmora::soak
