#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <ctime>
#include <pthread.h>
#include <semaphore.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
thread_local bool watching = false;
thread_local long allocations = 0;
thread_local long locks = 0;
thread_local long systemCalls = 0;
} // namespace

// The sanitizers' runtime interposes the same entry points and aborts at start
// when a second set is present, so under them nothing is counted.
#ifndef VELMORA_SANITIZE

// glibc's internal entry points: the interposers below forward to them, which
// avoids dlsym (itself allocating) on the hot path.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
ssize_t __write (int, const void*, size_t);
ssize_t __read (int, void*, size_t);
int __nanosleep (const struct timespec*, struct timespec*);
}

namespace
{
inline void countAllocation() noexcept { if (watching) ++allocations; }
inline void countLock() noexcept { if (watching) ++locks; }
inline void countSystemCall() noexcept { if (watching) ++systemCalls; }

using MutexFunction = int (*) (pthread_mutex_t*);

// Looked up on first use (static initialisers may lock before ours run), and
// once more before main so that the lookup's own work happens outside any watch.
MutexFunction realMutexLock = nullptr;
MutexFunction realMutexTrylock = nullptr;

void resolveMutexFunctions() noexcept
{
    if (realMutexLock == nullptr)
        realMutexLock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (realMutexTrylock == nullptr)
        realMutexTrylock = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
}

const bool resolvedBeforeMain = (resolveMutexFunctions(), true);
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    countAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLock();
    resolveMutexFunctions();
    return realMutexLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    countLock();
    resolveMutexFunctions();
    return realMutexTrylock (mutex);
}

ssize_t write (int fd, const void* data, size_t size)
{
    countSystemCall();
    return __write (fd, data, size);
}

ssize_t read (int fd, void* data, size_t size)
{
    countSystemCall();
    return __read (fd, data, size);
}

int nanosleep (const struct timespec* duration, struct timespec* remaining)
{
    countSystemCall();
    return __nanosleep (duration, remaining);
}
}

#endif

namespace velmora::test
{
ScopedRealtimeWatch::ScopedRealtimeWatch()
{
    allocations = locks = systemCalls = 0;
    watching = true;
}

ScopedRealtimeWatch::~ScopedRealtimeWatch()
{
    watching = false;
}

RealtimeViolations ScopedRealtimeWatch::violations() const
{
    return { allocations, locks, systemCalls };
}
} // namespace velmora::test
