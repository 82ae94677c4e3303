/*
 * Offers the preset bytes to the plug-in through JUCE's extensions visitor; the result starts as
 * false and only a VST3 client can change it.
 */
#include "hosting/VstPresetLoader.h"

namespace velmora
{
bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& file;
        bool loaded = false;

        explicit Visitor (const juce::MemoryBlock& f) : file (f) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (file); }
    } visitor { file };
    plugin.getExtensions (visitor);
    return visitor.loaded;
}
} // namespace velmora
