#include "AllocationCounter.h"

// Windows' C runtime is a DLL whose entry points a program cannot replace, so
// the watch counts nothing here and VELMORA_REQUIRE_REALTIME_WATCH skips.
namespace velmora::test
{
ScopedRealtimeWatch::ScopedRealtimeWatch() = default;

ScopedRealtimeWatch::~ScopedRealtimeWatch() = default;

RealtimeViolations ScopedRealtimeWatch::violations() const
{
    return {};
}
} // namespace velmora::test
