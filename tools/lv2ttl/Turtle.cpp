/*
 * Supplies the pieces of Turtle syntax that the bundle's writers join into documents: quoted
 * strings, numbers and the prefix block. Each function returns plain text and keeps no state.
 */
#include "Turtle.h"

#include <charconv>

namespace velmora::turtle
{
// Escapes in one pass over the characters, so a backslash added here is never escaped again. A
// quote or line break left bare would end or break the short quoted form; other characters pass
// unchanged.
juce::String literal (const juce::String& text)
{
    juce::String escaped;
    for (auto c : text)
    {
        switch (c)
        {
            case '"': escaped << "\\\""; break;
            case '\\': escaped << "\\\\"; break;
            case '\n': escaped << "\\n"; break;
            case '\r': escaped << "\\r"; break;
            case '\t': escaped << "\\t"; break;
            default: escaped << juce::String::charToString (c);
        }
    }
    return "\"" + escaped + "\"";
}

juce::String decimal (float value)
{
    // The shortest fixed-point form that reads back as the same float.
    char digits[64] {};
    // to_chars ignores the locale, so the separator is a point everywhere. The longest finite
    // float needs fewer than 63 characters in this form.
    const auto end = std::to_chars (digits, digits + sizeof (digits) - 1, value, std::chars_format::fixed).ptr;
    juce::String text (digits, (size_t) (end - digits));
    // A whole number comes out without a point, which Turtle would read as an integer: 3 becomes
    // "3.0", while 0.5 stays "0.5".
    return text.containsChar ('.') ? text : text + ".0";
}

// Must come before any statement that uses a short name. Every document gets the whole block, so a
// prefix newly used by a writer has to be added here.
juce::String prefixes()
{
    return "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix mod:    <http://moddevices.com/ns/mod#> .\n"
           "@prefix owl:    <http://www.w3.org/2002/07/owl#> .\n"
           "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
           "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
           "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix time:   <http://lv2plug.in/ns/ext/time#> .\n"
           "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
           "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
           "@prefix xsd:    <http://www.w3.org/2001/XMLSchema#> .\n\n";
}
} // namespace velmora::turtle
