/*
 * Runs the editor on JUCE's message thread while the host calls in from its own. Construction and
 * destruction wait for open() and close() there; a host resize is only posted. In the other
 * direction the atomic size and the bridge hold what the host must hear, and idle() delivers it on
 * the host's thread.
 */
#include "lv2/EditorUi.h"

#include "editor/VelmoraEditor.h"
#include "lv2/PluginInstance.h"
#include "lv2/PortBridge.h"
#include "lv2/ProcessorCreation.h"
#include "processor/VelmoraProcessor.h"

#include <algorithm>
#include <functional>

namespace velmora::lv2
{
namespace
{
// Runs `job` on JUCE's message thread and waits for it. Safe as long as
// nothing on that thread ever waits for the caller.
void onMessageThread (const std::function<void()>& job)
{
    // Posting and then waiting here would block the very thread that has to run the job.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        job();
        return;
    }
    // The callback refers to this local and to job, so the wait has no timeout: both must outlive
    // the call.
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] {
        job();
        done.signal();
    });
    done.wait (-1);
}

uint32_t packed (int width, int height) noexcept
{
    // 800 x 500 becomes 800 * 65536 + 500 = 52429300; one word lets a single atomic carry a
    // matching width and height.
    return (uint32_t) width << 16 | (uint32_t) height;
}
} // namespace

EditorUi::EditorUi (const Host& h) : host (h)
{
    onMessageThread ([this] { open(); });
    if (host.resize != nullptr)
    {
        // Recorded as reported, so the first idle() does not repeat an unchanged size.
        reportedSize = size.load();
        host.resize->ui_resize (host.resize->handle, (int) (reportedSize >> 16), (int) (reportedSize & 0xffff));
    }
}

EditorUi::~EditorUi()
{
    onMessageThread ([this] { close(); });
}

void EditorUi::open()
{
    if (host.plugin == nullptr)
    {
        ownProcessor = createProcessor();
    }
    auto& processor = host.plugin != nullptr ? host.plugin->getProcessor() : *ownProcessor;

    editor = std::make_unique<VelmoraEditor> (processor);
    if (host.scaleFactor > 0.0f)
        editor->setHostScale (host.scaleFactor);
    bridge = std::make_unique<PortBridge> (processor, host.plugin != nullptr ? &host.plugin->controlPorts() : nullptr);

    // Stored before listening starts, so the constructor has a size to report even if no resize
    // follows.
    size.store (packed (editor->getWidth(), editor->getHeight()));
    editor->addComponentListener (this);
    editor->setVisible (true);
    // JUCE's X11 peer creates its window as a child of the host's.
    editor->addToDesktop (0, host.parentWindow);
    // The peer, and with it the native window, exists only once the component is on the desktop.
    widgetId = editor->getPeer() != nullptr ? (LV2UI_Widget) editor->getPeer()->getNativeHandle() : nullptr;
}

// The editor goes first: its gestures reach the bridge.
void EditorUi::close()
{
    editor->removeComponentListener (this);
    editor.reset();
    bridge.reset();
    // Last, because the editor and the bridge were both built on this processor; already null when
    // the host's instance supplied one.
    ownProcessor.reset();
}

void EditorUi::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    // Control ports only: format 0 carries one float.
    if (format == 0 && bufferSize == sizeof (float))
        bridge->portChanged (port, *static_cast<const float*> (buffer));
}

int EditorUi::idle()
{
    bridge->deliver (host.write, host.controller, host.touch);
    const auto now = size.load();
    if (host.resize != nullptr && now != reportedSize)
    {
        reportedSize = now;
        host.resize->ui_resize (host.resize->handle, (int) (now >> 16), (int) (now & 0xffff));
    }
    return 0;
}

void EditorUi::hostResized (int width, int height)
{
    juce::MessageManager::callAsync ([this, width, height] {
        // The design's aspect ratio, within the editor's limits.
        const int fitting = std::min (width, height * VelmoraEditor::designWidth / VelmoraEditor::designHeight);
        // For a 2:1 design, a 900 x 400 window gives min (900, 800) = 800 before the limits apply.
        // A window below the minimum still gets the minimum width.
        const int w = std::clamp (fitting, VelmoraEditor::minimumWidth, VelmoraEditor::maximumWidth);
        // The new size comes back through componentMovedOrResized, so the next idle() tells the
        // host what was really chosen.
        editor->setSize (w, juce::roundToInt ((double) w * VelmoraEditor::designHeight / VelmoraEditor::designWidth));
    });
}

void EditorUi::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // A move alone leaves the size as it was.
    if (wasResized)
        size.store (packed (component.getWidth(), component.getHeight()));
}
} // namespace velmora::lv2
