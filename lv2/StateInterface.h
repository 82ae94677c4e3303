#pragma once

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

class VelmoraProcessor;

namespace velmora::lv2
{
class ControlPorts;

// The keys and types of the saved state, mapped once per instance.
struct StateKeys
{
    explicit StateKeys (const LV2_URID_Map&);

    LV2_URID state, legacyState, atomString;
};

// The LV2 state extension: the same state as the VST3's, under the plug-in's
// own key as the processor's XML text. Restoring reads that key, or the
// JUCE-built plug-in's base64 one, through the processor's strict reader; a
// state it refuses changes nothing. Both take JUCE's message-manager lock,
// as the processor's state belongs to its message thread, and first pass on
// the ports' latest moves, so that the state saved holds them and a restored
// one is not taken for the user's change of a preset.
LV2_State_Status saveState (VelmoraProcessor&, ControlPorts&, const StateKeys&, LV2_State_Store_Function, LV2_State_Handle);
LV2_State_Status restoreState (VelmoraProcessor&, ControlPorts&, const StateKeys&, LV2_State_Retrieve_Function, LV2_State_Handle);
} // namespace velmora::lv2
