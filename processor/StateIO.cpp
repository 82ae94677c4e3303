#include "processor/VelmoraProcessor.h"

#include "processor/AccentHue.h"

#include <cmath>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

// JUCE's XML reader recurses once per nesting level, and loops forever on a
// processing instruction followed by text inside an element. A saved state is
// a leading declaration and two levels of elements, so text that could trip
// either is refused before it reaches the reader.
constexpr int maximumElementDepth = 64;

bool readerCanParseSafely (const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith ("<?"))
    {
        const int declarationEnd = body.indexOf ("?>");
        if (declarationEnd < 0)
            return false;
        body = body.substring (declarationEnd + 2);
    }
    if (body.contains ("<?"))
        return false;

    // Opening tags go one level down; closing tags and "/>" come back up.
    int depth = 0;
    for (auto p = body.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto next = p[1];
        if (*p == '/' && next == '>')
            --depth;
        else if (*p != '<')
            continue;
        else if (next == '/')
            --depth;
        else if (next != '!' && ++depth > maximumElementDepth)
            return false;
    }
    return true;
}

// The reader of JUCE's binary XML wrapper: magic, little-endian text length,
// UTF-8 text. The text is copied into a zero-terminated buffer first, so that
// nothing reads past the blob.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return nullptr;
    const auto storedLength = juce::ByteOrder::littleEndianInt (bytes + 4);
    if (storedLength == 0)
        return nullptr;

    const auto textLength = (size_t) juce::jmin ((juce::uint32) (sizeInBytes - 8), storedLength);
    juce::MemoryBlock padded (textLength + 4, true);
    padded.copyFrom (bytes + 8, 0, textLength);

    // JUCE's UTF-8 iteration trusts lead bytes, so malformed sequences could walk
    // past the end of the text: such a blob is refused (JUCE never writes one).
    const auto* utf8 = static_cast<const char*> (padded.getData());
    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) textLength))
        return nullptr;

    const juce::String text { juce::CharPointer_UTF8 (utf8) };
    if (! readerCanParseSafely (text))
        return nullptr;
    return juce::parseXML (text);
}

// Item lists the pitch choice has had, by the state version that stored it.
const std::vector<int>& pitchItemsForVersion (int version)
{
    static const std::vector<int> upToVersion1 { -12, -7, 7, 12, 19, 24 };
    static const std::vector<int> version2 { -24, -19, -12, -7, 7, 12, 19, 24 };
    static const std::vector<int> version3 { -24, -19, -12, -7 };
    if (version <= 1)
        return upToVersion1;
    return version == 2 ? version2 : version3;
}

// Any interval up to 18 semitones either way becomes "-12" (index 1), larger ones "-24" (index 0).
void migratePitch (juce::ValueTree& tree, int storedVersion)
{
    const auto& items = pitchItemsForVersion (storedVersion);
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM") || child.getProperty ("id").toString() != "pitch")
            continue;
        const int index = juce::jmax (0, juce::roundToInt ((float) (double) child.getProperty ("value", 0)));
        const int semitones = items[(size_t) juce::jmin (index, (int) items.size() - 1)];
        child.setProperty ("value", std::abs (semitones) <= 18 ? 1.0 : 0.0, nullptr);
    }
}
} // namespace

void VelmoraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (! state.isValid())
        return;
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlob (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // A state without a hue keeps this instance's colour.
    const auto& hueId = AccentHue::propertyId;
    if (! tree.hasProperty (hueId))
    {
        if (apvts.state.hasProperty (hueId))
            tree.setProperty (hueId, apvts.state.getProperty (hueId), nullptr);
        else
            tree.setProperty (hueId, (double) AccentHue::random(), nullptr);
    }
    accentHue.store (AccentHue::read (tree));

    const int storedVersion = (int) tree.getProperty ("stateVersion", 0);
    if (storedVersion <= 3)
        migratePitch (tree, storedVersion);
    tree.setProperty ("stateVersion", currentStateVersion, nullptr);

    // A parameter the state does not mention keeps its current value (the
    // parameter tree would otherwise reset it to its default).
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty ("id", ranged->paramID).isValid())
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                              { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                                  nullptr);

    apvts.replaceState (tree);
}
