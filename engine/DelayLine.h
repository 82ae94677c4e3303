#pragma once

#include <algorithm>
#include <vector>

#include "engine/Hermite.h"
#include "engine/Magnitude.h"

namespace velmora
{
// A ring of `length` samples followed by copies of its first wrapCopies
// samples, so that the four samples of an interpolated read always lie side
// by side, even where the read straddles the ring's end. The network's lines
// and the grain shifters' buffers are these; their owners keep the write position.
class DelayLine
{
public:
    static constexpr int wrapCopies = hermiteTaps - 1;

    void prepare (int ringLength)
    {
        length = ringLength;
        ring.assign ((size_t) (length + wrapCopies), 0.0f);
    }

    int size() const noexcept { return length; }

    // Position k in [0, length).
    void write (int k, float x) noexcept
    {
        ring[(size_t) k] = x;
        if (k < wrapCopies)
            ring[(size_t) (k + length)] = x;
    }

    float operator[] (int k) const noexcept { return ring[(size_t) k]; }

    // The four samples k - 1 ... k + 2 of a read whose whole part is k in
    // [0, length): at the ring's first sample they start from its end, where
    // the copies continue it.
    const float* taps (int k) const noexcept { return ring.data() + (k == 0 ? length : k) - 1; }

    // The whole buffer, copies included.
    const std::vector<float>& samples() const noexcept { return ring; }

    void copyFrom (const DelayLine& other) noexcept { std::copy (other.ring.begin(), other.ring.end(), ring.begin()); }

    // this += weight x other, sample by sample.
    void addScaled (const DelayLine& other, float weight) noexcept
    {
        for (size_t k = 0; k < ring.size(); ++k)
            ring[k] += weight * other.ring[k];
    }

    void reset() noexcept { std::fill (ring.begin(), ring.end(), 0.0f); }

    float largestMagnitude() const noexcept { return velmora::largestMagnitude (ring); }

private:
    std::vector<float> ring;
    int length = 0;
};
} // namespace velmora
