#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <dlfcn.h>

namespace velmora::test
{
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// What a DAW does before it opens any window: make Xlib thread-safe (the plug-in
// runs its own message thread) and install an error handler that does not exit
// the process. Without a window manager (a bare Xvfb) JUCE sets window-type
// properties whose atoms do not exist, and Xlib's default handler would exit.
inline void prepareX11LikeAHost()
{
    static const bool prepared = []
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

        if (x11 == nullptr)
            return false;

        using InitThreads = int (*)();
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto initThreads = reinterpret_cast<InitThreads> (dlsym (x11, "XInitThreads")))
            initThreads();

        if (auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*) { return 0; });

        return true;
    }();

    ASSERT_TRUE (prepared);
}
} // namespace velmora::test
