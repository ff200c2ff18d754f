#pragma once
// Helpers shared by the fuzz targets: the loaders take file names, so each input is written to
// files in a folder of this process's own, reused across iterations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

// From the sanitizer runtime: prints a SUMMARY line where sanitizer reports go (libFuzzer
// keeps that stream open when it closes the targets' standard error).
extern "C" void __sanitizer_report_error_summary(const char* error_summary);

namespace fuzz {

// A fresh folder under the system temporary folder, unique to this process, removed at exit.
inline const std::filesystem::path& WorkDir() {
    static const std::filesystem::path dir = [] {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate =
                base / ("lumo-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                return candidate;
            }
        }
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        std::abort();
    }();
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup;
    return dir;
}

inline std::string PathFor(const std::string& name) {
    return (WorkDir() / name).string();
}

// Replaces the file `name` in the work folder with `bytes`; returns its path.
inline std::string WriteInput(const std::string& name, std::string_view bytes) {
    const std::string path = PathFor(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

// A broken promise of the code under test: reported as a crash so that libFuzzer keeps the
// input.
[[noreturn]] inline void Finding(const char* what) {
    __sanitizer_report_error_summary((std::string("fuzz finding: ") + what).c_str());
    std::abort();
}

inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The two files of a CDS/ISIS database in one input: a 32-bit little-endian length (its top
// bit a flag, its value taken modulo the bytes that follow plus one), then that many bytes of
// cross-reference file, then the master file.
struct IsisPair {
    std::string_view xrf;
    std::string_view mst;
    bool flag = false;
};

inline IsisPair SplitIsis(const uint8_t* data, std::size_t size) {
    IsisPair pair;
    if (size < 4) {
        pair.mst = std::string_view(reinterpret_cast<const char*>(data), size);
        return pair;
    }
    const uint32_t word = Le32(data);
    pair.flag = (word & 0x80000000u) != 0;
    const std::size_t rest = size - 4;
    const std::size_t xrfLength = (word & 0x7fffffffu) % (rest + 1);
    const char* bytes = reinterpret_cast<const char*>(data + 4);
    pair.xrf = std::string_view(bytes, xrfLength);
    pair.mst = std::string_view(bytes + xrfLength, rest - xrfLength);
    return pair;
}

inline std::string JoinIsis(const std::string& xrf, const std::string& mst, bool flag = false) {
    std::string out(4, '\0');
    const uint32_t word = static_cast<uint32_t>(xrf.size()) | (flag ? 0x80000000u : 0u);
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>((word >> (8 * i)) & 0xff);
    }
    return out + xrf + mst;
}

} // namespace fuzz
