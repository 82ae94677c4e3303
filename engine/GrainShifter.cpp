#include "engine/GrainShifter.h"

#include "engine/FastMath.h"
#include "engine/VectorClones.h"

namespace velmora
{
namespace
{
constexpr int tapsAhead = GrainShifter::tapsAhead;

// Built for AVX-512 and AVX2 as well; a function with load-time clones stays local to one
// file, so that the program has exactly one of it.
VELMORA_VECTOR_CLONES void fillTaps (const double* phases, std::uint32_t write, float grainLength,
                                     GrainShifter::Ahead& out) noexcept
{
    for (int tap = 0; tap < 2; ++tap)
    {
        double position[tapsAhead];
        for (int n = 0; n < tapsAhead; ++n)
        {
            const double q = phases[n] + GrainShifter::tapOffsets[tap];
            const double p = q - std::floor (q);
            const double w = fastmath::sinCycles (0.5 * p); // sin (pi p)
            out.weight[tap][n] = (float) (w * w);
            position[n] = (double) (std::uint32_t) (write + (std::uint32_t) n) - (double) ((float) p * grainLength + 2.0f);
        }
        for (int n = 0; n < tapsAhead; ++n)
        {
            const double k = std::floor (position[n]);
            out.base[tap][n] = (std::uint32_t) (std::int64_t) k;
            out.fraction[tap][n] = (float) (position[n] - k);
        }
    }
}
} // namespace

void GrainShifter::computeTapsAhead() noexcept
{
    double phases[tapsAhead];
    double p = phase;
    const double step = phaseStep();
    for (auto& entry : phases)
    {
        entry = p;
        p = GrainShifter::stepPhase (p, step);
    }
    fillTaps (phases, writeIndex, grainLength, ahead);
    ahead.start = writeIndex;
    ahead.ratio = ratio;
    ahead.step = step;
    ahead.valid = true;
}
} // namespace velmora
