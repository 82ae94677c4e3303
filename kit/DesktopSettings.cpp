/*
 * Turns desktop settings from three sources into a scale: environment strings, X resource text and
 * the binary XSETTINGS property. Each public function parses its own source and passes the number
 * through plausible(), which drops what lies outside 0.25 to 16. Reader walks the binary form and
 * checks the remaining length before each read, while readSetting() takes one record at a time
 * from it. No state is kept between calls.
 */
#include "kit/DesktopScale.h"

#include "kit/EditorScale.h"

#include <cstdint>
#include <string_view>

namespace vantel::DesktopSettings
{
namespace
{
// The dpi that counts as scale 1, so 144 dpi gives 1.5.
constexpr double referenceDpi = 96.0;
// Beyond these no desktop is set up; such a value is a mistake, not a scale.
constexpr double smallestScale = 0.25;
constexpr double largestScale = 16.0;

std::optional<float> plausible (double scale)
{
    if (scale < smallestScale || scale > largestScale)
        return std::nullopt;
    return (float) scale;
}

std::string_view trimmed (std::string_view text)
{
    const auto isBlank = [] (char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    return text;
}

// Reads the XSETTINGS wire format in the byte order its first byte names.
class Reader
{
public:
    Reader (const unsigned char* b, std::size_t n) : bytes (b), length (n) {}

    bool skip (std::size_t n)
    {
        // position never passes length, so this subtraction cannot wrap, whereas position + n
        // could for a huge n.
        if (n > length - position)
            return false;
        position += n;
        return true;
    }

    std::optional<std::uint32_t> card (std::size_t size)
    {
        if (size > length - position)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
        {
            // The bytes 01 02 read as 0x0102 when bigEndian is set and as 0x0201 otherwise. A size
            // above 4 would push the first bytes out of value.
            const auto byte = bytes[position + (bigEndian ? i : size - 1 - i)];
            value = value << 8 | byte;
        }
        position += size;
        return value;
    }

    std::optional<std::string_view> text (std::size_t n)
    {
        if (n > length - position)
            return std::nullopt;
        // The view points into the property's bytes and lives only as long as they do.
        const std::string_view result (reinterpret_cast<const char*> (bytes + position), n);
        position += n;
        return result;
    }

    bool bigEndian = false;

private:
    const unsigned char* bytes;
    std::size_t length;
    std::size_t position = 0;
};

// Rounds up to a multiple of 4, as the format pads its strings: 5 becomes 8, and 8 stays 8.
constexpr std::size_t padded (std::size_t n) { return (n + 3) & ~std::size_t { 3 }; }

struct XSettingsValues
{
    std::optional<std::int32_t> windowScalingFactor, xftDpi;
};

// False on any malformed setting: what was read before it stands.
bool readSetting (Reader& in, XSettingsValues& values)
{
    const auto type = in.card (1);
    const auto nameLength = in.skip (1) ? in.card (2) : std::nullopt;
    const auto name = nameLength ? in.text (*nameLength) : std::nullopt;
    // A name exists only if nameLength does, so testing it first allows the dereference. The last
    // 4 bytes skipped are the setting's change serial.
    if (! type || ! name || ! in.skip (padded (*nameLength) - *nameLength) || ! in.skip (4))
        return false;

    switch (*type)
    {
        case 0:
        {
            const auto value = in.card (4);
            if (! value)
                return false;
            // Read as signed, 0xffffffff becomes -1, which fromXSettings() passes over.
            const auto signedValue = (std::int32_t) *value;
            if (*name == "Gdk/WindowScalingFactor")
                values.windowScalingFactor = signedValue;
            else if (*name == "Xft/DPI")
                values.xftDpi = signedValue;
            return true;
        }
        case 1:
        {
            const auto valueLength = in.card (4);
            // The limit is tested before padded(), whose addition could wrap for a huge length
            // where size_t has 32 bits.
            return valueLength && *valueLength <= 0xffff && in.skip (padded (*valueLength));
        }
        case 2: return in.skip (8);
        // The length of an unknown type is unknown too, so the next setting cannot be found.
        default: return false;
    }
}
} // namespace

std::optional<float> fromEnvironment (const char* gdkScale, const char* qtScaleFactor)
{
    if (gdkScale != nullptr)
    {
        // GTK takes whole numbers only.
        const auto value = plainDecimal (gdkScale);
        const auto scale = value ? plausible (*value) : std::nullopt;
        // A value of 1.5 is passed over here and leaves the choice to qtScaleFactor, while a plain
        // 1 is returned and ends the search.
        if (scale && *scale == (float) (int) *scale)
            return scale;
    }
    if (qtScaleFactor != nullptr)
        if (const auto value = plainDecimal (qtScaleFactor))
            return plausible (*value);
    return std::nullopt;
}

std::optional<float> fromResources (const char* resources, std::size_t length)
{
    if (resources == nullptr)
        return std::nullopt;

    std::string_view rest (resources, length);
    while (! rest.empty())
    {
        const auto end = rest.find ('\n');
        const auto line = rest.substr (0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr (end + 1);

        const auto colon = line.find (':');
        // A line whose value does not parse is passed over, but the first one that parses decides,
        // even when plausible() then rejects it.
        if (colon != std::string_view::npos && trimmed (line.substr (0, colon)) == "Xft.dpi")
            if (const auto dpi = plainDecimal (line.substr (colon + 1)))
                return plausible (*dpi / referenceDpi);
    }
    return std::nullopt;
}

std::optional<float> fromXSettings (const unsigned char* bytes, std::size_t length)
{
    if (bytes == nullptr || length < 12)
        return std::nullopt;

    Reader in (bytes, length);
    in.bigEndian = bytes[0] == 1;
    in.skip (8);
    const auto count = in.card (4);

    XSettingsValues values;
    auto remaining = count.value_or (0);
    // An overlarge count does no harm to the loop, since readSetting() fails once the bytes run
    // out.
    while (remaining-- > 0 && readSetting (in, values))
        continue;

    if (values.windowScalingFactor && *values.windowScalingFactor > 1)
        return plausible (*values.windowScalingFactor);
    // For example, 147456 / 1024 is 144 dpi, a scale of 1.5.
    if (values.xftDpi && *values.xftDpi > 0)
        return plausible (*values.xftDpi / 1024.0 / referenceDpi);
    return std::nullopt;
}
} // namespace vantel::DesktopSettings
