#include "engine/Fdn.h"

#include "engine/FastMath.h"
#include "engine/VectorClones.h"

namespace velmora
{
namespace
{
constexpr int numLines = Fdn::numLines;

// Built for AVX2 as well; a function with load-time clones stays local to one
// file, so that the program has exactly one of it.
VELMORA_VECTOR_CLONES void stepModulation (const double* start, const double* increment, double (*phases)[numLines],
                                           float (*sines)[numLines]) noexcept
{
    double p[numLines];
    for (int i = 0; i < numLines; ++i)
        p[i] = start[i];
    for (int n = 0; n < Fdn::lfoAhead; ++n)
        for (int i = 0; i < numLines; ++i)
        {
            const double next = p[i] + increment[i];
            p[i] = next >= 1.0 ? next - 1.0 : next;
            phases[n][i] = p[i];
        }
    const double* flatPhases = phases[0];
    float* flatSines = sines[0];
    for (int k = 0; k < Fdn::lfoAhead * numLines; ++k)
        flatSines[k] = (float) fastmath::sinCycles (flatPhases[k]);
}
} // namespace

void Fdn::computeModulationAhead() noexcept
{
    stepModulation (lfoPhase, lfoIncrement, aheadPhase, aheadSine);
    lfoUsed = 0;
}
} // namespace velmora
