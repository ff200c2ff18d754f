// lexicon-extract run as a process on tiny printed transducers (the AT&T text lt-print writes:
// "from<TAB>to<TAB>input<TAB>output<TAB>weight", final states as "state<TAB>weight", sections
// separated by "--", ε for the empty symbol).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LexiconExtract : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() / ("lumo-extract-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A transducer with one path per (input, output) pair, each symbol on its own arc;
    // multi-character tags are written as one symbol "<n>".
    static std::string
    Paths(const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>& paths) {
        std::ostringstream att;
        int next = 1;
        std::vector<int> finals;
        for (const auto& [in, out] : paths) {
            const size_t length = std::max(in.size(), out.size());
            int from = 0;
            for (size_t i = 0; i < length; ++i) {
                const int to = next++;
                att << from << '\t' << to << '\t' << (i < in.size() ? in[i] : "ε") << '\t'
                    << (i < out.size() ? out[i] : "ε") << "\t0.000000\t\n";
                from = to;
            }
            finals.push_back(from);
        }
        for (int f : finals) {
            att << f << "\t0.000000\n";
        }
        return att.str();
    }

    static std::vector<std::string> Chars(const std::string& utf8) {
        std::vector<std::string> chars;
        for (size_t i = 0; i < utf8.size();) {
            size_t n = 1;
            const unsigned char b = static_cast<unsigned char>(utf8[i]);
            n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            chars.push_back(utf8.substr(i, n));
            i += n;
        }
        return chars;
    }

    // lemma + tags -> form, as a generator has them.
    static std::pair<std::vector<std::string>, std::vector<std::string>>
    Gen(const std::string& lemma, const std::vector<std::string>& tags, const std::string& form) {
        std::vector<std::string> in = Chars(lemma);
        in.insert(in.end(), tags.begin(), tags.end());
        return {in, Chars(form)};
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    int Extract(const std::string& args, std::string& out) {
        const std::string command = "cd '" + dir.string() + "' && '" LEXICON_EXTRACT_PATH "' " +
                                    args + " -o out.tsv 2> err.txt";
        const int raw = std::system(command.c_str());
        std::ifstream in(dir / "out.tsv", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        // Line order is the walk's; compare as a sorted list.
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(s, line)) {
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        out.clear();
        for (const std::string& l : lines) {
            out += l + "\n";
        }
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path dir;
};

TEST_F(LexiconExtract, GeneratorPathsBecomeFormLemmaTagLines) {
    // Second section: a path through a cycle (as in the numerals) and a multi-word form.
    std::string att = Paths({Gen("kuća", {"<n>", "<f>", "<sg>", "<nom>"}, "kuća"),
                             Gen("kuća", {"<n>", "<f>", "<sg>", "<gen>"}, "kuće"),
                             Gen("kuća", {"<n>", "<f>", "<sg>", "<gen>"}, "kuće"),
                             Gen("dobar dan", {"<ij>"}, "dobar dan")});
    att += "--\n0\t1\t1\t1\t0.000000\t\n1\t1\t0\t0\t0.000000\t\n1\t2\t<num>\tε\t0.000000\t\n"
           "2\t0.000000\n";
    Write("hr.att", att);
    std::string out;
    ASSERT_EQ(Extract("hr.att", out), 0);
    EXPECT_EQ(out, "kuća\tkuća\tn.f.sg.nom\nkuće\tkuća\tn.f.sg.gen\n");
}

TEST_F(LexiconExtract, AnalyserFormsAreAddedOnlyWhenTheOtherStandardLacksThem) {
    Write("hr.att", Paths({Gen("taj", {"<det>", "<m>", "<sg>", "<gen>"}, "tog"),
                           Gen("djevojka", {"<n>", "<f>", "<sg>", "<gen>"}, "djevojke")}));
    Write("sr.att", Paths({Gen("devojka", {"<n>", "<f>", "<sg>", "<gen>"}, "devojke")}));
    // The analyser goes the other way: form -> lemma + tags.
    auto analysis = [](const std::string& form, const std::string& lemma,
                       const std::vector<std::string>& tags) {
        auto [in, out] = Gen(lemma, tags, form);
        return std::make_pair(out, in);
    };
    Write("an.att", Paths({analysis("toga", "taj", {"<det>", "<m>", "<sg>", "<gen>"}),
                           analysis("devojke", "devojka", {"<n>", "<f>", "<sg>", "<gen>"}),
                           analysis("kućica", "kućica", {"<n>", "<f>", "<sg>", "<nom>"})}));
    std::string out;
    ASSERT_EQ(Extract("hr.att --exclude sr.att --analyser an.att", out), 0);
    // "toga" is a Croatian form the generator lacks; "devojke" is the other standard's;
    // "kućica" names an analysis the Croatian generator cannot generate at all.
    EXPECT_EQ(out, "djevojke\tdjevojka\tn.f.sg.gen\ntog\ttaj\tdet.m.sg.gen\n"
                   "toga\ttaj\tdet.m.sg.gen\n");
}

// Compound analyses keep their parts; the possessive mark is no part: "gradov<n><m>+pos<adj>..."
// is the adjective "gradov", not a lemma "gradov+pos".
TEST_F(LexiconExtract, CompoundPartsAreJoinedButThePossessiveMarkIsDropped) {
    auto path = [](const std::vector<std::string>& analysis, const std::string& form) {
        std::vector<std::string> in;
        for (const std::string& piece : analysis) {
            if (piece.front() == '<') {
                in.push_back(piece);
            } else {
                for (const std::string& c : Chars(piece)) {
                    in.push_back(c);
                }
            }
        }
        return std::make_pair(in, Chars(form));
    };
    Write(
        "hr.att",
        Paths(
            {path({"gradov", "<n>", "<m>", "+", "pos", "<adj>", "<m>", "<sg>", "<nom>"}, "gradov"),
             path({"gradov", "<n>", "<m>", "+", "pos", "<adj>", "<f>", "<sg>", "<nom>"}, "gradova"),
             path({"ne", "<adv>", "+", "biti", "<vbser>", "<pres>"}, "nije"),
             path({"pos", "<n>", "<m>", "<sg>", "<nom>"}, "pos")}));
    std::string out;
    ASSERT_EQ(Extract("hr.att", out), 0);
    EXPECT_EQ(out, "gradov\tgradov\tn.m+adj.m.sg.nom\ngradova\tgradov\tn.m+adj.f.sg.nom\n"
                   "nije\tne+biti\tadv+vbser.pres\npos\tpos\tn.m.sg.nom\n");
}

TEST_F(LexiconExtract, MissingInputFailsAndLeavesTheOldOutput) {
    Write("out.tsv", "old\n");
    std::string out;
    EXPECT_NE(Extract("missing.att", out), 0);
    EXPECT_EQ(out, "old\n");
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

} // namespace
