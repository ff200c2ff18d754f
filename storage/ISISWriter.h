#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

// Writes a CDS/ISIS master file and cross-reference file in the classic layout that
// CISISDatabase reads: 512-byte blocks, a 64-byte control record, records with
// BASE = 18 + 6 * NVF, even record lengths and leaders that never cross a block boundary.
class CISISWriter {
public:
    class WriteException : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    struct CField {
        int16_t tag = 0;
        std::string text; // stored byte for byte
    };

    struct CRecord {
        std::vector<CField> fields;
        int16_t status = 0;   // 0 active; anything else marks the record inactive
        bool deleted = false; // written with a negative cross-reference pointer
    };

    // Returns the MFN given to the record (1, 2, ...). Throws WriteException when the
    // record does not fit the 16-bit lengths of the format.
    int32_t AddRecord(CRecord record);
    int32_t RecordCount() const { return static_cast<int32_t>(records.size()); }

    // The two files in memory.
    void Build(std::string& master, std::string& crossReference) const;
    // Writes both files, each replacing its target only once it is complete; throws
    // WriteException when either cannot be written.
    void Write(const std::filesystem::path& masterPath,
               const std::filesystem::path& crossReferencePath) const;

private:
    std::vector<CRecord> records;
};
