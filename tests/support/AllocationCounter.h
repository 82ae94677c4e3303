#pragma once

// Watches the calling thread for heap allocations, lock acquisitions and a set
// of blocking system calls while an instance is alive. The counters come from
// interposed libc entry points, so they also see what JUCE, the standard
// library and a dlopen'ed plug-in binary do on this thread.
// The watch needs its own libc interposers, which cannot run beside the
// sanitizers' runtime, nor on Windows, whose C runtime is a DLL a program
// cannot interpose: there, the tests that rely on it are skipped.
#if defined(VELMORA_SANITIZE)
    #define VELMORA_REQUIRE_REALTIME_WATCH() GTEST_SKIP() << "the realtime watch counts nothing under the sanitizers"
#elif defined(_WIN32)
    #define VELMORA_REQUIRE_REALTIME_WATCH() GTEST_SKIP() << "the realtime watch counts nothing on Windows: it interposes glibc's entry points, and msvcrt's cannot be"
#else
    #define VELMORA_REQUIRE_REALTIME_WATCH() static_cast<void> (0)
#endif

namespace velmora::test
{
struct RealtimeViolations
{
    long allocations = 0;
    long locks = 0;
    long systemCalls = 0;

    long total() const { return allocations + locks + systemCalls; }
};

class ScopedRealtimeWatch
{
public:
    ScopedRealtimeWatch();
    ~ScopedRealtimeWatch();

    RealtimeViolations violations() const;

    ScopedRealtimeWatch (const ScopedRealtimeWatch&) = delete;
    ScopedRealtimeWatch& operator= (const ScopedRealtimeWatch&) = delete;
};
} // namespace velmora::test
