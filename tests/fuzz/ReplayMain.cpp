// Replays the fuzzers' inputs through their entry point without libFuzzer,
// which needs clang (none targets Windows here): every file of the folders or
// files named on the command line, then hostile states built here, each raw
// and inside a .vstpreset file. A failed check aborts, naming the input.

#include "tests/support/HostileStates.h"

#include "presets/PresetFiles.h"

#include <cstdint>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace
{
void replay (const juce::String& name, const juce::MemoryBlock& bytes)
{
    std::cout << "replay: " << name << " (" << bytes.getSize() << " bytes)" << std::endl;
    LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
}

int replayFiles (const juce::File& path)
{
    juce::Array<juce::File> files;
    if (path.isDirectory())
        files = path.findChildFiles (juce::File::findFiles, true);
    else if (path.existsAsFile())
        files.add (path);
    files.sort();
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return -1;
        replay (file.getFileName(), bytes);
    }
    return files.size();
}
} // namespace

int main (int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const auto replayed = replayFiles (juce::File (juce::String::fromUTF8 (argv[i])));
        if (replayed <= 0)
        {
            std::cerr << "replay: no readable input in " << argv[i] << std::endl;
            return 1;
        }
        count += replayed;
    }
    for (const auto& hostile : velmora::test::hostileStates())
    {
        replay (hostile.what, hostile.blob);
        replay (juce::String (hostile.what) + ", as a .vstpreset file", velmora::vstPresetFile (hostile.blob, "hostile"));
        count += 2;
    }
    std::cout << "replay: " << count << " inputs, every check held" << std::endl;
    return 0;
}
