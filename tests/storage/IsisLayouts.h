/*
 * Relayout reads a little-endian master and cross-reference pair held in strings and builds new
 * buffers with the chosen byte order and leader size, which replace the arguments at the end. It
 * walks the cross-reference rather than the master, so records are appended in pointer order, and
 * each positive pointer is rewritten to its record's new place. LayoutGet reads source values and
 * LayoutPut writes target ones.
 */
#pragma once
// Rewrites a classic CDS/ISIS pair (as CISISWriter builds it) in the layouts other ISIS
// builds wrote: big-endian integers, a leader with MFBWB aligned to 4 bytes, or both.

#include <cstdint>
#include <string>

namespace fixtures {

// Reads little-endian only, from the highest byte down. The unsigned char cast stops bytes from
// 0x80 up being sign-extended into v.
inline uint32_t LayoutGet(const std::string& bytes, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

// Overwrites bytes in place, so the string must already reach at + width. 0x0102 in width 2
// becomes 01 02 when big-endian (shifts 8, 0) and 02 01 otherwise.
inline void LayoutPut(std::string& bytes, size_t at, int width, uint32_t value, bool bigEndian) {
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> shift) & 0xff);
    }
}

inline void Relayout(std::string& master, std::string& crossReference, bool bigEndian,
                     bool aligned) {
    constexpr size_t kBlock = 512;
    const size_t leaderSize = aligned ? 20 : 18;
    std::string mst(64, '\0');
    LayoutPut(mst, 0, 4, LayoutGet(master, 0, 4), bigEndian);
    LayoutPut(mst, 4, 4, LayoutGet(master, 4, 4), bigEndian);
    LayoutPut(mst, 8, 4, LayoutGet(master, 8, 4), bigEndian);
    LayoutPut(mst, 12, 2, LayoutGet(master, 12, 2), bigEndian);
    LayoutPut(mst, 14, 2, LayoutGet(master, 14, 2), bigEndian);
    std::string xrf(crossReference.size(), '\0');
    for (size_t block = 0; block < crossReference.size() / kBlock; ++block) {
        const size_t at = block * kBlock;
        LayoutPut(xrf, at, 4, LayoutGet(crossReference, at, 4), bigEndian);
        for (size_t k = 0; k < 127; ++k) {
            // Signed, so a negative entry fails the test below and, like zero, is passed on
            // unchanged.
            const auto pointer = static_cast<int32_t>(LayoutGet(crossReference, at + 4 + 4 * k, 4));
            uint32_t moved = static_cast<uint32_t>(pointer);
            if (pointer > 0) {
                // A pointer holds the 1-based block times 2048 plus the offset in that block: 2112
                // gives block 1, offset 64, so byte 64.
                const size_t from = (static_cast<size_t>(pointer >> 11) - 1) * kBlock +
                                    (static_cast<size_t>(pointer) & 511);
                const uint32_t nvf = LayoutGet(master, from + 14, 2);
                const uint32_t base = LayoutGet(master, from + 12, 2);
                const uint32_t length = LayoutGet(master, from + 4, 2);
                // Rounds up to an even length: leader 20, two fields and 5 data bytes make 37,
                // stored as 38.
                const size_t newLength = (leaderSize + 6 * nvf + (length - base) + 1) & ~size_t{1};
                size_t to = mst.size();
                if (to % kBlock + leaderSize > kBlock) {
                    to += kBlock - to % kBlock; // leaders stay inside a block
                }
                mst.resize(to + newLength, '\0');
                const size_t gap = aligned ? 2 : 0;
                LayoutPut(mst, to, 4, LayoutGet(master, from, 4), bigEndian);
                LayoutPut(mst, to + 4, 2, static_cast<uint32_t>(newLength), bigEndian);
                LayoutPut(mst, to + 6 + gap, 4, LayoutGet(master, from + 6, 4), bigEndian);
                LayoutPut(mst, to + 10 + gap, 2, LayoutGet(master, from + 10, 2), bigEndian);
                LayoutPut(mst, to + 12 + gap, 2, static_cast<uint32_t>(leaderSize + 6 * nvf),
                          bigEndian);
                LayoutPut(mst, to + 14 + gap, 2, nvf, bigEndian);
                LayoutPut(mst, to + 16 + gap, 2, LayoutGet(master, from + 16, 2), bigEndian);
                // Directory entries are three 16-bit numbers each. Their values need no change
                // although the base moves, since field positions count from the base.
                for (size_t i = 0; i < 6 * nvf; i += 2) {
                    LayoutPut(mst, to + leaderSize + i, 2, LayoutGet(master, from + 18 + i, 2),
                              bigEndian);
                }
                mst.replace(to + leaderSize + 6 * nvf, length - base, master, from + base,
                            length - base);
                moved = static_cast<uint32_t>((to / kBlock + 1) * 2048 + to % kBlock);
            }
            LayoutPut(xrf, at + 4 + 4 * k, 4, moved, bigEndian);
        }
    }
    mst.resize((mst.size() + kBlock - 1) / kBlock * kBlock, '\0');
    master = std::move(mst);
    crossReference = std::move(xrf);
}

} // namespace fixtures
