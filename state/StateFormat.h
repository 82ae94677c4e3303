#pragma once

#include <juce_core/juce_core.h>

// The names and numbers of a saved state, shared by its writer, its readers,
// the preset files and the tests that build states by hand.
namespace velmora::StateFormat
{
// JUCE's binary XML wrapper starts with this word ("VC2!" little-endian),
// then the text's length and the text.
inline constexpr juce::uint32 magic = 0x21324356;

// The root element and its version; older versions are upgraded when read.
inline constexpr const char* rootType = "PARAMETERS";
inline constexpr const char* versionProperty = "stateVersion";
inline constexpr int currentVersion = 5;

// One child per parameter, as the parameter tree writes them.
inline constexpr const char* parameterType = "PARAM";
inline constexpr const char* idProperty = "id";
inline constexpr const char* valueProperty = "value";
} // namespace velmora::StateFormat
