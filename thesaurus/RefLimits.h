#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The k-th UF entry of record Id is referred to as k * kUfRefBase + Id.
constexpr int32_t kUfRefBase = 1000000;

// k*1000000 + Id must stay an int32: past 2146 entries a UF reference would overflow,
// so entries beyond that are neither shown as children nor searched.
constexpr int32_t kMaxUfEntries = 2146;

inline int32_t UfEntryCount(const std::vector<std::string>& uf) {
    return uf.size() < static_cast<std::size_t>(kMaxUfEntries) ? static_cast<int32_t>(uf.size())
                                                               : kMaxUfEntries;
}
