/*
 * Chooses by what exists on disk, not by the running platform; without a Windows binary inside,
 * the bundle's own path results.
 */
#include "hosting/Vst3Path.h"

namespace velmora
{
juce::String vst3PathToOpen (const juce::File& bundle)
{
    const auto windowsBinary = bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
    return windowsBinary.existsAsFile() ? windowsBinary.getFullPathName() : bundle.getFullPathName();
}
} // namespace velmora
