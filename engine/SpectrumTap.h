#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace velmora
{
// Lock-free ring of mono samples written by the audio thread and read by the
// display. A sample's slot is its running number modulo the ring length; the
// writer publishes a block with one release-ordered add on `written`.
// The slots are relaxed atomics (plain loads and stores on the processor): the
// writer comes round again to slots the display has read, and when audio runs
// faster than real time (an offline bounce) it may reach the ones being read.
struct SpectrumTap
{
    static constexpr int length = 8192;
    static constexpr int mask = length - 1;

    void store (std::size_t slot, float sample) noexcept { samples[slot].store (sample, std::memory_order_relaxed); }
    float load (std::size_t slot) const noexcept { return samples[slot].load (std::memory_order_relaxed); }

    std::array<std::atomic<float>, length> samples {};
    std::atomic<std::int32_t> written { 0 };
};
} // namespace velmora
