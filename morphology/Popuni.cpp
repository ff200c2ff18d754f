#include "morphology/Popuni.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "text/StringUtils.h"
#include "util/Gzip.h"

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
    explicit GzReader(const char* fileName) { file.Open(fileName); }
    bool isOpen() const { return file.IsOpen(); }

    // Reads exactly `n` bytes or throws: a short or cut stream is a damaged file.
    void read(void* dst, uint64_t n) {
        if (!file.ReadExact(dst, n)) {
            throw CPopuni::DamagedFileException();
        }
    }
    uint32_t readU32() {
        unsigned char b[4];
        read(b, 4);
        return le32(b);
    }

private:
    CGzipReader file;
};

} // namespace

const std::array<uint32_t, 256> CCalcHashDefault<const char*>::table = hashTable;

const char* CPopuni::FileNotFoundException::what() const noexcept {
    return "Datoteka leksikona ne postoji ili se ne može otvoriti (lexicon file not found).";
}

const char* CPopuni::DamagedFileException::what() const noexcept {
    return "Datoteka leksikona je oštećena (damaged lexicon file).";
}

namespace {

// A byte buffer that grows as its data arrives, never past the size its header claims: a
// claim the stream does not back costs no more than twice what did arrive.
class ArrivingBytes {
public:
    explicit ArrivingBytes(uint64_t claim) : claimed(claim) {}
    ~ArrivingBytes() { std::free(bytes); }
    ArrivingBytes(const ArrivingBytes&) = delete;
    ArrivingBytes& operator=(const ArrivingBytes&) = delete;

    char* data() const { return bytes; }
    uint64_t size() const { return loaded; }

    // Reads bytes up to `end` (at most the claimed size) from the stream.
    void readUpTo(GzReader& in, uint64_t end) {
        while (loaded < end) {
            if (full()) {
                grow();
            }
            fill(in, end);
        }
    }

    bool full() const { return loaded == room; }
    // More room, as much again as there is; the bytes may move.
    void grow() {
        constexpr uint64_t firstRoom = 1u << 20;
        const uint64_t grown = std::min(claimed, std::max(firstRoom, room * 2));
        void* moved = std::realloc(bytes, static_cast<std::size_t>(grown));
        if (!moved) {
            throw std::bad_alloc();
        }
        bytes = static_cast<char*>(moved);
        room = grown;
    }
    // Reads bytes up to `end` or up to the room there is, whichever comes first.
    void fill(GzReader& in, uint64_t end) {
        const uint64_t upTo = std::min(end, room);
        in.read(bytes + loaded, upTo - loaded);
        loaded = upTo;
    }

    // Hands the buffer over; the caller frees it with std::free.
    char* release() {
        char* kept = bytes;
        bytes = nullptr;
        return kept;
    }

private:
    const uint64_t claimed;
    char* bytes = nullptr;
    uint64_t room = 0;
    uint64_t loaded = 0;
};

// The form list is held in blocks, each freed as soon as the walk over the records has passed
// it, so that it never sits in memory beside the whole record area. A block keeps the string
// number and the hash of each of its forms.
constexpr uint32_t blockBits = 16;
constexpr uint32_t blockSize = 1u << blockBits;

} // namespace

// The record area, inflating on a thread of its own a slice at a time while the loading
// thread builds the tables and walks the records that have arrived. The area moves only while
// it grows, and it grows only while the walk holds no pointer into it.
class CPopuni::ArrivingArea {
public:
    ArrivingArea(GzReader& stream, uint32_t areaSize)
        : in(stream), size(areaSize), bytes(areaSize), worker([this] { inflate(); }) {}
    ~ArrivingArea() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            walking = false;
        }
        changed.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
    }
    ArrivingArea(const ArrivingArea&) = delete;
    ArrivingArea& operator=(const ArrivingArea&) = delete;

    // The area, once its first `end` bytes have arrived; valid until the next call. Throws
    // what stopped the stream short (a damaged file).
    const unsigned char* upTo(uint64_t end) {
        if (end <= known) {
            return base;
        }
        std::unique_lock<std::mutex> lock(mutex);
        walking = false;
        changed.notify_all();
        changed.wait(lock, [&] { return ready >= end || ended; });
        if (ready < end) {
            if (failure) {
                std::rethrow_exception(failure);
            }
            throw DamagedFileException();
        }
        walking = true;
        known = ready;
        base = reinterpret_cast<const unsigned char*>(bytes.data());
        return base;
    }

    uint64_t total() const { return size; }

    // Hands the whole area over, once it has arrived.
    char* release() {
        upTo(size);
        worker.join();
        return bytes.release();
    }

private:
    void inflate() {
        constexpr uint64_t slice = 1u << 20;
        try {
            for (uint64_t loaded = 0; loaded < size;) {
                if (bytes.full()) {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return !walking || stop; });
                    if (stop) {
                        break;
                    }
                    bytes.grow();
                }
                bytes.fill(in, std::min<uint64_t>(size, loaded + slice));
                loaded = bytes.size();
                const std::lock_guard<std::mutex> lock(mutex);
                ready = loaded;
                changed.notify_all();
                if (stop) {
                    break;
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    }

    GzReader& in;
    const uint64_t size;
    ArrivingBytes bytes;
    // Shared by both threads, under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t ready = 0;
    bool walking = false;
    bool stop = false;
    bool ended = false;
    std::exception_ptr failure;
    // The walk's own view.
    uint64_t known = 0;
    const unsigned char* base = nullptr;
    std::thread worker;
};

// What the steps of a load share: the stream, what is left of the size budget, the progress
// function and the form list while the records are entered.
struct CPopuni::Load {
    struct FormBlock {
        std::unique_ptr<uint32_t[]> numbers;
        std::unique_ptr<uint32_t[]> hashes;
    };

    GzReader in;
    uint64_t budget;
    const ProgressFunction& progress;
    std::vector<FormBlock> blocks;
    uint32_t formCount = 0;

    Load(const char* fileName, uint64_t sizeBudget, const ProgressFunction& progressFunction)
        : in(fileName), budget(sizeBudget), progress(progressFunction) {}

    void step() const {
        if (progress) {
            progress();
        }
    }
    // Everything the loader keeps or holds at once is counted against the budget before it is
    // allocated.
    void claim(uint64_t bytes) {
        if (bytes > budget) {
            throw DamagedFileException();
        }
        budget -= bytes;
    }
};

void CPopuni::FreeDeleter::operator()(char* p) const {
    std::free(p);
}

CPopuni::CPopuni(const char* fileName, const ProgressFunction& progress) {
    Load load(fileName, sizeBudget(fileName), progress);
    if (!load.in.isOpen()) {
        throw FileNotFoundException();
    }
    readPool(load);
    readFormList(load);
    const uint32_t n4 = readRecordSize(load);
    // From here on the stream belongs to the thread that inflates the record area, while this
    // one builds the tables and enters the records as they arrive.
    ArrivingArea area(load.in, n4);
    buildStringTable();
    load.step();
    load.step();
    enterForms(load);
    load.step();
    load.step();
    enterRecords(load, area);
    records.reset(area.release());
    load.step();
}

uint64_t CPopuni::sizeBudget(const char* fileName) {
    // A device or pipe (/dev/urandom) would feed the loader for ever; only a regular file of
    // known size is a lexicon.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) {
        throw FileNotFoundException();
    }
    const auto compressed = std::filesystem::file_size(fileName, ec);
    if (ec) {
        throw FileNotFoundException();
    }
    if (compressed >= (std::numeric_limits<uint64_t>::max() - 4096) / maxInflation) {
        return std::numeric_limits<uint64_t>::max();
    }
    return compressed * maxInflation + 4096;
}

void CPopuni::readPool(Load& load) {
    const uint32_t n1 = load.in.readU32();
    load.step();
    const uint32_t n2 = load.in.readU32();
    // Every string needs at least its NUL byte.
    if (n1 > n2) {
        throw DamagedFileException();
    }
    load.claim(n2);
    load.claim(uint64_t{n1} * sizeof(uint32_t));
    stringsClaimed = n1;
    load.step();
    ArrivingBytes bytes(n2);
    for (uint32_t k = 0; k < 8; ++k) {
        bytes.readUpTo(load.in, (uint64_t{k + 1} * n2) / 8);
        load.step();
    }
    poolSize = n2;
    pool.reset(bytes.release());
}

void CPopuni::buildStringTable() {
    // Sized only now that the pool, which holds at least one byte per string, has arrived.
    strings.reserve(stringsClaimed);
    const char* p = pool.get();
    const char* const poolEnd = p + poolSize;
    for (uint32_t i = 0; i < stringsClaimed; ++i) {
        const void* nul =
            p < poolEnd ? std::memchr(p, 0, static_cast<std::size_t>(poolEnd - p)) : nullptr;
        if (!nul) {
            throw DamagedFileException();
        }
        strings.push_back(static_cast<uint32_t>(p - pool.get()));
        p = static_cast<const char*>(nul) + 1;
    }
}

void CPopuni::readFormList(Load& load) {
    const uint32_t n3 = load.in.readU32();
    // The form list (number and hash) while it loads, and the index entry of each form.
    load.claim(uint64_t{n3} * (2 * sizeof(uint32_t) + CFormIndex::entryBytes));
    load.formCount = n3;
    load.blocks.resize((uint64_t{n3} + blockSize - 1) / blockSize);
    for (std::size_t b = 0; b < load.blocks.size(); ++b) {
        const uint32_t count = std::min(blockSize, n3 - (static_cast<uint32_t>(b) << blockBits));
        Load::FormBlock& block = load.blocks[b];
        block.numbers.reset(new uint32_t[count]);
        load.in.read(block.numbers.get(), uint64_t{count} * 4);
    }
}

uint32_t CPopuni::readRecordSize(Load& load) {
    const uint32_t n4 = load.in.readU32();
    // Every record is at least three bytes.
    if (uint64_t{load.formCount} * 3 > n4) {
        throw DamagedFileException();
    }
    load.claim(n4);
    return n4;
}

void CPopuni::enterForms(Load& load) {
    const uint32_t n3 = load.formCount;
    const CCalcHashDefault<const char*> hash;
    const auto n1 = static_cast<uint32_t>(strings.size());
    for (std::size_t b = 0; b < load.blocks.size(); ++b) {
        const uint32_t count = std::min(blockSize, n3 - (static_cast<uint32_t>(b) << blockBits));
        Load::FormBlock& block = load.blocks[b];
        block.hashes.reset(new uint32_t[count]);
        uint32_t* numbers = block.numbers.get();
        uint32_t* hashes = block.hashes.get();
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t s = le32(reinterpret_cast<const unsigned char*>(&numbers[i]));
            if (s >= n1) {
                throw DamagedFileException();
            }
            numbers[i] = s;
            hashes[i] = hash(string(s));
            index.count(hashes[i]);
        }
    }
    // Every form takes its slot now, in the order of the list; the block keeps the slot in
    // place of the string number, for the walk over the records to fill in.
    index.layOut(n3);
    for (std::size_t b = 0; b < load.blocks.size(); ++b) {
        const uint32_t count = std::min(blockSize, n3 - (static_cast<uint32_t>(b) << blockBits));
        Load::FormBlock& block = load.blocks[b];
        uint32_t* numbers = block.numbers.get();
        const uint32_t* hashes = block.hashes.get();
        for (uint32_t i = 0; i < count; ++i) {
            numbers[i] = index.place(hashes[i], strings[numbers[i]]);
        }
        block.hashes.reset();
    }
}

void CPopuni::enterRecords(Load& load, ArrivingArea& area) {
    const uint32_t n3 = load.formCount;
    const uint64_t n4 = area.total();
    const auto n1 = static_cast<uint32_t>(strings.size());
    uint64_t r = 0;
    auto need = [&](uint64_t end) {
        if (end > n4) {
            throw DamagedFileException();
        }
        return area.upTo(end);
    };
    // Walks one list of a record: a count byte, then `width` string numbers per entry.
    auto walkList = [&](uint32_t width) {
        const unsigned char count = need(r + 1)[r];
        if (count > 127) {
            throw DamagedFileException();
        }
        ++r;
        const uint64_t bytes = uint64_t{count} * width * 4;
        const unsigned char* bytesAt = need(r + bytes);
        for (uint64_t q = r; q < r + bytes; q += 4) {
            if (le32(bytesAt + q) >= n1) {
                throw DamagedFileException();
            }
        }
        r += bytes;
    };
    uint32_t i = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t to = static_cast<uint32_t>((uint64_t{k + 1} * n3) / 8);
        for (; i < to; ++i) {
            const auto rec = static_cast<uint32_t>(r);
            walkList(2);
            walkList(1);
            walkList(1);
            Load::FormBlock& block = load.blocks[i >> blockBits];
            const uint32_t inBlock = i & (blockSize - 1);
            // A later record of the same form shadows the earlier one in the index.
            index.setValue(block.numbers[inBlock], rec);
            if (inBlock == blockSize - 1) {
                block = Load::FormBlock{};
            }
        }
        load.step();
    }
    load.blocks.clear();
}

CPopuni::~CPopuni() = default;

void CFormIndex::layOut(uint32_t entries) {
    for (uint32_t b = 0; b < bucketCount; ++b) {
        next[b + 1] += next[b];
    }
    start = next;
    entryCount = entries;
    tags.reset(new uint16_t[entries]);
    keys.reset(new uint32_t[entries]);
    values.reset(new uint32_t[entries]);
}

const uint32_t* CFormIndex::find(const char* key, const char* pool) const {
    const uint32_t hash = CCalcHashDefault<const char*>()(key);
    const uint32_t b = hash & mask;
    const uint16_t t = tag(hash);
    for (uint32_t i = start[b + 1]; i-- > start[b];) {
        if (tags[i] == t && std::strcmp(pool + keys[i], key) == 0) {
            return &values[i];
        }
    }
    return nullptr;
}

bool CPopuni::lookup(const std::string& word, CPodaci& record) const {
    record.word = CStringUtils::ToLowerIso(word);
    if (record.word.size() < 3) {
        return false;
    }
    const uint32_t* rec = index.find(record.word.c_str(), pool.get());
    if (!rec) {
        return false;
    }
    decode(reinterpret_cast<const unsigned char*>(records.get()) + *rec, record);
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
