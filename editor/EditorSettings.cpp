/*
 * Keeps the editor's chosen scale between sessions as one short line of text in a per-user folder.
 * remember() formats the scale and writes it; recall() reads the file under a size cap and hands
 * the bytes to parse(), which gives a value or nothing. sizeMemory() bundles the two. No failure
 * is reported: the caller gets no scale, or the new one is not kept.
 */
#include "editor/EditorSettings.h"

#include "presets/SafeFiles.h"

#include <string_view>

namespace EditorSettings
{
namespace
{
constexpr std::string_view key = "scale=";
// "scale=" and a number: anything longer is not this product's file.
constexpr size_t largestFile = 64;
} // namespace

juce::File folder()
{
#if JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#else
    // XDG: an unset or relative XDG_CONFIG_HOME means ~/.config.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (configured) ? juce::File (configured)
                                                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
#endif
    return base.getChildFile ("Vantel").getChildFile ("Velmora");
}

std::optional<float> parse (const juce::MemoryBlock& bytes)
{
    std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // substr() stops at the end of the text, so input that is empty or shorter than the key is
    // refused here and not read past.
    if (text.size() > largestFile || text.substr (0, key.size()) != key)
        return std::nullopt;
    text.remove_prefix (key.size());
    // One line: at most the final line break.
    if (! text.empty() && text.back() == '\n')
        text.remove_suffix (1);
    // "scale=1.5\n" has become "1.5" by now, but "scale=1.5\r\n" still ends in \r and is refused.
    if (text.find_first_of ("\n\r\t ") != std::string_view::npos)
        return std::nullopt;

    const auto value = vantel::plainDecimal (text);
    if (! value || *value < vantel::ScaleRange::minimum || *value > vantel::ScaleRange::maximum)
        return std::nullopt;
    return (float) *value;
}

juce::String format (float scale)
{
    // With 1.5 within the limits this gives "scale=1.5000\n", 13 bytes and so under largestFile;
    // parse() takes the line break off again.
    return juce::String (key.data(), key.size()) + juce::String (vantel::limitedScale (scale), 4) + "\n";
}

std::optional<float> recall()
{
    const auto file = folder().getChildFile (fileName);
    const auto read = velmora::SafeFiles::readRegularFile (file.getFullPathName().toStdString(), largestFile);
    if (read.status.failed())
        return std::nullopt;
    return parse (read.bytes);
}

void remember (float scale)
{
    const auto dir = folder();
    if (! dir.createDirectory())
        return;
    const auto text = format (scale).toStdString();
    velmora::SafeFiles::writeDurably (dir.getFullPathName().toStdString(), fileName, text.data(), text.size());
}

vantel::SizeMemory sizeMemory()
{
    return { recall, remember };
}
} // namespace EditorSettings
