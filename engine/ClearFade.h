#pragma once

#include <algorithm>

namespace velmora
{
// The CLEAR request: the whole reverb fades out over 20 ms, then the engine
// empties it and the gain returns to 1. A request during the fade only keeps
// the fade running.
struct ClearFade
{
    static constexpr double fadeSeconds = 0.02;

    float gain = 1.0f;
    float step = 0.0f;
    bool pending = false;

    void prepare (double sampleRate) noexcept
    {
        pending = false;
        gain = 1.0f;
        step = (float) (1.0 / std::max (fadeSeconds * sampleRate, 1.0));
    }

    void start() noexcept { pending = true; }

    // Whether the next advance() reaches silence.
    bool endsNext() const noexcept { return pending && ! (gain - step > 0.0f); }

    // One sample of the fade; true when it has just reached silence and the
    // engine is to empty every stage.
    bool advance() noexcept
    {
        if (! pending)
            return false;
        gain -= step;
        if (gain > 0.0f)
            return false;
        gain = 1.0f;
        pending = false;
        return true;
    }
};
} // namespace velmora
