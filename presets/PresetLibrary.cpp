/*
 * Turns the files of one folder into presets and carries out saving, renaming and deleting on
 * them. Lookups start from a fresh, sorted listing of the folder, in which the first file of a
 * given identity stands for the preset, so reading and editing agree on which file is meant. No
 * listing is cached, so a file changed by a host is seen at the next call. Edits check names
 * first, then the folder, and write last; a refusal comes back as a Result with the text for the
 * user.
 */
#include "presets/PresetLibrary.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/PresetFolders.h"
#include "presets/PresetName.h"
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
const size_t extensionBytes = std::strlen (PresetName::extension);

// Invalid bytes shown as question marks, so the browser can still name the file.
juce::String readableName (const std::string& bytes)
{
    if (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size()))
        return juce::String::fromUTF8 (bytes.c_str(), (int) bytes.size());
    // Replaced byte by byte, so a two-byte character in an otherwise broken name shows as two
    // question marks. Different files can end up with the same readable name, which is why the raw
    // bytes are kept beside it.
    juce::String name;
    for (auto c : bytes)
        name += (unsigned char) c < 0x80 ? juce::String::charToString ((juce::juce_wchar) c) : juce::String ("?");
    return name;
}

VstPresetContent unreadable (Result::Outcome why, const juce::String& problem)
{
    VstPresetContent content;
    content.status = Result::fail (why, problem);
    return content;
}

using PresetName::identity;
} // namespace

// A .vstpreset file's name as the folder has it, and the preset's name it makes.
struct PresetLibrary::FileName
{
    std::string fileName;
    juce::String name;
    // When false, name is for display only and no juce::File may be built from fileName.
    bool validUtf8;
};

PresetLibrary::PresetLibrary (juce::File folder, juce::String category)
    : userFolder (std::move (folder)), categoryName (std::move (category))
{
}

juce::File PresetLibrary::defaultFolder()
{
    return PresetFolders::user();
}

std::string PresetLibrary::folderPath() const
{
    return userFolder.getFullPathName().toStdString();
}

// The bytes must be valid UTF-8, so callers holding a listed entry look at validUtf8 first.
juce::File PresetLibrary::fileNamed (const std::string& fileName) const
{
    const auto path = SafeFiles::join (folderPath(), fileName);
    return juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size()));
}

juce::File PresetLibrary::fileFor (const juce::String& name) const
{
    // A file already there wins, with its own spelling: asking for "Warm" gives warm.vstpreset if
    // that is what the folder holds.
    if (const auto entry = existing (name); entry.has_value() && entry->validUtf8)
        return fileNamed (entry->fileName);
    if (PresetName::check (name).failed())
        return {};
    return fileNamed (name.toStdString() + PresetName::extension);
}

// Raw names, so that a name that is not UTF-8 is seen as such. Sorted by name
// and then by bytes: the first of names equal but for case is the preset.
std::vector<PresetLibrary::FileName> PresetLibrary::fileNames() const
{
    const auto folder = folderPath();
    std::vector<FileName> found;
    for (auto& fileName : SafeFiles::entryNames (folder))
    {
        // The length test comes first because the pointer arithmetic after it relies on it. It
        // also drops a file that is nothing but the extension, while the extension itself may be
        // in any letter case.
        if (fileName.size() <= extensionBytes || fileName[0] == '.'
            || ::strcasecmp (fileName.c_str() + fileName.size() - extensionBytes, PresetName::extension) != 0)
            continue;
        const auto stem = fileName.substr (0, fileName.size() - extensionBytes);
        FileName entry { fileName, readableName (stem), juce::CharPointer_UTF8::isValidString (stem.c_str(), (int) stem.size()) };
        // The directory test asks the disk, so it runs only for names that passed everything else.
        if (findFactoryPreset (entry.name) == nullptr && ! SafeFiles::isDirectory (SafeFiles::join (folder, fileName)))
            found.push_back (std::move (entry));
    }
    std::sort (found.begin(), found.end(), [] (const FileName& a, const FileName& b)
               {
                   // Natural order puts "Pad 2" before "Pad 10" and ignores case. "Warm" and
                   // "warm" therefore compare equal, and the bytes put the capital first, whatever
                   // order the folder was read in.
                   const auto order = a.name.compareNatural (b.name);
                   return order != 0 ? order < 0 : a.fileName < b.fileName;
               });
    return found;
}

// Lists the folder anew on each call and takes the first match in sorted order, the same file
// scan() treats as the preset.
std::optional<PresetLibrary::FileName> PresetLibrary::existing (const juce::String& name) const
{
    const auto wanted = identity (name);
    for (auto& entry : fileNames())
        if (identity (entry.name) == wanted)
            return entry;
    return std::nullopt;
}

VstPresetContent PresetLibrary::read (const FileName& entry) const
{
    if (! entry.validUtf8)
        return unreadable (Result::Outcome::invalidName, "its file name is not valid UTF-8");
    return readVstPresetFile (fileNamed (entry.fileName));
}

// Gives the first reason that applies: a faulty name, then a twin listed earlier, then whatever
// reading the file reports. A name that is not UTF-8 skips the first two and gets its reason from
// read(). The file is set even if the preset cannot be loaded, so it can still be located.
Preset PresetLibrary::examine (const FileName& entry, const FileName* sameName) const
{
    Preset preset;
    preset.kind = categoryName.isEmpty() ? PresetKind::user : PresetKind::category;
    preset.name = entry.name;
    preset.category = categoryName;
    preset.file = entry.validUtf8 ? fileNamed (entry.fileName) : juce::File();
    if (const auto fault = PresetName::fault (entry.name); entry.validUtf8 && fault.isNotEmpty())
        preset.content = unreadable (Result::Outcome::invalidName, "its name " + fault);
    else if (entry.validUtf8 && sameName != nullptr)
        preset.content = unreadable (Result::Outcome::exists, "the file " + quoted (readableName (sameName->fileName)) + " has the same name");
    else
        preset.content = read (entry);
    return preset;
}

std::vector<Preset> PresetLibrary::scan() const
{
    const auto all = fileNames();
    // Points into all, which must not change while the map is in use.
    std::map<juce::String, const FileName*> firsts;
    std::vector<Preset> presets;
    for (const auto& entry : all)
    {
        // emplace keeps the entry already there, so with "Warm" and "warm" the second gets a
        // pointer to the first and is listed as having the same name as that file.
        const auto [first, isFirst] = firsts.emplace (identity (entry.name), &entry);
        presets.push_back (examine (entry, isFirst ? nullptr : first->second));
    }
    return presets;
}

std::optional<Preset> PresetLibrary::find (const juce::String& name) const
{
    // existing() returns the first of its name, so there is no earlier twin to report.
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
        // The tests on the name come before the one that asks the disk. Save temporaries are left
        // out even if they are folders.
        if (juce::CharPointer_UTF8::isValidString (fileName.c_str(), (int) fileName.size()) && PresetName::fault (name).isEmpty()
            && ! SafeFiles::isTemporaryName (fileName) && SafeFiles::isDirectory (SafeFiles::join (folder, fileName)))
            found.push_back (name);
    }
    std::sort (found.begin(), found.end(), [] (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; });
    return found;
}

PresetLibrary PresetLibrary::category (const juce::String& name) const
{
    // The name serves twice: as the subfolder's path and as the category that examine() puts on
    // each preset.
    return PresetLibrary (fileNamed (name.toStdString()), name);
}

void PresetLibrary::removeStaleTemporaries() const
{
    SafeFiles::removeStaleTemporaries (folderPath());
}

// Tries the one file the name should have and reads just that. If it does not load, for instance
// because the extension on disk is in capitals on a case-sensitive file system, the full search
// decides and supplies the reason.
std::optional<Preset> PresetLibrary::findListed (const juce::String& listedName) const
{
    if (PresetName::fault (listedName).isEmpty() && findFactoryPreset (listedName) == nullptr)
    {
        const FileName entry { listedName.toStdString() + PresetName::extension, listedName, true };
        if (auto preset = examine (entry, nullptr); preset.loadable())
            return preset;
    }
    return find (listedName);
}

Result PresetLibrary::checkNewName (const juce::String& name) const
{
    if (const auto check = PresetName::check (name); check.failed())
        return check;
    // fileNames() leaves out files named like a factory preset, so one saved under such a name
    // would never be listed.
    if (findFactoryPreset (name) != nullptr)
        return Result::fail (Result::Outcome::factoryName, quoted (name) + " is a factory preset. Please choose another name.");
    return Result::ok();
}

// Decides from the factory table alone, without looking at the folder.
Result PresetLibrary::mayEdit (const juce::String& name, Edit edit)
{
    if (findFactoryPreset (name) == nullptr)
        return Result::ok();
    return Result::fail (Result::Outcome::factoryName, quoted (name) + (edit == Edit::rename
                                                                            ? " is a factory preset and cannot be renamed. Use Save As to keep a copy under another name."
                                                                            : " is a factory preset and cannot be deleted."));
}

Result PresetLibrary::cannotWrite (const juce::String& what) const
{
    return { Result::Outcome::cannotWrite, "Velmora cannot " + what + " in the preset folder " + userFolder.getFullPathName()
                                       + ". Check that the folder exists and that you may write to it. "
                                         "Nothing already saved was changed." };
}

// Over the preset's file when it has one, which then takes the name's letter
// case unless another file (saved before case stopped counting) has it.
bool PresetLibrary::store (const std::optional<FileName>& current, const juce::String& name, const juce::MemoryBlock& fileContent) const
{
    const auto folder = folderPath();
    const auto fileName = name.toStdString() + PresetName::extension;
    // The content goes to the existing file's own name first and the spelling is changed
    // afterwards: saving "Warm" over warm.vstpreset writes that file, then renames it. If the
    // rename does not happen, the preset is still saved under its old spelling, so the answer is
    // true either way.
    if (! SafeFiles::writeDurably (folder, current.has_value() ? current->fileName : fileName, fileContent.getData(), fileContent.getSize()))
        return false;
    if (current.has_value() && current->fileName != fileName)
        SafeFiles::renameWithoutReplacing (folder, current->fileName, fileName);
    return true;
}

// The name is checked before the folder is created, so a refused name leaves no trace on disk.
Result PresetLibrary::save (const juce::String& name, const juce::MemoryBlock& fileContent, bool overwrite) const
{
    if (const auto check = checkNewName (name); check.failed())
        return check;
    if (! userFolder.createDirectory().wasOk())
        return cannotWrite ("save " + quoted (name));
    removeStaleTemporaries();
    const auto current = existing (name);
    // Nothing has been written yet, so the caller can ask the user and call again with overwrite
    // set. The question uses the spelling on disk, not the one typed.
    if (current.has_value() && ! overwrite)
        return Result::fail (Result::Outcome::exists, "A preset named " + quoted (current->name) + " already exists. Replace it?");
    if (! store (current, name, fileContent))
        return cannotWrite ("save " + quoted (name));
    return Result::ok();
}

Result PresetLibrary::rename (const juce::String& from, const juce::String& to) const
{
    if (const auto refusal = mayEdit (from, Edit::rename); refusal.failed())
        return refusal;
    const auto source = existing (from);
    if (! source.has_value())
        return Result::fail (Result::Outcome::missing, "The preset " + quoted (from) + " is no longer in the preset folder.");
    if (const auto check = checkNewName (to); check.failed())
        return check;
    // A change of case only is a rename of the same preset.
    const auto samePreset = identity (source->name) == identity (to);
    if (const auto other = existing (to); other.has_value() && ! samePreset)
        return Result::fail (Result::Outcome::exists, "A preset named " + quoted (other->name) + " already exists. Please choose another name.");

    // The values must be read before anything is written, because the new file is built from them.
    // A preset that cannot be read therefore cannot be renamed, and its file stays untouched.
    const auto content = read (*source);
    if (! content.ok())
        return Result::fail (Result::Outcome::cannotRead, "Velmora cannot rename " + quoted (source->name) + ": " + content.status.message + ".");
    const auto file = vstPresetFile (presetState (content.values, to), to);
    // For a change of case the source file itself is written over. Otherwise a second file is made
    // while the old one still exists, so an interruption between the two steps leaves both and not
    // neither.
    if (! store (samePreset ? source : std::nullopt, to, file))
        return cannotWrite ("rename " + quoted (from));
    // Without the old file gone it would be a copy: the new one goes again.
    if (! samePreset && ! SafeFiles::removeDurably (folderPath(), source->fileName))
    {
        SafeFiles::removeDurably (folderPath(), to.toStdString() + PresetName::extension);
        return cannotWrite ("rename " + quoted (from));
    }
    return Result::ok();
}

// Deletes one file, the first of its identity. If the folder also holds a twin that differs in
// case, that one is the preset from the next listing on.
Result PresetLibrary::remove (const juce::String& name) const
{
    if (const auto refusal = mayEdit (name, Edit::remove); refusal.failed())
        return refusal;
    const auto source = existing (name);
    if (! source.has_value())
        return Result::fail (Result::Outcome::missing, "The preset " + quoted (name) + " is no longer in the preset folder.");
    if (! SafeFiles::removeDurably (folderPath(), source->fileName))
        return cannotWrite ("delete " + quoted (name));
    return Result::ok();
}
} // namespace velmora
