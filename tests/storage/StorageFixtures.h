/*
 * Helpers shared by the storage tests: a self-removing folder, whole-file reading and writing,
 * little-endian access to raw database bytes, and a text dump of a loaded tree. A test usually
 * makes a TempDir, writes its input there, loads it and compares Describe results. The byte
 * helpers work on strings in memory, so a test can alter a file's content between ReadFile and
 * WriteFile.
 */
#pragma once

#include "storage/ISISWriter.h"
#include "thesaurus/EurovocTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with the object.
class TempDir {
public:
    // The counter separates folders within one process but restarts at 0 in the next. The test
    // name and a hash of the working directory keep apart processes that run other tests or start
    // elsewhere.
    TempDir() {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               ("lumo-storage-" + std::string(info ? info->name() : "x") + "-" +
                std::to_string(counter++) + "-" +
                std::to_string(std::hash<std::string>{}(fs::current_path().string()) % 100000));
        // A run that was killed may have left a folder of the same name, and its files must not
        // leak into this test.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing a filesystem error, which would
        // end the program if it left a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // Returns a string rather than a path so that callers can append to it with +, as the Perl
    // command line does.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// Binary mode keeps the bytes exactly as given, with no newline translation; an existing file is
// replaced.
inline void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file gives an empty string, just as an empty file does, so callers see the difference
// only in their own comparison.
inline std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline CISISWriter::CRecord Record(std::vector<CISISWriter::CField> fields) {
    CISISWriter::CRecord record;
    record.fields = std::move(fields);
    return record;
}

// Writes `base`.mst and `base`.xrf.
inline void WriteDatabase(const CISISWriter& writer, const std::string& base) {
    writer.Write(base + ".mst", base + ".xrf");
}

// Overwrites four bytes, lowest first, and never grows the string. The unsigned cast gives
// negative values their two's complement bytes: -2 becomes FE FF FF FF.
inline void PutInt32(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] =
            static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    }
}

inline void PutInt16(std::string& bytes, size_t at, int16_t value) {
    bytes[at] = static_cast<char>(static_cast<uint16_t>(value) & 0xff);
    bytes[at + 1] = static_cast<char>(static_cast<uint16_t>(value) >> 8);
}

// Inverse of PutInt32; the value is assembled unsigned and becomes signed only at the end.
inline int32_t GetInt32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return static_cast<int32_t>(v);
}

// Every loader-filled member of every record, one line per record, for comparisons.
inline std::string Describe(const CEurovocTree& tree) {
    std::ostringstream out;
    // Prints links in stored order, so two trees that hold the same links in a different order
    // compare as different.
    auto links = [&](const char* name, const std::vector<CEurovocTree::CLink>& list) {
        for (const auto& link : list) {
            out << ' ' << name << '=' << link.target << '/' << link.qualifier;
        }
    };
    // Starts at 1 because node 0 exists even in an unloaded tree and stands for no record.
    for (size_t i = 1; i < tree.nodes.size(); ++i) {
        const auto& n = tree.nodes[i];
        out << n.id << ' ' << static_cast<int>(n.kind) << ' ' << n.level << ' ' << n.podrucje << ' '
            << n.potpodrucje << ' ' << n.prednaslov << ' ' << n.vidi << ' ' << n.bt << " ["
            << n.label << ']';
        // Both languages are printed, whichever one the tree is set to show.
        for (int l = 0; l < 2; ++l) {
            out << " t" << l << '=' << n.term[l];
            for (const auto& s : n.sn[l]) {
                out << " sn" << l << '=' << s;
            }
            for (const auto& s : n.uf[l]) {
                out << " uf" << l << '=' << s;
            }
        }
        for (const auto& h : n.headLines) {
            out << " head=" << h;
        }
        links("prije", n.prije);
        links("poslije", n.poslije);
        links("rt", n.rt);
        links("rtnt", n.rtNt);
        links("rtbt", n.rtBt);
        for (const int32_t child : n.children) {
            out << " child=" << child;
        }
        out << '\n';
    }
    return out.str();
}

// Only builds the path; callers check that the file exists and skip if it does not.
inline std::string SharedData(const std::string& relative) {
    return std::string(LUMO_SHARED_DATA_DIR) + "/" + relative;
}

} // namespace fixtures
