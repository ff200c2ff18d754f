#include "morphology/Popuni.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <system_error>

#include <zlib.h>

#include "text/StringUtils.h"

namespace {

// 256 distinct well-mixed values; nothing stored depends on them except through the hash.
constexpr std::array<uint32_t, 256> makeHashTable() {
    std::array<uint32_t, 256> t{};
    t[0] = 0x7BE9C1BDu;
    t[1] = 0x088AA102u;
    t[2] = 0x3D38509Bu;
    t[3] = 0x746B9FBEu;
    uint64_t state = 0x4C756D6F4C657869ull;
    for (std::size_t i = 4; i < t.size(); ++i) {
        bool fresh = false;
        while (!fresh) {
            state += 0x9E3779B97F4A7C15ull; // splitmix64
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            t[i] = static_cast<uint32_t>(z);
            fresh = true;
            for (std::size_t j = 0; j < i; ++j) {
                fresh = fresh && t[j] != t[i];
            }
        }
    }
    return t;
}

constexpr std::array<uint32_t, 256> hashTable = makeHashTable();

// Deflate cannot expand more than about 1032:1, so a size claimed beyond this bound can only
// come from a damaged or hostile header; it is rejected before anything is allocated.
constexpr uint64_t maxInflation = 1100;

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class GzReader {
public:
    explicit GzReader(const char* fileName) : file(gzopen(fileName, "rb")) {
        if (file) {
            gzbuffer(file, 1u << 17);
        }
    }
    ~GzReader() {
        if (file) {
            gzclose(file);
        }
    }
    GzReader(const GzReader&) = delete;
    GzReader& operator=(const GzReader&) = delete;
    bool isOpen() const { return file != nullptr; }

    // Reads exactly `n` bytes or throws: a short stream is a damaged file.
    void read(void* dst, uint64_t n) {
        auto* out = static_cast<unsigned char*>(dst);
        while (n > 0) {
            const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(n, 1u << 30));
            const int got = gzread(file, out, chunk);
            if (got <= 0 || static_cast<unsigned>(got) != chunk) {
                throw CPopuni::DamagedFileException();
            }
            out += chunk;
            n -= chunk;
        }
    }
    uint32_t readU32() {
        unsigned char b[4];
        read(b, 4);
        return le32(b);
    }

private:
    gzFile file;
};

} // namespace

const std::array<uint32_t, 256> CCalcHashDefault<const char*>::table = hashTable;

const char* CPopuni::FileNotFoundException::what() const noexcept {
    return "Datoteka leksikona ne postoji ili se ne može otvoriti (lexicon file not found).";
}

const char* CPopuni::DamagedFileException::what() const noexcept {
    return "Datoteka leksikona je oštećena (damaged lexicon file).";
}

CPopuni::CPopuni(const char* fileName, const ProgressFunction& progress) {
    auto step = [&progress] {
        if (progress) {
            progress();
        }
    };
    GzReader in(fileName);
    if (!in.isOpen()) {
        throw FileNotFoundException();
    }
    uint64_t budget = std::numeric_limits<uint64_t>::max();
    {
        std::error_code ec;
        const auto compressed = std::filesystem::file_size(fileName, ec);
        if (!ec && compressed < (std::numeric_limits<uint64_t>::max() - 4096) / maxInflation) {
            budget = compressed * maxInflation + 4096;
        }
    }
    auto claim = [&budget](uint64_t bytes) {
        if (bytes > budget) {
            throw DamagedFileException();
        }
        budget -= bytes;
    };

    const uint32_t n1 = in.readU32();
    step();
    const uint32_t n2 = in.readU32();
    // Every string needs at least its NUL byte.
    if (n1 > n2) {
        throw DamagedFileException();
    }
    claim(n2);
    pool.reset(new char[n2 == 0 ? 1 : n2]);
    strings.resize(n1);
    step();
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t from = static_cast<uint32_t>((uint64_t{k} * n2) / 8);
        const uint32_t to = static_cast<uint32_t>((uint64_t{k + 1} * n2) / 8);
        if (to > from) {
            in.read(pool.get() + from, to - from);
        }
        step();
    }
    {
        const char* p = pool.get();
        const char* const poolEnd = p + n2;
        for (uint32_t i = 0; i < n1; ++i) {
            const void* nul =
                p < poolEnd ? std::memchr(p, 0, static_cast<std::size_t>(poolEnd - p)) : nullptr;
            if (!nul) {
                throw DamagedFileException();
            }
            strings[i] = static_cast<uint32_t>(p - pool.get());
            p = static_cast<const char*>(nul) + 1;
        }
    }
    step();

    const uint32_t n3 = in.readU32();
    claim(uint64_t{n3} * 4);
    // The form list is held in blocks, each freed as soon as the walk over the records has
    // passed it, so that it never sits in memory beside the whole record area. A block keeps
    // the string number and the hash of each of its forms.
    constexpr uint32_t blockBits = 16;
    constexpr uint32_t blockSize = 1u << blockBits;
    struct FormBlock {
        std::unique_ptr<uint32_t[]> numbers;
        std::unique_ptr<uint32_t[]> hashes;
    };
    std::vector<FormBlock> blocks((uint64_t{n3} + blockSize - 1) / blockSize);
    step();
    {
        std::vector<uint32_t> perBucket(FormIndex::bucketCount, 0);
        const CCalcHashDefault<const char*> hash;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const uint32_t from = static_cast<uint32_t>(b) << blockBits;
            const uint32_t count = std::min(blockSize, n3 - from);
            blocks[b].numbers.reset(new uint32_t[count]);
            blocks[b].hashes.reset(new uint32_t[count]);
            uint32_t* numbers = blocks[b].numbers.get();
            uint32_t* hashes = blocks[b].hashes.get();
            in.read(numbers, uint64_t{count} * 4);
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t s = le32(reinterpret_cast<const unsigned char*>(&numbers[i]));
                if (s >= n1) {
                    throw DamagedFileException();
                }
                numbers[i] = s;
                hashes[i] = hash(string(s));
                ++perBucket[hashes[i] & FormIndex::mask];
            }
        }
        // Each bucket sized exactly, so that none grows twice.
        for (uint32_t b = 0; b < FormIndex::bucketCount; ++b) {
            index.reserveBucket(b, perBucket[b]);
        }
    }
    step();

    const uint32_t n4 = in.readU32();
    // Every record is at least three bytes.
    if (uint64_t{n3} * 3 > n4) {
        throw DamagedFileException();
    }
    claim(n4);
    records.reset(new char[n4 == 0 ? 1 : n4]);
    step();

    // The record area is read in slices just ahead of the walk that checks it and enters
    // every form.
    const auto* area = reinterpret_cast<const unsigned char*>(records.get());
    uint64_t loaded = 0;
    auto need = [&](uint64_t end) {
        if (end > n4) {
            throw DamagedFileException();
        }
        if (end <= loaded) {
            return;
        }
        const uint64_t upTo = std::min<uint64_t>(n4, std::max<uint64_t>(end, loaded + (1u << 24)));
        in.read(records.get() + loaded, upTo - loaded);
        loaded = upTo;
    };
    uint64_t r = 0;
    // Walks one list of a record: a count byte, then `width` string numbers per entry.
    auto walkList = [&](uint32_t width) {
        need(r + 1);
        const unsigned char count = area[r];
        if (count > 127) {
            throw DamagedFileException();
        }
        ++r;
        const uint64_t bytes = uint64_t{count} * width * 4;
        need(r + bytes);
        for (uint64_t q = r; q < r + bytes; q += 4) {
            if (le32(area + q) >= n1) {
                throw DamagedFileException();
            }
        }
        r += bytes;
    };
    uint32_t i = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t to = static_cast<uint32_t>((uint64_t{k + 1} * n3) / 8);
        for (; i < to; ++i) {
            char* rec = records.get() + r;
            walkList(2);
            walkList(1);
            walkList(1);
            FormBlock& block = blocks[i >> blockBits];
            const uint32_t slot = i & (blockSize - 1);
            // A later record of the same form replaces the earlier one.
            index.append(block.hashes[slot], string(block.numbers[slot])) = rec;
            if (slot == blockSize - 1) {
                block = FormBlock{};
            }
        }
        step();
    }
    blocks.clear();
    // The stream must hold the whole record area.
    need(n4);
    step();
}

CPopuni::~CPopuni() = default;

bool CPopuni::lookup(const std::string& word, CPodaci& record) const {
    record.word = CStringUtils::ToLowerIso(word);
    if (record.word.size() < 3) {
        return false;
    }
    char* const* rec = index.find(record.word.c_str());
    if (!rec) {
        return false;
    }
    decode(reinterpret_cast<const unsigned char*>(*rec), record);
    return true;
}

void CPopuni::decode(const unsigned char* rec, CPodaci& record) const {
    // Load-time checks guarantee every count and string number here.
    const unsigned lemmaTagCount = *rec++;
    uint32_t previous = 0;
    bool havePrevious = false;
    for (unsigned e = 0; e < lemmaTagCount; ++e, rec += 8) {
        const uint32_t lemma = le32(rec);
        const uint32_t tag = le32(rec + 4);
        if (!havePrevious || lemma != previous) {
            record.lemmas.push_back(CLema{string(lemma), {}});
        }
        std::vector<std::string>& tags = record.lemmas.back().tags;
        const char* tagText = string(tag);
        if (std::find(tags.begin(), tags.end(), tagText) == tags.end()) {
            tags.emplace_back(tagText);
        }
        previous = lemma;
        havePrevious = true;
    }
    auto addUnique = [this](std::vector<std::string>& list, uint32_t number) {
        const char* text = string(number);
        if (std::find(list.begin(), list.end(), text) == list.end()) {
            list.emplace_back(text);
        }
    };
    const unsigned patternCount = *rec++;
    for (unsigned e = 0; e < patternCount; ++e, rec += 4) {
        addUnique(record.lemmaPatterns, le32(rec));
    }
    const unsigned extraCount = *rec++;
    for (unsigned e = 0; e < extraCount; ++e, rec += 4) {
        addUnique(record.extraStrings, le32(rec));
    }
}
