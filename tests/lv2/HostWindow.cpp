/*
 * Plays the part of a plug-in host's window on X11: it opens its own display connection, maps a
 * plain window and lets a test inspect child windows, capture pixels and send mouse input.
 * Requests are queued by Xlib, so methods that change the window wait for the server, while the
 * input methods only send.
 */
#include "tests/lv2/UiHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace velmora::test
{
HostWindow::HostWindow (int width, int height)
{
    prepareX11LikeAHost();
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const int screen = DefaultScreen (display);
    window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (display, screen), WhitePixel (display, screen));
    XMapWindow (display, window);
    // Waits until the server has handled the requests, so the window exists for other connections
    // when the constructor returns.
    XSync (display, False);
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

std::vector<HostWindow::WindowId> HostWindow::children() const
{
    Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    XQueryTree (display, window, &root, &parent, &list, &count);
    // Without children the list is null and the count 0, which gives an empty vector.
    std::vector<WindowId> found (list, list + count);
    if (list != nullptr)
        XFree (list);
    return found;
}

juce::Rectangle<int> HostWindow::boundsOf (WindowId child) const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, child, &attributes);
    // The position is relative to the child's parent window.
    return { attributes.x, attributes.y, attributes.width, attributes.height };
}

void HostWindow::resize (int width, int height)
{
    XResizeWindow (display, window, (unsigned) width, (unsigned) height);
    XSync (display, False);
}

juce::Image HostWindow::capture (juce::Rectangle<int> area) const
{
    auto* x = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};
    // Not cleared, since the loop writes every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < area.getWidth(); ++px)
            image.setPixelAt (px, py, juce::Colour ((juce::uint32) (XGetPixel (x, px, py) | 0xff000000u)));
    XDestroyImage (x);
    return image;
}

void HostWindow::moveMouse (juce::Point<int> at) const
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest expects positions on the root window.
    XTranslateCoordinates (display, window, DefaultRootWindow (display), at.x, at.y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
    XFlush (display);
}

void HostWindow::button (bool down) const
{
    // Button 1 acts wherever the pointer is, so moveMouse comes first.
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XFlush (display);
}
} // namespace velmora::test
