/*
 * Lays out records as the two byte images of a CDS/ISIS database and puts them on disk together.
 * AddRecord bounds each record, so Build can store lengths and offsets in 16 bits without checking
 * again. Build appends the records in MFN order, collecting a pointer for each, then derives the
 * control record and the cross-reference blocks. Write has both images complete in memory before
 * it touches a file.
 */
#include "storage/ISISWriter.h"

#include "util/AtomicFile.h"

#include <cstddef>

namespace {

constexpr int64_t kBlock = 512;
constexpr int64_t kControlSize = 64;
constexpr int64_t kLeaderSize = 18;

// Low byte first whatever the host's byte order: 2112 becomes 40 08 00 00 in hex.
void PutInt32(std::string& out, size_t at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

// Keeps only the low 16 bits, so callers must pass bounded values.
void PutInt16(std::string& out, size_t at, int64_t value) {
    const auto v = static_cast<uint16_t>(value);
    out[at] = static_cast<char>(v & 0xff);
    out[at + 1] = static_cast<char>(v >> 8);
}

int64_t RecordBytes(const CISISWriter::CRecord& record) {
    // Leader, 6 bytes of directory per field, then the texts: one field of 5 bytes gives 29,
    // rounded up to 30.
    int64_t length = kLeaderSize + 6 * static_cast<int64_t>(record.fields.size());
    for (const CISISWriter::CField& field : record.fields) {
        length += static_cast<int64_t>(field.text.size());
    }
    return length + (length & 1); // record lengths are even
}

} // namespace

CISISWriter::WriteException::WriteException(const std::string& reason)
    : text("CDS/ISIS database cannot be written: " + reason) {}

const char* CISISWriter::WriteException::what() const noexcept {
    return text.c_str();
}

int32_t CISISWriter::AddRecord(CRecord record) {
    // Checked before the push, so a rejected record uses up no MFN.
    if (record.fields.size() > 5000 || RecordBytes(record) > 32766) {
        throw WriteException();
    }
    records.push_back(std::move(record));
    return static_cast<int32_t>(records.size());
}

void CISISWriter::Build(std::string& master, std::string& crossReference) const {
    master.assign(static_cast<size_t>(kControlSize), '\0');
    std::vector<int32_t> pointers;
    pointers.reserve(records.size());
    int64_t position = kControlSize;
    int32_t mfn = 0;
    for (const CRecord& record : records) {
        ++mfn;
        // Offset 494 leaves exactly 18 bytes and stays; 496 moves on by 16. Directory and texts
        // may still run across blocks.
        if (position % kBlock + kLeaderSize > kBlock) {
            position += kBlock - position % kBlock; // a leader never crosses a block
        }
        const int64_t length = RecordBytes(record);
        const int64_t block = position / kBlock + 1;
        // Keeps block * 2048 plus the offset within a positive int32_t.
        if (block >= (int64_t{1} << 20)) {
            throw WriteException();
        }
        // Blocks count from 1: the first record, at byte 64, gets 1 * 2048 + 64 = 2112. A pointer
        // is never 0, so its sign can carry the deletion mark.
        const auto pointer = static_cast<int32_t>(block * 2048 + position % kBlock);
        pointers.push_back(record.deleted ? -pointer : pointer);

        // The zero fill also covers a gap skipped before the leader and the padding byte.
        master.resize(static_cast<size_t>(position + length), '\0');
        const auto at = static_cast<size_t>(position);
        const auto nvf = static_cast<int64_t>(record.fields.size());
        PutInt32(master, at, mfn);
        PutInt16(master, at + 4, length);
        PutInt32(master, at + 6, 0);
        PutInt16(master, at + 10, 0);
        PutInt16(master, at + 12, kLeaderSize + 6 * nvf);
        PutInt16(master, at + 14, nvf);
        PutInt16(master, at + 16, record.status);
        size_t entry = at + kLeaderSize;
        size_t data = at + static_cast<size_t>(kLeaderSize + 6 * nvf);
        int64_t pos = 0;
        for (const CField& field : record.fields) {
            PutInt16(master, entry, field.tag);
            // Relative to the start of the texts: texts of 5 and 3 bytes get 0 and 5.
            PutInt16(master, entry + 2, pos);
            PutInt16(master, entry + 4, static_cast<int64_t>(field.text.size()));
            master.replace(data, field.text.size(), field.text);
            entry += 6;
            data += field.text.size();
            pos += static_cast<int64_t>(field.text.size());
        }
        position += length;
    }
    master.resize(static_cast<size_t>((position + kBlock - 1) / kBlock * kBlock), '\0');
    PutInt32(master, 0, 0);
    PutInt32(master, 4, mfn + 1);
    // The next free place, with the offset counted from 1 here: without records, block 1 and
    // offset 65.
    PutInt32(master, 8, static_cast<int32_t>(position / kBlock + 1));
    PutInt16(master, 12, position % kBlock + 1);
    PutInt16(master, 14, 0);

    // A block holds its number and 127 pointers, 4 + 127 * 4 = 512 bytes; 128 records need two.
    // The last block's number is negated, so an empty database gets one block numbered -1.
    const size_t blocks = pointers.empty() ? 1 : (pointers.size() + 126) / 127;
    crossReference.assign(blocks * kBlock, '\0');
    for (size_t b = 0; b < blocks; ++b) {
        const auto number = static_cast<int32_t>(b + 1);
        PutInt32(crossReference, b * kBlock, b + 1 == blocks ? -number : number);
    }
    for (size_t i = 0; i < pointers.size(); ++i) {
        // MFN 128 has index 127 and lands at byte 516, first in the second block.
        PutInt32(crossReference, i / 127 * kBlock + 4 + i % 127 * 4, pointers[i]);
    }
}

void CISISWriter::Write(const std::filesystem::path& masterPath,
                        const std::filesystem::path& crossReferencePath,
                        const std::function<bool()>& afterFirstReplace) const {
    std::string master;
    std::string crossReference;
    Build(master, crossReference);
    // What an earlier writer killed during its renames left is completed before this one
    // replaces the pair again.
    RecoverPair(masterPath, crossReferencePath);
    CAtomicFile masterFile(masterPath);
    CAtomicFile xrfFile(crossReferencePath);
    // The pair is replaced as a pair: a new master file beside the old cross-reference file
    // is no database.
    if (!masterFile.Open() || !xrfFile.Open() || !masterFile.Write(master) ||
        !xrfFile.Write(crossReference) ||
        !CAtomicFile::CommitPair(masterFile, xrfFile, afterFirstReplace)) {
        throw WriteException(!masterFile.Error().empty() ? masterFile.Error() : xrfFile.Error());
    }
}
