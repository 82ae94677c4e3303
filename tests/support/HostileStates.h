#pragma once

#include "tests/support/StateBlob.h"

#include "state/StateFormat.h"

#include <string>
#include <vector>

namespace velmora::test
{
// Saved states built to hurt a reader: deep nesting with closing marks where a
// character count would take them, entity expansion, lengths that lie, broken
// UTF-8, huge attribute lists. Each must change nothing and return quickly.
struct HostileState
{
    const char* what;
    juce::MemoryBlock blob;
};

namespace hostile
{
inline std::string repeated (const std::string& part, int times)
{
    std::string result;
    result.reserve (part.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += part;
    return result;
}

inline std::string deepNesting (const std::string& level)
{
    constexpr int deepLevels = 300000;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + repeated (level, deepLevels);
}

inline std::string withDoctype (const std::string& internalSubset, const std::string& use)
{
    return "<?xml version=\"1.0\"?><!DOCTYPE PARAMETERS [" + internalSubset + "]><PARAMETERS stateVersion=\"4\">"
           "<PARAM id=\"decay\" value=\"" + use + "\"/></PARAMETERS>";
}

inline std::string billionLaughs()
{
    std::string entities = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        entities += "<!ENTITY l" + std::to_string (i) + " \"" + repeated ("&l" + std::to_string (i - 1) + ";", 10) + "\">";
    return withDoctype (entities, "&l9;");
}

inline std::string manyAttributes()
{
    std::string text = "<PARAMETERS";
    for (int i = 0; i < 300000; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return text + "/>";
}

// The binary form with a stated length that need not match the text.
inline juce::MemoryBlock rawBlob (juce::uint32 storedLength, const std::string& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt ((int) StateFormat::magic);
    out.writeInt ((int) storedLength);
    out.write (text.data(), text.size());
    out.flush();
    return blob;
}
} // namespace hostile

// The unclosed start of a state that would otherwise set `decay` to 2 s.
inline const std::string hostileStatePrefix = "<PARAMETERS stateVersion=\"4\"><PARAM id=\"decay\" value=\"2\"/>";

inline std::vector<HostileState> hostileStates()
{
    using namespace hostile;
    const auto& state = hostileStatePrefix;
    std::vector<HostileState> cases;
    cases.push_back ({ "\"/>\" in text", stateBlob (deepNesting ("<a>/>")) });
    cases.push_back ({ "\"/>\" in an attribute", stateBlob (deepNesting ("<a b=\"/>\">")) });
    cases.push_back ({ "\"</\" in an attribute", stateBlob (deepNesting ("<a b=\"</\">")) });
    cases.push_back ({ "\"</\" in a comment", stateBlob (deepNesting ("<a><!--</-->")) });
    cases.push_back ({ "\"/>\" in CDATA", stateBlob (deepNesting ("<a><![CDATA[/>]]>")) });
    cases.push_back ({ "plain nesting", stateBlob (deepNesting ("<a>")) });
    cases.push_back ({ "self-referencing entity", stateBlob (withDoctype ("<!ENTITY a \"&a;\">", "&a;")) });
    cases.push_back ({ "entities referring to each other", stateBlob (withDoctype ("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">", "&a;")) });
    cases.push_back ({ "billion laughs", stateBlob (billionLaughs()) });
    cases.push_back ({ "length far above the blob", rawBlob (0x7fffffff, state) });
    cases.push_back ({ "truncated UTF-8", rawBlob (13, "<PARAMETERS>\xf4") });
    cases.push_back ({ "zero inside the text", stateBlob (state + std::string (1, '\0') + "</PARAMETERS>") });
    cases.push_back ({ "hundreds of thousands of attributes", stateBlob (manyAttributes()) });
    return cases;
}
} // namespace velmora::test
