#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reader of a CDS/ISIS master file (.mst) and cross-reference file (.xrf).
//
// Layout: both files are made of 512-byte blocks. Every cross-reference block starts with
// XRFPOS (negative in the last block) and carries 127 pointers, pointer k of block b
// locating MFN 127*b + k + 1 as block*2048 + offset (master blocks count from 1; the bits
// 512 and 1024 are flags). The classic files are little-endian with an 18-byte packed
// leader; ISIS builds for other machines wrote the same records big-endian, or with the
// leader's MFBWB aligned to 4 bytes (a 20-byte leader), or both. The layout is found from
// the control record and the first leaders (DetectLayout).
//
// The reader never trusts the files: every read checks its byte count, and a leader,
// directory entry or data length that reaches outside the record or the master file, or
// directory entries that overlap or repeat (a real record never shares field bytes),
// make the record unreadable (-1) instead of being used, and so does a leader whose MFN is
// not the one its pointer stands for: many pointers naming one record are damage, not copies
// of it. Callers skip such records.
class CISISDatabase {
public:
    struct CLayout {
        bool bigEndian = false;
        bool aligned = false; // 2 bytes of padding after MFRL
        bool operator==(const CLayout&) const = default;
    };

    struct CControl {
        int32_t CTLMFN = 0;
        int32_t NXTMFN = 0;
        int32_t NXTMFB = 0;
        int16_t NXTMFP = 0;
        int16_t MFTYPE = 0;
    };

    struct CLeader {
        int32_t MFN = 0;
        int16_t MFRL = 0;
        int32_t MFBWB = 0;
        int16_t MFBWP = 0;
        int16_t BASE = 0;
        int16_t NVF = 0;
        int16_t STATUS = 0;
    };

    struct CDirEntry {
        int16_t TAG = 0;
        int16_t POS = 0;
        int16_t LEN = 0;
    };

    static constexpr int32_t kBlockSize = 512;
    static constexpr int32_t kPointersPerBlock = 127;
    static constexpr int32_t kLeaderSize = 18;
    static constexpr int32_t kDirEntrySize = 6;

    CISISDatabase() = default;
    // The streams stay owned by the caller; either may be null (absent).
    CISISDatabase(std::istream* master, std::istream* crossReference);
    void SetStreams(std::istream* master, std::istream* crossReference);

    // Finds the layout (once; ReadControlRecord does it too): the one in which the first
    // records' leaders name their own MFN. -1 when records are referenced but no layout
    // reads any of them; the classic layout then stays in use.
    int DetectLayout();
    const CLayout& Layout() const { return layout; }
    bool LayoutKnown() const { return layoutKnown; }
    int32_t LeaderSize() const { return layout.aligned ? kLeaderSize + 2 : kLeaderSize; }

    int ReadControlRecord();
    int ReadLeader(int32_t mfn, CLeader& leader);
    // Reads `count` directory entries and `dataLength` bytes of data area of record `mfn`,
    // followed by a 0 byte, so `data` must hold dataLength + 1 bytes.
    int ReadRecord(int32_t mfn, CDirEntry* entries, int32_t count, char* data, int32_t dataLength);
    // The record text of the dump tool: "<tag>text</tag>\n" per directory entry; empty
    // when the record cannot be read.
    std::string FormatRecord(int32_t mfn);

    // Reads the next cross-reference block in file order; -1 at the end of the file or on
    // a short block.
    int ReadXrfBlock(int32_t& xrfpos, int32_t (&pointers)[kPointersPerBlock]);
    int64_t XrfReadPosition() const { return xrfReadPosition; }
    int64_t XrfSize() const { return xrfSize; }
    int64_t MasterSize() const { return masterSize; }

    // Byte position in the master file, or -1 when the pointer addresses no record.
    static int64_t RecordPosition(int32_t pointer);

    // Reads the record at byte `position` of the master file: its leader, its directory and
    // its data area (MFRL - BASE bytes at position + BASE). -1 when the record is damaged,
    // or when `mfn` is not 0 and the leader names another MFN.
    int ReadRecordAt(int64_t position, CLeader& leader, std::vector<CDirEntry>& entries,
                     std::string& data, int32_t mfn = 0);

    // Reads the whole master file into memory, so that the walk does no seek per record.
    // False (and reads stay on the stream) when it is too large or cannot be read.
    bool LoadMasterImage(int64_t limit = int64_t{1} << 30);
    // The same for the cross-reference file, for lookups by MFN (one seek and read each
    // otherwise).
    bool LoadCrossReferenceImage(int64_t limit = int64_t{1} << 30);

    const CControl& Control() const { return control; }
    int32_t LastMfn = 0;

private:
    bool ReadAt(std::istream& stream, int64_t position, char* buffer, int64_t count);
    bool ReadLeaderAt(int64_t position, CLeader& leader);
    int32_t Int32(const char* p) const;
    int16_t Int16(const char* p) const;
    CLeader DecodeLeader(const char* p) const;
    CDirEntry DecodeEntry(const char* p) const;
    bool LeaderFits(int64_t position, const CLeader& leader) const;
    int64_t LocateMfn(int32_t mfn);

    std::istream* master = nullptr;
    std::istream* crossReference = nullptr;
    int64_t masterSize = 0;
    int64_t xrfSize = 0;
    int64_t xrfReadPosition = 0;
    CControl control;
    CLayout layout;
    bool layoutDetected = false;
    bool layoutKnown = true;
    std::vector<char> scratch;
    std::vector<std::pair<int32_t, int32_t>> spans; // of the directory being checked
    std::vector<char> masterImage;
    std::vector<char> xrfImage;
    bool useXrfImage = false;
    bool useImage = false;
};

// Record length from the leader. Some ISIS programs store it negated (a lock mark); the
// length is its magnitude either way.
inline int32_t RecordLength(const CISISDatabase::CLeader& leader) {
    return leader.MFRL < 0 ? -static_cast<int32_t>(leader.MFRL) : leader.MFRL;
}

// Value of the first subfield "^<code>" of a field text, or "" when there is none.
// The byte after a '^' is a code, never itself a '^'.
std::string SubfieldValue(std::string_view field, char code);
// The same value as a view into `field`.
std::string_view SubfieldView(std::string_view field, char code);
