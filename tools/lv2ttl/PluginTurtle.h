#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace velmora::turtle
{
// What the bundle's files say beside the parameter table and the presets.
struct BundleFacts
{
    juce::String binary; // the shared library's file name
    int minorVersion, microVersion;
    juce::String homepage;
};

// LV2's version of a project version "major.minor.patch". The major version
// would belong in the URI, which never changes, so minor = 100 * major + minor
// keeps the version rising across major releases; for 0.x it is the project's
// minor, as the JUCE-built bundle had it. Returns false for another form.
bool lv2Version (const juce::String& projectVersion, BundleFacts&);

// manifest.ttl, the plug-in's TTL and one TTL per factory preset, by file name.
std::vector<std::pair<juce::String, juce::String>> bundleFiles (const BundleFacts&);
} // namespace velmora::turtle
