#pragma once

#include <juce_graphics/juce_graphics.h>

// The kit's fixed colours. Everything on screen is drawn from these and the
// instance accent, so the plug-in keeps one quiet, dark look.
namespace vantel::Palette
{
inline const juce::Colour background { 0xff1d1e20 }; // window and page backgrounds
inline const juce::Colour text { 0xffa9a9b3 };       // ordinary text, knob arcs at rest
inline const juce::Colour muted { 0xff6f7078 };      // secondary text, disabled arcs, outlines
inline const juce::Colour strong { 0xffe4e4e7 };     // titles, values, emphasis
inline const juce::Colour icon { 0xff8a8b93 };       // icons at rest
inline const juce::Colour iconHover { 0xffdcdce0 };  // hover target when no accent is known
inline const juce::Colour surface { 0xff26272a };    // knob tracks, boxes, buttons, menus
inline const juce::Colour active { 0xfff2d85a };     // frozen state on the main panel
} // namespace vantel::Palette
