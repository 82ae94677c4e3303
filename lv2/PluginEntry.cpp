// The plug-in's C entry point: the descriptor and the state interface, each a
// thin call into PluginInstance, fenced against exceptions.

#include "lv2/HostFeatures.h"
#include "lv2/Lv2Uris.h"
#include "lv2/PluginInstance.h"

#include <lv2/core/lv2.h>

#include <cstring>

namespace
{
using velmora::lv2::fenced;
using velmora::lv2::PluginInstance;

PluginInstance* instanceOf (LV2_Handle handle)
{
    return static_cast<PluginInstance*> (handle);
}

// Every feature is optional: without urid:map (ecasound and lv2apply give
// none) the plug-in runs, and only its state cannot be saved or restored.
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (velmora::lv2::findFeature (features, LV2_URID__map));
    return fenced<LV2_Handle> (nullptr, [&] { return new PluginInstance (sampleRate, map); });
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t, const LV2_Feature* const*)
{
    return fenced (LV2_STATE_ERR_UNKNOWN, [&] { return instanceOf (handle)->save (store, state); });
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                          const LV2_Feature* const*)
{
    return fenced (LV2_STATE_ERR_UNKNOWN, [&] { return instanceOf (handle)->restore (retrieve, state); });
}

const void* extensionData (const char* uri)
{
    // Static, since the host goes on using the pointer after this call has returned.
    static const LV2_State_Interface state { save, restore };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

const LV2_Descriptor* descriptor()
{
    static const std::string uri = velmora::lv2::pluginUri.toStdString();
    static const LV2_Descriptor plugin {
        uri.c_str(),
        instantiate,
        [] (LV2_Handle handle, uint32_t port, void* data) { instanceOf (handle)->connect (port, data); },
        [] (LV2_Handle handle) { fenced ([&] { instanceOf (handle)->activate(); }); },
        [] (LV2_Handle handle, uint32_t numSamples) { instanceOf (handle)->run (numSamples); },
        [] (LV2_Handle) {},
        [] (LV2_Handle handle) { fenced ([&] { delete instanceOf (handle); }); },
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
