/*
 * Runs eight modulated delay lines as a feedback loop in two passes. read() interpolates the
 * delayed samples, damps and scales them, sums them into the stereo output and leaves them in
 * pending; write() mixes pending through the Hadamard matrix, adds the input and stores the result
 * at writeIndex. prepare() must come first, because it sizes the lines, and configure() next,
 * because it derives delays and gains from the sample rate. Each read() needs a write() of the
 * same count after it, as only write() moves writeIndex on.
 */
#include "engine/Fdn.h"

#include "engine/FastMath.h"
#include "engine/MathConstants.h"
#include "engine/OnePole.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cstring>

namespace velmora
{
namespace
{
constexpr int numLines = Fdn::numLines;

// Built for AVX-512 and AVX2 as well; a function with load-time clones stays local to one
// file, so that the program has exactly one of it.
VELMORA_VECTOR_CLONES void stepModulation (const double* start, const double* increment, double (*phases)[numLines],
                                           float (*sines)[numLines]) noexcept
{
    // Two lines to a vector: p = p + increment, less 1 once it reaches 1.
    constexpr int pairs = numLines / 2;
    Double2 p[pairs], step[pairs];
    for (int v = 0; v < pairs; ++v)
    {
        // memcpy loads two doubles without requiring the source to have the alignment of a vector.
        std::memcpy (&p[v], start + 2 * v, sizeof p[v]);
        std::memcpy (&step[v], increment + 2 * v, sizeof step[v]);
    }
    for (int n = 0; n < Fdn::lfoAhead; ++n)
        for (int v = 0; v < pairs; ++v)
        {
            const Double2 next = p[v] + step[v];
            // One subtraction is enough because an increment is far below 1: at 48 kHz the fastest
            // is 0.71 / 48000, about 0.0000148, so 0.99999 steps to 1.0000048 and wraps to
            // 0.0000048.
            p[v] = select (next >= 1.0, next - 1.0, next);
            std::memcpy (phases[n] + 2 * v, &p[v], sizeof p[v]);
        }
    // The rows are contiguous, so 32 samples of 8 lines become one loop of 256 independent sines
    // that can fill vectors of any width.
    const double* flatPhases = phases[0];
    float* flatSines = sines[0];
    for (int k = 0; k < Fdn::lfoAhead * numLines; ++k)
        flatSines[k] = (float) fastmath::sinCycles (flatPhases[k]);
}

// Fast Walsh-Hadamard transform of eight values in Sylvester order, four to a
// vector: pairs, pairs of pairs (both inside a vector), then the two vectors.
inline void hadamard (Float4 (&v)[2]) noexcept
{
    for (auto& x : v)
    {
        // For 1, 2, 3, 4 the first step gives the sums and differences of neighbours, 3, -1, 7,
        // -1, and the second gives 10, -2, -4, 0. The result is unscaled; write() applies
        // hadamardScale so that the mix keeps the energy.
        Float4 even = __builtin_shufflevector (x, x, 0, 0, 2, 2), odd = __builtin_shufflevector (x, x, 1, 1, 3, 3);
        x = __builtin_shufflevector (even + odd, even - odd, 0, 5, 2, 7);
        even = __builtin_shufflevector (x, x, 0, 1, 0, 1);
        odd = __builtin_shufflevector (x, x, 2, 3, 2, 3);
        x = __builtin_shufflevector (even + odd, even - odd, 0, 1, 6, 7);
    }
    const Float4 low = v[0] + v[1], high = v[0] - v[1];
    v[0] = low;
    v[1] = high;
}
} // namespace

void Fdn::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At 48 kHz this is ceil (7543.8) + 4 = 7548 samples.
    length = (int) std::ceil (newSampleRate * bufferSeconds) + bufferMargin;
    for (auto& line : lines)
        line.prepare (length);
    writeIndex = 0;
    delaySmoothing = onePoleCoefficient (delayGlideSeconds, newSampleRate);
    dampingCoefficient = dampingFor (initialDampingHz);
    for (int i = 0; i < numLines; ++i)
    {
        lfoPhase[i] = lfoStartPhase[i];
        lfoIncrement[i] = lfoRateHz[i] / newSampleRate;
        dampState[i] = 0.0f;
        currentDelay[i] = targetDelay[i] = 0.0f;
    }
    // Marks the batch as used up, so the next read() computes a new one, and lfoBatch sends
    // currentLfoPhase() to lfoPhase instead of the old table.
    lfoUsed = lfoAhead;
    lfoBatch = false;
    // The delays are still zero here. The first configure() must jump to its targets, or the lines
    // would glide up from nothing; clearing hasConfig makes it recompute even for equal settings.
    snapDelays = true;
    hasConfig = false;
    updateBlockLimit();
}

void Fdn::configure (const Config& config) noexcept
{
    if (hasConfig && config == configured)
        return;
    configured = config;
    hasConfig = true;

    const auto fs = sampleRate;
    const auto f = (float) fs;

    // Exponential, so equal steps of size change the delays by equal ratios: size 0.5 gives 0.4 x
    // sqrt (5.5) = 0.938, which turns 31.71 ms into 29.7 ms.
    const float scale = smallestScale * std::pow (scaleSpan, config.size);
    for (int i = 0; i < numLines; ++i)
        targetDelay[i] = (float) ((double) (baseDelayMs[i] * scale) * 0.001 * fs);

    if (snapDelays)
    {
        for (int i = 0; i < numLines; ++i)
            currentDelay[i] = targetDelay[i];
        snapDelays = false;
    }

    decaySeconds = config.decaySeconds;
    // In samples: full modulation at 48 kHz is 96, and the read delay then swings from 0 to 192
    // samples above the smoothed delay.
    modulationDepth = (float) deepestModulationSeconds * config.modulation * f;

    // 10^(-3 d / (T fs)) falls by 60 dB in T seconds around a line of d samples.
    float delaySum = 0.0f;
    for (int i = 0; i < numLines; ++i)
    {
        const float d = targetDelay[i];
        // A 4800-sample line with a 4 s decay at 48 kHz gets 10^-0.075 = 0.841. The gain follows
        // the target delay and ignores both glide and modulation.
        decayGain[i] = std::pow (10.0f, -3.0f * d / (decaySeconds * f));
        freezeGain[i] = std::pow (10.0f, -3.0f * d / (600.0f * f));
        delaySum += d;
    }
    // g is the loop gain of a line of average length. A long decay brings g towards 1 and builds
    // up more energy, so the output factor shrinks: g = 0.841 gives 1.53. The floor keeps it from
    // reaching zero.
    const float g = std::pow (10.0f, -3.0f * 0.125f * delaySum / (decaySeconds * f));
    normalisation = std::sqrt (8.0f * std::max (1.0f - g * g, 0.0001f));

    dampingCoefficient = dampingFor (config.dampingHz);
    updateBlockLimit();
}

float Fdn::dampingFor (double hz) const noexcept
{
    // A higher cutoff gives a smaller coefficient and less damping: 9000 Hz at 48 kHz gives exp
    // (-1.178) = 0.308.
    return (float) std::exp (-twoPi<double> * hz / sampleRate);
}

// The current delays glide towards the targets, so neither bound is ever
// undercut; a read at delay d reaches d - 2 samples behind the write position.
void Fdn::updateBlockLimit() noexcept
{
    float shortest = currentDelay[0];
    for (int i = 0; i < numLines; ++i)
        shortest = std::min ({ shortest, currentDelay[i], targetDelay[i] });
    // Modulation only lengthens a delay, so it needs no allowance here. A shortest delay of 608.8
    // samples allows 605, before the cap at maxBlock; with the zero delays after prepare() the
    // limit is 1.
    blockLimit = std::clamp ((int) shortest - 3, 1, maxBlock);
}

void Fdn::readAll (int position, const float* delaySamples, float* out) const noexcept
{
    alignas (16) int whole[numLines];
    alignas (16) float t[numLines];
    for (int i = 0; i < numLines; i += 2)
    {
        Double2 pos = (double) position - __builtin_convertvector (load2 (delaySamples + i), Double2);
        // Wrap before truncating, since truncation rounds negative positions towards zero and
        // would spoil the fraction. Position 10, delay 100.25 and length 7548 give -90.25, then
        // 7457.75: index 7457, fraction 0.75.
        pos = select (pos < 0.0, pos + (double) length, pos);
        const Int2 k = __builtin_convertvector (pos, Int2);
        store2 (t + i, __builtin_convertvector (pos - __builtin_convertvector (k, Double2), Float2));
        store2 (whole + i, k);
    }
    for (int half = 0; half < numLines; half += 4)
    {
        const auto row = [&] (int i) { return load4 (lines[(size_t) (half + i)].taps (whole[half + i])); };
        store4 (out + half, hermiteRows (row (0), row (1), row (2), row (3), load4 (t + half)));
    }
}

// Flattened: the reads belong inside the per-sample loop.
__attribute__ ((flatten)) void Fdn::read (int count, const float* freeze, float* outL, float* outR) noexcept
{
    const float m = modulationDepth;
    // A local copy, because write() still has to start from the writeIndex this block began at.
    int position = writeIndex;
    for (int n = 0; n < count; ++n)
    {
        const float amount = freeze != nullptr ? freeze[n] : 0.0f;
        // A full freeze makes this zero, which bypasses the damping, so the held sound does not
        // grow duller on each pass round the loop.
        const float a = (1.0f - amount) * dampingCoefficient;
        alignas (16) float r[numLines];
        alignas (16) float x[numLines];

        if (lfoUsed == lfoAhead)
            computeModulationAhead();
        const auto& sine = aheadSine[lfoUsed];
        ++lfoUsed;

        // Four lines to a vector: smoothed delays and read positions, then
        // (after the reads) damping and loop gains.
        for (int h = 0; h < numLines; h += 4)
        {
            const Float4 target = load4 (targetDelay + h);
            const Float4 current = target + delaySmoothing * (load4 (currentDelay + h) - target);
            store4 (currentDelay + h, current);
            // The offset m keeps the modulated delay from falling below the smoothed one, which
            // updateBlockLimit() relies on.
            store4 (r + h, (current + m) + m * load4 (sine + h));
        }

        readAll (position, r, x);
        if (++position == length)
            position = 0;

        Float4 v[2];
        for (int h = 0; h < 2; ++h)
        {
            const Float4 y = load4 (x + 4 * h);
            const Float4 damped = y + a * (load4 (dampState + 4 * h) - y);
            store4 (dampState + 4 * h, damped);
            const Float4 decay = load4 (decayGain + 4 * h);
            v[h] = damped * (decay + amount * (load4 (freezeGain + 4 * h) - decay));
            store4 (pending[n] + 4 * h, v[h]);
        }

        // Even lines feed the left output and odd lines the right, with alternating signs, after
        // damping and loop gain.
        outL[n] = 0.5f * (v[0][0] - v[0][2] + v[1][0] - v[1][2]);
        outR[n] = 0.5f * (v[0][1] - v[0][3] + v[1][1] - v[1][3]);
    }
}

void Fdn::write (int count, const float* inL, const float* inR) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        Float4 v[2] { load4 (pending[n]), load4 (pending[n] + 4) };
        hadamard (v);
        const float halfL = 0.5f * inL[n], halfR = 0.5f * inR[n];
        alignas (16) float written[numLines];
        store4 (written, hadamardScale * v[0] + Float4 { halfL, halfL, -halfL, -halfL });
        store4 (written + 4, hadamardScale * v[1] + Float4 { halfR, halfR, -halfR, -halfR });
        for (int j = 0; j < numLines; ++j)
            lines[(size_t) j].write (writeIndex, written[j]);
        if (++writeIndex == length)
            writeIndex = 0;
    }
}

void Fdn::computeModulationAhead() noexcept
{
    // The phases must be saved before the table they may come from is overwritten. With lfoUsed at
    // 0, currentLfoPhase() returns them until the first row is used.
    for (int i = 0; i < numLines; ++i)
        lfoPhase[i] = currentLfoPhase (i);
    stepModulation (lfoPhase, lfoIncrement, aheadPhase, aheadSine);
    lfoUsed = 0;
    lfoBatch = true;
}

void Fdn::skip (long long samples) noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        const double p = currentLfoPhase (i) + (double) samples * lfoIncrement[i];
        // floor() removes any number of whole cycles: 480000 samples of 0.17 Hz at 48 kHz are 1.7
        // cycles, so a phase of 0 becomes 0.7. The batch ahead no longer fits and is dropped
        // below.
        lfoPhase[i] = p - std::floor (p);
    }
    lfoUsed = lfoAhead;
    lfoBatch = false;
}

void Fdn::copyFrom (const Fdn& other) noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        lines[(size_t) i].copyFrom (other.lines[(size_t) i]);
        currentDelay[i] = other.currentDelay[i];
        targetDelay[i] = other.targetDelay[i];
        decayGain[i] = other.decayGain[i];
        freezeGain[i] = other.freezeGain[i];
        dampState[i] = other.dampState[i];
        // The current phase is taken from the other network's batch, so the tables need no
        // copying. pending is not copied either: call this between a write() and the next read(),
        // not between the two.
        lfoPhase[i] = other.currentLfoPhase (i);
        lfoIncrement[i] = other.lfoIncrement[i];
    }
    writeIndex = other.writeIndex;
    delaySmoothing = other.delaySmoothing;
    dampingCoefficient = other.dampingCoefficient;
    decaySeconds = other.decaySeconds;
    modulationDepth = other.modulationDepth;
    normalisation = other.normalisation;
    snapDelays = other.snapDelays;
    configured = other.configured;
    hasConfig = other.hasConfig;
    lfoUsed = lfoAhead;
    lfoBatch = false;
    updateBlockLimit();
}

void Fdn::addScaled (const Fdn& other, float weight) noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        lines[(size_t) i].addScaled (other.lines[(size_t) i], weight);
        // Delays, gains and LFO phases stay this network's own; only the signal state is summed.
        dampState[i] += weight * other.dampState[i];
    }
}

void Fdn::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    // writeIndex, the delays and the LFO phases are kept, so the network carries on from the same
    // place with empty lines.
    std::fill (std::begin (dampState), std::end (dampState), 0.0f);
}

float Fdn::largestMagnitude() const noexcept
{
    float largest = 0.0f;
    for (const auto& line : lines)
        largest = std::max (largest, line.largestMagnitude());
    for (const float state : dampState)
        largest = std::max (largest, std::abs (state));
    return largest;
}
} // namespace velmora
