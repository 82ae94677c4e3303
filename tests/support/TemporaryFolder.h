#pragma once

#include <juce_core/juce_core.h>

namespace velmora::test
{
// A fresh folder under the system's temporary folder, removed with everything in it.
struct TemporaryFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("velmora-test-", {}, false);

    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder()
    {
        // A test may have taken the write permission away.
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;
};
} // namespace velmora::test
