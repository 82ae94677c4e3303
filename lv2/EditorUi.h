#pragma once

#include "lv2/JuceRuntime.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/ui/ui.h>

#include <atomic>
#include <memory>

class VelmoraEditor;
class VelmoraProcessor;

namespace velmora::lv2
{
class PluginInstance;
class PortBridge;

// The plug-in's editor as an LV2 UI, embedded in the host's window. The host
// calls it on its GUI thread; the editor lives on JUCE's message thread (the
// plug-in's, shared by the process). The host's thread waits for JUCE's only
// while the editor is made and destroyed, and JUCE's never waits for the
// host's: what the editor has for the host (port writes, its size) queues
// until the host's next idle call.
class EditorUi : private juce::ComponentListener
{
public:
    struct Host
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        void* parentWindow;
        const LV2UI_Resize* resize; // null when the host cannot be told
        const LV2UI_Touch* touch; // null when the host takes no gestures
        PluginInstance* plugin; // null without instance access
        float scaleFactor; // the host's ui:scaleFactor; 0 when it gives none
    };

    explicit EditorUi (const Host&);
    ~EditorUi() override;

    // The editor's X11 window, a child of the host's.
    LV2UI_Widget widget() const noexcept { return widgetId; }

    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);

    // Delivers what queued since the last call; 0 while the UI stays open.
    int idle();

    // The host resized its window: the editor takes the largest of its sizes that fits.
    void hostResized (int width, int height);

private:
    void open();
    void close();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    JuceRuntime runtime;
    const Host host;
    // Without instance access, a processor of the editor's own that only mirrors the ports.
    std::unique_ptr<VelmoraProcessor> ownProcessor;
    std::unique_ptr<VelmoraEditor> editor;
    std::unique_ptr<PortBridge> bridge;
    LV2UI_Widget widgetId = nullptr;

    // The editor's size for the host, packed as width << 16 | height; reported when it differs.
    std::atomic<uint32_t> size { 0 };
    uint32_t reportedSize = 0;
};
} // namespace velmora::lv2
