#pragma once

#include <cmath>

#include "engine/Lanes.h"
#include "engine/MathConstants.h"

namespace velmora
{
// The resonance of a second-order Butterworth response: 1 / sqrt(2).
inline constexpr float butterworthResonance = 0.70710677f;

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
    float resonance = butterworthResonance;
    double sampleRate = 44100.0;
    // g, h and g + R2 in every lane.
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

    // The coefficients cost a tan(): unchanged, they stay.
    void setCutoffFrequency (float hz) noexcept
    {
        if (hz == cutoff)
            return;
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

    // Both channels at once, on two lanes of a vector:
    // yHP = h (x - s1 (g + R2) - s2), yBP = g yHP + s1, yLP = g yBP + s2;
    // s1 = g yHP + yBP, s2 = g yBP + yLP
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
        const auto g = (float) std::tan (pi<double> * cutoff / sampleRate);
        const auto R2 = (float) (1.0 / resonance);
        const auto h = (float) (1.0 / (1.0 + R2 * g + g * g));
        gLanes = Float4 { g, g, g, g };
        hLanes = Float4 { h, h, h, h };
        const float gR2 = g + R2;
        gR2Lanes = Float4 { gR2, gR2, gR2, gR2 };
    }
};
} // namespace velmora
