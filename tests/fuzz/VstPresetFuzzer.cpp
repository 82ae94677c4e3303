// Feeds arbitrary bytes to the .vstpreset reader, as a file in the user's
// preset folder could hold them. Whatever the bytes, reading must not crash or
// read past them, and must either refuse with a reason or give every value
// finite and inside its parameter's range.

#include "presets/VstPresetReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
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
    const auto content = velmora::readVstPreset (data, size);
    check (content.ok() == content.status.message.isEmpty());
    if (! content.ok())
        return 0;
    const auto& table = Parameters::table();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto value = content.values[i];
        check (std::isfinite (value) && value >= table[i].range.min && value <= table[i].range.max);
    }
    return 0;
}
