#include "engine/Fdn.h"

#include "engine/FastMath.h"
#include "engine/Lanes.h"
#include "engine/VectorClones.h"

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
        std::memcpy (&p[v], start + 2 * v, sizeof p[v]);
        std::memcpy (&step[v], increment + 2 * v, sizeof step[v]);
    }
    for (int n = 0; n < Fdn::lfoAhead; ++n)
        for (int v = 0; v < pairs; ++v)
        {
            const Double2 next = p[v] + step[v];
            p[v] = select (next >= 1.0, next - 1.0, next);
            std::memcpy (phases[n] + 2 * v, &p[v], sizeof p[v]);
        }
    const double* flatPhases = phases[0];
    float* flatSines = sines[0];
    for (int k = 0; k < Fdn::lfoAhead * numLines; ++k)
        flatSines[k] = (float) fastmath::sinCycles (flatPhases[k]);
}
} // namespace

void Fdn::computeModulationAhead() noexcept
{
    for (int i = 0; i < numLines; ++i)
        lfoPhase[i] = currentLfoPhase (i);
    stepModulation (lfoPhase, lfoIncrement, aheadPhase, aheadSine);
    lfoUsed = 0;
    lfoBatch = true;
}
} // namespace velmora
