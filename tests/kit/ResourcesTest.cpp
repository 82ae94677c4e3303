/*
 * Checks the files embedded in the plug-in against their sources on disk, and the wording and
 * section list of the licences text. A table describes both embedded bundles, so one loop runs the
 * same lookups on each. The remaining tests pin down how names are matched and which components
 * the licences name, in order.
 */
#include <gtest/gtest.h>

#include <VantelAssets.h>
#include <VantelLicenses.h>

#include <juce_core/juce_core.h>

#include <cstring>

namespace
{
using Lookup = const char* (*) (const char*, int&);
using FilenameLookup = const char* (*) (const char*);

// Holds one bundle's generated functions and lists beside the answers expected of them. The
// resource name and source file are compared with entry 0 of the two lists, so this resource has
// to stay first in its bundle.
struct Bundle
{
    const char* label;
    Lookup lookup;
    FilenameLookup filenameLookup;
    const char* const* names;
    const char* const* filenames;
    const char* data;
    int size;
    const char* resourceName;
    const char* sourceFile;
};

const Bundle bundles[] = {
    { "assets", VantelAssets::getNamedResource, VantelAssets::getNamedResourceOriginalFilename,
      VantelAssets::namedResourceList, VantelAssets::originalFilenames, VantelAssets::logo_svg,
      VantelAssets::logo_svgSize, "logo_svg", "logo.svg" },
    { "licenses", VantelLicenses::getNamedResource, VantelLicenses::getNamedResourceOriginalFilename,
      VantelLicenses::namedResourceList, VantelLicenses::originalFilenames, VantelLicenses::thirdpartylicenses_txt,
      VantelLicenses::thirdpartylicenses_txtSize, "thirdpartylicenses_txt", "third-party-licenses.txt" },
};

// Reads from the source tree at run time. A file that cannot be read leaves the block empty, which
// the caller's size assertion catches.
juce::MemoryBlock sourceFile (const char* name)
{
    juce::MemoryBlock block;
    juce::File (VELMORA_SOURCE_DIR).getChildFile ("resources").getChildFile (name).loadFileAsData (block);
    return block;
}

TEST (Resources, NamesGiveTheWholeFileAndNothingElseDoes)
{
    for (const auto& b : bundles)
    {
        SCOPED_TRACE (b.label);
        EXPECT_STREQ (b.names[0], b.resourceName);
        EXPECT_STREQ (b.filenames[0], b.sourceFile);

        const auto file = sourceFile (b.sourceFile);
        ASSERT_GT (file.getSize(), 0u);

        // Starting from -1 shows that the lookup really writes the size, including the 0 it gives
        // for an unknown name.
        int size = -1;
        const auto* data = b.lookup (b.resourceName, size);
        // Compares addresses, not text: the lookup has to return the embedded array itself. The
        // size assertion after it keeps memcmp within both buffers.
        ASSERT_EQ (data, b.data);
        ASSERT_EQ ((size_t) size, file.getSize());
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);

        // The file name is no resource name, and a change of case or a missing last letter finds
        // nothing either.
        for (const char* wrongName : { b.sourceFile, "", "LOGO_SVG", "logo_sv", "nothing" })
        {
            size = -1;
            EXPECT_EQ (b.lookup (wrongName, size), nullptr) << wrongName;
            EXPECT_EQ (size, 0) << wrongName;
        }

        size = -1;
        EXPECT_EQ (b.lookup (nullptr, size), nullptr);
        EXPECT_EQ (size, 0);

        EXPECT_STREQ (b.filenameLookup (b.resourceName), b.sourceFile);
        EXPECT_EQ (b.filenameLookup (b.sourceFile), nullptr);
    }
}

TEST (Resources, NamesAreMatchedByTheirThirtyOneHash)
{
    // Raising one character by 1 and lowering the next by 31 keeps h = 31 h + c.
    int size = 0;
    // From "vg" to "wH", v (118) rises to 119 and g (103) falls to 72: 31 * 118 + 103 and 31 * 119
    // + 72 are both 3761. The data lookup goes by the hash alone and so accepts the altered name,
    // while the file name lookup tells the two apart.
    EXPECT_EQ (VantelAssets::getNamedResource ("logo_swH", size), VantelAssets::logo_svg);
    EXPECT_EQ (size, VantelAssets::logo_svgSize);
    EXPECT_EQ (VantelAssets::getNamedResourceOriginalFilename ("logo_swH"), nullptr);
}

TEST (Resources, LicencesTextHasTheSectionedForm)
{
    const juce::String text (VantelLicenses::thirdpartylicenses_txt, (size_t) VantelLicenses::thirdpartylicenses_txtSize);
    // Has to look at the raw text, since fromLines drops carriage returns along with the line
    // ends.
    EXPECT_FALSE (text.containsChar ('\r'));

    const auto lines = juce::StringArray::fromLines (text);
    ASSERT_GT (lines.size(), 3);
    EXPECT_EQ (lines[0], "THIRD-PARTY LICENSES");
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "This plugin contains the following software.");

    // Sections: a rule, the component's name, a rule.
    const auto rule = juce::String::repeatedString ("=", 40);
    juce::StringArray sections;
    // Slides a three-line window over the text: rule, "JUCE", rule adds "JUCE". A single line
    // between one heading's closing rule and the next opening rule would also be taken as a name.
    // Rules must be exactly 40 signs long, with no trailing spaces.
    for (int i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == rule && lines[i + 2] == rule)
            sections.add (lines[i + 1]);

    // Exactly what the plug-in contains: JUCE with its bundled SDKs, and the system
    // libraries the binary links (FLAC, Ogg Vorbis, curl and WebKit are off; Expat
    // reads saved states); then what the Windows build links in statically besides.
    const juce::StringArray expected { "JUCE",
                                       "Steinberg VST3 SDK",
                                       "PreSonus Plug-In Extensions",
                                       "FreeType",
                                       "libpng",
                                       "libjpeg-turbo (Independent JPEG Group)",
                                       "zlib",
                                       "Expat",
                                       "MinGW-w64 runtime and winpthreads",
                                       "GCC runtime libraries",
                                       "GNU C Library single-precision maths" };
    // Order and spelling count as well as content, so a section added to the text needs its name
    // at the same place in the list above.
    EXPECT_EQ (sections, expected) << sections.joinIntoString (", ");
}
} // namespace
