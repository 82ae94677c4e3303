#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "lv2/Lv2Uris.h"
#include "lv2/PortLayout.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/time/time.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test
{
namespace Ports = lv2::Ports;

// URIs to numbers and back, for the plug-in and lilv's state functions.
class UridMap
{
public:
    UridMap()
    {
        map.handle = unmap.handle = this;
        map.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->idOf (uri); };
        unmap.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->uriOf (id); };
    }

    // Hosts map from any thread but the audio one.
    LV2_URID idOf (const char* uri)
    {
        const std::lock_guard<std::mutex> hold (lock);
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) i + 1;
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    const char* uriOf (LV2_URID id)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    const LV2_Feature* features[3] { &mapFeature, &unmapFeature, nullptr };

private:
    std::mutex lock;
    std::deque<std::string> uris; // a deque: the texts handed out stay where they are
};

// lilv's world with only the built bundle in it.
class Lv2World
{
public:
    static juce::File bundle() { return juce::File (VELMORA_LV2_BUNDLE); }

    Lv2World()
    {
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundle().getFullPathName() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);
        auto* uri = node (lv2::pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Lv2World() { lilv_world_free (world); }

    // A node the caller frees.
    LilvNode* node (const juce::String& uri) const { return lilv_new_uri (world, uri.toRawUTF8()); }

    const LilvPort* port (uint32_t index) const { return lilv_plugin_get_port_by_index (plugin, index); }

    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    // One map for the host, as states move between instances.
    UridMap urids;
};

// One instance of the plug-in with its ports, run as a host runs it.
class Lv2Instance
{
public:
    static constexpr int maxBlock = 8192;
    static constexpr double sampleRate = 48000.0;

    // In place, each output port shares its input port's buffer, as some hosts do.
    explicit Lv2Instance (Lv2World& w, bool activateNow = true, bool inPlace = false) : world (w), urids (w.urids), outputs (inPlace ? audioIn : audioOut)
    {
        instance = lilv_plugin_instantiate (world.plugin, sampleRate, urids.features);
        if (instance == nullptr)
            return;
        for (uint32_t i = 0; i < Ports::count; ++i)
        {
            if (! Ports::isControl (i))
                continue;
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (world.plugin, world.port (i), &defaultValue, nullptr, nullptr);
            controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        for (int ch = 0; ch < Ports::channels; ++ch)
        {
            lilv_instance_connect_port (instance, Ports::audioIn + (uint32_t) ch, audioIn[(size_t) ch].data());
            lilv_instance_connect_port (instance, Ports::audioOut + (uint32_t) ch, outputs[(size_t) ch].data());
        }
        clearTime();
        lilv_instance_connect_port (instance, Ports::time, timeBuffer.data());
        if (activateNow)
            activate();
    }

    ~Lv2Instance()
    {
        if (instance == nullptr)
            return;
        if (active)
            lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    bool isValid() const { return instance != nullptr; }

    void activate()
    {
        lilv_instance_activate (instance);
        active = true;
    }

    float& control (uint32_t index) { return controls[index]; }
    float& control (const char* symbol)
    {
        for (uint32_t i = 0; i < Ports::count; ++i)
            if (Ports::isControl (i) && std::strcmp (lilv_node_as_string (lilv_port_get_symbol (world.plugin, world.port (i))), symbol) == 0)
                return controls[i];
        ADD_FAILURE() << "no control port " << symbol;
        static float none;
        return none;
    }

    // The time port's events for the next runs: one time:Position at frame 0
    // with a tempo (when given) and the other fields a host sends with it.
    void sendTime (std::optional<double> bpm)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &urids.map);
        lv2_atom_forge_set_buffer (&forge, timeBuffer.data(), timeBuffer.size());
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.idOf (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, 1.0f);
        lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        if (bpm)
        {
            lv2_atom_forge_key (&forge, urids.idOf (LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float (&forge, (float) *bpm);
        }
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
    }

    // No events for the next runs.
    void clearTime()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (timeBuffer.data());
        sequence->atom.type = urids.idOf (LV2_ATOM__Sequence);
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    // Runs `in` (two channels, any length) through in blocks of the given
    // lengths, repeated in turn, and returns the output.
    std::array<std::vector<float>, 2> process (const std::array<std::vector<float>, 2>& in, const std::vector<int>& blockLengths)
    {
        std::array<std::vector<float>, 2> out { std::vector<float> (in[0].size()), std::vector<float> (in[0].size()) };
        size_t done = 0;
        for (size_t b = 0; done < in[0].size(); ++b)
        {
            const auto n = std::min ((size_t) blockLengths[b % blockLengths.size()], in[0].size() - done);
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy_n (in[ch].begin() + (long) done, n, audioIn[ch].begin());
            lilv_instance_run (instance, (uint32_t) n);
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy_n (outputs[ch].begin(), n, out[ch].begin() + (long) done);
            done += n;
        }
        return out;
    }

    // One block of the input's first samples, allocating nothing; the output stays in the port buffers.
    void runBlock (const std::array<std::vector<float>, 2>& in, uint32_t n)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            std::copy_n (in[ch].begin(), n, audioIn[ch].begin());
        lilv_instance_run (instance, n);
    }

    // One block of silence, so that the plug-in reads its ports.
    void runSilence (uint32_t n = 64)
    {
        for (auto& channel : audioIn)
            std::fill_n (channel.begin(), n, 0.0f);
        lilv_instance_run (instance, n);
    }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    }

    // The state as the plug-in saves it under its key; empty when it saves nothing.
    juce::String savedText()
    {
        juce::String text;
        const auto store = [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t) {
            *static_cast<juce::String*> (h) = juce::String::fromUTF8 (static_cast<const char*> (value), (int) strnlen (static_cast<const char*> (value), size));
            return LV2_STATE_SUCCESS;
        };
        stateInterface()->save (instance->lv2_handle, store, &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, urids.features);
        return text;
    }

    // A parameter's plain value in the saved state.
    float savedValue (const juce::String& id)
    {
        const auto xml = juce::parseXML (savedText());
        if (xml == nullptr)
            return std::numeric_limits<float>::quiet_NaN();
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == id)
                return (float) child->getDoubleAttribute ("value");
        return std::numeric_limits<float>::quiet_NaN();
    }

    // Hands the plug-in one property through the state interface, as a host restoring a session does.
    LV2_State_Status restoreProperty (const juce::String& key, const juce::String& type, const juce::MemoryBlock& value)
    {
        struct Property
        {
            LV2_URID key, type;
            const juce::MemoryBlock* value;
        } property { urids.idOf (key.toRawUTF8()), urids.idOf (type.toRawUTF8()), &value };
        const auto retrieve = [] (LV2_State_Handle h, uint32_t wanted, size_t* size, uint32_t* typeOut, uint32_t* flags) -> const void* {
            const auto* p = static_cast<const Property*> (h);
            if (wanted != p->key)
                return nullptr;
            *size = p->value->getSize();
            *typeOut = p->type;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return p->value->getData();
        };
        return stateInterface()->restore (instance->lv2_handle, retrieve, &property, 0, urids.features);
    }

    // lilv's snapshot of the instance: port values and state.
    LilvState* snapshot()
    {
        const auto getValue = [] (const char* symbol, void* self, uint32_t* size, uint32_t* type) -> const void* {
            auto* host = static_cast<Lv2Instance*> (self);
            *size = sizeof (float);
            *type = host->urids.idOf (LV2_ATOM__Float);
            return &host->control (symbol);
        };
        return lilv_state_new_from_instance (world.plugin, instance, &urids.map, nullptr, nullptr, nullptr, nullptr, getValue, this, 0, urids.features);
    }

    // Sets the ports a state holds, as lilv_state_restore and lilv_state_emit_port_values do.
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto* host = static_cast<Lv2Instance*> (self);
        if (size == sizeof (float) && type == host->urids.idOf (LV2_ATOM__Float))
            std::memcpy (&host->control (symbol), value, sizeof (float));
    }

    Lv2World& world;
    UridMap& urids;
    LilvInstance* instance = nullptr;

private:
    bool active = false;
    std::array<float, Ports::count> controls {};
    alignas (8) std::array<uint8_t, 1024> timeBuffer {};
    std::array<std::array<float, maxBlock>, 2> audioIn {};
    std::array<std::array<float, maxBlock>, 2> audioOut {};
    std::array<std::array<float, maxBlock>, 2>& outputs;
};
} // namespace velmora::test
