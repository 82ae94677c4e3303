#pragma once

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
    // g, h and g + R2 in every lane, for processPair.
    Float4 gLanes {}, hLanes {}, gR2Lanes {};
    // States of channels 0 and 1 in lanes 0 and 1 (2 and 3 stay 0).
    Float4 s1 {}, s2 {};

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
        s1 = Float4 {};
        s2 = Float4 {};
    }

    // yHP = h (x - s1 (g + R2) - s2), yBP = g yHP + s1, yLP = g yBP + s2;
    // s1 = g yHP + yBP, s2 = g yBP + yLP
    float processSample (int channel, float x) noexcept
    {
        const float ls1 = s1[channel];
        const float ls2 = s2[channel];
        const float yHP = h * (x - ls1 * (g + R2) - ls2);
        const float yBP = yHP * g + ls1;
        s1[channel] = yHP * g + yBP;
        const float yLP = yBP * g + ls2;
        s2[channel] = yBP * g + yLP;
        return type == Type::highpass ? yHP : yLP;
    }

    // Both channels at once, on two lanes of a vector: the same results as
    // processSample for channel 0 and channel 1.
    void processPair (float& left, float& right) noexcept
    {
        const Float4 x { left, right, 0.0f, 0.0f };
        const Float4 yHP = hLanes * (x - s1 * gR2Lanes - s2);
        const Float4 yBP = yHP * gLanes + s1;
        s1 = yHP * gLanes + yBP;
        const Float4 yLP = yBP * gLanes + s2;
        s2 = yBP * gLanes + yLP;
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
        gLanes = Float4 { g, g, g, g };
        hLanes = Float4 { h, h, h, h };
        const float gR2 = g + R2;
        gR2Lanes = Float4 { gR2, gR2, gR2, gR2 };
    }
};
} // namespace velmora
