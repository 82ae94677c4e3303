#pragma once

#include <memory>

class VelmoraProcessor;

namespace velmora::lv2
{
// The processor as a JUCE host makes it, on JUCE's message thread, for the
// plug-in and for an editor that has no instance access.
std::unique_ptr<VelmoraProcessor> createProcessor();
} // namespace velmora::lv2
