/*
 * Recognises a write's temporary file by its prefix and suffix with at least one character between
 * them, so ".velmora-.tmp" alone does not count.
 */
#include "presets/SafeFilesShared.h"

namespace velmora::SafeFiles
{
bool isTemporaryName (const std::string& name)
{
    using shared::temporaryPrefix, shared::temporarySuffix;
    return name.size() > temporaryPrefix.size() + temporarySuffix.size() && name.compare (0, temporaryPrefix.size(), temporaryPrefix) == 0
           && name.compare (name.size() - temporarySuffix.size(), temporarySuffix.size(), temporarySuffix) == 0;
}
} // namespace velmora::SafeFiles
