#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Writes a CDS/ISIS master file and cross-reference file in the classic layout that
// CISISDatabase reads: 512-byte blocks, a 64-byte control record, records with
// BASE = 18 + 6 * NVF, even record lengths and leaders that never cross a block boundary.
class CISISWriter {
public:
    class WriteException : public std::exception {
    public:
        WriteException() = default;
        explicit WriteException(const std::string& reason);
        const char* what() const noexcept override;

    private:
        std::string text = "CDS/ISIS database cannot be written";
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
    // Writes both files and replaces the old pair only once both new files are complete;
    // throws WriteException (with the reason) when either cannot be written, and the old
    // pair is then still there. `afterFirstReplace` runs between the two renames (a seam
    // for tests: false fails the write there).
    void Write(const std::filesystem::path& masterPath,
               const std::filesystem::path& crossReferencePath,
               const std::function<bool()>& afterFirstReplace = {}) const;

private:
    std::vector<CRecord> records;
};
