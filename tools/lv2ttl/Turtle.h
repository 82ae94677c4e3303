#pragma once

#include <juce_core/juce_core.h>

// Pieces of Turtle text for the bundle's files.
namespace velmora::turtle
{
// A quoted string literal, with what Turtle escapes escaped.
juce::String literal (const juce::String& text);

// A decimal that reads back as exactly the same float: "20.0", "0.5", "-24.0".
juce::String decimal (float value);

// <uri>
inline juce::String iri (const juce::String& uri) { return "<" + uri + ">"; }

// The prefixes every file of the bundle starts with.
juce::String prefixes();
} // namespace velmora::turtle
