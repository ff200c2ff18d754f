#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

// Symbols of all transducers read in one run share one table, so that a path of one transducer
// can be fed to another.
class SymbolTable {
public:
    static constexpr std::uint32_t epsilon = 0;

    SymbolTable();
    std::uint32_t intern(const std::string& text);
    const std::string& text(std::uint32_t id) const { return texts[id]; }
    // "<n>" and the like; everything else is one character of a word.
    bool isTag(std::uint32_t id) const { return tags[id] != 0; }
    // Epsilon, or characters that can stand inside a word token of a document.
    bool fitsWord(std::uint32_t id) const { return wordPieces[id] != 0; }

private:
    std::unordered_map<std::string, std::uint32_t> ids;
    std::vector<std::string> texts;
    std::vector<char> tags;
    std::vector<char> wordPieces;
};

// One transducer as lt-print writes it: sections separated by "--", each a list of arcs
// "from to input output weight" and of final states "state weight"; the source of a section's
// first arc is its start state.
class AttTransducer {
public:
    struct Arc {
        std::uint32_t to;
        std::uint32_t in;
        std::uint32_t out;
    };

    struct Section {
        std::uint32_t start = 0;
        std::vector<std::uint32_t> firstArc; // arcs of state s: firstArc[s] .. firstArc[s + 1]
        std::vector<Arc> arcs;
        std::vector<char> final;
        std::vector<char> onCycle; // the state lies on a cycle (its path set is infinite)
    };

    // Throws std::runtime_error on a line that is neither an arc nor a final state.
    void read(std::istream& in, SymbolTable& symbols);

    const std::vector<Section>& sections() const { return parts; }
    std::size_t stateCount() const;
    std::size_t cyclicStateCount() const;

    // Calls visit(input, output) with the non-epsilon symbols of every path from a section's
    // start to a final state that avoids the states on cycles and takes only arcs that
    // follow(arc) allows.
    template <class Follow, class Visit> void forEachPath(Follow&& follow, Visit&& visit) const;

    // Whether some path reads exactly these input symbols (epsilon arcs allowed in between).
    bool acceptsInput(const std::vector<std::uint32_t>& input) const;

private:
    std::vector<Section> parts;
    mutable std::vector<std::uint32_t> mark; // scratch for acceptsInput
    mutable std::uint32_t markGeneration = 0;
};

template <class Follow, class Visit>
void AttTransducer::forEachPath(Follow&& follow, Visit&& visit) const {
    struct Frame {
        std::uint32_t state;
        std::uint32_t nextArc;
        std::size_t inLength;
        std::size_t outLength;
    };
    std::vector<std::uint32_t> input;
    std::vector<std::uint32_t> output;
    std::vector<Frame> stack;
    for (const Section& section : parts) {
        if (section.firstArc.empty() || section.onCycle[section.start]) {
            continue;
        }
        stack.push_back({section.start, section.firstArc[section.start], 0, 0});
        if (section.final[section.start]) {
            visit(input, output);
        }
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.nextArc == section.firstArc[top.state + 1]) {
                stack.pop_back();
                continue;
            }
            const Arc& arc = section.arcs[top.nextArc++];
            if (section.onCycle[arc.to] || !follow(arc)) {
                continue;
            }
            input.resize(top.inLength);
            output.resize(top.outLength);
            if (arc.in != SymbolTable::epsilon) {
                input.push_back(arc.in);
            }
            if (arc.out != SymbolTable::epsilon) {
                output.push_back(arc.out);
            }
            if (section.final[arc.to]) {
                visit(input, output);
            }
            stack.push_back({arc.to, section.firstArc[arc.to], input.size(), output.size()});
        }
        input.clear();
        output.clear();
    }
}
