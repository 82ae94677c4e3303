/*
 * Checks how the editor's scale is chosen and how a desktop scale is read from environment
 * variables, X resources and XSETTINGS bytes. Three of the tests walk a table of inputs and
 * expected results, in which an empty optional stands for a source that offers nothing. XSETTINGS
 * input comes from chained calls on a small byte writer and goes to the parser through a one-line
 * helper. The damage test patches fixed offsets in those bytes, so the writer's layout and the
 * patches have to change together.
 */
#include <gtest/gtest.h>

#include "kit/DesktopScale.h"
#include "kit/EditorScale.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace vantel;

// The first usable source wins, and only the winner is clamped to 0.75..2; with no source left the
// scale is 1. Zero, negative, NaN and infinite values are passed over, not clamped: host -2 with
// desktop 2 gives 2, and a lone infinity gives 1, not 2.
TEST (EditorScale, HostThenRememberedThenDesktopThenDesign)
{
    const auto none = std::optional<float>();
    const struct
    {
        std::optional<float> host, remembered, desktop;
        float chosen;
    } cases[] = {
        { none, none, none, 1.0f },
        { none, none, 2.0f, 2.0f },
        { none, 1.5f, 2.0f, 1.5f },
        { 1.25f, 1.5f, 2.0f, 1.25f },
        { none, none, 2.5f, 2.0f },          // a 250 % desktop gets 200 %
        { none, none, 0.5f, 0.75f },
        { 3.0f, none, none, 2.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.5f, none, 1.5f }, // a broken source is no source
        { -2.0f, none, 2.0f, 2.0f },
        { 0.0f, none, none, 1.0f },
        { std::numeric_limits<float>::infinity(), none, none, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (chooseScale ({ c.host, c.remembered, c.desktop }), c.chosen)
            << c.host.value_or (-1) << " " << c.remembered.value_or (-1) << " " << c.desktop.value_or (-1);
}

// A GDK text that cannot be used falls through to the Qt one: "1.5" with "1.25" gives 1.25.
// Trailing letters spoil a number, as in "2x", while spaces around it do not.
TEST (DesktopSettings, EnvironmentGdkScaleThenQtScaleFactor)
{
    const struct
    {
        const char *gdk, *qt;
        std::optional<float> scale;
    } cases[] = {
        { nullptr, nullptr, std::nullopt }, { "2", nullptr, 2.0f }, { nullptr, "1.5", 1.5f }, { "2", "1.5", 2.0f },
        { "1.5", nullptr, std::nullopt },   // GTK takes whole numbers only
        { "1.5", "1.25", 1.25f },           { "", "", std::nullopt }, { "abc", "2x", std::nullopt },
        { "0", nullptr, std::nullopt },     { "99999999999999999", nullptr, std::nullopt }, { "-2", "-1", std::nullopt },
        { " 2 ", nullptr, 2.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DesktopSettings::fromEnvironment (c.gdk, c.qt), c.scale) << (c.gdk ? c.gdk : "-") << " " << (c.qt ? c.qt : "-");
}

// The scale is the dpi over 96, so 144 gives 1.5. The resource name has to match in full, and the
// last line counts even without a line end.
TEST (DesktopSettings, XftDpiFromTheResources)
{
    const struct
    {
        // A std::string carries its own length, so one case can hold a zero byte. That literal is
        // split because "\02" would be read as a single octal escape; its 13 characters end with
        // the 2.
        std::string resources;
        std::optional<float> scale;
    } cases[] = {
        { "Xft.dpi:\t192\n", 2.0f },
        { "Xcursor.size:\t24\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f },
        { "Xft.dpi: 96", 1.0f },
        { "Xft.dpi:\t120.0\n", 1.25f },
        { "", std::nullopt },
        { "Xft.dpi:\n", std::nullopt },
        { "Xft.dpi:\tlots\n", std::nullopt },
        { "Xft.dpi:\t-192\n", std::nullopt },
        { "Xft.dpi:\t9999999\n", std::nullopt },
        { "*dpi:\t192\n", std::nullopt },
        { "Xft.dpix:\t192\n", std::nullopt },
        { std::string ("Xft.dpi:\t19\0" "2\n", 13), std::nullopt },
        { std::string (100000, 'x') + "\nXft.dpi:\t192", 2.0f },
    };
    // Only the first 40 characters are printed, as one case is over 100000 long.
    for (const auto& c : cases)
        EXPECT_EQ (DesktopSettings::fromResources (c.resources.data(), c.resources.size()), c.scale) << c.resources.substr (0, 40);
    // An empty std::string still has a non-null data pointer, so null needs its own check.
    EXPECT_EQ (DesktopSettings::fromResources (nullptr, 0), std::nullopt);
}

// Builds an XSETTINGS property as a settings daemon writes it.
class XSettingsBytes
{
public:
    // Writes the 12-byte header: byte order and padding at 0, serial at 4, count at 8. The first
    // setting therefore starts at byte 12.
    explicit XSettingsBytes (bool bigEndian = false) : big (bigEndian)
    {
        bytes = { (unsigned char) (big ? 1 : 0), 0, 0, 0 };
        card (4, 7); // serial
        card (4, 0); // count, filled in by add
    }

    XSettingsBytes& integer (const std::string& name, std::int32_t value)
    {
        header (0, name);
        card (4, (std::uint32_t) value);
        return counted();
    }

    XSettingsBytes& string (const std::string& name, const std::string& value)
    {
        header (1, name);
        card (4, (std::uint32_t) value.size());
        bytes.insert (bytes.end(), value.begin(), value.end());
        pad();
        return counted();
    }

    // The value is eight bytes, already a multiple of four, so no padding follows.
    XSettingsBytes& colour (const std::string& name)
    {
        header (2, name);
        bytes.insert (bytes.end(), 8, 0xff);
        return counted();
    }

    // Overwrites the count at byte 8 whether or not it is true. The adding methods continue from
    // the claimed number, so a false claim belongs last in the chain.
    XSettingsBytes& claimCount (std::uint32_t n)
    {
        count = n;
        put (8, 4, n);
        return *this;
    }

    std::vector<unsigned char> bytes;

private:
    // Writes the lowest byte first, or last when big-endian: 7 in four bytes is 07 00 00 00 or 00
    // 00 00 07. The bytes must already exist, which is why card grows the vector before calling
    // this.
    void put (std::size_t at, std::size_t size, std::uint32_t value)
    {
        for (std::size_t i = 0; i < size; ++i)
            bytes[at + (big ? size - 1 - i : i)] = (unsigned char) (value >> (8 * i));
    }

    void card (std::size_t size, std::uint32_t value)
    {
        bytes.insert (bytes.end(), size, 0);
        put (bytes.size() - size, size, value);
    }

    void pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back (0);
    }

    // Type, a zero byte, a two-byte name length, the name padded to four, then the change serial.
    // The length leaves out the padding: "Xft/DPI" counts 7 but takes 8 bytes, which puts the
    // value of a first setting at byte 28.
    void header (unsigned char type, const std::string& name)
    {
        bytes.push_back (type);
        bytes.push_back (0);
        card (2, (std::uint32_t) name.size());
        bytes.insert (bytes.end(), name.begin(), name.end());
        pad();
        card (4, 1); // last change
    }

    XSettingsBytes& counted() { return claimCount (count + 1); }

    bool big;
    std::uint32_t count = 0;
};

std::optional<float> read (const std::vector<unsigned char>& b) { return DesktopSettings::fromXSettings (b.data(), b.size()); }

// Xft/DPI holds 1024ths of a dpi, so 144 * 1024 is 144 dpi, or 1.5. A window factor of 1 does not
// hide the dpi: together with 120 dpi the result is 1.25.
TEST (DesktopSettings, XSettingsWindowScalingFactorThenXftDpi)
{
    EXPECT_EQ (read (XSettingsBytes().integer ("Gdk/WindowScalingFactor", 2).bytes), 2.0f);
    EXPECT_EQ (read (XSettingsBytes (true).integer ("Gdk/WindowScalingFactor", 2).bytes), 2.0f);
    EXPECT_EQ (read (XSettingsBytes().integer ("Xft/DPI", 144 * 1024).bytes), 1.5f);
    EXPECT_EQ (read (XSettingsBytes().string ("Net/ThemeName", "Adwaita").colour ("Gtk/Colour").integer ("Xft/DPI", 192 * 1024).bytes), 2.0f);
    EXPECT_EQ (read (XSettingsBytes().integer ("Gdk/WindowScalingFactor", 1).integer ("Xft/DPI", 120 * 1024).bytes), 1.25f);
    EXPECT_EQ (read (XSettingsBytes().integer ("Xft/DPI", 192 * 1024).integer ("Gdk/WindowScalingFactor", 2).bytes), 2.0f);
    EXPECT_EQ (read (XSettingsBytes().string ("Net/ThemeName", "Adwaita").bytes), std::nullopt);
}

TEST (DesktopSettings, DamagedXSettingsGiveNothingBeyondWhatWasWhole)
{
    const auto whole = XSettingsBytes().integer ("Xft/DPI", 192 * 1024).bytes;
    // The block is 32 bytes and its value fills the last four, so each shorter prefix lacks at
    // least one byte of it.
    for (std::size_t n = 0; n < whole.size(); ++n)
    {
        const std::vector<unsigned char> cut (whole.begin(), whole.begin() + (long) n);
        EXPECT_EQ (read (cut), std::nullopt) << n;
    }

    auto tooMany = XSettingsBytes().integer ("Xft/DPI", 192 * 1024);
    EXPECT_EQ (read (tooMany.claimCount (0xffffffff).bytes), 2.0f) << "a count beyond the bytes reads what is there";

    auto badType = XSettingsBytes().integer ("Xft/DPI", 192 * 1024).bytes;
    // Byte 12 is the type of the first setting. The parser cannot know the length of an unknown
    // type's value, so nothing is read from it.
    badType[12] = 7;
    EXPECT_EQ (read (badType), std::nullopt);

    auto longName = XSettingsBytes().integer ("Xft/DPI", 192 * 1024).bytes;
    // Bytes 14 and 15 are the name length, now 65535 in a 32-byte block.
    longName[14] = longName[15] = 0xff;
    EXPECT_EQ (read (longName), std::nullopt);

    auto hugeString = XSettingsBytes().string ("Net/ThemeName", "x").integer ("Xft/DPI", 192 * 1024).bytes;
    // The 13-character name ends at byte 29 and is padded to 32; the change serial follows, so the
    // string's length is at 36. The intact dpi setting behind it can no longer be reached.
    std::memset (hugeString.data() + 36, 0xff, 4);
    EXPECT_EQ (read (hugeString), std::nullopt);

    // These blocks are whole; it is the values that are out of range.
    EXPECT_EQ (read (XSettingsBytes().integer ("Xft/DPI", -1).bytes), std::nullopt);
    EXPECT_EQ (read (XSettingsBytes().integer ("Gdk/WindowScalingFactor", 1000).bytes), std::nullopt);
    EXPECT_EQ (DesktopSettings::fromXSettings (nullptr, 100), std::nullopt);
}
} // namespace
