#pragma once
// The heap's high-water mark while one input is read, against a bound that fits the reader:
// memory must stay proportional to the file handed in (k bytes per file byte plus a
// constant), or a small file could make the program take gigabytes. Counted through the
// sanitizer allocator's hooks, so it sees every malloc and new of the reader.
#include "fuzz/FuzzSupport.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

namespace memory {

inline std::atomic<int64_t> current{0};
inline std::atomic<int64_t> peak{0};

inline void OnMalloc(const volatile void*, std::size_t size) {
    const int64_t now = current.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
}

inline void OnFree(const volatile void* pointer) {
    const void* p = const_cast<const void*>(pointer);
    if (p != nullptr && __sanitizer_get_ownership(p)) {
        current.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
    }
}

inline const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;

} // namespace memory

// Checks, when it goes out of scope, that the heap grew by at most perByte * fileBytes + fixed
// bytes since it was made. LUMO_FUZZ_MEMORY_LOG=1 prints every input's growth instead, to
// fit a bound.
class MemoryBound {
public:
    MemoryBound(std::size_t fileBytes, int64_t perByte, int64_t fixed)
        : bytes(static_cast<int64_t>(fileBytes)), limit(perByte * bytes + fixed),
          start(memory::current.load()) {
        if (!memory::installed) {
            std::fprintf(stderr, "fuzz: no allocator hooks\n");
            std::abort();
        }
        memory::peak.store(start);
    }
    MemoryBound(const MemoryBound&) = delete;
    MemoryBound& operator=(const MemoryBound&) = delete;
    ~MemoryBound() {
        const int64_t grown = memory::peak.load() - start;
        static const bool log = std::getenv("LUMO_FUZZ_MEMORY_LOG") != nullptr;
        if (log) {
            std::fprintf(stderr, "memory: %lld bytes for %lld\n", static_cast<long long>(grown),
                         static_cast<long long>(bytes));
            return;
        }
        if (grown > limit) {
            Finding(("memory grew by " + std::to_string(grown) + " bytes on a file of " +
                     std::to_string(bytes) + " (bound " + std::to_string(limit) + ")")
                        .c_str());
        }
    }

private:
    int64_t bytes;
    int64_t limit;
    int64_t start;
};

} // namespace fuzz
