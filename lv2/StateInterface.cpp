#include "lv2/StateInterface.h"

#include "lv2/ControlPorts.h"
#include "lv2/Lv2Uris.h"
#include "lv2/LegacyState.h"
#include "processor/VelmoraProcessor.h"
#include "state/StateEnvelope.h"
#include "state/StateReader.h"

#include <lv2/atom/atom.h>

#include <cstring>

namespace velmora::lv2
{
StateKeys::StateKeys (const LV2_URID_Map& map)
    : state (map.map (map.handle, stateKey.toRawUTF8())),
      legacyState (map.map (map.handle, legacyStateKey.toRawUTF8())),
      atomString (map.map (map.handle, LV2_ATOM__String))
{
}

LV2_State_Status saveState (VelmoraProcessor& processor, ControlPorts& ports, const StateKeys& keys, LV2_State_Store_Function store,
                            LV2_State_Handle handle)
{
    const juce::MessageManagerLock messageThread;
    ports.announceMoves();
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto text = StateEnvelope::textOf (blob);
    if (text.isEmpty())
        return LV2_STATE_ERR_UNKNOWN;
    // An atom:String's body includes its terminating zero.
    return store (handle, keys.state, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, keys.atomString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

namespace
{
// The saved state under either key, as the processor reads it; empty when
// neither is there. A wrong type is reported through `status`.
juce::MemoryBlock retrievedState (const StateKeys& keys, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                  LV2_State_Status& status)
{
    for (const auto key : { keys.state, keys.legacyState })
    {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* data = static_cast<const char*> (retrieve (handle, key, &size, &type, &flags));
        if (data == nullptr)
            continue;
        if (type != keys.atomString)
        {
            status = LV2_STATE_ERR_BAD_TYPE;
            return {};
        }
        const auto length = strnlen (data, size);
        // Nothing the reader would refuse is copied: its text cap, with room for base64's third more.
        if (length > 2 * StateLimits::maximumTextBytes)
        {
            status = LV2_STATE_ERR_UNKNOWN;
            return {};
        }
        if (key == keys.state)
            return StateEnvelope::wrap ({ data, length });
        auto blob = legacyStateBlob (data, length);
        if (blob.isEmpty())
            status = LV2_STATE_ERR_UNKNOWN;
        return blob;
    }
    status = LV2_STATE_ERR_NO_PROPERTY;
    return {};
}
} // namespace

LV2_State_Status restoreState (VelmoraProcessor& processor, ControlPorts& ports, const StateKeys& keys,
                               LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    auto status = LV2_STATE_SUCCESS;
    const auto blob = retrievedState (keys, retrieve, handle, status);
    if (status != LV2_STATE_SUCCESS)
        return status;
    // Read once here for the answer to the host; the processor reads it again.
    if (! readStateBlob (blob.getData(), (int) blob.getSize()).isValid())
        return LV2_STATE_ERR_UNKNOWN;

    const juce::MessageManagerLock messageThread;
    ports.announceMoves();
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    ports.keepRestoredState();
    return LV2_STATE_SUCCESS;
}
} // namespace velmora::lv2
