#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{
// Brings a saved state of any earlier version to the current one, in place:
// the one place that knows what each version stored.
void upgradeState (juce::ValueTree& state);
} // namespace velmora
