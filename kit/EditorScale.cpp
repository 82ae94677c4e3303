/*
 * Works out an editor's first zoom from several optional sources and reads decimal settings text
 * strictly. chooseScale passes each present source through usableScale, then limitedScale, and
 * stops at the first usable one.
 */
#include "kit/EditorScale.h"

#include <algorithm>
#include <cmath>

namespace vantel
{
std::optional<float> usableScale (float scale)
{
    // NaN fails every comparison, so the sign test alone would let it through and the clamp would
    // return it unchanged.
    if (! std::isfinite (scale) || scale <= 0.0f)
        return std::nullopt;
    return scale;
}

float limitedScale (float scale)
{
    return std::clamp (scale, ScaleRange::minimum, ScaleRange::maximum);
}

std::optional<double> plainDecimal (std::string_view text)
{
    const auto isBlank = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    if (text.empty() || text.size() > 16)
        return std::nullopt;

    double value = 0.0, unit = 1.0;
    bool point = false, digits = false;
    for (const auto c : text)
    {
        if (c == '.' && ! point)
            point = true;
        else if (c >= '0' && c <= '9')
        {
            digits = true;
            // For "12.5" value runs 1, 12, then unit drops to 0.1 and adds 0.5. A second point
            // matches neither branch and rejects the text.
            if (point)
                value += (unit /= 10.0) * (c - '0');
            else
                value = value * 10.0 + (c - '0');
        }
        else
            return std::nullopt;
    }
    if (! digits)
        return std::nullopt;
    return value;
}

float chooseScale (const ScaleSources& sources)
{
    for (const auto& source : { sources.host, sources.remembered, sources.desktop })
        if (source.has_value())
            if (const auto scale = usableScale (*source))
                return limitedScale (*scale);
    return 1.0f;
}
} // namespace vantel
