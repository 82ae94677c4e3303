/*
 * Makes test input from a generator seeded afresh on each call, so equal count and seed repeat the
 * same samples.
 */
#pragma once

#include <random>
#include <vector>

namespace velmora::test
{
// Reproducible white noise in -1 ... 1.
inline std::vector<float> noise (int count, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> out ((size_t) count);
    for (auto& x : out)
        x = dist (random);
    return out;
}
} // namespace velmora::test
