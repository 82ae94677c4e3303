// The UI's C entry point: the descriptor, the idle and resize interfaces, each
// a thin call into EditorUi. It lives in the plug-in's library: with instance
// access the editor works on the plug-in's own processor, which only the same
// copy of JUCE (hidden inside this library) can touch.

#include "lv2/EditorUi.h"
#include "lv2/HostFeatures.h"
#include "lv2/Lv2Uris.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>

namespace
{
using velmora::lv2::EditorUi;
using velmora::lv2::fenced;
using velmora::lv2::findFeature;

EditorUi* uiOf (LV2UI_Handle handle)
{
    return static_cast<EditorUi*> (handle);
}

// The host's ui:scaleFactor, a float among its options; 0 when it gives none.
float scaleFactorOf (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* option = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (map == nullptr || option == nullptr)
        return 0.0f;
    const auto key = map->map (map->handle, LV2_UI__scaleFactor);
    const auto floatType = map->map (map->handle, LV2_ATOM__Float);
    for (; option->key != 0; ++option)
        if (option->key == key && option->type == floatType && option->size == sizeof (float) && option->value != nullptr)
            return *static_cast<const float*> (option->value);
    return 0.0f;
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* parent = findFeature (features, LV2_UI__parent);
    if (parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr;
    const EditorUi::Host host {
        write,
        controller,
        parent,
        static_cast<const LV2UI_Resize*> (findFeature (features, LV2_UI__resize)),
        static_cast<const LV2UI_Touch*> (findFeature (features, LV2_UI__touch)),
        static_cast<velmora::lv2::PluginInstance*> (findFeature (features, LV2_INSTANCE_ACCESS_URI)),
        scaleFactorOf (features),
    };
    return fenced<LV2UI_Handle> (nullptr, [&]() -> LV2UI_Handle {
        auto ui = std::make_unique<EditorUi> (host);
        if (ui->widget() == nullptr)
            return nullptr;
        *widget = ui->widget();
        return ui.release();
    });
}

const void* extensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle { [] (LV2UI_Handle handle) { return fenced (1, [&] { return uiOf (handle)->idle(); }); } };
    // The handle the host passes here is the UI's own.
    static const LV2UI_Resize resize { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height) {
                                          fenced ([&] { uiOf (handle)->hostResized (width, height); });
                                          return 0;
                                      } };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

const LV2UI_Descriptor* descriptor()
{
    static const std::string uri = velmora::lv2::uiUri.toStdString();
    static const LV2UI_Descriptor ui {
        uri.c_str(),
        instantiate,
        [] (LV2UI_Handle handle) { fenced ([&] { delete uiOf (handle); }); },
        [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
            fenced ([&] { uiOf (handle)->portEvent (port, size, format, buffer); });
        },
        extensionData,
    };
    return &ui;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? descriptor() : nullptr;
}
