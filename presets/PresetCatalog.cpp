#include "presets/PresetCatalog.h"

#include "presets/SafeFiles.h"

namespace velmora
{
namespace
{
// The folder's and every category's change stamp, in one number.
std::uint64_t stampOf (const PresetLibrary& library, const std::vector<juce::String>& categories)
{
    auto stamp = SafeFiles::changeStamp (library.folder().getFullPathName().toStdString());
    for (const auto& name : categories)
        stamp = stamp * 1099511628211u ^ SafeFiles::changeStamp (library.category (name).folder().getFullPathName().toStdString());
    return stamp;
}

void append (UserPresets& presets, const PresetLibrary& library)
{
    library.removeStaleTemporaries();
    for (auto& preset : library.scan())
        presets.push_back (std::move (preset));
}

UserPresets scanWith (const PresetLibrary& library, const std::vector<juce::String>& categories)
{
    UserPresets presets;
    append (presets, library);
    for (const auto& name : categories)
        append (presets, library.category (name));
    return presets;
}
} // namespace

class PresetCatalog::ScanThread : public juce::TimeSliceThread
{
public:
    ScanThread() : juce::TimeSliceThread ("Velmora presets") { startThread (juce::Thread::Priority::low); }
    ~ScanThread() override { stopThread (4000); }
};

PresetCatalog::PresetCatalog (PresetLibrary presetLibrary, std::function<void (const UserPresets&)> onChange)
    : library (std::move (presetLibrary)), changed (std::move (onChange))
{
}

PresetCatalog::~PresetCatalog()
{
    watch (false);
    cancelPendingUpdate();
}

UserPresets PresetCatalog::scan (const PresetLibrary& library)
{
    return scanWith (library, library.categories());
}

void PresetCatalog::watch (bool shouldWatch)
{
    if (shouldWatch == watching)
        return;
    watching = shouldWatch;
    if (watching)
    {
        rescan();
        thread->addTimeSliceClient (this);
    }
    else
        thread->removeTimeSliceClient (this); // waits for a scan under way
}

void PresetCatalog::rescan()
{
    requests.fetch_add (1);
    if (watching)
        thread->moveToFrontOfQueue (this);
}

int PresetCatalog::useTimeSlice()
{
    const auto request = requests.load();
    const auto categories = library.categories();
    const auto stamp = stampOf (library, categories);
    if (request == scannedRequest && stamp == scannedStamp && confirmed)
        return pollMilliseconds;
    // A folder's time stamp has the clock's coarse steps: a change in the same
    // step as the stamp was read leaves it as it was. So every reading after a
    // change is followed by one more, which the stamp alone would not ask for.
    confirmed = request == scannedRequest && stamp == scannedStamp;

    auto presets = std::make_shared<const UserPresets> (scanWith (library, categories));
    // A write of our own during the scan: read again at once.
    if (requests.load() != request)
        return 0;
    // Stamped before reading: a change during the scan moves the stamp, and the next look reads again.
    scannedRequest = request;
    scannedStamp = stamp;
    {
        const std::lock_guard<std::mutex> scope (published);
        latest = std::move (presets);
        latestRequest = request;
    }
    triggerAsyncUpdate();
    return pollMilliseconds;
}

void PresetCatalog::handleAsyncUpdate()
{
    std::shared_ptr<const UserPresets> presets;
    {
        const std::lock_guard<std::mutex> scope (published);
        // Older than a write of our own since: the scan that follows it brings the news.
        if (latestRequest == requests.load())
            presets = std::move (latest);
    }
    if (presets != nullptr)
        changed (*presets);
}
} // namespace velmora
