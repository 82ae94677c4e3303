// The plug-in's C entry point: the descriptor and the state interface, each a
// thin call into PluginInstance.

#include "lv2/Lv2Uris.h"
#include "lv2/PluginInstance.h"

#include <lv2/core/lv2.h>

#include <cstring>
#include <new>

namespace
{
using velmora::lv2::PluginInstance;

PluginInstance* instanceOf (LV2_Handle handle)
{
    return static_cast<PluginInstance*> (handle);
}

// The host's array ends with a null pointer; a null array counts as empty.
const LV2_URID_Map* findMap (const LV2_Feature* const* features)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*feature)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = findMap (features);
    // The state keys are mapped while the instance is built, so there is no instance without the
    // host's map.
    if (map == nullptr)
        return nullptr;
    // No exception may reach the host's C code: a failure is an answer.
    try
    {
        return new PluginInstance (sampleRate, *map);
    }
    catch (...)
    {
        return nullptr;
    }
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    // Saving allocates memory and serialises the state, so it can throw; the host then gets an
    // error status instead.
    try
    {
        return instanceOf (handle)->save (store, state);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                          const LV2_Feature* const*)
{
    try
    {
        return instanceOf (handle)->restore (retrieve, state);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData (const char* uri)
{
    // Static, since the host goes on using the pointer after this call has returned.
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor* descriptor()
{
    // The descriptor holds only a pointer to these characters, so the string is static too and is
    // built first.
    static const std::string uri = velmora::lv2::pluginUri.toStdString();
    // The entries go by position: URI, instantiate, connect_port, activate, run, deactivate,
    // cleanup, extension_data. Deactivate does nothing; activate prepares the processor and the
    // bypass again at the next start.
    static const LV2_Descriptor plugin {
        uri.c_str(),
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle)->connect (port, data); },
        [] (LV2_Handle handle) { instanceOf (handle)->activate(); },
        [] (LV2_Handle handle, uint32_t numSamples) { instanceOf (handle)->run (numSamples); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { delete instanceOf (handle); },
        extensionData,
    };
    return &plugin;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts count up from 0 until they get null, so index 1 ends the list after one plug-in.
    return index == 0 ? descriptor() : nullptr;
}
