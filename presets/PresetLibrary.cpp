/*
 * Turns raw file names in one folder into presets and back. Lookups go through entries(), which
 * lists and sorts the folder afresh, so no listing is cached between calls. examine() then decides
 * whether an entry is loadable or gets a problem text, and the writing methods check the name
 * first and go to the disk last. File names stay raw bytes until they have been checked as UTF-8,
 * and identity() decides when two names mean the same preset. Failures come back as an Outcome
 * with a message for the user.
 */
#include "presets/PresetLibrary.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/Quoted.h"
#include "presets/SafeFiles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

namespace velmora
{
namespace
{
constexpr const char* extension = ".vstpreset";
const size_t extensionBytes = std::strlen (extension);
// The longest file name Linux's file systems hold.
constexpr size_t maximumFileNameBytes = 255;

// Invalid bytes shown as question marks, so the browser can still name the file.
juce::String readableName (const std::string& bytes)
{
    // A valid name is taken whole. Otherwise each byte from 0x80 up becomes its own question mark,
    // so a correct two-byte letter inside an invalid name shows as two of them.
    if (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size()))
        return juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size());
    juce::String name;
    for (auto c : bytes)
        name += (unsigned char) c < 0x80 ? juce::String::charToString ((juce::juce_wchar) c) : juce::String ("?");
    return name;
}

bool isControl (juce::juce_wchar c)
{
    // Covers the C1 range 0x80 to 0x9f as well as the ASCII controls and DEL.
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// What keeps a name from being one line of the browser and a file name in the
// folder and nowhere else, said of the name; empty when nothing does.
juce::String nameFault (const juce::String& name)
{
    // Tested before the comparison with the trimmed name below, so a name of spaces only is called
    // blank and not badly spaced. The texts are phrases without a subject: nameProblem() and
    // examine() each put their own in front.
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
    // Characters were counted above, bytes are counted here, and a name can pass one test and fail
    // the other. The extension takes 10 bytes, so a stem of 245 bytes still fits and one of 246
    // does not.
    if (name.getNumBytesAsUTF8() + extensionBytes > maximumFileNameBytes)
        return "is too long for a file name, which holds at most " + juce::String ((int) maximumFileNameBytes)
               + " bytes with its extension (accented and non-Latin letters take two to four)";
    return {};
}

// Names that differ only in letter case are one preset.
juce::String identity (const juce::String& name)
{
    // The key for every comparison of preset names in this class. Comparing names directly would
    // let "Pad" and "pad" become two presets.
    return name.toLowerCase();
}
} // namespace

struct PresetLibrary::Entry
{
    std::string fileName; // as the folder has it
    juce::String name;
    bool validUtf8;
};

PresetLibrary::PresetLibrary (juce::File folder) : userFolder (std::move (folder)) {}

juce::File PresetLibrary::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets/Vantel/Velmora");
}

std::string PresetLibrary::folderPath() const
{
    return userFolder.getFullPathName().toStdString();
}

juce::File PresetLibrary::fileNamed (const std::string& fileName) const
{
    // The path is joined as bytes and handed to juce::File complete. Going through getChildFile()
    // would resolve parts such as ".." in the name.
    const auto path = SafeFiles::join (folderPath(), fileName);
    return juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size()));
}

juce::File PresetLibrary::fileFor (const juce::String& name) const
{
    // A preset already in the folder keeps its own spelling, so asking for "pad" gives
    // Pad.vstpreset if that is the file. Only a name without a file has to pass the name rules.
    if (const auto entry = existing (name); entry.has_value() && entry->validUtf8)
        return fileNamed (entry->fileName);
    if (nameProblem (name).isNotEmpty())
        return {};
    return fileNamed (name.toStdString() + extension);
}

// Raw names, so that a name that is not UTF-8 is seen as such. Sorted by name
// and then by bytes: the first of names equal but for case is the preset.
std::vector<PresetLibrary::Entry> PresetLibrary::entries() const
{
    const auto folder = folderPath();
    std::vector<Entry> found;
    for (auto& fileName : SafeFiles::entryNames (folder))
    {
        // The length test must come first: the comparison starts extensionBytes before the end,
        // which for a shorter name would lie before its beginning. It also drops a file that is
        // nothing but the extension. Case is ignored, so "Pad.VSTPRESET" counts.
        if (fileName.size() <= extensionBytes || fileName[0] == '.'
            || ::strcasecmp (fileName.c_str() + fileName.size() - extensionBytes, extension) != 0)
            continue;
        const auto stem = fileName.substr (0, fileName.size() - extensionBytes);
        Entry entry { fileName, readableName (stem), juce::CharPointer_UTF8::isValidString (stem.c_str(), (int) stem.size()) };
        if (findFactoryPreset (entry.name) == nullptr && ! SafeFiles::isDirectory (SafeFiles::join (folder, fileName)))
            found.push_back (std::move (entry));
    }
    // compareNatural() ignores case and compares digits as numbers, so "Pad 2" comes before "Pad
    // 10". "Pad" and "pad" tie there and the bytes decide: "Pad" is first, as P is 0x50 and p is
    // 0x70. scan() and existing() both rely on this order to pick the same file.
    std::sort (found.begin(), found.end(), [] (const Entry& a, const Entry& b)
               {
                   const auto order = a.name.compareNatural (b.name);
                   return order != 0 ? order < 0 : a.fileName < b.fileName;
               });
    return found;
}

std::optional<PresetLibrary::Entry> PresetLibrary::existing (const juce::String& name) const
{
    const auto wanted = identity (name);
    for (auto& entry : entries())
        if (identity (entry.name) == wanted)
            return entry;
    return std::nullopt;
}

VstPresetContent PresetLibrary::read (const Entry& entry) const
{
    if (! entry.validUtf8)
    {
        // The display name has lost the real bytes, so no path can be made from it and the file is
        // not opened.
        VstPresetContent content;
        content.problem = "its file name is not valid UTF-8";
        return content;
    }
    return readVstPresetFile (fileNamed (entry.fileName));
}

PresetLibrary::Preset PresetLibrary::examine (const Entry& entry, const Entry* sameName) const
{
    Preset preset { entry.name, entry.validUtf8 ? fileNamed (entry.fileName) : juce::File(), {} };
    // The file is read only when its name is usable and no earlier file claims it. A name that is
    // not UTF-8 skips both tests, because its question marks would otherwise be reported as
    // forbidden characters; read() gives the true reason.
    if (const auto fault = nameFault (entry.name); entry.validUtf8 && fault.isNotEmpty())
        preset.content.problem = "its name " + fault;
    else if (entry.validUtf8 && sameName != nullptr)
        preset.content.problem = "the file " + quoted (readableName (sameName->fileName)) + " has the same name";
    else
        preset.content = read (entry);
    return preset;
}

std::vector<PresetLibrary::Preset> PresetLibrary::scan() const
{
    SafeFiles::removeStaleTemporaries (folderPath());
    const auto all = entries();
    std::map<juce::String, const Entry*> firsts;
    std::vector<Preset> presets;
    for (const auto& entry : all)
    {
        // emplace() leaves an existing key alone, so the map keeps the first file of each name,
        // and later ones are examined against it and listed with a problem. The pointers stay good
        // because the vector does not change during the loop.
        const auto [first, isFirst] = firsts.emplace (identity (entry.name), &entry);
        presets.push_back (examine (entry, isFirst ? nullptr : first->second));
    }
    return presets;
}

std::optional<PresetLibrary::Preset> PresetLibrary::find (const juce::String& name) const
{
    // existing() returns the first file of that name, which is the one scan() lists without a
    // duplicate problem, so there is no other file to pass on.
    if (const auto entry = existing (name))
        return examine (*entry, nullptr);
    return std::nullopt;
}

std::vector<juce::String> PresetLibrary::categories() const
{
    const auto folder = folderPath();
    std::vector<juce::String> found;
    for (auto& fileName : SafeFiles::entryNames (folder))
    {
        const auto name = juce::String::fromUTF8 (fileName.c_str(), (int) fileName.size());
        // The same rules as for preset names, so a name returned here also passes nameProblem()
        // when it is used to open the category. Folders that look like temporaries are left out.
        if (juce::CharPointer_UTF8::isValidString (fileName.c_str(), (int) fileName.size()) && nameFault (name).isEmpty()
            && ! SafeFiles::isTemporaryName (fileName) && SafeFiles::isDirectory (SafeFiles::join (folder, fileName)))
            found.push_back (name);
    }
    std::sort (found.begin(), found.end(), [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
    return found;
}

PresetLibrary PresetLibrary::category (const juce::String& name) const
{
    return PresetLibrary (fileNamed (name.toStdString()));
}

std::optional<PresetLibrary::Preset> PresetLibrary::findListed (const juce::String& listedName) const
{
    // The name is about to become part of a path without having been matched against the folder,
    // so it is checked first.
    if (nameFault (listedName).isEmpty() && findFactoryPreset (listedName) == nullptr)
    {
        const Entry entry { listedName.toStdString() + extension, listedName, true };
        // Only a successful read counts. If the file has gone, cannot be loaded, or has its
        // extension in another case, the search through the folder below finds it or supplies the
        // reason.
        if (auto preset = examine (entry, nullptr); preset.content.ok)
            return preset;
    }
    return find (listedName);
}

juce::String PresetLibrary::nameProblem (const juce::String& name)
{
    const auto fault = nameFault (name);
    return fault.isEmpty() ? juce::String() : "A preset name " + fault + ".";
}

PresetLibrary::Result PresetLibrary::checkNewName (const juce::String& name) const
{
    if (const auto problem = nameProblem (name); problem.isNotEmpty())
        return { Outcome::invalidName, problem };
    // entries() skips files with a factory name, so a preset saved under one would never be
    // listed.
    if (findFactoryPreset (name) != nullptr)
        return { Outcome::factoryName, quoted (name) + " is a factory preset. Please choose another name." };
    return { Outcome::done, {} };
}

PresetLibrary::Result PresetLibrary::cannotWrite (const juce::String& what) const
{
    return { Outcome::cannotWrite, "Velmora cannot " + what + " in the preset folder " + userFolder.getFullPathName()
                                       + ". Check that the folder exists and that you may write to it. "
                                         "Nothing already saved was changed." };
}

// Over the preset's file when it has one, which then takes the name's letter
// case unless another file (saved before case stopped counting) has it.
bool PresetLibrary::store (const std::optional<Entry>& current, const juce::String& name, const juce::MemoryBlock& fileContent) const
{
    const auto folder = folderPath();
    const auto fileName = name.toStdString() + extension;
    // An existing file is written under its present name and renamed afterwards. Saving "Pad" over
    // pad.vstpreset therefore replaces that file and then changes its case; writing straight to
    // the new name could leave both.
    if (! SafeFiles::writeDurably (folder, current.has_value() ? current->fileName : fileName, fileContent.getData(), fileContent.getSize()))
        return false;
    if (current.has_value() && current->fileName != fileName)
        SafeFiles::renameWithoutReplacing (folder, current->fileName, fileName);
    return true;
}

PresetLibrary::Result PresetLibrary::save (const juce::String& name, const juce::MemoryBlock& fileContent, bool overwrite) const
{
    // Checked before anything touches the disk, so a refused name does not even create the folder.
    if (const auto check = checkNewName (name); check.outcome != Outcome::done)
        return check;
    if (! userFolder.createDirectory().wasOk())
        return cannotWrite ("save " + quoted (name));
    SafeFiles::removeStaleTemporaries (folderPath());
    const auto current = existing (name);
    // Nothing has been written yet, so the caller can ask the user and call again with overwrite
    // set.
    if (current.has_value() && ! overwrite)
        return { Outcome::exists, "A preset named " + quoted (current->name) + " already exists. Replace it?" };
    if (! store (current, name, fileContent))
        return cannotWrite ("save " + quoted (name));
    return { Outcome::done, {} };
}

PresetLibrary::Result PresetLibrary::rename (const juce::String& from, const juce::String& to) const
{
    const auto source = existing (from);
    if (! source.has_value())
        return { Outcome::missing, "The preset " + quoted (from) + " is no longer in the preset folder." };
    if (const auto check = checkNewName (to); check.outcome != Outcome::done)
        return check;
    // A change of case only is a rename of the same preset.
    const auto samePreset = identity (source->name) == identity (to);
    if (const auto other = existing (to); other.has_value() && ! samePreset)
        return { Outcome::exists, "A preset named " + quoted (other->name) + " already exists. Please choose another name." };

    // The name is also part of the state inside the file, so the content has to be read and built
    // again. A preset that cannot be read is refused and keeps its file.
    const auto content = read (*source);
    if (! content.ok)
        return { Outcome::cannotRead, "Velmora cannot rename " + quoted (source->name) + ": " + content.problem + "." };
    const auto file = vstPresetFile (presetState (content.values, to), to);
    // A change of case goes over the source's own file. Any other rename writes a new file and
    // removes the old one only after that succeeded, so the preset exists on disk throughout.
    if (! store (samePreset ? source : std::nullopt, to, file))
        return cannotWrite ("rename " + quoted (from));
    // Without the old file gone it would be a copy: the new one goes again.
    if (! samePreset && ! SafeFiles::removeDurably (folderPath(), source->fileName))
    {
        SafeFiles::removeDurably (folderPath(), to.toStdString() + extension);
        return cannotWrite ("rename " + quoted (from));
    }
    return { Outcome::done, {} };
}

PresetLibrary::Result PresetLibrary::remove (const juce::String& name) const
{
    // Answered before the folder is searched, since existing() cannot see such files and would
    // report the preset as missing.
    if (findFactoryPreset (name) != nullptr)
        return { Outcome::factoryName, quoted (name) + " is a factory preset and cannot be deleted." };
    const auto source = existing (name);
    if (! source.has_value())
        return { Outcome::missing, "The preset " + quoted (name) + " is no longer in the preset folder." };
    if (! SafeFiles::removeDurably (folderPath(), source->fileName))
        return cannotWrite ("delete " + quoted (name));
    return { Outcome::done, {} };
}
} // namespace velmora
