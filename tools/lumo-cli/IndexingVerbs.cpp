/*
 * Matches one document against a thesaurus and prints the result as tab-separated lines. Both
 * verbs start with Match, which opens the two and builds the term index and the suggestions on top
 * of them. RunSuggest then prints the candidates, RunOccurrences the places in the text that
 * belong to one descriptor. With `explain` a line gets further columns, from Explain for a
 * candidate and from KindName and Marks for an occurrence.
 */
#include "document/OpenDocument.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "morphology/Popuni.h"
#include "text/StringUtils.h"
#include "thesaurus/EurovocTree.h"
#include "tools/lumo-cli/Cli.h"

#include <string>

namespace cli {
namespace {

// The document, the thesaurus in the asked language and the suggestions between them.
struct Matched {
    OpenDocument doc;
    std::unique_ptr<CEurovocTree> thesaurus;
    std::unique_ptr<CTermIndex> index;
    // Members are destroyed in reverse order, so the suggestions and the index go before the
    // document and the thesaurus they were built from. A new member belongs after what it needs.
    std::unique_ptr<CSuggestions> suggestions;
};

Matched Match(const MatchOptions& options) {
    Matched m;
    m.doc = Open(options.document, options.lexicon);
    m.thesaurus = OpenDatabase(options.database);
    m.thesaurus->language = options.language;
    // The index is built with the lexicon the document was read with, so it is loaded only once.
    m.index = std::make_unique<CTermIndex>(*m.thesaurus, *m.doc.lexicon);
    m.suggestions = std::make_unique<CSuggestions>(*m.index, m.doc.document->tree(),
                                                   m.doc.document->commands());
    return m;
}

const char* KindName(CTermIndex::Kind kind) {
    return kind == CTermIndex::own ? "term" : kind == CTermIndex::uf ? "UF" : "non-descriptor";
}

// The marks of one occurrence: "ambiguous", "amount", "alone", "name", "compound", or "-".
std::string Marks(const CSuggestions::Occurrence& o) {
    // A comma goes in only when a mark is already there: ambiguous and name give "ambiguous,name".
    std::string marks = o.ambiguous ? "ambiguous" : "";
    if (o.amount) {
        marks += marks.empty() ? "amount" : ",amount";
    }
    if (o.alone) {
        marks += marks.empty() ? "alone" : ",alone";
    }
    if (o.name) {
        marks += marks.empty() ? "name" : ",name";
    }
    if (o.compound) {
        marks += marks.empty() ? "compound" : ",compound";
    }
    return marks.empty() ? "-" : marks;
}

// Three columns for a candidate: the wordings that matched with their kind and count
// (`term 3; UF "očuvanje okoliša" 1`), how many as written and how many through a lemma,
// and the marks with their counts.
std::string Explain(const Matched& m, int32_t id) {
    const CSuggestions::Evidence e = m.suggestions->evidence(*m.index, id);
    std::string kinds;
    for (const auto& [term, count] : e.terms) {
        // `term` is an index into terms(), not a thesaurus Id.
        const CTermIndex::Kind kind = m.index->terms()[static_cast<std::size_t>(term)].kind;
        kinds += kinds.empty() ? "" : "; ";
        kinds += KindName(kind);
        // The candidate's own term is already a column of the row, so only the other wordings are
        // quoted.
        if (kind != CTermIndex::own) {
            kinds += " \"" + std::string(m.index->termText(term)) + "\"";
        }
        kinds += " " + std::to_string(count);
    }
    std::string marks;
    if (e.ambiguous > 0) {
        marks = "ambiguous " + std::to_string(e.ambiguous);
    }
    if (e.amount > 0) {
        marks += (marks.empty() ? "" : ", ") + std::string("amount ") + std::to_string(e.amount);
    }
    if (e.alone > 0) {
        marks += (marks.empty() ? "" : ", ") + std::string("alone ") + std::to_string(e.alone);
    }
    if (e.name > 0) {
        marks += (marks.empty() ? "" : ", ") + std::string("name ") + std::to_string(e.name);
    }
    if (e.compound > 0) {
        marks +=
            (marks.empty() ? "" : ", ") + std::string("compound ") + std::to_string(e.compound);
    }
    // The exact and lemma counts are printed even when 0, and "-" stands for no marks, so the
    // number of columns stays the same.
    return kinds + "\texact " + std::to_string(e.exact) + ", lemma " + std::to_string(e.lemma) +
           "\t" + (marks.empty() ? "-" : marks);
}

} // namespace

int RunSuggest(const SuggestOptions& options) {
    const Matched m = Match(options);
    const auto& candidates = m.suggestions->candidates();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A top of 0 prints nothing, a negative one prints all candidates.
        if (options.top >= 0 && i >= static_cast<std::size_t>(options.top)) {
            break;
        }
        const CSuggestions::Candidate& c = candidates[i];
        std::printf("%zu\t%d\t%d\t%.3f\t%s", i + 1, c.id, c.count, c.score,
                    m.thesaurus->GetTermText(c.id, false, true, false).c_str());
        if (options.explain) {
            std::printf("\t%s", Explain(m, c.id).c_str());
        }
        std::printf("\n");
    }
    return 0;
}

int RunOccurrences(const OccurrencesOptions& options) {
    const Matched m = Match(options);
    // A UF reference (k * 1000000 + Id) names its record.
    if (options.id < 0 || !m.thesaurus->Exists(options.id % 1000000)) {
        throw InputError(options.database + ": no record with Id " + std::to_string(options.id));
    }
    CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    // This takes the whole reference, not the remainder; the occurrences listed are those of the
    // descriptor it leads to.
    const int32_t descriptor = m.index->descriptorOf(options.id);
    for (const CSuggestions::Occurrence* o : m.suggestions->occurrencesOf(descriptor)) {
        const CSuggestions::Concordance c = CSuggestions::concordance(*o, 40);
        // The found words and their context are in ISO-8859-2 and need converting; the term text
        // is printed as it comes.
        std::printf("%d\t%s\t%s\t%s", o->position, toUtf8.Convert(c.found).c_str(),
                    std::string(m.index->termText(o->term)).c_str(),
                    toUtf8.Convert(c.left + c.found + c.right).c_str());
        if (options.explain) {
            std::printf("\t%s\t%s\t%s",
                        KindName(m.index->terms()[static_cast<std::size_t>(o->term)].kind),
                        o->exact ? "exact" : "lemma", Marks(*o).c_str());
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace cli
