#include "morphology/LexiconBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>

#include <zlib.h>

#include "text/StringUtils.h"

namespace {

constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
constexpr std::size_t maxListEntries = 127;
constexpr std::size_t maxExamples = 5;

// Unicode code point -> ISO-8859-2 byte, for the upper half; built once through iconv.
class Iso88592Encoder {
public:
    Iso88592Encoder() {
        CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
        for (int b = 0x80; b <= 0xFF; ++b) {
            const std::string utf8 = toUtf8.Convert(std::string(1, static_cast<char>(b)));
            uint32_t cp = 0;
            if (decodeOne(utf8, cp) == utf8.size() && cp >= 0x80 && cp < 0x800) {
                reverse[cp] = static_cast<unsigned char>(b);
            }
        }
    }

    // Appends the ISO-8859-2 form of UTF-8 `in` to `out`; false when `in` is not valid UTF-8
    // or holds a character that ISO-8859-2 lacks.
    bool encode(std::string_view in, std::string& out) const {
        for (std::size_t i = 0; i < in.size();) {
            const auto b = static_cast<unsigned char>(in[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                ++i;
                continue;
            }
            uint32_t cp = 0;
            const std::size_t len = decodeOne(in.substr(i), cp);
            if (len == 0 || cp >= 0x800 || reverse[cp] == 0) {
                return false;
            }
            out += static_cast<char>(reverse[cp]);
            i += len;
        }
        return true;
    }

private:
    // Length of the valid UTF-8 sequence at the start of `s` (0 when invalid), code point in cp.
    static std::size_t decodeOne(std::string_view s, uint32_t& cp) {
        if (s.empty()) {
            return 0;
        }
        const auto b0 = static_cast<unsigned char>(s[0]);
        if (b0 < 0x80) {
            cp = b0;
            return 1;
        }
        std::size_t len = 0;
        uint32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            return 0;
        }
        if (s.size() < len) {
            return 0;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[k]);
            if ((b & 0xC0) != 0x80) {
                return 0;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        return cp < min || cp > 0x10FFFF ? 0 : len;
    }

    unsigned char reverse[0x800] = {};
};

// The string pool of the file being built: every distinct string once, numbered in order of
// first use, NUL-terminated back to back.
class StringPool {
public:
    StringPool() : slots(1u << 16, none) {}

    uint32_t intern(std::string_view s) {
        const uint64_t h = hash(s);
        std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const uint32_t id = slots[i];
            if (id == none) {
                break;
            }
            if (hashes[id] == static_cast<uint32_t>(h) && view(id) == s) {
                return id;
            }
        }
        if (bytes.size() + s.size() + 1 > std::numeric_limits<uint32_t>::max()) {
            throw LexiconBuildError("the string pool would exceed 4 GB");
        }
        const auto id = static_cast<uint32_t>(offsets.size());
        offsets.push_back(static_cast<uint32_t>(bytes.size()));
        hashes.push_back(static_cast<uint32_t>(h));
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back('\0');
        if (offsets.size() * 2 > slots.size()) {
            grow();
        }
        place(id, h);
        return id;
    }

    std::string_view view(uint32_t id) const {
        const uint32_t from = offsets[id];
        const uint32_t to =
            id + 1 < offsets.size() ? offsets[id + 1] - 1 : static_cast<uint32_t>(bytes.size() - 1);
        return std::string_view(bytes.data() + from, to - from);
    }
    std::size_t count() const { return offsets.size(); }
    const std::vector<char>& data() const { return bytes; }

private:
    static uint64_t hash(std::string_view s) {
        uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
        for (const char c : s) {
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        }
        return h ^ (h >> 29);
    }
    void place(uint32_t id, uint64_t h) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = h & mask;
        while (slots[i] != none) {
            i = (i + 1) & mask;
        }
        slots[i] = id;
    }
    void grow() {
        std::vector<uint32_t> old(slots.size() * 2, none);
        slots.swap(old);
        for (uint32_t id = 0; id < offsets.size(); ++id) {
            place(id, hash(view(id)));
        }
    }

    std::vector<char> bytes;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> hashes;
    std::vector<uint32_t> slots;
};

// One input line, as string numbers.
struct Line {
    uint32_t form;
    uint32_t lemma;
    uint32_t tag;
    uint32_t pattern; // none when the line has no pattern
    uint32_t extras;  // index into the extras list (count, then numbers), or none
};

// Reads a file (plain or gzip, told by content) or standard input in big chunks.
class ChunkSource {
public:
    explicit ChunkSource(const std::string& path) {
        if (path == "-") {
            std::memset(&stream, 0, sizeof stream);
            stdinMode = true;
            return;
        }
        file = gzopen(path.c_str(), "rb");
        if (!file) {
            throw LexiconBuildError("cannot open " + path);
        }
        gzbuffer(file, 1u << 18);
    }
    ~ChunkSource() {
        if (file) {
            gzclose(file);
        }
        if (inflating) {
            inflateEnd(&stream);
        }
    }
    ChunkSource(const ChunkSource&) = delete;
    ChunkSource& operator=(const ChunkSource&) = delete;

    // Fills up to `n` bytes; 0 at the end.
    std::size_t read(char* out, std::size_t n) {
        if (!stdinMode) {
            const int got = gzread(file, out, static_cast<unsigned>(n));
            if (got < 0) {
                throw LexiconBuildError("cannot read the input (damaged gzip data?)");
            }
            return static_cast<std::size_t>(got);
        }
        return readStdin(out, n);
    }

private:
    std::size_t readStdin(char* out, std::size_t n) {
        if (!started) {
            started = true;
            rawLength = std::fread(raw, 1, sizeof raw, stdin);
            if (rawLength >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F &&
                static_cast<unsigned char>(raw[1]) == 0x8B) {
                if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
                    throw LexiconBuildError("cannot start decompression");
                }
                inflating = true;
                stream.next_in = reinterpret_cast<Bytef*>(raw);
                stream.avail_in = static_cast<uInt>(rawLength);
            } else {
                rawPos = 0;
            }
        }
        if (!inflating) {
            if (rawPos < rawLength) {
                const std::size_t k = std::min(n, rawLength - rawPos);
                std::memcpy(out, raw + rawPos, k);
                rawPos += k;
                return k;
            }
            return std::fread(out, 1, n, stdin);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = static_cast<uInt>(n);
        while (stream.avail_out == n && !finished) {
            if (stream.avail_in == 0) {
                rawLength = std::fread(raw, 1, sizeof raw, stdin);
                if (rawLength == 0) {
                    throw LexiconBuildError("the gzip input ends too early");
                }
                stream.next_in = reinterpret_cast<Bytef*>(raw);
                stream.avail_in = static_cast<uInt>(rawLength);
            }
            const int rc = inflate(&stream, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                finished = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                throw LexiconBuildError("cannot read the input (damaged gzip data)");
            }
        }
        return n - stream.avail_out;
    }

    gzFile file = nullptr;
    bool stdinMode = false;
    bool started = false;
    bool inflating = false;
    bool finished = false;
    z_stream stream{};
    char raw[1 << 16];
    std::size_t rawLength = 0;
    std::size_t rawPos = 0;
};

void putU32(std::vector<char>& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.insert(out.end(), b, b + 4);
}

class GzWriter {
public:
    explicit GzWriter(const std::string& path) : file(gzopen(path.c_str(), "wb6x")) {
        if (file) {
            gzbuffer(file, 1u << 18);
        }
    }
    ~GzWriter() {
        if (file) {
            gzclose(file);
        }
    }
    GzWriter(const GzWriter&) = delete;
    GzWriter& operator=(const GzWriter&) = delete;
    bool isOpen() const { return file != nullptr; }
    bool write(const void* data, std::size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30));
            if (gzwrite(file, p, chunk) != static_cast<int>(chunk)) {
                return false;
            }
            p += chunk;
            n -= chunk;
        }
        return true;
    }
    bool writeU32(uint32_t v) {
        std::vector<char> b;
        putU32(b, v);
        return write(b.data(), b.size());
    }
    bool close() {
        const int rc = gzclose(file);
        file = nullptr;
        return rc == Z_OK;
    }

private:
    gzFile file;
};

std::string exampleText(uint64_t lineNumber, std::string_view line, const char* why) {
    std::size_t cut = std::min<std::size_t>(line.size(), 80);
    while (cut > 0 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return "line " + std::to_string(lineNumber) + " (" + why +
           "): " + std::string(line.substr(0, cut));
}

} // namespace

std::string DeriveLemmaPattern(const std::vector<std::string>& lemmas) {
    if (lemmas.empty()) {
        return std::string();
    }
    if (lemmas.size() == 1) {
        return lemmas.front();
    }
    std::size_t stem = lemmas.front().size();
    for (const std::string& l : lemmas) {
        std::size_t k = 0;
        while (k < stem && k < l.size() && l[k] == lemmas.front()[k]) {
            ++k;
        }
        stem = k;
    }
    bool bareStem = false;
    std::string endings;
    for (const std::string& l : lemmas) {
        if (l.size() == stem) {
            bareStem = true;
            continue;
        }
        if (!endings.empty()) {
            endings += '|';
        }
        endings.append(l, stem, std::string::npos);
    }
    const std::string head = lemmas.front().substr(0, stem);
    return bareStem ? head + "{" + endings + "}" : head + "[" + endings + "]";
}

LexiconBuildStats BuildLexicon(const std::string& inputPath, const std::string& outputPath,
                               const LexiconBuildOptions& options) {
    LexiconBuildStats stats;
    const Iso88592Encoder encoder;
    StringPool pool;
    std::vector<Line> lines;
    std::vector<uint32_t> extras;

    // Read and intern every usable line.
    {
        ChunkSource in(inputPath);
        std::vector<char> buffer(1u << 20);
        std::string carry;
        std::string field;
        std::vector<std::string_view> columns;
        std::vector<uint32_t> numbers;
        auto handleLine = [&](std::string_view line) {
            ++stats.lines;
            if (stats.lines == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
                line.remove_prefix(3);
            }
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (line.empty()) {
                return;
            }
            columns.clear();
            for (std::size_t start = 0;;) {
                const std::size_t tab = line.find('\t', start);
                columns.push_back(line.substr(
                    start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
                if (tab == std::string_view::npos) {
                    break;
                }
                start = tab + 1;
            }
            if (columns.size() < 3 || columns[0].empty() || columns[1].empty()) {
                ++stats.malformed;
                if (stats.examples.size() < maxExamples) {
                    stats.examples.push_back(exampleText(stats.lines, line, "malformed"));
                }
                return;
            }
            numbers.clear();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                field.clear();
                if (!encoder.encode(columns[c], field)) {
                    ++stats.unrepresentable;
                    if (stats.examples.size() < maxExamples) {
                        stats.examples.push_back(
                            exampleText(stats.lines, line, "not representable in ISO-8859-2"));
                    }
                    return;
                }
                if (c == 0) {
                    for (char& ch : field) {
                        ch = static_cast<char>(
                            CStringUtils::isoLower[static_cast<unsigned char>(ch)]);
                    }
                }
                numbers.push_back(c == 3 && field.empty() ? none : pool.intern(field));
            }
            Line l{numbers[0], numbers[1], numbers[2], numbers.size() > 3 ? numbers[3] : none,
                   none};
            std::size_t extraCount = 0;
            for (std::size_t c = 4; c < numbers.size(); ++c) {
                extraCount += columns[c].empty() ? 0 : 1;
            }
            if (extraCount > 0) {
                l.extras = static_cast<uint32_t>(extras.size());
                extras.push_back(static_cast<uint32_t>(extraCount));
                for (std::size_t c = 4; c < numbers.size(); ++c) {
                    if (!columns[c].empty()) {
                        extras.push_back(numbers[c]);
                    }
                }
            }
            if (lines.size() >= none - 1) {
                throw LexiconBuildError("too many input lines");
            }
            lines.push_back(l);
        };
        for (;;) {
            const std::size_t got = in.read(buffer.data(), buffer.size());
            if (got == 0) {
                break;
            }
            std::string_view chunk(buffer.data(), got);
            std::size_t start = 0;
            for (;;) {
                const std::size_t nl = chunk.find('\n', start);
                if (nl == std::string_view::npos) {
                    carry.append(chunk.substr(start));
                    break;
                }
                if (!carry.empty()) {
                    carry.append(chunk.substr(start, nl - start));
                    handleLine(carry);
                    carry.clear();
                } else {
                    handleLine(chunk.substr(start, nl - start));
                }
                start = nl + 1;
            }
        }
        if (!carry.empty()) {
            handleLine(carry);
        }
    }

    // Group the lines by form (counting sort over the form's string number, stable).
    const std::size_t stringsBeforeRecords = pool.count();
    std::vector<uint32_t> start(stringsBeforeRecords + 1, 0);
    for (const Line& l : lines) {
        ++start[l.form + 1];
    }
    for (std::size_t i = 1; i < start.size(); ++i) {
        start[i] += start[i - 1];
    }
    std::vector<uint32_t> order(lines.size());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < lines.size(); ++i) {
            order[next[lines[i].form]++] = i;
        }
    }

    std::vector<uint32_t> formStrings;
    std::vector<char> records;
    std::vector<uint32_t> lemmaSet; // distinct lemma string numbers seen anywhere
    std::vector<bool> isLemma(stringsBeforeRecords, false);
    std::vector<uint32_t> lemmaOrder, groupLines, patterns, extraList;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    std::vector<std::string> derived;
    for (uint32_t form = 0; form < stringsBeforeRecords; ++form) {
        if (start[form] == start[form + 1]) {
            continue;
        }
        // The lemmas in order of first occurrence; their entries next to each other.
        lemmaOrder.clear();
        groupLines.assign(order.begin() + start[form], order.begin() + start[form + 1]);
        for (const uint32_t li : groupLines) {
            if (std::find(lemmaOrder.begin(), lemmaOrder.end(), lines[li].lemma) ==
                lemmaOrder.end()) {
                lemmaOrder.push_back(lines[li].lemma);
            }
        }
        entries.clear();
        patterns.clear();
        extraList.clear();
        bool cut = false;
        for (const uint32_t lemma : lemmaOrder) {
            for (const uint32_t li : groupLines) {
                const Line& l = lines[li];
                if (l.lemma != lemma) {
                    continue;
                }
                const std::pair<uint32_t, uint32_t> e(l.lemma, l.tag);
                if (std::find(entries.begin(), entries.end(), e) == entries.end()) {
                    if (entries.size() < maxListEntries) {
                        entries.push_back(e);
                    } else {
                        cut = true;
                    }
                }
                auto addTo = [&cut](std::vector<uint32_t>& list, uint32_t s) {
                    if (std::find(list.begin(), list.end(), s) == list.end()) {
                        if (list.size() < maxListEntries) {
                            list.push_back(s);
                        } else {
                            cut = true;
                        }
                    }
                };
                if (l.pattern != none) {
                    addTo(patterns, l.pattern);
                }
                if (l.extras != none) {
                    for (uint32_t k = 0; k < extras[l.extras]; ++k) {
                        addTo(extraList, extras[l.extras + 1 + k]);
                    }
                }
            }
        }
        for (const auto& e : entries) {
            if (!isLemma[e.first]) {
                isLemma[e.first] = true;
                ++stats.lemmas;
            }
        }
        if (patterns.empty() && options.derivePatterns) {
            derived.clear();
            for (const uint32_t lemma : lemmaOrder) {
                derived.emplace_back(pool.view(lemma));
            }
            patterns.push_back(pool.intern(DeriveLemmaPattern(derived)));
        }
        stats.truncated += cut ? 1 : 0;
        stats.entries += entries.size();
        formStrings.push_back(form);
        records.push_back(static_cast<char>(entries.size()));
        for (const auto& e : entries) {
            putU32(records, e.first);
            putU32(records, e.second);
        }
        records.push_back(static_cast<char>(patterns.size()));
        for (const uint32_t p : patterns) {
            putU32(records, p);
        }
        records.push_back(static_cast<char>(extraList.size()));
        for (const uint32_t x : extraList) {
            putU32(records, x);
        }
    }
    if (records.size() > std::numeric_limits<uint32_t>::max()) {
        throw LexiconBuildError("the record area would exceed 4 GB");
    }
    lines.clear();
    lines.shrink_to_fit();
    order.clear();
    order.shrink_to_fit();
    stats.forms = formStrings.size();
    stats.strings = pool.count();

    // Write to a fresh temporary file beside the output, then put it in place.
    const std::filesystem::path target(outputPath);
    std::filesystem::path temp;
    {
        std::unique_ptr<GzWriter> out;
        for (int attempt = 0; attempt < 100 && !out; ++attempt) {
            temp = target;
            temp += ".tmp" + std::to_string(attempt);
            auto candidate = std::make_unique<GzWriter>(temp.string());
            if (candidate->isOpen()) {
                out = std::move(candidate);
            }
        }
        if (!out) {
            throw LexiconBuildError("cannot create a temporary file beside " + outputPath);
        }
        std::vector<char> formBytes;
        formBytes.reserve(formStrings.size() * 4);
        for (const uint32_t f : formStrings) {
            putU32(formBytes, f);
        }
        const std::vector<char>& poolBytes = pool.data();
        const bool ok = out->writeU32(static_cast<uint32_t>(pool.count())) &&
                        out->writeU32(static_cast<uint32_t>(poolBytes.size())) &&
                        out->write(poolBytes.data(), poolBytes.size()) &&
                        out->writeU32(static_cast<uint32_t>(formStrings.size())) &&
                        out->write(formBytes.data(), formBytes.size()) &&
                        out->writeU32(static_cast<uint32_t>(records.size())) &&
                        out->write(records.data(), records.size()) && out->close();
        if (!ok) {
            out.reset();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            throw LexiconBuildError("cannot write " + temp.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw LexiconBuildError("cannot replace " + outputPath);
    }
    return stats;
}
