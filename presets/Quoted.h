#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// A name as every preset message quotes it: in typographic double quotes.
inline juce::String quoted (const juce::String& name)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + name + juce::String::fromUTF8 ("\xe2\x80\x9d");
}
} // namespace velmora
