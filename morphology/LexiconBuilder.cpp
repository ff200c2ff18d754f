#include "morphology/LexiconBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/StringUtils.h"
#include "util/AtomicFile.h"
#include "util/Gzip.h"

namespace {

constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
constexpr std::size_t maxListEntries = 127;
constexpr std::size_t kLongestLine = std::size_t{1} << 20;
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

void putU32(std::vector<char>& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.insert(out.end(), b, b + 4);
}

// A skipped line as the report shows it: cut at 80 bytes on a character boundary, a NUL
// byte shown as \0 so that it does not end the printed text.
std::string exampleText(uint64_t lineNumber, std::string_view line, const char* why) {
    std::size_t cut = std::min<std::size_t>(line.size(), 80);
    while (cut > 0 && cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string text = "line " + std::to_string(lineNumber) + " (" + why + "): ";
    for (const char c : line.substr(0, cut)) {
        if (c == '\0') {
            text += "\\0";
        } else {
            text += c;
        }
    }
    return text;
}

// Everything read from the input: the strings and every usable line as string numbers.
struct ParsedInput {
    StringPool pool;
    std::vector<Line> lines;
    std::vector<uint32_t> extras; // per line with extras: the count, then the string numbers
};

// Turns one text line at a time into a Line; skipped lines are counted in the statistics.
class LineParser {
public:
    LineParser(ParsedInput& into, LexiconBuildStats& statistics) : in(into), stats(statistics) {}

    void add(std::string_view line) {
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
        // The pool stores its strings NUL-terminated: a NUL inside one would split it and
        // shift the number of every later string.
        if (line.find('\0') != std::string_view::npos) {
            skip(stats.withNul, line, "a NUL byte");
            return;
        }
        splitColumns(line);
        if (columns.size() < 3 || columns[0].empty() || columns[1].empty()) {
            skip(stats.malformed, line, "malformed");
            return;
        }
        if (!internColumns()) {
            skip(stats.unrepresentable, line, "not representable in ISO-8859-2");
            return;
        }
        store();
    }

private:
    void skip(uint64_t& counter, std::string_view line, const char* why) {
        ++counter;
        if (stats.examples.size() < maxExamples) {
            stats.examples.push_back(exampleText(stats.lines, line, why));
        }
    }

    void splitColumns(std::string_view line) {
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
    }

    // Every column in ISO-8859-2 (the form lower-cased) and in the pool; false when a
    // column holds a character ISO-8859-2 lacks.
    bool internColumns() {
        numbers.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            field.clear();
            if (!encoder.encode(columns[c], field)) {
                return false;
            }
            if (c == 0) {
                for (char& ch : field) {
                    ch = static_cast<char>(CStringUtils::isoLower[static_cast<unsigned char>(ch)]);
                }
            }
            numbers.push_back(c == 3 && field.empty() ? none : in.pool.intern(field));
        }
        return true;
    }

    void store() {
        Line l{numbers[0], numbers[1], numbers[2], numbers.size() > 3 ? numbers[3] : none, none};
        std::size_t extraCount = 0;
        for (std::size_t c = 4; c < numbers.size(); ++c) {
            extraCount += columns[c].empty() ? 0 : 1;
        }
        if (extraCount > 0) {
            l.extras = static_cast<uint32_t>(in.extras.size());
            in.extras.push_back(static_cast<uint32_t>(extraCount));
            for (std::size_t c = 4; c < numbers.size(); ++c) {
                if (!columns[c].empty()) {
                    in.extras.push_back(numbers[c]);
                }
            }
        }
        if (in.lines.size() >= none - 1) {
            throw LexiconBuildError("too many input lines");
        }
        in.lines.push_back(l);
    }

    ParsedInput& in;
    LexiconBuildStats& stats;
    const Iso88592Encoder encoder;
    std::string field;
    std::vector<std::string_view> columns;
    std::vector<uint32_t> numbers;
};

// Reads the input (plain, gzip or standard input) in big chunks and hands on its lines.
// A read error or a cut gzip stream throws: a partial lexicon is never written.
void readInput(const std::string& inputPath, LineParser& parser) {
    CGzipReader in;
    if (!(inputPath == "-" ? in.OpenStandardInput() : in.Open(inputPath))) {
        throw LexiconBuildError("cannot open " + in.Error());
    }
    std::vector<char> buffer(1u << 20);
    std::string carry;
    for (;;) {
        const int64_t got = in.Read(buffer.data(), buffer.size());
        if (got < 0) {
            throw LexiconBuildError("cannot read " + in.Error());
        }
        if (got == 0) {
            break;
        }
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (;;) {
            const std::size_t nl = chunk.find('\n', start);
            if (nl == std::string_view::npos) {
                // Input without line breaks (a binary file, /dev/zero) would grow one line
                // until memory runs out.
                if (carry.size() + (chunk.size() - start) > kLongestLine) {
                    throw LexiconBuildError(inputPath + ": a line longer than 1 MB (not a " +
                                            "text file of lines?)");
                }
                carry.append(chunk.substr(start));
                break;
            }
            if (!carry.empty()) {
                carry.append(chunk.substr(start, nl - start));
                parser.add(carry);
                carry.clear();
            } else {
                parser.add(chunk.substr(start, nl - start));
            }
            start = nl + 1;
        }
    }
    if (!in.Close()) {
        throw LexiconBuildError("cannot read " + in.Error());
    }
    if (!carry.empty()) {
        parser.add(carry);
    }
}

// The lines of each form, in input order: order[start[f] .. start[f + 1]) are the line
// numbers of form f (a stable counting sort over the form's string number).
struct FormGroups {
    std::vector<uint32_t> start;
    std::vector<uint32_t> order;
};

FormGroups groupByForm(const std::vector<Line>& lines, std::size_t stringCount) {
    FormGroups groups;
    groups.start.assign(stringCount + 1, 0);
    for (const Line& l : lines) {
        ++groups.start[l.form + 1];
    }
    for (std::size_t i = 1; i < groups.start.size(); ++i) {
        groups.start[i] += groups.start[i - 1];
    }
    groups.order.resize(lines.size());
    std::vector<uint32_t> next(groups.start.begin(), groups.start.end() - 1);
    for (uint32_t i = 0; i < lines.size(); ++i) {
        groups.order[next[lines[i].form]++] = i;
    }
    return groups;
}

// The record of one form: its lemma/tag entries (the entries of one lemma next to each
// other, lemmas in order of first occurrence), patterns and extras, each list at most
// maxListEntries long.
struct FormRecord {
    std::vector<uint32_t> lemmaOrder;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    std::vector<uint32_t> patterns;
    std::vector<uint32_t> extraList;
    bool cut = false;

    void collect(const ParsedInput& in, const std::vector<uint32_t>& groupLines) {
        lemmaOrder.clear();
        entries.clear();
        patterns.clear();
        extraList.clear();
        cut = false;
        // The lines by lemma, lemmas in order of first occurrence: one pass with a map, as a
        // form may have a great many lines (and lemmas).
        lemmaIndex.clear();
        byLemma.clear();
        for (const uint32_t li : groupLines) {
            const auto [at, added] = lemmaIndex.try_emplace(
                in.lines[li].lemma, static_cast<uint32_t>(lemmaOrder.size()));
            if (added) {
                lemmaOrder.push_back(in.lines[li].lemma);
                byLemma.emplace_back();
            }
            byLemma[at->second].push_back(li);
        }
        for (const std::vector<uint32_t>& lines : byLemma) {
            for (const uint32_t li : lines) {
                addLine(in, in.lines[li]);
            }
        }
    }

    void append(std::vector<char>& records) const {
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

private:
    std::unordered_map<uint32_t, uint32_t> lemmaIndex;
    std::vector<std::vector<uint32_t>> byLemma;

    void addOnce(std::vector<uint32_t>& list, uint32_t s) {
        if (std::find(list.begin(), list.end(), s) == list.end()) {
            if (list.size() < maxListEntries) {
                list.push_back(s);
            } else {
                cut = true;
            }
        }
    }

    void addLine(const ParsedInput& in, const Line& l) {
        const std::pair<uint32_t, uint32_t> e(l.lemma, l.tag);
        if (std::find(entries.begin(), entries.end(), e) == entries.end()) {
            if (entries.size() < maxListEntries) {
                entries.push_back(e);
            } else {
                cut = true;
            }
        }
        if (l.pattern != none) {
            addOnce(patterns, l.pattern);
        }
        if (l.extras != none) {
            for (uint32_t k = 0; k < in.extras[l.extras]; ++k) {
                addOnce(extraList, in.extras[l.extras + 1 + k]);
            }
        }
    }
};

// The form string numbers and the record area, one record per form that has lines.
struct BuiltRecords {
    std::vector<uint32_t> formStrings;
    std::vector<char> records;
};

BuiltRecords buildRecords(ParsedInput& in, const LexiconBuildOptions& options,
                          LexiconBuildStats& stats) {
    const std::size_t stringsBeforeRecords = in.pool.count();
    const FormGroups groups = groupByForm(in.lines, stringsBeforeRecords);
    BuiltRecords built;
    std::vector<bool> isLemma(stringsBeforeRecords, false);
    std::vector<uint32_t> groupLines;
    std::vector<std::string> derived;
    FormRecord record;
    for (uint32_t form = 0; form < stringsBeforeRecords; ++form) {
        if (groups.start[form] == groups.start[form + 1]) {
            continue;
        }
        groupLines.assign(groups.order.begin() + groups.start[form],
                          groups.order.begin() + groups.start[form + 1]);
        record.collect(in, groupLines);
        for (const auto& e : record.entries) {
            if (!isLemma[e.first]) {
                isLemma[e.first] = true;
                ++stats.lemmas;
            }
        }
        if (record.patterns.empty() && options.derivePatterns) {
            derived.clear();
            for (const uint32_t lemma : record.lemmaOrder) {
                derived.emplace_back(in.pool.view(lemma));
            }
            record.patterns.push_back(in.pool.intern(DeriveLemmaPattern(derived)));
        }
        stats.truncated += record.cut ? 1 : 0;
        stats.entries += record.entries.size();
        built.formStrings.push_back(form);
        record.append(built.records);
    }
    if (built.records.size() > std::numeric_limits<uint32_t>::max()) {
        throw LexiconBuildError("the record area would exceed 4 GB");
    }
    return built;
}

bool writeU32(CGzipWriter& out, uint32_t v) {
    std::vector<char> b;
    putU32(b, v);
    return out.Write(std::string_view(b.data(), b.size()));
}

bool writeBytes(CGzipWriter& out, const std::vector<char>& bytes) {
    return out.Write(std::string_view(bytes.data(), bytes.size()));
}

// The lexicon file: the string pool, the form string numbers and the record area, gzip
// compressed, replacing the output only once it is complete.
void writeLexicon(const std::string& outputPath, const StringPool& pool,
                  const BuiltRecords& built) {
    CAtomicFile file{std::filesystem::path(outputPath)};
    if (!file.Open()) {
        throw LexiconBuildError(file.Error());
    }
    CGzipWriter out(file);
    std::vector<char> formBytes;
    formBytes.reserve(built.formStrings.size() * 4);
    for (const uint32_t f : built.formStrings) {
        putU32(formBytes, f);
    }
    const std::vector<char>& poolBytes = pool.data();
    const bool ok =
        writeU32(out, static_cast<uint32_t>(pool.count())) &&
        writeU32(out, static_cast<uint32_t>(poolBytes.size())) && writeBytes(out, poolBytes) &&
        writeU32(out, static_cast<uint32_t>(built.formStrings.size())) &&
        writeBytes(out, formBytes) && writeU32(out, static_cast<uint32_t>(built.records.size())) &&
        writeBytes(out, built.records) && out.Finish() && file.Commit();
    if (!ok) {
        throw LexiconBuildError(!file.Error().empty() ? file.Error() : out.Error());
    }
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
    ParsedInput in;
    {
        LineParser parser(in, stats);
        readInput(inputPath, parser);
    }
    const BuiltRecords built = buildRecords(in, options, stats);
    // The lines are not needed for writing; give their memory back first.
    std::vector<Line>().swap(in.lines);
    std::vector<uint32_t>().swap(in.extras);
    stats.forms = built.formStrings.size();
    stats.strings = in.pool.count();
    writeLexicon(outputPath, in.pool, built);
    return stats;
}
