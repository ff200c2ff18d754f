/*
 * Turns one record, found through Resolve, into text for display. GetTermText builds a single line
 * from a term, and GetEntry builds the whole entry line by line, calling GetTermText for each
 * record it refers to. Every entry line carries an Id, either that of the record it leads to or -1
 * for plain text. Both methods only read the tree, but the hierarchy must be built first, because
 * lookups go through its index.
 */
#include "thesaurus/EurovocTree.h"

#include "thesaurus/RefLimits.h"
#include "thesaurus/VisitedIds.h"

// The texts of a record as the windows show them: its caption and its full entry.
std::string CEurovocTree::FormatId(int32_t value) {
    return std::to_string(value);
}

std::string CEurovocTree::GetTermText(int32_t ref, bool withLabel, bool withPrefixChain,
                                      bool withId) const {
    const int32_t lang = Lang();
    const int32_t r = ref % kUfRefBase;
    const CNode& record = Resolve(r);

    // Own text first, then the prefix chain outwards; joined in reverse below.
    std::vector<const std::string*> parts;
    // A UF reference holds its entry number from 1 in the millions: 2000123 gives record 123 and k
    // = 1, the second UF text. A number past the end of the list adds an empty text, which the
    // join skips.
    if (ref >= kUfRefBase) {
        const std::vector<std::string>& uf = record.uf[lang];
        const std::size_t k = static_cast<std::size_t>(ref / kUfRefBase - 1);
        // Static because `parts` keeps a pointer to it after this block ends.
        static const std::string kNoText;
        parts.push_back(k < uf.size() ? &uf[k] : &kNoText);
    } else {
        parts.push_back(&record.term[lang]);
    }
    if (withPrefixChain) {
        // BuildHierarchy cuts loops in `bt` but not in `prednaslov`, so the walk has to stop by
        // itself at a record it has already met.
        VisitedIds visited;
        visited.Insert(r);
        for (int32_t cur = record.prednaslov; cur != -1 && visited.Insert(cur);) {
            const CNode& node = Resolve(cur);
            parts.push_back(&node.term[lang]);
            cur = node.prednaslov;
        }
    }

    std::string text;
    if (withLabel && !record.label.empty()) {
        text += record.label;
        text += " : ";
    }
    // An empty term leaves no separator behind.
    bool first = true;
    // Backwards, so the outermost prefix comes first: own term "c" with prefixes "b" and then "a"
    // reads "a.b.c".
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if ((*it)->empty()) {
            continue;
        }
        if (!first) {
            text += '.';
        }
        text += **it;
        first = false;
    }
    if (withId) {
        text += " : Id. ";
        // For a UF reference this is the Id of the owning record, not the reference itself.
        text += FormatId(r);
    }
    return text;
}

std::vector<EntryLine> CEurovocTree::GetEntry(int32_t ref) const {
    // A UF reference shows the entry of the record that owns it.
    const CNode& record = Resolve(ref % kUfRefBase);
    std::vector<EntryLine> lines;
    auto plain = [&](std::string text) { lines.push_back({std::move(text), -1}); };
    auto term = [&](int32_t id) { return GetTermText(id, true, false, true); };
    auto linkLines = [&](const std::vector<CLink>& links, const char* leadIn) {
        for (const CLink& link : links) {
            std::string text = leadIn;
            if (!link.qualifier.empty()) {
                text += link.qualifier;
                text += ": ";
            }
            // A link whose target was cleared still shows its qualifier, as a line that leads
            // nowhere.
            if (link.target != -1) {
                text += term(link.target);
            }
            lines.push_back({std::move(text), link.target});
        }
    };

    for (const std::string& head : record.headLines) {
        if (!head.empty()) {
            plain(head);
        }
    }
    if (!record.label.empty()) {
        plain("[" + record.label + "]");
    }
    for (const std::string& t : record.term) {
        if (!t.empty()) {
            plain(t);
        }
    }
    plain(std::string());
    for (const std::vector<std::string>& notes : record.sn) {
        for (const std::string& note : notes) {
            if (!note.empty()) {
                plain("SN: " + note);
            }
        }
    }
    for (const std::vector<std::string>& ufs : record.uf) {
        for (const std::string& uf : ufs) {
            if (!uf.empty()) {
                plain("UF: " + uf);
            }
        }
    }

    // The chain starts with the record itself and ends at its top-level ancestor. For 500 under 40
    // under 7 it is {500, 40, 7}, giving TT 7 and MT 40; a record directly below the top gets TT
    // only, and a top-level record neither.
    const std::vector<int32_t> ancestors = AncestorChain(record.id);
    if (ancestors.size() >= 2) {
        const int32_t top = ancestors.back();
        lines.push_back({"TT: " + term(top), top});
    }
    if (ancestors.size() >= 3) {
        const int32_t micro = ancestors[ancestors.size() - 2];
        lines.push_back({"MT: " + term(micro), micro});
    }
    if (record.bt != -1) {
        lines.push_back({"BT: " + term(record.bt), record.bt});
    }
    linkLines(record.rt, "RT: ");
    linkLines(record.rtNt, "RT-NT: ");
    linkLines(record.rtBt, "RT-BT: ");
    if (record.vidi != -1) {
        lines.push_back({"VIDI: " + term(record.vidi), record.vidi});
    }
    linkLines(record.prije, "Prije: ");
    linkLines(record.poslije, "Poslije: ");
    return lines;
}
