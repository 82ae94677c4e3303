/*
 * Extracts the tempo from the host's atom events and offers it as a JUCE play head. The
 * constructor maps the needed URIs to numbers once, so read() compares only integers. Each run,
 * read() walks the connected sequence, readPosition() picks out the tempo and numberOf() converts
 * it; bpm carries the result over to getPosition() and to later runs.
 */
#include "lv2/HostTime.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

namespace velmora::lv2
{
HostTime::Urids::Urids (const LV2_URID_Map& map)
{
    const auto id = [&map] (const char* uri) { return map.map (map.handle, uri); };
    object = id (LV2_ATOM__Object);
    blank = id (LV2_ATOM__Blank);
    floatType = id (LV2_ATOM__Float);
    doubleType = id (LV2_ATOM__Double);
    intType = id (LV2_ATOM__Int);
    longType = id (LV2_ATOM__Long);
    position = id (LV2_TIME__Position);
    beatsPerMinute = id (LV2_TIME__beatsPerMinute);
}

HostTime::HostTime (const LV2_URID_Map* map) : urids (map != nullptr ? std::optional<Urids> (*map) : std::nullopt)
{
}

void HostTime::read() noexcept
{
    // The helpers below dereference urids unchecked and rely on this test.
    if (sequence == nullptr || ! urids)
        return;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        const auto& body = event->body;
        // Blank is the older type for objects and has the same layout, so both can be cast alike.
        if (body.type == urids->object || body.type == urids->blank)
            readPosition (reinterpret_cast<const LV2_Atom_Object*> (&body));
    }
}

void HostTime::readPosition (const LV2_Atom_Object* object) noexcept
{
    if (object->body.otype != urids->position)
        return;
    const LV2_Atom* tempo = nullptr;
    // The closing 0 ends the variadic list of keys; tempo stays null when the object lacks the
    // property.
    lv2_atom_object_get (object, urids->beatsPerMinute, &tempo, 0);
    // A tempo atom of another type yields nothing and leaves the earlier bpm in place.
    if (tempo != nullptr)
        if (const auto number = numberOf (tempo))
            bpm = number;
}

// Hosts send the tempo as a float; any number atom is taken.
std::optional<double> HostTime::numberOf (const LV2_Atom* atom) const noexcept
{
    // Type and size are both checked before the cast, so a body too short for its type is not
    // read.
    if (atom->type == urids->floatType && atom->size >= sizeof (float))
        return (double) reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    if (atom->type == urids->doubleType && atom->size >= sizeof (double))
        return reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    if (atom->type == urids->intType && atom->size >= sizeof (int32_t))
        return (double) reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    if (atom->type == urids->longType && atom->size >= sizeof (int64_t))
        return (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
    return std::nullopt;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostTime::getPosition() const
{
    // A position is returned even without a tempo; only its bpm is then unset.
    PositionInfo info;
    if (bpm)
        info.setBpm (*bpm);
    return info;
}
} // namespace velmora::lv2
