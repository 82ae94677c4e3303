#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace velmora
{
// Lock-free ring of mono samples written by the audio thread and read by the
// display. A sample's slot is its running number modulo the ring length; the
// writer publishes a block with one release-ordered add on `written`.
struct SpectrumTap
{
    static constexpr int length = 8192;
    static constexpr int mask = length - 1;

    std::array<float, length> samples {};
    std::atomic<std::int32_t> written { 0 };
};
} // namespace velmora
