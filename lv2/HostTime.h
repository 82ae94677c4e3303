#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <optional>

namespace velmora::lv2
{
// The host's tempo, from the time:Position objects it sends to the time
// port, as the processor's play head: the processor reads it as the VST3
// reads its host's. A Position without a tempo keeps the one before; without
// a URID map (or before any tempo) there is none.
class HostTime : public juce::AudioPlayHead
{
public:
    explicit HostTime (const LV2_URID_Map*);

    void connect (const void* data) noexcept { sequence = static_cast<const LV2_Atom_Sequence*> (data); }

    // Audio thread, once a run: the last tempo the run's events give wins.
    void read() noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    struct Urids
    {
        explicit Urids (const LV2_URID_Map&);
        LV2_URID object, blank, floatType, doubleType, intType, longType, position, beatsPerMinute;
    };

    std::optional<double> numberOf (const LV2_Atom*) const noexcept;
    void readPosition (const LV2_Atom_Object*) noexcept;

    const std::optional<Urids> urids;
    const LV2_Atom_Sequence* sequence = nullptr;
    std::optional<double> bpm;
};
} // namespace velmora::lv2
