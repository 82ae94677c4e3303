#pragma once

#include "tests/lv2/LilvHost.h"
#include "tests/support/X11Host.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>


#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// Xlib's display, declared as Xlib does.
struct _XDisplay;

namespace velmora::test
{
// A plain X11 window, the host's side of an embedded UI, with a display
// connection of the host's own. Xlib stays in HostWindow.cpp: its macros
// clash with JUCE's names.
class HostWindow
{
public:
    using WindowId = unsigned long;

    HostWindow (int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isOpen() const { return display != nullptr; }
    WindowId id() const { return window; }

    std::vector<WindowId> children() const;
    juce::Rectangle<int> boundsOf (WindowId child) const;
    void resize (int width, int height);

    // The window's pixels, children included.
    juce::Image capture (juce::Rectangle<int> area) const;

    // Real pointer input through the XTEST extension, in the window's coordinates.
    void moveMouse (juce::Point<int> at) const;
    void button (bool down) const;

private:
    ::_XDisplay* display = nullptr;
    WindowId window = 0;
};

// The host's side of the UI: the plug-in library's UI descriptor loaded with
// dlopen, the features a host gives, a write function that records each
// write and sets the port as a host does, and the idle calls.
class UiHost
{
public:
    struct Written
    {
        uint32_t port;
        float value;
    };

    // plugin: null for a UI in a process without the plug-in (a host running UIs apart);
    // scale: the ui:scaleFactor option, none when 0.
    UiHost (HostWindow& w, Lv2Instance* p, bool instanceAccess, float scale = 0.0f) : window (w), plugin (p), scaleFactor (scale)
    {
        library = dlopen ((Lv2World::bundle().getFullPathName() + "/Velmora.so").toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;

        resizeFeature.handle = this;
        resizeFeature.ui_resize = [] (LV2UI_Feature_Handle h, int width, int height) {
            static_cast<UiHost*> (h)->reportedSizes.emplace_back (width, height);
            return 0;
        };
        touchFeature.handle = this;
        touchFeature.touch = [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
            static_cast<UiHost*> (h)->touches.push_back ({ port, grabbed ? 1.0f : 0.0f });
        };
        features.push_back (&urids.mapFeature);
        features.push_back (&parentFeature);
        features.push_back (&resizeFeatureEntry);
        features.push_back (&touchFeatureEntry);
        if (scaleFactor > 0.0f)
        {
            options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.idOf (LV2_UI__scaleFactor), sizeof (float), urids.idOf (LV2_ATOM__Float), &scaleFactor };
            features.push_back (&optionsFeature);
        }
        if (instanceAccess && plugin != nullptr)
        {
            instanceFeature.data = lilv_instance_get_handle (plugin->instance);
            features.push_back (&instanceFeature);
        }
        features.push_back (nullptr);
        parentFeature.data = (void*) (uintptr_t) window.id();

        handle = descriptor->instantiate (descriptor, lv2::pluginUri.toRawUTF8(), Lv2World::bundle().getFullPathName().toRawUTF8(),
                                          write, this, &widget, features.data());
        if (handle == nullptr)
            return;
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        resizeInterface = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
        // As hosts do: every control input's value once the UI is open.
        if (plugin != nullptr)
            for (uint32_t i = 0; i < Ports::count; ++i)
                if (Ports::isControl (i))
                    portEvent (i, plugin->control (i));
    }

    ~UiHost()
    {
        close();
        if (library != nullptr)
            dlclose (library);
    }

    bool isOpen() const { return handle != nullptr; }

    void close()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        handle = nullptr;
    }

    void portEvent (uint32_t port, float value)
    {
        if (plugin != nullptr)
            plugin->control (port) = value;
        descriptor->port_event (handle, port, sizeof (float), 0, &value);
    }

    // The host's loop for a while: idle calls and, with a plug-in, its blocks of `input`.
    void pump (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            idleInterface->idle (handle);
            if (plugin != nullptr)
                plugin->runBlock (input, blockLength);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    // Pumps until `done` holds or the time is up; returns whether it held.
    bool pumpUntil (const std::function<bool()>& done, int milliseconds = 5000)
    {
        for (int waited = 0; waited < milliseconds; waited += 20)
        {
            if (done())
                return true;
            pump (20);
        }
        return done();
    }

    // The writes to one port so far.
    std::vector<float> writesTo (uint32_t port) const
    {
        std::vector<float> values;
        for (const auto& w : writes)
            if (w.port == port)
                values.push_back (w.value);
        return values;
    }

    static constexpr uint32_t blockLength = 480;
    std::array<std::vector<float>, 2> input { std::vector<float> (blockLength), std::vector<float> (blockLength) };

    HostWindow& window;
    Lv2Instance* plugin;
    UridMap urids;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    const LV2UI_Resize* resizeInterface = nullptr;
    std::vector<Written> writes, touches;
    std::vector<std::pair<int, int>> reportedSizes;

private:
    static void write (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        auto* host = static_cast<UiHost*> (controller);
        if (format != 0 || size != sizeof (float))
            return;
        const float value = *static_cast<const float*> (buffer);
        host->writes.push_back ({ port, value });
        if (host->plugin != nullptr)
            host->plugin->control (port) = value;
    }

    void* library = nullptr;
    LV2UI_Resize resizeFeature {};
    LV2UI_Touch touchFeature {};
    LV2_Feature parentFeature { LV2_UI__parent, nullptr };
    LV2_Feature resizeFeatureEntry { LV2_UI__resize, &resizeFeature };
    LV2_Feature touchFeatureEntry { LV2_UI__touch, &touchFeature };
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, nullptr };
    float scaleFactor;
    LV2_Options_Option options[2] {};
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    std::vector<const LV2_Feature*> features;
};
} // namespace velmora::test
