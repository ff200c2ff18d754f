/*
 * Decodes records from two caller-owned streams or from memory images of them. Setting the streams
 * measures both files and resets all state; the layout is then found on first need and governs
 * every later integer. Records are reached by MFN, which needs the control record read first
 * because LastMfn is 0 until then, or by walking the cross-reference blocks and passing each
 * pointer's position to ReadRecordAt. Both ways check the leader against the file size before
 * using its lengths. The work buffers are shared between calls, so one object cannot serve two
 * threads at once.
 */
#include "storage/ISISDatabase.h"

#include <cstring>

#include <charconv>

#include <algorithm>
#include <limits>

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. Bytes 01 02
// 00 00 give 513 little-endian and 16908288 big-endian.
int32_t GetInt32(const char* p, bool bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    const uint32_t v =
        bigEndian ? static_cast<uint32_t>(b[3]) | static_cast<uint32_t>(b[2]) << 8 |
                        static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[0]) << 24
                  : static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                        static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return static_cast<int32_t>(v);
}

int16_t GetInt16(const char* p, bool bigEndian) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int16_t>(
        static_cast<uint16_t>(bigEndian ? b[1] | b[0] << 8 : b[0] | b[1] << 8));
}

// The gap moves every field after MFRL: MFBWB sits at 6 or 8, STATUS at 16 or 18. The caller must
// supply 18 or 20 bytes accordingly.
CISISDatabase::CLeader DecodeLeaderAs(const CISISDatabase::CLayout& layout, const char* p) {
    const bool be = layout.bigEndian;
    const int gap = layout.aligned ? 2 : 0;
    CISISDatabase::CLeader leader;
    leader.MFN = GetInt32(p, be);
    leader.MFRL = GetInt16(p + 4, be);
    leader.MFBWB = GetInt32(p + 6 + gap, be);
    leader.MFBWP = GetInt16(p + 10 + gap, be);
    leader.BASE = GetInt16(p + 12 + gap, be);
    leader.NVF = GetInt16(p + 14 + gap, be);
    leader.STATUS = GetInt16(p + 16 + gap, be);
    return leader;
}

int64_t StreamSize(std::istream* stream) {
    if (stream == nullptr) {
        return 0;
    }
    // A stream left at end of file or in a failed state would refuse the seek. A stream that
    // cannot tell its end counts as empty, so later reads with a nonzero count fail the range
    // check.
    stream->clear();
    stream->seekg(0, std::ios::end);
    const std::streamoff end = stream->tellg();
    stream->clear();
    stream->seekg(0, std::ios::beg);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

bool EntryFits(const CISISDatabase::CDirEntry& entry, int64_t dataLength) {
    return entry.POS >= 0 && entry.LEN >= 0 &&
           static_cast<int64_t>(entry.POS) + entry.LEN <= dataLength;
}

// A real record never shares field bytes: entries that overlap or repeat are damage, and
// would make what is read of a record a multiple of its data area.
bool EntriesDisjoint(const CISISDatabase::CDirEntry* entries, int32_t count,
                     std::vector<std::pair<int32_t, int32_t>>& spans) {
    spans.clear();
    for (int32_t i = 0; i < count; ++i) {
        // Empty fields occupy no bytes, so they may share a position with another entry.
        if (entries[i].LEN > 0) {
            spans.emplace_back(entries[i].POS, entries[i].LEN);
        }
    }
    if (!std::is_sorted(spans.begin(), spans.end())) {
        std::sort(spans.begin(), spans.end());
    }
    // With the spans sorted by start, comparing neighbours is enough. (0,10) and (10,5) touch and
    // pass; (0,10) and (9,5) fail because 10 > 9, and a repeated (0,10) fails because 10 > 0.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (int64_t{spans[i - 1].first} + spans[i - 1].second > spans[i].first) {
            return false;
        }
    }
    return true;
}

} // namespace

int32_t CISISDatabase::Int32(const char* p) const {
    return GetInt32(p, layout.bigEndian);
}

int16_t CISISDatabase::Int16(const char* p) const {
    return GetInt16(p, layout.bigEndian);
}

CISISDatabase::CLeader CISISDatabase::DecodeLeader(const char* p) const {
    return DecodeLeaderAs(layout, p);
}

CISISDatabase::CDirEntry CISISDatabase::DecodeEntry(const char* p) const {
    return CDirEntry{Int16(p), Int16(p + 2), Int16(p + 4)};
}

CISISDatabase::CISISDatabase(std::istream* masterStream, std::istream* crossReferenceStream) {
    SetStreams(masterStream, crossReferenceStream);
}

// The sizes are taken once here and bound every later read, so a file that grows afterwards needs
// another call. Images of the previous streams are dropped and must be loaded again.
void CISISDatabase::SetStreams(std::istream* masterStream, std::istream* crossReferenceStream) {
    master = masterStream;
    crossReference = crossReferenceStream;
    masterSize = StreamSize(master);
    xrfSize = StreamSize(crossReference);
    xrfReadPosition = 0;
    LastMfn = 0;
    control = CControl{};
    layout = CLayout{};
    layoutDetected = false;
    layoutKnown = true;
    masterImage.clear();
    useImage = false;
    xrfImage.clear();
    useXrfImage = false;
}

bool CISISDatabase::LoadMasterImage(int64_t limit) {
    if (master == nullptr || masterSize > limit) {
        return false;
    }
    // Filled aside and moved in only after a complete read; on failure the object keeps reading as
    // before.
    std::vector<char> image(static_cast<size_t>(masterSize));
    if (!ReadAt(*master, 0, image.data(), masterSize)) {
        return false;
    }
    masterImage = std::move(image);
    useImage = true;
    return true;
}

bool CISISDatabase::LoadCrossReferenceImage(int64_t limit) {
    if (crossReference == nullptr || xrfSize > limit) {
        return false;
    }
    std::vector<char> image(static_cast<size_t>(xrfSize));
    if (!ReadAt(*crossReference, 0, image.data(), xrfSize)) {
        return false;
    }
    xrfImage = std::move(image);
    useXrfImage = true;
    return true;
}

// The one gate for file bytes copied to a buffer: it succeeds only when the whole range lies in
// the file and all of it was delivered. The stream's identity selects the size and the image, so
// only the two member streams may be passed.
bool CISISDatabase::ReadAt(std::istream& stream, int64_t position, char* buffer, int64_t count) {
    const int64_t size = &stream == master ? masterSize : xrfSize;
    // Subtracting from size, after position is known to be within it, avoids the overflow that
    // position + count could have.
    if (position < 0 || count < 0 || position > size || count > size - position) {
        return false;
    }
    if (useImage && &stream == master) {
        std::copy_n(masterImage.data() + position, count, buffer);
        return true;
    }
    if (useXrfImage && &stream == crossReference) {
        std::copy_n(xrfImage.data() + position, count, buffer);
        return true;
    }
    // An earlier short read leaves fail bits that would make this seek and read do nothing.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position), std::ios::beg);
    stream.read(buffer, static_cast<std::streamsize>(count));
    return stream.gcount() == static_cast<std::streamsize>(count);
}

int CISISDatabase::DetectLayout() {
    // The outcome is remembered, failure included, so the public methods can call this freely at
    // the cost of one test.
    if (layoutDetected) {
        return layoutKnown ? 0 : -1;
    }
    layoutDetected = true;
    if (master == nullptr || crossReference == nullptr) {
        return 0;
    }
    // The control record's fields sit at the same offsets in every layout, so its bytes
    // alone cannot tell the alignment; the leaders can. Each layout is tried on the records
    // of the first blocks; the one in which the most leaders name their own MFN wins, the
    // classic one on a tie.
    static constexpr CLayout kCandidates[] = {
        {false, false}, {false, true}, {true, false}, {true, true}};
    constexpr int kBlocksLooked = 8;
    constexpr int kRecordsLooked = 32;
    int bestScore = 0;
    bool referenced = false;
    for (const CLayout& candidate : kCandidates) {
        const int32_t leaderSize = candidate.aligned ? kLeaderSize + 2 : kLeaderSize;
        int score = 0;
        int looked = 0;
        char raw[kBlockSize];
        // Each candidate looks at no more than 8 blocks and 32 usable pointers, which bounds the
        // cost on large files.
        for (int64_t block = 0; block < kBlocksLooked && looked < kRecordsLooked &&
                                ReadAt(*crossReference, block * kBlockSize, raw, kBlockSize);
             ++block) {
            for (int32_t k = 0; k < kPointersPerBlock && looked < kRecordsLooked; ++k) {
                // Decoded with the candidate's byte order, not the member functions, which would
                // use the layout still being decided.
                const int64_t position =
                    RecordPosition(GetInt32(raw + 4 + 4 * k, candidate.bigEndian));
                if (position < 0) {
                    continue;
                }
                ++looked;
                referenced = true;
                char bytes[kLeaderSize + 2];
                if (!ReadAt(*master, position, bytes, leaderSize)) {
                    continue;
                }
                // Only the leader itself: a record cut short is damage of that record, not a
                // sign of another layout.
                const CLeader leader = DecodeLeaderAs(candidate, bytes);
                // Pointer k = 2 of block 1 must lead to MFN 1 * 127 + 2 + 1 = 130. BASE tells the
                // alignments apart: with 10 fields it must be 18 + 60 = 78 when packed and 80 when
                // aligned. This is stricter than LeaderFits, which accepts a larger BASE.
                if (leader.MFN == block * kPointersPerBlock + k + 1 && leader.NVF >= 0 &&
                    leader.BASE == leaderSize + kDirEntrySize * leader.NVF &&
                    RecordLength(leader) >= leader.BASE) {
                    ++score;
                }
            }
            if (GetInt32(raw, candidate.bigEndian) < 0) {
                break;
            }
        }
        if (score > bestScore) {
            bestScore = score;
            layout = candidate;
        }
    }
    // A database without any usable pointer is empty, not unreadable, and keeps the classic
    // layout.
    layoutKnown = bestScore > 0 || !referenced;
    return layoutKnown ? 0 : -1;
}

int CISISDatabase::ReadControlRecord() {
    if (master == nullptr || crossReference == nullptr) {
        return -1;
    }
    // The result is not checked: when no layout fits, the control record is still read in the
    // classic one, and LayoutKnown() tells the caller.
    DetectLayout();
    char raw[16];
    if (!ReadAt(*master, 0, raw, sizeof raw)) {
        return -1;
    }
    control.CTLMFN = Int32(raw);
    control.NXTMFN = Int32(raw + 4);
    control.NXTMFB = Int32(raw + 8);
    control.NXTMFP = Int16(raw + 12);
    control.MFTYPE = Int16(raw + 14);
    // NXTMFN is one past the last MFN: 101 gives 100. Zero or negative values give 0, which makes
    // every lookup by MFN fail.
    LastMfn = control.NXTMFN > 0 ? control.NXTMFN - 1 : 0;
    return 0;
}

// The block number is above bit 10 and the offset in the low 9 bits. Pointer 4672 = 2 * 2048 + 512
// + 64 gives block 2, offset 64, the flag 512 being ignored, so the position is 1 * 512 + 64 =
// 576. Zero and negative pointers give a block below 1 and so -1.
int64_t CISISDatabase::RecordPosition(int32_t pointer) {
    const int32_t block = pointer >> 11;
    if (block < 1) {
        return -1;
    }
    return static_cast<int64_t>(block - 1) * kBlockSize + (pointer & 511);
}

// MFN 127 is read at byte 4 + 126 * 4 = 508 of the first block, MFN 128 at 512 + 4 = 516. Callers
// check that mfn is at least 1 and that the stream exists; an MFN past the end of the file gives
// -1.
int64_t CISISDatabase::LocateMfn(int32_t mfn) {
    const int64_t q = (mfn - 1) / kPointersPerBlock;
    const int64_t r = (mfn - 1) % kPointersPerBlock;
    char raw[4];
    if (!ReadAt(*crossReference, q * kBlockSize + 4 + r * 4, raw, sizeof raw)) {
        return -1;
    }
    return RecordPosition(Int32(raw));
}

// Once this holds, the directory lies between the leader and BASE, the data length is not negative
// and the whole record is inside the file. ReadRecordAt relies on it to point straight into the
// image.
bool CISISDatabase::LeaderFits(int64_t position, const CLeader& leader) const {
    const int64_t length = RecordLength(leader);
    return leader.NVF >= 0 && leader.BASE >= LeaderSize() + kDirEntrySize * leader.NVF &&
           length >= leader.BASE && position + length <= masterSize;
}

bool CISISDatabase::ReadLeaderAt(int64_t position, CLeader& leader) {
    DetectLayout();
    // Sized for the longer, aligned leader; only LeaderSize() bytes are read.
    char raw[kLeaderSize + 2];
    if (!ReadAt(*master, position, raw, LeaderSize())) {
        return false;
    }
    const CLeader read = DecodeLeader(raw);
    if (!LeaderFits(position, read)) {
        return false;
    }
    leader = read;
    return true;
}

int CISISDatabase::ReadLeader(int32_t mfn, CLeader& leader) {
    if (master == nullptr || crossReference == nullptr || mfn < 1 || mfn > LastMfn) {
        return -1;
    }
    const int64_t position = LocateMfn(mfn);
    CLeader read;
    if (position < 0 || !ReadLeaderAt(position, read) || read.MFN != mfn) {
        return -1;
    }
    leader = read;
    return 0;
}

int CISISDatabase::ReadRecord(int32_t mfn, CDirEntry* entries, int32_t count, char* data,
                              int32_t dataLength) {
    if (master == nullptr || crossReference == nullptr || mfn < 1 || mfn > LastMfn ||
        entries == nullptr || data == nullptr) {
        return -1;
    }
    const int64_t position = LocateMfn(mfn);
    CLeader leader;
    if (position < 0 || !ReadLeaderAt(position, leader) || leader.MFN != mfn) {
        return -1;
    }
    // The directory is followed directly by the data area; both must stay in the record.
    const int64_t recordData = RecordLength(leader) - leader.BASE;
    // The caller normally takes both numbers from ReadLeader; asking for more than the record
    // holds is refused, not shortened.
    if (count < 0 || count > leader.NVF || dataLength < 0 || dataLength > recordData) {
        return -1;
    }
    const int64_t bytes = static_cast<int64_t>(count) * kDirEntrySize + dataLength;
    scratch.resize(static_cast<size_t>(bytes));
    if (!ReadAt(*master, position + LeaderSize(), scratch.data(), bytes)) {
        return -1;
    }
    // All entries are checked before any is handed out. Overlap is tested only after the copy, so
    // on -1 the entries may already be overwritten, while data is still untouched.
    for (int32_t i = 0; i < count; ++i) {
        if (!EntryFits(DecodeEntry(scratch.data() + kDirEntrySize * i), dataLength)) {
            return -1;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        entries[i] = DecodeEntry(scratch.data() + kDirEntrySize * i);
    }
    if (!EntriesDisjoint(entries, count, spans)) {
        return -1;
    }
    std::copy_n(scratch.data() + static_cast<ptrdiff_t>(count) * kDirEntrySize, dataLength, data);
    data[dataLength] = '\0';
    return 0;
}

std::string CISISDatabase::FormatRecord(int32_t mfn) {
    CLeader leader;
    if (ReadLeader(mfn, leader) != 0) {
        return {};
    }
    const int32_t dataLength = RecordLength(leader) - leader.BASE;
    // The extra element keeps the pointer non-null for a record without fields, since ReadRecord
    // refuses null. The extra data byte holds the final 0.
    std::vector<CDirEntry> entries(static_cast<size_t>(leader.NVF) + 1);
    std::vector<char> data(static_cast<size_t>(dataLength) + 1);
    if (ReadRecord(mfn, entries.data(), leader.NVF, data.data(), dataLength) != 0) {
        return {};
    }
    std::string text;
    // The markup takes 6 bytes and the tag, written twice, at most 6 each ("-32768"), so 20 per
    // field avoids regrowth.
    text.reserve(static_cast<size_t>(dataLength) + 20 * static_cast<size_t>(leader.NVF));
    for (int32_t i = 0; i < leader.NVF; ++i) {
        const CDirEntry& entry = entries[static_cast<size_t>(i)];
        const char* value = data.data() + entry.POS;
        // The value ends early at a 0 byte inside the field.
        const void* zero = std::memchr(value, '\0', static_cast<size_t>(entry.LEN));
        const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - value)
                                   : static_cast<size_t>(entry.LEN);
        char tag[8];
        const size_t tagLength =
            static_cast<size_t>(std::to_chars(tag, tag + sizeof tag, entry.TAG).ptr - tag);
        text += '<';
        text.append(tag, tagLength);
        text += '>';
        text.append(value, length);
        text += "</";
        text.append(tag, tagLength);
        text += ">\n";
    }
    return text;
}

int CISISDatabase::ReadXrfBlock(int32_t& xrfpos, int32_t (&pointers)[kPointersPerBlock]) {
    if (crossReference == nullptr) {
        return -1;
    }
    DetectLayout();
    char raw[kBlockSize];
    // The position moves on only after a full block, so a call at the end fails again and again
    // without side effects. A negative xrfpos is just passed back; stopping there is up to the
    // caller.
    if (!ReadAt(*crossReference, xrfReadPosition, raw, sizeof raw)) {
        return -1;
    }
    xrfReadPosition += kBlockSize;
    xrfpos = Int32(raw);
    for (int32_t k = 0; k < kPointersPerBlock; ++k) {
        pointers[k] = Int32(raw + 4 + 4 * k);
    }
    return 0;
}

// The leader and data are written only on success, but entries may be emptied or changed by a
// failed call. Reusing the same containers over a walk saves allocations.
int CISISDatabase::ReadRecordAt(int64_t position, CLeader& leader, std::vector<CDirEntry>& entries,
                                std::string& data, int32_t mfn) {
    if (master == nullptr) {
        return -1;
    }
    CLeader read;
    if (!ReadLeaderAt(position, read) || (mfn != 0 && read.MFN != mfn)) {
        return -1;
    }
    // The directory and the data area together: in place in the image (the leader was
    // checked to fit in the file), or in one read.
    const int64_t rest = RecordLength(read) - LeaderSize();
    const char* raw = nullptr;
    if (useImage) {
        raw = masterImage.data() + position + LeaderSize();
    } else {
        scratch.resize(static_cast<size_t>(rest));
        if (!ReadAt(*master, position + LeaderSize(), scratch.data(), rest)) {
            return -1;
        }
        raw = scratch.data();
    }
    // Offsets here count from the end of the leader. With an 18-byte leader, BASE 78 and length
    // 200, rest is 182, the data starts at 60 and is 122 bytes long.
    const int64_t dataOffset = read.BASE - LeaderSize();
    const int64_t dataLength = rest - dataOffset;
    entries.resize(static_cast<size_t>(read.NVF));
    for (int32_t i = 0; i < read.NVF; ++i) {
        entries[static_cast<size_t>(i)] = DecodeEntry(raw + kDirEntrySize * i);
        if (!EntryFits(entries[static_cast<size_t>(i)], dataLength)) {
            entries.clear();
            return -1;
        }
    }
    if (!EntriesDisjoint(entries.data(), read.NVF, spans)) {
        entries.clear();
        return -1;
    }
    data.assign(raw + dataOffset, static_cast<size_t>(dataLength));
    leader = read;
    return 0;
}

// In "^aParis^bFrance" code b gives "France". A missing subfield and an empty one both give an
// empty view. The view points into the field's text and must not outlive it.
std::string_view SubfieldView(std::string_view field, char code) {
    size_t i = 0;
    while (i < field.size()) {
        if (field[i] != '^') {
            ++i;
            continue;
        }
        // A '^' as the last byte has no code and matches nothing. When the code itself is last,
        // start equals the size, which substr accepts as empty.
        if (i + 1 < field.size() && field[i + 1] == code) {
            const size_t start = i + 2;
            const size_t end = field.find('^', start);
            return field.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                     : end - start);
        }
        // Steps over the code byte too, so it is not examined as the start of another subfield.
        i += 2;
    }
    return {};
}

// Returns a copy, for callers that keep the value longer than the field.
std::string SubfieldValue(std::string_view field, char code) {
    return std::string(SubfieldView(field, code));
}
