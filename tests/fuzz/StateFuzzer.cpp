// Feeds arbitrary bytes to the saved-state reader. Whatever the bytes, restoring
// must not crash, and the processor must end up either untouched or in a
// consistent current-version state with every value inside its range.

#include "state/StateFormat.h"
#include "processor/VelmoraProcessor.h"

#include <cstdint>
#include <cstdlib>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    VelmoraProcessor processor;
    juce::MemoryBlock original;
    juce::String originalXml;

    Fixture()
    {
        processor.getStateInformation (original);
        originalXml = processor.apvts.state.toXmlString();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

// libFuzzer's entry point, declared as its driver expects it.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = fixture();
    auto& processor = f.processor;

    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    if (processor.apvts.state.toXmlString() != f.originalXml)
    {
        check ((int) processor.apvts.state.getProperty (velmora::StateFormat::versionProperty) == velmora::StateFormat::currentVersion);
        const float hue = processor.accentHue.load();
        check (hue >= 0.0f && hue <= 1.0f);
        for (auto* p : processor.getParameters())
        {
            const float v = p->getValue();
            check (v >= 0.0f && v <= 1.0f);
        }
        processor.setStateInformation (f.original.getData(), (int) f.original.getSize());
        check (processor.apvts.state.toXmlString() == f.originalXml);
    }
    return 0;
}
