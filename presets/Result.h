#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// What a preset file operation came to: done, or what stood in the way and,
// for the user, one line saying why. Reads, the .vstpreset reader, the
// library and the manager all answer with it.
struct Result
{
    enum class Outcome
    {
        done,
        invalidName,
        factoryName,
        exists,
        missing,
        cannotRead,
        cannotWrite
    };

    Outcome outcome = Outcome::done;
    juce::String message; // empty when done

    static Result ok() { return {}; }
    static Result fail (Outcome why, const juce::String& message) { return { why, message }; }

    bool wasOk() const noexcept { return outcome == Outcome::done; }
    bool failed() const noexcept { return ! wasOk(); }
};
} // namespace velmora
