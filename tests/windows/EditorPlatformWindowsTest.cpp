#include <gtest/gtest.h>

#include "support/EditorPlatform.h"

#include <cstdlib>
#include <cstring>

// The editor host test's leak check reads msvcrt's heap (support/windows/EditorPlatform.cpp):
// it must see a block of an editor's size come and go, small and large.
TEST (EditorPlatformWindows, HeapInUseSeesABlockComeAndGo)
{
    for (const std::size_t size : { (std::size_t) 64 * 1024, (std::size_t) 4 * 1024 * 1024 })
    {
        const auto before = velmora::test::heapInUse();
        auto* block = static_cast<char*> (std::malloc (size));
        ASSERT_NE (block, nullptr);
        std::memset (block, 1, size);
        const auto held = velmora::test::heapInUse();
        std::free (block);
        const auto after = velmora::test::heapInUse();
        EXPECT_GE (held, before + size) << size;
        EXPECT_LT (after, held - size / 2) << size;
    }
}
