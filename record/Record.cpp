/*
 * Keeps decisions in memory in the order first made and converts them to and from tab-separated
 * text. Choose, Reject and Clear find entries by Id, so an Id occurs at most once, and Parse
 * refuses a text that would break this. Load goes through Read to Parse and turns other standard
 * exceptions into CRecordError; Save passes the result of Text to a CAtomicFile. Changing a record
 * does not write it, so the caller has to call Save.
 */
#include "record/Record.h"

#include "util/AtomicFile.h"
#include "util/ParseInteger.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace {

// Text writes this line and Parse compares it whole, so changing it makes existing files count as
// damaged.
constexpr std::string_view kHeader = "id\tstate\tterm\tvia";
// A record names a few dozen descriptors; a file far larger is not one.
constexpr std::uintmax_t kLargestFile = 16u << 20;

// A tab or line break inside a term would shift the fields or split the line when Parse reads it
// back. Each such byte becomes one space, so CR LF leaves two.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// Gives one field more than there are tabs, so empty fields keep their place: an Id, a state and
// two empty fields still count as four. The views point into the caller's text.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

bool ParseId(std::string_view text, int32_t& id) {
    const std::optional<int64_t> value = util::ParseWhole(text, util::Sign::None, 0, 999999);
    id = value ? static_cast<int32_t>(*value) : -1;
    return value.has_value();
}

} // namespace

const char* StateName(CRecord::State state) {
    return state == CRecord::State::Chosen ? "chosen" : "rejected";
}

// The suffix follows the whole name, extension included, so a.txt and a.doc get separate records.
std::filesystem::path CRecord::FileBeside(const std::filesystem::path& document) {
    std::filesystem::path file = document;
    file += std::string(kSuffix);
    return file;
}

// The pointer leads into entries, so a later Choose, Reject or Clear may leave it dangling.
const CRecord::Entry* CRecord::Find(int32_t id) const {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

CRecord::Entry* CRecord::Slot(int32_t id) {
    return const_cast<Entry*>(Find(id));
}

// With routes {10080}, choosing 10080 via 10117 gives {10080, 10117} and true; the same call again
// returns false.
bool CRecord::Choose(int32_t id, const std::string& term, int32_t via) {
    Entry* entry = Slot(id);
    if (entry == nullptr) {
        entries.push_back({id, State::Chosen, OneLine(term), {via}});
        return true;
    }
    bool changed = false;
    if (entry->state != State::Chosen) {
        entry->state = State::Chosen;
        // A rejected line read by Parse may carry routes; they are dropped so that the entry
        // starts with this one alone.
        entry->via.clear();
        changed = true;
    }
    if (std::find(entry->via.begin(), entry->via.end(), via) == entry->via.end()) {
        entry->via.push_back(via);
        changed = true;
    }
    // An empty term keeps the stored one. The comparison uses the one-line form, or a term with a
    // tab would count as a change on each call.
    if (!term.empty() && entry->term != OneLine(term)) {
        entry->term = OneLine(term);
        changed = true;
    }
    return changed;
}

bool CRecord::Reject(int32_t id, const std::string& term) {
    Entry* entry = Slot(id);
    if (entry == nullptr) {
        entries.push_back({id, State::Rejected, OneLine(term), {}});
        return true;
    }
    if (entry->state == State::Rejected) {
        // A repeated rejection keeps the stored term, even when another one is passed.
        return false;
    }
    entry->state = State::Rejected;
    entry->via.clear();
    if (!term.empty()) {
        entry->term = OneLine(term);
    }
    return true;
}

bool CRecord::Clear(int32_t id) {
    const auto before = entries.size();
    std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
    return entries.size() != before;
}

std::string CRecord::Text() const {
    std::string text(kHeader);
    text += '\n';
    for (const Entry& e : entries) {
        // The tab after the term is written even when no routes follow, so each line has four
        // fields.
        text += std::to_string(e.id) + '\t' + StateName(e.state) + '\t' + e.term + '\t';
        for (std::size_t i = 0; i < e.via.size(); ++i) {
            if (i > 0) {
                text += ' ';
            }
            text += std::to_string(e.via[i]);
        }
        text += '\n';
    }
    return text;
}

CRecord CRecord::Parse(std::string_view text) {
    CRecord record;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3); // an editor may have added one
    }
    int lineNumber = 0;
    bool header = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a final line feed, end + 1 would wrap to 0 and remove nothing, and the loop
        // would not end; so the whole rest is taken.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        auto damaged = [lineNumber](const char* why) {
            return CRecordError(CRecordError::Kind::Damaged,
                                "line " + std::to_string(lineNumber) + ": " + why);
        };
        if (!header) {
            // The header has to be the very first line; an empty line before it is refused too.
            if (line != kHeader) {
                throw damaged("not the header of a record (id, state, term, via)");
            }
            header = true;
            continue;
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = SplitTabs(line);
        Entry entry;
        // Id and state are required. Term and via may be absent, and fields after the fourth are
        // ignored, so a later Save drops them.
        if (fields.size() < 2 || !ParseId(fields[0], entry.id)) {
            throw damaged("no descriptor Id");
        }
        if (fields[1] == "chosen") {
            entry.state = State::Chosen;
        } else if (fields[1] == "rejected") {
            entry.state = State::Rejected;
        } else {
            throw damaged("the state is neither chosen nor rejected");
        }
        if (fields.size() > 2) {
            entry.term = std::string(fields[2]);
        }
        if (fields.size() > 3) {
            std::string_view via = fields[3];
            while (!via.empty()) {
                const std::size_t space = via.find(' ');
                int32_t route = 0;
                // A space at position 0 is an empty piece from a leading or doubled space and is
                // skipped, so two spaces between 10080 and 10117 still give two routes.
                if (space != 0 && !ParseId(via.substr(0, space), route)) {
                    throw damaged("a route that is no record Id");
                }
                if (space != 0) {
                    entry.via.push_back(route);
                }
                via.remove_prefix(space == std::string_view::npos ? via.size() : space + 1);
            }
        }
        // Find returns the first match only, so a second entry with the same Id would never be
        // seen.
        if (record.Find(entry.id) != nullptr) {
            throw damaged("a descriptor decided twice");
        }
        record.entries.push_back(std::move(entry));
    }
    if (!header) {
        // Reached only when the text is empty or just a byte order mark, since a first line either
        // sets header or throws.
        throw CRecordError(CRecordError::Kind::Damaged, "empty file, no header");
    }
    return record;
}

CRecord CRecord::Read(const std::filesystem::path& file) {
    std::error_code code;
    const auto status = std::filesystem::status(file, code);
    // Tested before code, which may also be set when the file does not exist.
    if (status.type() == std::filesystem::file_type::not_found) {
        return {};
    }
    if (code || !std::filesystem::is_regular_file(status)) {
        throw CRecordError(CRecordError::Kind::Unreadable, file.string() + ": not a file");
    }
    const std::uintmax_t size = std::filesystem::file_size(file, code);
    // Checked before the file is read into memory; exactly 16777216 bytes still pass.
    if (code || size > kLargestFile) {
        throw CRecordError(CRecordError::Kind::Damaged, file.string() + ": too large");
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        throw CRecordError(CRecordError::Kind::Unreadable, file.string() + ": cannot be read");
    }
    try {
        return Parse(text);
    } catch (const CRecordError& e) {
        // Parse does not know the file, so the path is put in front of its message and the kind is
        // kept.
        throw CRecordError(e.kind, file.string() + ": " + e.what());
    }
}

CRecord CRecord::Load(const std::filesystem::path& file) {
    try {
        return Read(file);
    } catch (const CRecordError&) {
        // CRecordError is a std::exception as well; without this earlier handler, Damaged would
        // become Unreadable.
        throw;
    } catch (const std::exception& e) {
        // A name the system cannot convert, a file system error: unreadable all the same.
        throw CRecordError(CRecordError::Kind::Unreadable, e.what());
    }
}

void CRecord::Save(const std::filesystem::path& file) const {
    try {
        CAtomicFile out(file);
        // The chain stops at the first step that fails, so nothing is committed after a failed
        // open or write.
        if (!out.Open() || !out.Write(Text()) || !out.Commit()) {
            throw CRecordError(CRecordError::Kind::Unwritable, out.Error(), out.ErrorCode());
        }
    } catch (const CRecordError&) {
        throw;
    } catch (const std::exception& e) {
        throw CRecordError(CRecordError::Kind::Unwritable, e.what());
    }
}
