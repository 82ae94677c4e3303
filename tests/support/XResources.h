#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace velmora::test
{
// Lines merged into the display's X resources as a desktop session does
// (xrdb), put back as they were afterwards. The X server keeps them only while
// some client is connected: the test process must hold its display open.
class MergedXResources
{
public:
    explicit MergedXResources (const juce::String& lines)
    {
        saved = run ({ "xrdb", "-query" });
        merge (lines);
    }

    ~MergedXResources()
    {
        run ({ "xrdb", "-remove" });
        if (saved.isNotEmpty())
            merge (saved);
    }

    static bool available() { return juce::File ("/usr/bin/xrdb").existsAsFile(); }

    static juce::String run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
            return {};
        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (5000);
        return output;
    }

private:
    void merge (const juce::String& lines)
    {
        file.getFile().replaceWithText (lines);
        run ({ "xrdb", "-nocpp", "-merge", file.getFile().getFullPathName() });
    }

    juce::TemporaryFile file;
    juce::String saved;
};
} // namespace velmora::test
