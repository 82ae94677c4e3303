/*
 * Decides whether a text can serve as a preset's name and so as its file name. fault tries one
 * rule after another and returns the first one broken as the tail of a sentence, or an empty
 * string. check turns that tail into a full message in a Result, and identity gives the key for
 * comparing names. Nothing is stored between calls.
 */
#include "presets/PresetName.h"

#include "state/PresetProperties.h"

#include <cstring>

namespace velmora::PresetName
{
namespace
{
// The longest file name Linux's file systems hold.
constexpr size_t maximumFileNameBytes = 255;

bool isControl (juce::juce_wchar c)
{
    // The second range is DEL and the C1 controls, 0x7f to 0x9f; 0xa0 and above pass.
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}
} // namespace

juce::String fault (const juce::String& name)
{
    // Comes before the space rule below, so a name of spaces alone is reported as blank.
    if (name.trim().isEmpty())
        return "cannot be blank: it is the name of the preset's file";
    for (auto c : name)
        if (isControl (c))
            return "cannot contain control characters such as a line break";
    if (name != name.trim())
        return "cannot begin or end with a space";
    if (name.containsAnyOf ("/\\:*?\"<>|"))
        return "cannot contain any of  / \\ : * ? \" < > |";
    if (name.startsWithChar ('~'))
        return "cannot begin with ~";
    if (name.startsWithChar ('.'))
        return "cannot begin with a dot";
    if (name.length() > PresetProperties::maximumNameLength)
        return "can have at most " + juce::String (PresetProperties::maximumNameLength) + " characters";
    // Counted in bytes, not characters: the extension takes 10 of the 255, which leaves 245 for
    // the name.
    if (name.getNumBytesAsUTF8() + std::strlen (extension) > maximumFileNameBytes)
        return "is too long for a file name, which holds at most " + juce::String ((int) maximumFileNameBytes)
               + " bytes with its extension (accented and non-Latin letters take two to four)";
    return {};
}

Result check (const juce::String& name)
{
    const auto why = fault (name);
    return why.isEmpty() ? Result::ok() : Result::fail (Result::Outcome::invalidName, "A preset name " + why + ".");
}

juce::String identity (const juce::String& name)
{
    return name.toLowerCase();
}
} // namespace velmora::PresetName
