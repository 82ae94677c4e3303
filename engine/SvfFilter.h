#pragma once

#include <array>
#include <cmath>

#include "engine/Lanes.h"

namespace velmora
{
// The topology-preserving state-variable filter for two channels, computed as
// JUCE's dsp::StateVariableTPTFilter computes it, bit for bit, but inline: the
// engine runs ten of these per sample.
struct SvfFilter
{
    enum class Type
    {
        lowpass,
        highpass
    };

    Type type = Type::lowpass;
    float cutoff = 1000.0f;
    float resonance = (float) (1.0 / std::sqrt (2.0));
    double sampleRate = 44100.0;
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    std::array<float, 2> s1 {}, s2 {};

    SvfFilter() { update(); }

    void setType (Type newType) noexcept { type = newType; }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoff = hz;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoff; }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
        update();
    }

    void reset() noexcept
    {
        s1 = {};
        s2 = {};
    }

    // yHP = h (x - s1 (g + R2) - s2), yBP = g yHP + s1, yLP = g yBP + s2;
    // s1 = g yHP + yBP, s2 = g yBP + yLP
    float processSample (int channel, float x) noexcept
    {
        auto& ls1 = s1[(size_t) channel];
        auto& ls2 = s2[(size_t) channel];
        const float yHP = h * (x - ls1 * (g + R2) - ls2);
        const float yBP = yHP * g + ls1;
        ls1 = yHP * g + yBP;
        const float yLP = yBP * g + ls2;
        ls2 = yBP * g + yLP;
        return type == Type::highpass ? yHP : yLP;
    }

    // Both channels at once, on two lanes of a vector: the same results as
    // processSample for channel 0 and channel 1.
    void processPair (float& left, float& right) noexcept
    {
        const Float4 x { left, right, 0.0f, 0.0f };
        const Float4 ls1 { s1[0], s1[1], 0.0f, 0.0f }, ls2 { s2[0], s2[1], 0.0f, 0.0f };
        const Float4 yHP = h * (x - ls1 * (g + R2) - ls2);
        const Float4 yBP = yHP * g + ls1;
        const Float4 next1 = yHP * g + yBP;
        const Float4 yLP = yBP * g + ls2;
        const Float4 next2 = yBP * g + yLP;
        s1 = { next1[0], next1[1] };
        s2 = { next2[0], next2[1] };
        const Float4 y = type == Type::highpass ? yHP : yLP;
        left = y[0];
        right = y[1];
    }

private:
    // g = tan(pi fc / fs), R2 = 1 / resonance, h = 1 / (1 + R2 g + g^2)
    void update() noexcept
    {
        g = (float) std::tan (3.141592653589793 * cutoff / sampleRate);
        R2 = (float) (1.0 / resonance);
        h = (float) (1.0 / (1.0 + R2 * g + g * g));
    }
};
} // namespace velmora
