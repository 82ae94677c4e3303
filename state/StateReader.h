#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{
// Reads a saved state in JUCE's binary XML form (StateFormat::magic,
// little-endian text length, UTF-8 text) into a tree of the two levels a state has: the root
// element and its children, every attribute a string property. Anything else
// (a document type, entities, instructions, deeper nesting, text inside
// elements, oversized or malformed text) gives an invalid tree. The work and
// memory are bounded by the text cap whatever the bytes.
juce::ValueTree readStateBlob (const void* data, int sizeInBytes);

struct StateLimits
{
    // Far above what a state holds (17 parameters, a handful of root attributes)
    // and what earlier versions wrote, yet small enough that a hostile blob
    // cannot make the tree costly.
    static constexpr int maximumChildren = 256;
    static constexpr int maximumAttributes = 64;

    // A full state is under 2 KiB of text.
    static constexpr size_t maximumTextBytes = 1 << 20;
};
} // namespace velmora
