// Generated thesauri and documents whose products of sizes once took gigabytes or minutes:
// building the index and matching stay within a memory limit and a generous hang guard.
#include "document/Commands.h"
#include "document/XmlTree.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "morphology/Dict.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"

#include <gtest/gtest.h>

#include "tests/ProcessLimits.h"
#include "tests/TestDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Measures what it costs to index a thesaurus and match one paragraph against it, with sizes built
// from repeated words. A test first fills the fixture's tree outside the measured part; the lambda
// given to RunsWithinLimits then calls Occurrences, which builds the hierarchy, the index, the
// document and the suggestions in that order. Nodes must therefore be added before that call. A
// wrong count leaves the lambda as an exception, not through a gtest assertion.
constexpr std::size_t MB = std::size_t{1} << 20;
constexpr int kHangGuard = 10; // CPU seconds; each case needs about one at most

// Load does nothing, so the nodes come from Add alone. Use the reference Add returns within the
// same statement, since a later push_back may move the nodes.
class LineTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}
    CNode& Add(int32_t id, int32_t level, const std::string& hr) {
        CNode node;
        node.id = id;
        node.level = level;
        node.term[0] = hr;
        nodes.push_back(node);
        return nodes.back();
    }
};

// Two bytes per word are reserved for the separator, enough for the ". " and ", " used below. No
// separator follows the last word.
std::string Repeat(const std::string& word, int32_t times, const char* between = " ") {
    std::string out;
    out.reserve((word.size() + 2) * static_cast<std::size_t>(times));
    for (int32_t i = 0; i < times; ++i) {
        out += (i > 0 ? between : "") + word;
    }
    return out;
}

class Bounds : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testDir();
        // "voda": the water and the platoon's genitive, two lemmas.
        std::ofstream(dir / "lexicon.tsv", std::ios::binary)
            << "voda\tvoda\tn\nvoda\tvod\tn\nvode\tvoda\tn\n";
        BuildLexicon((dir / "lexicon.tsv").string(), (dir / "lexicon.bin.gz").string(), {});
        lexicon = std::make_unique<CPopuni>((dir / "lexicon.bin.gz").string().c_str(), nullptr);
        tree.Add(1, 1, "POLJE");
    }

    // The document of one paragraph.
    std::string Write(const std::string& paragraph) const {
        const fs::path path = dir / "doc.xml";
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc><p styleNum=\"1\">" << paragraph
            << "</p><styles><class><htmlTag>p</htmlTag></class></styles></doc>";
        return path.string();
    }

    // The occurrences of the thesaurus in a document of `paragraph`.
    std::size_t Occurrences(const std::string& paragraph) {
        tree.BuildHierarchy();
        const CTermIndex index(tree, *lexicon);
        const std::string path = Write(paragraph);
        const Commands commands(path);
        CDict dict;
        CXmlTree xml(commands, *lexicon);
        xml.parse(path, dict);
        const CSuggestions suggestions(index, xml, commands);
        // Cutting the context of every occurrence puts that cost under the limits too. One empty
        // cut turns the result into 0, which fails a test that expects a count.
        for (const CSuggestions::Occurrence& o : suggestions.occurrences()) {
            if (CSuggestions::concordance(o, 40).found.empty()) {
                return 0;
            }
        }
        return suggestions.occurrences().size();
    }

    fs::path dir;
    std::unique_ptr<CPopuni> lexicon;
    LineTree tree;
};

// With two lemmas per word, the 40-word term alone has 2^40, about 1.1 * 10^12, lemma sequences if
// they are written out one by one.
TEST_F(Bounds, ATermOfThousandsOfAmbiguousWords) {
    tree.Add(10, 3, Repeat("voda", 2000));
    tree.Add(11, 3, Repeat("voda", 40));
    EXPECT_TRUE(RunsWithinLimits(256 * MB, kHangGuard, [&] {
        // The 40-word term still matches as one occurrence, through the lemma "voda".
        if (Occurrences(Repeat("vode", 40)) != 1) {
            throw std::runtime_error("the 40-word term did not match");
        }
    }));
}

// 200 words times 10,000 descriptors are 2,000,000 occurrences, so 768 MB leaves about 400 bytes
// for each.
TEST_F(Bounds, TenThousandDescriptorsOfOneTerm) {
    for (int32_t id = 10; id < 10010; ++id) {
        tree.Add(id, 3, "qqq");
    }
    EXPECT_TRUE(RunsWithinLimits(768 * MB, kHangGuard, [&] {
        if (Occurrences(Repeat("qqq", 200)) != 200u * 10000u) {
            throw std::runtime_error("not one occurrence per descriptor and word");
        }
    }));
}

// Terms of 1 to 1000 words hold 500,500 words together; comparing them whole at 100,000 positions
// would take about 5 * 10^10 steps.
TEST_F(Bounds, ThousandNestedTermsInALongRun) {
    for (int32_t n = 1; n <= 1000; ++n) {
        tree.Add(10 + n, 3, Repeat("qqq", n));
    }
    EXPECT_TRUE(RunsWithinLimits(384 * MB, kHangGuard, [&] {
        if (Occurrences(Repeat("qqq", 100000)) == 0) {
            throw std::runtime_error("no occurrence");
        }
    }));
}

// The term is longer than the paragraph and cannot fit, so the count is dropped and the limits
// alone decide.
TEST_F(Bounds, AHugeTermAgainstALongParagraph) {
    tree.Add(10, 3, Repeat("qqq", 100000));
    EXPECT_TRUE(RunsWithinLimits(384 * MB, kHangGuard, [&] { Occurrences(Repeat("qqq", 60000)); }));
}

// 100,000 records lead to descriptor 10 through vidi, yet a word must count once for it: 30,000
// occurrences, not 3 * 10^9.
TEST_F(Bounds, ManyNonDescriptorsOfOneDescriptor) {
    tree.Add(10, 3, "descriptor");
    for (int32_t id = 11; id < 100011; ++id) {
        tree.Add(id, 0, "qqq").vidi = 10;
    }
    EXPECT_TRUE(RunsWithinLimits(512 * MB, kHangGuard, [&] {
        if (Occurrences(Repeat("qqq", 30000, ". ")) != 30000) {
            throw std::runtime_error("not one occurrence per word");
        }
    }));
}

// The paragraph is about 500 KB, so copying it whole for each of 100,000 contexts would move 50
// GB.
TEST_F(Bounds, ConcordanceOfAParagraphOfOccurrences) {
    tree.Add(10, 3, "qqq");
    EXPECT_TRUE(RunsWithinLimits(384 * MB, kHangGuard, [&] {
        if (Occurrences(Repeat("qqq", 100000, ", ")) != 100000) {
            throw std::runtime_error("not one occurrence per word");
        }
    }));
}

} // namespace
