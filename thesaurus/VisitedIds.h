#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

// Ids met on a walk up a `bt` or `prednaslov` chain. Real chains are a handful of
// records long, so a short array covers them; a set takes over for damaged data.
class VisitedIds {
public:
    // False when `id` was already on the chain.
    bool Insert(int32_t id) {
        if (count < kSmall) {
            for (std::size_t i = 0; i < count; ++i) {
                if (small[i] == id) {
                    return false;
                }
            }
            small[count++] = id;
            return true;
        }
        if (big.empty()) {
            big.insert(small, small + kSmall);
        }
        return big.insert(id).second;
    }

private:
    static constexpr std::size_t kSmall = 16;
    int32_t small[kSmall] = {};
    std::size_t count = 0;
    std::unordered_set<int32_t> big;
};
