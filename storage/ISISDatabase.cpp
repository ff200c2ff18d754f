#include "storage/ISISDatabase.h"

#include <cstring>

#include <charconv>

#include <algorithm>
#include <limits>

namespace {

int32_t GetInt32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    const uint32_t v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                       static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return static_cast<int32_t>(v);
}

int16_t GetInt16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
}

int64_t StreamSize(std::istream* stream) {
    if (stream == nullptr) {
        return 0;
    }
    stream->clear();
    stream->seekg(0, std::ios::end);
    const std::streamoff end = stream->tellg();
    stream->clear();
    stream->seekg(0, std::ios::beg);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

CISISDatabase::CLeader DecodeLeader(const char* p) {
    CISISDatabase::CLeader leader;
    leader.MFN = GetInt32(p);
    leader.MFRL = GetInt16(p + 4);
    leader.MFBWB = GetInt32(p + 6);
    leader.MFBWP = GetInt16(p + 10);
    leader.BASE = GetInt16(p + 12);
    leader.NVF = GetInt16(p + 14);
    leader.STATUS = GetInt16(p + 16);
    return leader;
}

CISISDatabase::CDirEntry DecodeEntry(const char* p) {
    return CISISDatabase::CDirEntry{GetInt16(p), GetInt16(p + 2), GetInt16(p + 4)};
}

bool EntryFits(const CISISDatabase::CDirEntry& entry, int64_t dataLength) {
    return entry.POS >= 0 && entry.LEN >= 0 &&
           static_cast<int64_t>(entry.POS) + entry.LEN <= dataLength;
}

} // namespace

CISISDatabase::CISISDatabase(std::istream* masterStream, std::istream* crossReferenceStream) {
    SetStreams(masterStream, crossReferenceStream);
}

void CISISDatabase::SetStreams(std::istream* masterStream, std::istream* crossReferenceStream) {
    master = masterStream;
    crossReference = crossReferenceStream;
    masterSize = StreamSize(master);
    xrfSize = StreamSize(crossReference);
    xrfReadPosition = 0;
    LastMfn = 0;
    control = CControl{};
    masterImage.clear();
    useImage = false;
    xrfImage.clear();
    useXrfImage = false;
}

bool CISISDatabase::LoadMasterImage(int64_t limit) {
    if (master == nullptr || masterSize > limit) {
        return false;
    }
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

bool CISISDatabase::ReadAt(std::istream& stream, int64_t position, char* buffer, int64_t count) {
    const int64_t size = &stream == master ? masterSize : xrfSize;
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
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(position), std::ios::beg);
    stream.read(buffer, static_cast<std::streamsize>(count));
    return stream.gcount() == static_cast<std::streamsize>(count);
}

int CISISDatabase::ReadControlRecord() {
    if (master == nullptr || crossReference == nullptr) {
        return -1;
    }
    char raw[16];
    if (!ReadAt(*master, 0, raw, sizeof raw)) {
        return -1;
    }
    control.CTLMFN = GetInt32(raw);
    control.NXTMFN = GetInt32(raw + 4);
    control.NXTMFB = GetInt32(raw + 8);
    control.NXTMFP = GetInt16(raw + 12);
    control.MFTYPE = GetInt16(raw + 14);
    LastMfn = control.NXTMFN > 0 ? control.NXTMFN - 1 : 0;
    return 0;
}

int64_t CISISDatabase::RecordPosition(int32_t pointer) {
    const int32_t block = pointer >> 11;
    if (block < 1) {
        return -1;
    }
    return static_cast<int64_t>(block - 1) * kBlockSize + (pointer & 511);
}

int64_t CISISDatabase::LocateMfn(int32_t mfn) {
    const int64_t q = (mfn - 1) / kPointersPerBlock;
    const int64_t r = (mfn - 1) % kPointersPerBlock;
    char raw[4];
    if (!ReadAt(*crossReference, q * kBlockSize + 4 + r * 4, raw, sizeof raw)) {
        return -1;
    }
    return RecordPosition(GetInt32(raw));
}

bool CISISDatabase::LeaderFits(int64_t position, const CLeader& leader) const {
    const int64_t length = RecordLength(leader);
    return leader.NVF >= 0 && leader.BASE >= kLeaderSize + kDirEntrySize * leader.NVF &&
           length >= leader.BASE && position + length <= masterSize;
}

bool CISISDatabase::ReadLeaderAt(int64_t position, CLeader& leader) {
    char raw[kLeaderSize];
    if (!ReadAt(*master, position, raw, sizeof raw)) {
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
    if (position < 0 || !ReadLeaderAt(position, leader)) {
        return -1;
    }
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
    if (position < 0 || !ReadLeaderAt(position, leader)) {
        return -1;
    }
    // The directory is followed directly by the data area; both must stay in the record.
    const int64_t recordData = RecordLength(leader) - leader.BASE;
    if (count < 0 || count > leader.NVF || dataLength < 0 || dataLength > recordData) {
        return -1;
    }
    const int64_t bytes = static_cast<int64_t>(count) * kDirEntrySize + dataLength;
    scratch.resize(static_cast<size_t>(bytes));
    if (!ReadAt(*master, position + kLeaderSize, scratch.data(), bytes)) {
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!EntryFits(DecodeEntry(scratch.data() + kDirEntrySize * i), dataLength)) {
            return -1;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        entries[i] = DecodeEntry(scratch.data() + kDirEntrySize * i);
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
    std::vector<CDirEntry> entries(static_cast<size_t>(leader.NVF) + 1);
    std::vector<char> data(static_cast<size_t>(dataLength) + 1);
    if (ReadRecord(mfn, entries.data(), leader.NVF, data.data(), dataLength) != 0) {
        return {};
    }
    std::string text;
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
    char raw[kBlockSize];
    if (!ReadAt(*crossReference, xrfReadPosition, raw, sizeof raw)) {
        return -1;
    }
    xrfReadPosition += kBlockSize;
    xrfpos = GetInt32(raw);
    for (int32_t k = 0; k < kPointersPerBlock; ++k) {
        pointers[k] = GetInt32(raw + 4 + 4 * k);
    }
    return 0;
}

int CISISDatabase::ReadRecordAt(int64_t position, CLeader& leader, std::vector<CDirEntry>& entries,
                                std::string& data) {
    if (master == nullptr) {
        return -1;
    }
    CLeader read;
    if (!ReadLeaderAt(position, read)) {
        return -1;
    }
    // One read for the directory and the data area together.
    const int64_t rest = RecordLength(read) - kLeaderSize;
    scratch.resize(static_cast<size_t>(rest));
    if (!ReadAt(*master, position + kLeaderSize, scratch.data(), rest)) {
        return -1;
    }
    const int64_t dataOffset = read.BASE - kLeaderSize;
    const int64_t dataLength = rest - dataOffset;
    entries.resize(static_cast<size_t>(read.NVF));
    for (int32_t i = 0; i < read.NVF; ++i) {
        entries[static_cast<size_t>(i)] = DecodeEntry(scratch.data() + kDirEntrySize * i);
        if (!EntryFits(entries[static_cast<size_t>(i)], dataLength)) {
            entries.clear();
            return -1;
        }
    }
    data.assign(scratch.data() + dataOffset, static_cast<size_t>(dataLength));
    leader = read;
    return 0;
}

std::string_view SubfieldView(std::string_view field, char code) {
    size_t i = 0;
    while (i < field.size()) {
        if (field[i] != '^') {
            ++i;
            continue;
        }
        if (i + 1 < field.size() && field[i + 1] == code) {
            const size_t start = i + 2;
            const size_t end = field.find('^', start);
            return field.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                     : end - start);
        }
        i += 2;
    }
    return {};
}

std::string SubfieldValue(std::string_view field, char code) {
    return std::string(SubfieldView(field, code));
}
