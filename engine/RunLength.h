#pragma once

namespace velmora
{
// The most samples a stage processes at once: the engine splits its blocks into
// runs of at most this many, and the stages size their scratch buffers by it.
inline constexpr int longestRun = 128;
} // namespace velmora
