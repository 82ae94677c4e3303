#pragma once

#include "presets/PresetLibrary.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace velmora
{
// The folder's presets by name, then each category's, categories by name: the order the browser lists.
using UserPresets = std::vector<Preset>;

// The user's presets as last read, kept fresh off the message thread: while
// watched, one background thread shared by every instance looks at the
// folders' change stamps once a second and reads everything again when they
// move, so a list of thousands is at hand without touching the disk. Each
// reading first takes away what interrupted saves left in the folders.
class PresetCatalog : private juce::TimeSliceClient,
                      private juce::AsyncUpdater
{
public:
    // changed is called on the message thread with each new scan.
    PresetCatalog (PresetLibrary library, std::function<void (const UserPresets&)> changed);
    ~PresetCatalog() override;

    // Every preset of the library and its categories, read on the calling thread, stale temporaries gone.
    static UserPresets scan (const PresetLibrary&);

    // Starts or stops the background scans; they start with one at once.
    void watch (bool shouldWatch);
    // Reads again as soon as it can, even if the folders look unchanged: after a write of our own.
    void rescan();

    static constexpr int pollMilliseconds = 1000;

private:
    class ScanThread;

    int useTimeSlice() override;
    void handleAsyncUpdate() override;

    PresetLibrary library;
    std::function<void (const UserPresets&)> changed;
    juce::SharedResourcePointer<ScanThread> thread;
    bool watching = false;

    std::atomic<unsigned> requests { 1 };
    // The scanning thread's own.
    unsigned scannedRequest = 0;
    std::uint64_t scannedStamp = 0;
    bool confirmed = false;

    std::mutex published;
    std::shared_ptr<const UserPresets> latest;
    unsigned latestRequest = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetCatalog)
};
} // namespace velmora
