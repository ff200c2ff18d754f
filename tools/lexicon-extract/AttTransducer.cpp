/*
 * Parses the text form of transducers into compact arc tables and answers questions about them.
 * Reading collects the arcs and final states of one section at a time; at each separator, and
 * again at the end of input, they are sorted into an array indexed by source state and their
 * cycles are marked. Symbols become small integers through a table the caller passes in, so ids
 * agree between transducers read with the same table. Matching an input then follows all possible
 * states at once, section by section.
 */
#include "AttTransducer.h"
#include "Latin2.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

SymbolTable::SymbolTable() {
    // Must be the first symbol interned: ids are handed out from 0, and SymbolTable::epsilon is 0.
    intern("\xCE\xB5"); // lt-print writes epsilon as U+03B5
}

// The id is the position in texts, tags and wordPieces, so the three must grow together. A known
// text returns its old id and changes nothing.
std::uint32_t SymbolTable::intern(const std::string& text) {
    auto found = ids.find(text);
    if (found != ids.end()) {
        return found->second;
    }
    auto id = static_cast<std::uint32_t>(texts.size());
    ids.emplace(text, id);
    texts.push_back(text);
    // The size test keeps a bare "<>" from counting as a tag.
    bool tag = text.size() > 2 && text.front() == '<' && text.back() == '>';
    tags.push_back(tag ? 1 : 0);
    // Epsilon is let in by its id, since its printed character is not in the Latin-2 table and
    // isWord would refuse it.
    wordPieces.push_back(id == epsilon || (!tag && latin2::isWord(text)) ? 1 : 0);
    return id;
}

namespace {

// The source state is needed only until the arcs are sorted; after that an arc's position implies
// it.
struct RawArc {
    std::uint32_t from;
    AttTransducer::Arc arc;
};

std::uint32_t parseState(std::string_view field) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Comparing end with the field's end rejects trailing characters, such as "12a"; an empty
    // field or a number too large for 32 bits sets error instead.
    if (error != std::errc() || end != field.data() + field.size()) {
        throw std::runtime_error("not a state number: " + std::string(field));
    }
    return value;
}

// Iterative Tarjan: marks every state of a strongly connected component with more than one
// state, and every state with an arc to itself.
void markCycles(AttTransducer::Section& section) {
    // Needs final, firstArc and arcs already filled in; final has one entry per state.
    const std::size_t n = section.final.size();
    constexpr std::uint32_t unvisited = 0xFFFFFFFFu;
    std::vector<std::uint32_t> index(n, unvisited), low(n, 0);
    std::vector<char> onStack(n, 0);
    std::vector<std::uint32_t> sccStack;
    struct Frame {
        std::uint32_t state;
        std::uint32_t nextArc;
    };
    std::vector<Frame> dfs;
    std::uint32_t counter = 0;
    section.onCycle.assign(n, 0);
    for (std::uint32_t root = 0; root < n; ++root) {
        if (index[root] != unvisited) {
            continue;
        }
        dfs.push_back({root, section.firstArc[root]});
        index[root] = low[root] = counter++;
        sccStack.push_back(root);
        onStack[root] = 1;
        while (!dfs.empty()) {
            Frame& top = dfs.back();
            std::uint32_t v = top.state;
            if (top.nextArc < section.firstArc[v + 1]) {
                // Advances the frame's arc before any push, because dfs.push_back may reallocate
                // and leave top dangling.
                std::uint32_t w = section.arcs[top.nextArc++].to;
                if (w == v) {
                    section.onCycle[v] = 1;
                }
                if (index[w] == unvisited) {
                    index[w] = low[w] = counter++;
                    sccStack.push_back(w);
                    onStack[w] = 1;
                    dfs.push_back({w, section.firstArc[w]});
                } else if (onStack[w]) {
                    // Only states still on sccStack count; a finished component cannot be part of
                    // a cycle through v.
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            dfs.pop_back();
            if (!dfs.empty()) {
                std::uint32_t parent = dfs.back().state;
                low[parent] = std::min(low[parent], low[v]);
            }
            // v is the first-visited state of its component, which lies on sccStack from v to the
            // top. With arcs 0-1, 1-2, 2-1, state 2 gets low 1, so at state 1 the slice is {1, 2}
            // and both are marked; state 0 is then alone and stays unmarked.
            if (low[v] == index[v]) {
                std::size_t first = sccStack.size();
                do {
                    --first;
                } while (sccStack[first] != v);
                bool cyclic = sccStack.size() - first > 1;
                for (std::size_t i = first; i < sccStack.size(); ++i) {
                    onStack[sccStack[i]] = 0;
                    if (cyclic) {
                        section.onCycle[sccStack[i]] = 1;
                    }
                }
                sccStack.resize(first);
            }
        }
    }
}

void finishSection(std::vector<RawArc>& raw, std::vector<std::uint32_t>& finals, bool haveStart,
                   std::uint32_t start, std::vector<AttTransducer::Section>& parts) {
    // Nothing was collected, as after a trailing "--", so no empty section is added.
    if (!haveStart && finals.empty()) {
        return;
    }
    AttTransducer::Section section;
    // State numbers index the arrays directly, so the size is the highest number mentioned plus
    // one; unused numbers in between still get entries.
    std::uint32_t states = haveStart ? start + 1 : 0;
    for (const RawArc& r : raw) {
        states = std::max({states, r.from + 1, r.arc.to + 1});
    }
    for (std::uint32_t f : finals) {
        states = std::max(states, f + 1);
    }
    // A section without arcs starts at its first listed final state.
    section.start = haveStart ? start : finals.front();
    section.final.assign(states, 0);
    for (std::uint32_t f : finals) {
        section.final[f] = 1;
    }
    // Counting sort of the arcs by source state.
    section.firstArc.assign(states + 1, 0);
    for (const RawArc& r : raw) {
        ++section.firstArc[r.from + 1];
    }
    for (std::uint32_t s = 0; s < states; ++s) {
        section.firstArc[s + 1] += section.firstArc[s];
    }
    section.arcs.resize(raw.size());
    // A moving copy of the offsets, so firstArc itself stays intact; arcs of one state keep their
    // order in the input.
    std::vector<std::uint32_t> fill(section.firstArc.begin(), section.firstArc.end() - 1);
    for (const RawArc& r : raw) {
        section.arcs[fill[r.from]++] = r.arc;
    }
    markCycles(section);
    parts.push_back(std::move(section));
    raw.clear();
    raw.shrink_to_fit();
    finals.clear();
}

} // namespace

// Sections are appended, so reading a second stream adds to the first.
void AttTransducer::read(std::istream& in, SymbolTable& symbols) {
    std::vector<RawArc> raw;
    std::vector<std::uint32_t> finals;
    bool haveStart = false;
    std::uint32_t start = 0;
    std::string line;
    std::vector<std::string_view> fields;
    while (std::getline(in, line)) {
        // Without this, a "--" line with a CRLF ending would not match the separator.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == "--") {
            finishSection(raw, finals, haveStart, start, parts);
            haveStart = false;
            continue;
        }
        fields.clear();
        std::string_view rest(line);
        while (true) {
            std::size_t tab = rest.find('\t');
            // The fields are views into line and hold only until the next getline.
            fields.push_back(rest.substr(0, tab));
            if (tab == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(tab + 1);
        }
        while (!fields.empty() && fields.back().empty()) {
            fields.pop_back(); // lt-print ends every line with a tab
        }
        if (fields.empty()) {
            continue;
        }
        // The weight is not read, and may be absent.
        if (fields.size() <= 2) {
            finals.push_back(parseState(fields[0]));
            continue;
        }
        if (fields.size() < 4) {
            throw std::runtime_error("neither an arc nor a final state: " + line);
        }
        // Fields after the fourth, such as the weight, are ignored.
        RawArc r{parseState(fields[0]),
                 {parseState(fields[1]), symbols.intern(std::string(fields[2])),
                  symbols.intern(std::string(fields[3]))}};
        if (!haveStart) {
            haveStart = true;
            start = r.from;
        }
        raw.push_back(r);
    }
    // The last section needs no "--" after it.
    finishSection(raw, finals, haveStart, start, parts);
}

std::size_t AttTransducer::stateCount() const {
    std::size_t n = 0;
    for (const Section& s : parts) {
        n += s.final.size();
    }
    return n;
}

// Counting the value 1 works because markCycles stores only 0 and 1.
std::size_t AttTransducer::cyclicStateCount() const {
    std::size_t n = 0;
    for (const Section& s : parts) {
        n += static_cast<std::size_t>(std::count(s.onCycle.begin(), s.onCycle.end(), 1));
    }
    return n;
}

// Unlike forEachPath, this also goes through states on cycles; the work stays bounded because each
// step visits a state at most once. The scratch marks are shared by all calls on one object, so
// such calls must not overlap in time.
bool AttTransducer::acceptsInput(const std::vector<std::uint32_t>& input) const {
    std::size_t total = stateCount();
    if (mark.size() != total) {
        mark.assign(total, 0);
        markGeneration = 0;
    }
    std::vector<std::uint32_t> current, next, work;
    std::size_t base = 0;
    for (const Section& section : parts) {
        // Epsilon closure of `work` into `out`; marks use a fresh generation per step.
        auto close = [&](std::vector<std::uint32_t>& out) {
            // A new generation invalidates all old marks without clearing them. When the counter
            // wraps to 0, the marks are wiped, as stale values could match again, and 0 stays
            // reserved for "never visited".
            if (++markGeneration == 0) {
                std::fill(mark.begin(), mark.end(), 0);
                markGeneration = 1;
            }
            out.clear();
            while (!work.empty()) {
                std::uint32_t s = work.back();
                work.pop_back();
                // Drops duplicates and also ends loops of epsilon arcs.
                if (mark[base + s] == markGeneration) {
                    continue;
                }
                mark[base + s] = markGeneration;
                out.push_back(s);
                for (std::uint32_t a = section.firstArc[s]; a < section.firstArc[s + 1]; ++a) {
                    if (section.arcs[a].in == SymbolTable::epsilon) {
                        work.push_back(section.arcs[a].to);
                    }
                }
            }
        };
        work.assign(1, section.start);
        close(current);
        for (std::uint32_t symbol : input) {
            for (std::uint32_t s : current) {
                for (std::uint32_t a = section.firstArc[s]; a < section.firstArc[s + 1]; ++a) {
                    if (section.arcs[a].in == symbol) {
                        work.push_back(section.arcs[a].to);
                    }
                }
            }
            close(next);
            current.swap(next);
            // No state can read on, so this section fails; the final-state loop finds nothing and
            // the next section is tried.
            if (current.empty()) {
                break;
            }
        }
        // current is already closed over epsilon arcs, so a final state reached by them after the
        // last symbol counts.
        for (std::uint32_t s : current) {
            if (section.final[s]) {
                return true;
            }
        }
        // State numbers restart in each section; the offset gives each its own range of mark.
        base += section.final.size();
    }
    return false;
}
