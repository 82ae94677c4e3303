#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

namespace velmora::lv2
{
// The data of the host's feature with this URI; null when the host gives none
// (some hosts pass no feature list at all).
inline void* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// No exception may reach the host's C code: a failure is an answer.
template <typename Result, typename Call>
Result fenced (Result onFailure, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return onFailure;
    }
}

template <typename Call>
void fenced (Call&& call) noexcept
{
    try
    {
        call();
    }
    catch (...)
    {
    }
}
} // namespace velmora::lv2
