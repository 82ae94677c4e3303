#include "state/StateReader.h"

#include "state/StateEnvelope.h"

// Debian's libexpat is built with DTD support; its header declares the
// amplification limits only when told so.
#define XML_DTD 1
#include <expat.h>

#include <cstring>
#include <memory>

namespace velmora
{
namespace
{
// Expat's parser is iterative, so no input can exhaust the stack; the handlers
// below stop it at the first thing a saved state never contains.
class TreeBuilder
{
public:
    explicit TreeBuilder (XML_Parser p) : parser (p)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
    }

    juce::ValueTree root;

private:
    XML_Parser parser;
    int depth = 0;

    static juce::String utf8 (const XML_Char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse() { XML_StopParser (parser, XML_FALSE); }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);
        if (++self.depth > 2 || (self.depth == 2 && self.root.getNumChildren() >= StateLimits::maximumChildren))
            return self.refuse();

        int count = 0;
        while (attributes[2 * count] != nullptr)
            if (++count > StateLimits::maximumAttributes)
                return self.refuse();

        juce::ValueTree element { utf8 (name) };
        for (int i = 0; i < count; ++i)
            element.setProperty (utf8 (attributes[2 * i]), utf8 (attributes[2 * i + 1]), nullptr);

        if (self.depth == 1)
            self.root = element;
        else
            self.root.appendChild (element, nullptr);
    }

    static void XMLCALL endElement (void* userData, const XML_Char*) { --of (userData).depth; }

    // JUCE writes no text inside this tree; whitespace between elements is fine.
    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        for (int i = 0; i < length; ++i)
            if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
                return of (userData).refuse();
    }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }

    // No document type at all: no entities to expand, nothing external to load.
    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }

    static void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                           const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (userData).refuse();
    }
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};

juce::ValueTree parseText (const char* text, size_t length)
{
    // The encoding is fixed here, so no declaration inside the text can switch it.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser { XML_ParserCreate ("UTF-8") };
    if (parser == nullptr)
        return {};
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // A second line should a document type ever get through: expansion stops
    // early at a small multiple of the input.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification (parser.get(), 4.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold (parser.get(), 64 * 1024);

    TreeBuilder builder (parser.get());
    if (XML_Parse (parser.get(), text, (int) length, XML_TRUE) != XML_STATUS_OK)
        return {};
    return builder.root;
}
} // namespace

juce::ValueTree readStateBlob (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return {};
    const auto envelope = StateEnvelope::textOf (data, (size_t) sizeInBytes);
    auto length = envelope.size();
    const auto* text = envelope.data();

    // A length field beyond the blob takes in the terminator (and whatever
    // padding a host adds); zeros inside the text are refused.
    while (length > 0 && text[length - 1] == 0)
        --length;
    if (length == 0 || length > StateLimits::maximumTextBytes || std::memchr (text, 0, length) != nullptr)
        return {};
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return {};

    // JUCE writes the declaration first; an earlier writer may have led with whitespace.
    while (length > 0 && juce::CharacterFunctions::isWhitespace (*text))
    {
        ++text;
        --length;
    }
    return parseText (text, length);
}
} // namespace velmora
