// lumo-cli run as a process on small fixtures: what a batch script would see.
#include "morphology/LexiconBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// The result of one process run. The status stays -1 unless the shell exited normally, a value
// that no test expects, so a run that ended by a signal cannot pass for exit code 0, 1 or 2.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The fixture directory is static and made once per suite, because building the lexicon and
// writing the inputs for each test would be wasteful. The tests therefore share files: a test that
// adds one must pick a name no other test relies on. LumoCliRecord inherits the suite setup, which
// runs again for that suite and points dir at a fresh directory; the suites run one after the
// other, so they never need it at the same time.
class LumoCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The random suffix keeps two test processes that run at the same time out of each other's
        // files.
        dir =
            fs::temp_directory_path() / ("lumo-cli-test-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
        Write("thesaurus.xml", thesaurusXml);
        Write("terms.xml", termsXml);
        // The lexicon is compiled from the small word list by the library itself. Tests name it by
        // the relative path lexicon.bin.gz, which works because Cli changes into dir first.
        BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv",
                     (dir / "lexicon.bin.gz").string(), {});
        Write("doc.xml", documentXml);
        // The paragraph is still open when the root closes, so the XML parser must refuse this
        // document.
        Write("broken.xml", "<doc><p>Dobar dan</doc>");
        // One word in three spellings and two forms: this lets the tests tell a search by lemma,
        // which keeps capitals, from one by form, which folds them.
        Write("capital.xml", "<doc>Hrvatska i hrvatske, HRVATSKA.</doc>");
        Write("broken.xrf", std::string(100, '\x7f'));
        Write("broken.mst", std::string(10, '\0'));
        // Neither gzip data nor a lexicon, for the message about a lexicon file that exists but
        // has the wrong content.
        Write("not-a-lexicon.bin.gz", "plain text, not a lexicon");
        // A Tag_901 without a kind subfield, on a level that keeps the stored kind.
        Write("no-kind.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<THESAURUS>
<RECORD><Tag_900>1</Tag_900><Tag_909>1</Tag_909><Tag_250><Tag_250_a>POLITIKA</Tag_250_a></Tag_250></RECORD>
<RECORD><Tag_900>2</Tag_900><Tag_909>66</Tag_909><Tag_901>x</Tag_901>
  <Tag_250><Tag_250_a>-država</Tag_250_a></Tag_250><Tag_461><Tag_461_1>1</Tag_461_1></Tag_461></RECORD>
</THESAURUS>
)");
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // Replaces the file if it exists. Binary mode keeps "\r\n" and raw bytes as given, and the
    // temporary stream is closed at the end of the statement, so the content is on disk before a
    // following Cli call reads it.
    static void Write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    // Runs lumo-cli in the fixture directory with `args` (already quoted for the shell).
    static CliRun Cli(const std::string& args) {
        // Both files are overwritten by each run. Their content is copied into the CliRun, so
        // earlier results stay valid when a test calls Cli again.
        const fs::path out = dir / "out.txt";
        const fs::path err = dir / "err.txt";
        // The shell changes directory first, so tests can use bare file names and error messages
        // repeat them without the random path. The arguments are pasted in unquoted, which is why
        // a caller must quote braces and bars itself, and also why one test can append "<
        // names.txt" to feed standard input.
        const std::string command = "cd '" + dir.string() + "' && '" LUMO_CLI_PATH "' " + args +
                                    " > '" + out.string() + "' 2> '" + err.string() + "'";
        CliRun run;
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only
        // after a normal exit. A crash of the program shows as -1 or as the shell's 128 plus the
        // signal number, depending on the shell; both differ from the codes 0, 1 and 2 that the
        // tests compare with.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = Read(out);
        run.err = Read(err);
        return run;
    }

    // Gives the whole file as bytes. A file that does not exist gives an empty string rather than
    // an error; RecordFile relies on this for a document that has no record yet.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Static because the suite setup, Write and Cli are static too; inline lets the definition
    // stand in the class.
    static inline fs::path dir;

    // A chain of three records, 1 over 2 over 3. Record 2 has an English term, a UF entry
    // (Tag_450) and a related term with the note "vidi". Record 3 names its broader term twice,
    // yet the tree must list it once, and it points to Id 99, which is in no record and so causes
    // the loading message that the tree test looks for.
    static constexpr const char* thesaurusXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<THESAURUS>
<RECORD><Tag_900>1</Tag_900><Tag_909>1</Tag_909><Tag_251>04</Tag_251>
  <Tag_250><Tag_250_a>POLITIKA</Tag_250_a></Tag_250><Tag_258><Tag_258_a>POLITICS</Tag_258_a></Tag_258></RECORD>
<RECORD><Tag_900>2</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>3</Tag_909>
  <Tag_250><Tag_250_a>država</Tag_250_a></Tag_250><Tag_258><Tag_258_a>State</Tag_258_a></Tag_258>
  <Tag_450><Tag_450_a>zemlja</Tag_450_a></Tag_450>
  <Tag_461><Tag_461_1>1</Tag_461_1></Tag_461>
  <Tag_550><Tag_550_1>3</Tag_550_1><Tag_550_0>vidi</Tag_550_0></Tag_550></RECORD>
<RECORD><Tag_900>3</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>4</Tag_909>
  <Tag_250><Tag_250_a>čelnik države</Tag_250_a></Tag_250><Tag_258><Tag_258_a>head of State</Tag_258_a></Tag_258>
  <Tag_461><Tag_461_1>2</Tag_461_1></Tag_461><Tag_461><Tag_461_1>2</Tag_461_1></Tag_461>
  <Tag_556><Tag_556_1>99</Tag_556_1></Tag_556></RECORD>
</THESAURUS>
)";

    // Terms of the document below: a field that is no candidate, a UF entry, a comma.
    static constexpr const char* termsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<THESAURUS>
<RECORD><Tag_900>1</Tag_900><Tag_909>1</Tag_909><Tag_251>04</Tag_251>
  <Tag_250><Tag_250_a>KNJIGA</Tag_250_a></Tag_250></RECORD>
<RECORD><Tag_900>10</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>3</Tag_909>
  <Tag_250><Tag_250_a>knjiga</Tag_250_a></Tag_250><Tag_258><Tag_258_a>book</Tag_258_a></Tag_258>
  <Tag_461><Tag_461_1>1</Tag_461_1></Tag_461></RECORD>
<RECORD><Tag_900>11</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>3</Tag_909>
  <Tag_250><Tag_250_a>dom</Tag_250_a></Tag_250><Tag_258><Tag_258_a>home</Tag_258_a></Tag_258>
  <Tag_450><Tag_450_a>kuća</Tag_450_a></Tag_450><Tag_461><Tag_461_1>1</Tag_461_1></Tag_461></RECORD>
<RECORD><Tag_900>12</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>4</Tag_909>
  <Tag_250><Tag_250_a>dan, dobar</Tag_250_a></Tag_250><Tag_258><Tag_258_a>good day</Tag_258_a></Tag_258>
  <Tag_461><Tag_461_1>11</Tag_461_1></Tag_461></RECORD>
</THESAURUS>
)";

    // Heading, paragraph and an inline span; the style section closes the root directly.
    static constexpr const char* documentXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<doc><h styleNum=\"1\">Knjiga</h><p styleNum=\"2\">Dobar dan, knjiga je "
        "<s styleNum=\"3\">KNJIGA</s> i kuća.</p><p styleNum=\"2\">Kuće i knjige.</p>"
        "<styles><class><htmlTag>h1</htmlTag><fontSize>14</fontSize></class>"
        "<class><htmlTag>p</htmlTag><align>justify</align></class>"
        "<class num=\"3\"><htmlTag>span</htmlTag></class></styles></doc>";
};

// The columns are depth from the root, Id, kind letter, the level from Tag_909, and the term with
// its Id. The number of Tag_251 goes before the term, as in "04 : POLITIKA". Record 1 has no
// Tag_901 at all and still prints P.
TEST_F(LumoCli, TreeListsTheHierarchyInTreeOrder) {
    const CliRun run = Cli("tree thesaurus.xml");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0\t1\tP\t1\t04 : POLITIKA : Id. 1\n"
                       "1\t2\tD\t3\tdržava : Id. 2\n"
                       "2\t3\tD\t4\tčelnik države : Id. 3\n");
    // The missing RT-BT target is reported while loading, on standard error.
    EXPECT_NE(run.err.find("U zapisu 000003 polje RT-BT_1 je 000099"), std::string::npos);
}

// The value of --depth is a number of levels, while the printed depth starts at 0: "--depth 2"
// prints depths 0 and 1. With --uf, the entry "zemlja" of record 2 becomes a line of its own,
// before the narrower record 3, one level below its record (3 + 1 = 4) and with the Id 1000000 + 2
// = 1000002.
TEST_F(LumoCli, TreeOptions) {
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        {"tree thesaurus.xml --depth 1", "0\t1\tP\t1\t04 : POLITIKA : Id. 1\n"},
        {"tree thesaurus.xml --lang en --depth 2",
         "0\t1\tP\t1\t04 : POLITICS : Id. 1\n1\t2\tD\t3\tState : Id. 2\n"},
        {"tree thesaurus.xml --uf --depth 3",
         "0\t1\tP\t1\t04 : POLITIKA : Id. 1\n1\t2\tD\t3\tdržava : Id. 2\n"
         "2\t1000002\tN\t4\tzemlja : Id. 2\n2\t3\tD\t4\tčelnik države : Id. 3\n"},
    };
    // The arguments go into each failure message, since the cases share these assertion lines.
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

// A broader-term chain 300,000 records deep: before, one stack frame per level and SIGSEGV.
TEST_F(LumoCli, TreeOfAVeryDeepChain) {
    // Each record names the one before it as its broader term. Record 1 names Id 0, which does not
    // exist, so it has to come out as the root.
    constexpr int kDepth = 300000;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<THESAURUS>\n";
    xml.reserve(static_cast<size_t>(kDepth) * 96);
    for (int id = 1; id <= kDepth; ++id) {
        xml += "<RECORD><Tag_900>" + std::to_string(id) + "</Tag_900><Tag_909>" +
               std::string(id == 1 ? "1" : "3") + "</Tag_909><Tag_901><Tag_901_6>a</Tag_901_6>" +
               "</Tag_901><Tag_461><Tag_461_1>" + std::to_string(id - 1) +
               "</Tag_461_1></Tag_461></RECORD>\n";
    }
    // The file takes tens of megabytes, so it is removed at the end of the test instead of staying
    // until the suite is torn down.
    Write("chain.xml", xml + "</THESAURUS>\n");
    const CliRun run = Cli("tree chain.xml");
    // Only the start of standard error goes into the message, as a fault in so many records could
    // print a great deal.
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 200);
    // One line per record shows that none was dropped or listed twice on the way down.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), kDepth);
    // Depth counts from 0, so record n sits at depth n - 1 and the last one, 300000, at 299999.
    EXPECT_NE(run.out.find("\n299999\t300000\t"), std::string::npos);
    fs::remove(dir / "chain.xml");
}

// The kind column is empty but its tab is still printed, hence the two tabs in a row: a script
// that splits lines at tabs finds the level and the term in their usual places.
TEST_F(LumoCli, RecordWithoutKindPrintsAnEmptyField) {
    CliRun run = Cli("tree no-kind.xml");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0\t1\tP\t1\tPOLITIKA : Id. 1\n1\t2\t\t66\t-država : Id. 2\n");
    // "--" ends the options, so a search text may start with "-".
    run = Cli("search no-kind.xml --show-id -- -drž");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0\t2\t\t-država : Id. 2\n");
}

// The first column is where the match starts in the shown text, counted in characters, not bytes:
// in "čelnik države" the match for "drž" is at 7 although "č" takes two bytes. With --show-id the
// Id is part of the searched text, so "3" is found at 20: 13 characters of term, then the 7 of " :
// Id. ". A search without hits prints nothing and still exits with 0.
TEST_F(LumoCli, SearchGivesHitsInDisplayOrder) {
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        // Prefix hit first; a UF hit names its record unless UF entries are shown.
        {"search thesaurus.xml drž", "0\t2\tD\tdržava\n7\t3\tD\tčelnik države\n"},
        {"search thesaurus.xml ZEM", "0\t2\tN\tzemlja\n"},
        {"search thesaurus.xml ZEM --uf", "0\t1000002\tN\tzemlja\n"},
        {"search thesaurus.xml 3 --show-id", "20\t3\tD\tčelnik države : Id. 3\n"},
        {"search thesaurus.xml state --lang en", "0\t2\tD\tState\n8\t3\tD\thead of State\n"},
        {"search thesaurus.xml nema", ""},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

// The first column is the Id of the record a line leads to, or -1 for lines that lead nowhere,
// such as the record's own terms, the empty separator line and the UF entry. Record 2 sits
// directly under the top record, so TT and BT both name Id 1. The note "vidi" from Tag_550_0 goes
// between "RT:" and the term.
TEST_F(LumoCli, EntryListsLinkedLines) {
    const CliRun run = Cli("entry thesaurus.xml 2");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-1\tdržava\n-1\tState\n-1\t\n-1\tUF: zemlja\n"
                       "1\tTT: 04 : POLITIKA : Id. 1\n1\tBT: 04 : POLITIKA : Id. 1\n"
                       "3\tRT: vidi: čelnik države : Id. 3\n");
}

// The counts come from the text of documentXml: "knjiga" is 3 from the heading, the paragraph and
// the inline span, while "knjige" is counted apart because it is another form.
TEST_F(LumoCli, FormsAndLemmasAsTheWindowFirstShowsThem) {
    CliRun run = Cli("forms doc.xml --lexicon lexicon.bin.gz");
    EXPECT_EQ(run.status, 0) << run.err;
    // Alphabetical, letter case folded; "je" and "i" are too short to be looked up.
    EXPECT_EQ(run.out, "dan\t1\ndobar\t1\nknjiga\t3\nknjige\t1\nkuća\t1\nkuće\t1\n");

    // Here the forms fall together: "knjiga" 3 and "knjige" 1 give 4, "kuća" and "kuće" give 2.
    // The first column is the pattern for display, with round brackets; the second, with braces,
    // is the spelling that find and rtf take after --lemma.
    run = Cli("lemmas doc.xml --lexicon lexicon.bin.gz");
    EXPECT_EQ(run.status, 0) << run.err;
    // Most frequent first; equal counts in reverse alphabetical order.
    EXPECT_EQ(run.out, "knjiga\tknjiga\t4\nkuć(a|e)\tkuć{a|e}\t2\ndobar\tdobar\t1\n"
                       "dan\tdan\t1\n");
}

// No expected text is written out here; the run on the plain document is the measure, and the
// other tests fix what that one prints.
TEST_F(LumoCli, ReadsACompressedDocumentAsThePlainOne) {
    // The gzip stream is complete only after gzclose, which must therefore come before the first
    // run that reads the file.
    gzFile packed = gzopen((dir / "doc.xml.gz").string().c_str(), "wb");
    gzputs(packed, documentXml);
    gzclose(packed);
    for (const char* verb : {"forms", "lemmas", "find --form knjiga", "rtf"}) {
        const CliRun plain = Cli(std::string(verb) + " doc.xml --lexicon lexicon.bin.gz");
        const CliRun read = Cli(std::string(verb) + " doc.xml.gz --lexicon lexicon.bin.gz");
        EXPECT_EQ(read.status, 0) << verb << ": " << read.err;
        EXPECT_EQ(read.out, plain.out) << verb;
    }
}

// Each line gives a position and the word as it stands in the text. Positions count characters
// within a run of text: in "Hrvatska i hrvatske, HRVATSKA." the words start at 0, 8 + 3 = 11 and
// 11 + 8 + 2 = 21. Without --case a form matches in whatever letter case; a lemma gathers its
// forms, so 'kuć{a|e}' finds both "kuća" and "Kuće".
TEST_F(LumoCli, FindVisitsEveryMatchOnce) {
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        {"find doc.xml --form knjiga", "0\tKnjiga\n19\tknjiga\n31\tKNJIGA\n"},
        {"find doc.xml --form KNJIGA --case", "31\tKNJIGA\n"},
        {"find doc.xml --form Knjiga --case", "0\tKnjiga\n"},
        {"find doc.xml --lemma 'kuć{a|e}'", "40\tkuća\n45\tKuće\n"},
        {"find doc.xml --form nema", ""},
        // A lemma is searched as the lemma list shows it, capitals included.
        {"find capital.xml --lemma Hrvatska", "0\tHrvatska\n11\thrvatske\n21\tHRVATSKA\n"},
        {"find capital.xml --lemma hrvatska", ""},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(std::string(c.args) + " --lexicon lexicon.bin.gz");
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

TEST_F(LumoCli, RtfInEachMode) {
    CliRun run = Cli("rtf doc.xml --lexicon lexicon.bin.gz");
    EXPECT_EQ(run.status, 0) << run.err;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(run.out.rfind("{\\rtf1\\ansi\\deff0\\viewkind1 {\\colortbl ;", 0), 0u);
    EXPECT_NE(run.out.find("\\fs24 Knjiga"), std::string::npos);
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xe6a"
    // would be read as one number too large for a char. The byte E6 is "ć" in CP1250. The same
    // split is needed below wherever "a" or "e" comes next, but not before a backslash.
    EXPECT_NE(run.out.find("ku\xe6"
                           "a."),
              std::string::npos); // CP1250 bytes
    // The expected ending is 15 characters long: three times "\\par" with its space or closing
    // brace, 5 characters each.
    EXPECT_EQ(run.out.substr(run.out.size() - 15), "\\par \\par \\par}");

    // The form is given in capitals and must still mark the lower-case word, as find does without
    // --case.
    run = Cli("rtf doc.xml --lexicon lexicon.bin.gz --form KNJIGE");
    EXPECT_NE(run.out.find("\\highlight2 knjige\\highlight "), std::string::npos);
    // A lemma pattern highlights the words that find finds for it, and only those.
    run = Cli("rtf doc.xml --lexicon lexicon.bin.gz --lemma 'kuć{a|e}'");
    EXPECT_EQ(run.status, 0) << run.err;
    // Gathers the text between each start of a highlight and the next backslash, so that a word
    // too many fails the test just as a missing one does.
    std::vector<std::string> highlighted;
    for (std::size_t at = run.out.find("\\highlight2 "); at != std::string::npos;
         at = run.out.find("\\highlight2 ", at + 1)) {
        // 12 is the length of the search text "\\highlight2 " including its space, so the word
        // starts right behind it.
        const std::size_t from = at + 12;
        highlighted.push_back(run.out.substr(from, run.out.find('\\', from) - from));
    }
    // These are the two words that find reports for the same pattern at 40 and 45, in the same
    // order.
    EXPECT_EQ(highlighted, (std::vector<std::string>{"ku\xe6"
                                                     "a",
                                                     "Ku\xe6"
                                                     "e"}));
    // The lemma has a capital, the marked word has none and another ending: the match goes through
    // the lexicon, not through the spelling.
    run = Cli("rtf capital.xml --lexicon lexicon.bin.gz --lemma Hrvatska");
    EXPECT_NE(run.out.find("\\highlight2 hrvatske\\highlight "), std::string::npos);
    // With --grey a word too short for lookup, such as "i", is set in colour 1 and the text then
    // goes back to colour 0.
    run = Cli("rtf doc.xml --lexicon lexicon.bin.gz --grey");
    EXPECT_NE(run.out.find("\\cf1 i\\cf0 "), std::string::npos);
    // With --lemmas the highlight covers only the part before the changing ending: "Kuć" is marked
    // and the "e" follows unmarked. With -o the document goes to the file, so standard output must
    // stay empty.
    run = Cli("rtf doc.xml --lexicon lexicon.bin.gz --lemmas -o out.rtf");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(Read(dir / "out.rtf").find("\\highlight2 Ku\xe6\\highlight e"), std::string::npos);
}

// The columns are rank, Id, count, score and term. "dan, dobar" is found as "Dobar dan", with the
// parts around the comma turned, and its single hit outranks the two hits of "dom". With --explain
// three columns follow: the term or UF entry that matched, the split into exact and lemma matches
// (3 + 1 = 4 for "knjiga"), and the marks. The scores are compared as printed, so a change to the
// weighting must update them here and in the CSV line of the batch test.
TEST_F(LumoCli, SuggestRanksTheDescriptorsOfTheDocument) {
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        // Four times knjiga (once in the heading), kuća through the UF entry of dom (a UF
        // word weighs less), the two-word term once; the field KNJIGA is no candidate.
        {"suggest doc.xml terms.xml",
         "1\t10\t4\t2.038\tknjiga\n2\t12\t1\t1.750\tdan, dobar\n3\t11\t2\t0.995\tdom\n"},
        {"suggest doc.xml terms.xml --top 1", "1\t10\t4\t2.038\tknjiga\n"},
        {"suggest doc.xml terms.xml --top 0", ""},
        {"suggest doc.xml terms.xml --lang en", ""},
        {"suggest doc.xml terms.xml --top 3 --explain",
         "1\t10\t4\t2.038\tknjiga\tterm 4\texact 3, lemma 1\t-\n"
         "2\t12\t1\t1.750\tdan, dobar\tterm 1\texact 1, lemma 0\t-\n"
         "3\t11\t2\t0.995\tdom\tUF \"kuća\" 2\texact 1, lemma 1\t-\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(std::string(c.args) + " --lexicon lexicon.bin.gz");
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

// The columns are position, text as written, the term that matched, and the paragraph or heading
// around it. Positions agree with those of find: 0, 19 and 31 for "knjiga", 40 and 45 for "kuća".
// The Id 1000011 means the UF entry of record 11, built as in the tree with --uf. Id 1 is a field,
// so it has no occurrences and the run succeeds with empty output; an Id that does not exist is an
// error, as the damaged-input test shows.
TEST_F(LumoCli, OccurrencesInDocumentOrderWithTheirContext) {
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        {"occurrences doc.xml terms.xml 10",
         "0\tKnjiga\tknjiga\tKnjiga\n"
         "19\tknjiga\tknjiga\tDobar dan, knjiga je KNJIGA i kuća.\n"
         "31\tKNJIGA\tknjiga\tDobar dan, knjiga je KNJIGA i kuća.\n"
         "52\tknjige\tknjiga\tKuće i knjige.\n"},
        // A UF reference names its descriptor.
        {"occurrences doc.xml terms.xml 1000011",
         "40\tkuća\tkuća\tDobar dan, knjiga je KNJIGA i kuća.\n45\tKuće\tkuća\tKuće i knjige.\n"},
        {"occurrences doc.xml terms.xml 12",
         "8\tDobar dan\tdan, dobar\tDobar dan, knjiga je KNJIGA i kuća.\n"},
        {"occurrences doc.xml terms.xml 1", ""},
        // --explain: the kind of match, as written or through a lemma, the marks.
        {"occurrences doc.xml terms.xml 1000011 --explain",
         "40\tkuća\tkuća\tDobar dan, knjiga je KNJIGA i kuća.\tUF\texact\t-\n"
         "45\tKuće\tkuća\tKuće i knjige.\tUF\tlemma\t-\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(std::string(c.args) + " --lexicon lexicon.bin.gz");
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

TEST_F(LumoCli, DamagedInputExitsWithOneAndNamesTheFile) {
    // One element with 200000 attributes, far over the limit of 10000 in the expected message. The
    // names are numbered because a repeated attribute name would already make the document
    // ill-formed and hide the limit.
    std::string attributes = "<d><p";
    for (int i = 0; i < 200000; ++i) {
        attributes += " a" + std::to_string(i) + "=\"\"";
    }
    Write("attributes.xml", attributes + ">Knjiga</p></d>");
    // Wraps the tag name in 300 nested elements, so the trouble lies in the style table alone
    // while the body of the document is ordinary.
    std::string deep = "p";
    for (int i = 0; i < 300; ++i) {
        deep = "<e>" + deep + "</e>";
    }
    Write("deep-styles.xml", "<!DOCTYPE d><d><p styleNum=\"1\">Knjiga</p><styles><class num=\"1\">"
                             "<htmlTag>" +
                                 deep + "</htmlTag></class></styles></d>");
    // Unlike in the tests above, each case brings its own --lexicon, because some of them are
    // about the lexicon file itself.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"tree missing.xrf", "lumo-cli: missing.xrf: "},
        {"tree broken.xrf", "lumo-cli: broken.xrf: "},
        {"entry missing.xml 1", "lumo-cli: missing.xml: "},
        {"forms doc.xml --lexicon missing.bin.gz", "lumo-cli: missing.bin.gz: "},
        {"forms doc.xml --lexicon not-a-lexicon.bin.gz", "lumo-cli: not-a-lexicon.bin.gz: "},
        {"forms broken.xml --lexicon lexicon.bin.gz", "lumo-cli: broken.xml: "},
        {"lemmas missing.xml --lexicon lexicon.bin.gz", "lumo-cli: missing.xml: "},
        {"suggest doc.xml missing.xml --lexicon lexicon.bin.gz", "lumo-cli: missing.xml: "},
        {"suggest broken.xml terms.xml --lexicon lexicon.bin.gz", "lumo-cli: broken.xml: "},
        {"occurrences doc.xml terms.xml 99 --lexicon lexicon.bin.gz",
         "lumo-cli: terms.xml: no record with Id 99"},
        {"forms attributes.xml --lexicon lexicon.bin.gz",
         "lumo-cli: attributes.xml: an element has more than 10000 attributes\n"},
        {"forms deep-styles.xml --lexicon lexicon.bin.gz",
         "lumo-cli: deep-styles.xml: its style table cannot be read whole ("},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        // Only the beginning is compared, since after the file name several messages go on with a
        // cause that is not fixed here.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.args << ": " << run.err;
        // The first line break must be the last character, which means exactly one line. The
        // prefix check before it deals with empty output, for which both sides here would be npos.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.args << ": one line";
    }
}

// What could be read of a damaged thesaurus is used, and one line on standard error says so.
TEST_F(LumoCli, DamagedThesaurusWarnsOnceAndGoesOn) {
    // The records name no broader term, so each is a root and the tree prints one line per record.
    // The uncut file is the control: 300 lines and no warning.
    std::string xml = "<THESAURUS>";
    for (int id = 1; id <= 300; ++id) {
        xml += "<RECORD><Tag_900>" + std::to_string(id) + "</Tag_900></RECORD>\n";
    }
    Write("long.xml", xml + "</THESAURUS>");
    // Cuts right before record 101, so 100 whole records remain and the closing root tag is
    // missing. The "<" after 101 ends the number, so the search can only stop at that record.
    Write("cut.xml", xml.substr(0, xml.find("<RECORD><Tag_900>101<")));
    // The text is one byte longer than 1 MB (1048576 + 1), the smallest length that has to be cut.
    // The record itself must still be listed.
    Write("field.xml", "<T><RECORD><Tag_900>1</Tag_900><Tag_800>" +
                           std::string((std::size_t{1} << 20) + 1, 'x') +
                           "</Tag_800></RECORD></T>");
    struct Case {
        const char* args;
        std::string warning;
        std::size_t lines;
    } cases[] = {
        {"tree long.xml", "", 300},
        {"tree cut.xml", "lumo-cli: cut.xml: damaged, 100 records read\n", 100},
        {"tree field.xml", "lumo-cli: field.xml: 1 field texts cut at 1 MB\n", 1},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 0) << c.args;
        // All of standard error is compared, so a second warning or one per record would fail.
        EXPECT_EQ(run.err, c.warning) << c.args;
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  c.lines)
            << c.args;
    }
}

// Status 2 means that the command line itself is wrong, status 1 that the input or output failed.
// The cases cover missing and surplus operands, bad values, options that exclude each other, and
// --case, which goes with --form and not with --lemma. "-drž" is taken for an option here because
// no "--" stands before it.
TEST_F(LumoCli, WrongUsageExitsWithTwo) {
    for (const char* args : {"",
                             "nonsense",
                             "tree",
                             "tree thesaurus.xml --lang de",
                             "tree thesaurus.xml --depth x",
                             "search thesaurus.xml",
                             "entry thesaurus.xml abc",
                             "find doc.xml",
                             "find doc.xml --form a --lemma b",
                             "rtf doc.xml --grey --lemmas",
                             "tree thesaurus.xml --bogus",
                             "search thesaurus.xml -drž",
                             "tree thesaurus.xml --depth -1",
                             "find doc.xml --lemma a --case",
                             "tree thesaurus.xml extra",
                             "suggest doc.xml",
                             "suggest doc.xml terms.xml --top x",
                             "suggest doc.xml terms.xml --top -1",
                             "suggest doc.xml terms.xml --lang de",
                             "occurrences doc.xml terms.xml",
                             "occurrences doc.xml terms.xml x"}) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err.rfind("lumo-cli: ", 0), 0u) << args;
        EXPECT_NE(run.err.find("usage: lumo-cli"), std::string::npos) << args;
    }
    // The message names the argument that is wrong.
    EXPECT_NE(Cli("nonsense").err.find("nonsense"), std::string::npos);
    EXPECT_NE(Cli("tree thesaurus.xml --bogus").err.find("--bogus"), std::string::npos);
    EXPECT_NE(Cli("tree thesaurus.xml --lang de").err.find("--lang"), std::string::npos);
    // Help that was asked for is a result: it goes to standard output with status 0, whereas the
    // usage text after an error goes to standard error.
    const CliRun help = Cli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: lumo-cli", 0), 0u);
}

// The indexer's record: a field with a microthesaurus, three descriptors (12 under 11) and a
// non-descriptor "kuća" that refers to 11.
class LumoCliRecord : public LumoCli {
protected:
    // Runs before each test, after the shared suite setup. The record of a document is a file
    // beside it, named after it with ".deskriptori.tsv" added; removing both lets each test start
    // without any choices, whatever the test before it left behind.
    void SetUp() override {
        Write("record.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<THESAURUS>
<RECORD><Tag_900>1</Tag_900><Tag_901><Tag_901_6>p</Tag_901_6></Tag_901><Tag_909>1</Tag_909>
  <Tag_250><Tag_250_a>KULTURA</Tag_250_a></Tag_250></RECORD>
<RECORD><Tag_900>5</Tag_900><Tag_901><Tag_901_6>m</Tag_901_6></Tag_901><Tag_909>2</Tag_909>
  <Tag_250><Tag_250_a>knjižnice</Tag_250_a></Tag_250><Tag_461><Tag_461_1>1</Tag_461_1></Tag_461></RECORD>
<RECORD><Tag_900>10</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>3</Tag_909>
  <Tag_250><Tag_250_a>knjiga</Tag_250_a></Tag_250><Tag_461><Tag_461_1>5</Tag_461_1></Tag_461></RECORD>
<RECORD><Tag_900>11</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>3</Tag_909>
  <Tag_250><Tag_250_a>dom</Tag_250_a></Tag_250><Tag_461><Tag_461_1>5</Tag_461_1></Tag_461></RECORD>
<RECORD><Tag_900>12</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>4</Tag_909>
  <Tag_250><Tag_250_a>dan, dobar</Tag_250_a></Tag_250><Tag_461><Tag_461_1>11</Tag_461_1></Tag_461></RECORD>
<RECORD><Tag_900>13</Tag_900><Tag_901><Tag_901_6>n</Tag_901_6></Tag_901><Tag_909>0</Tag_909>
  <Tag_250><Tag_250_a>kuća</Tag_250_a></Tag_250><Tag_400><Tag_400_1>11</Tag_400_1></Tag_400></RECORD>
</THESAURUS>
)");
        fs::remove(dir / "doc.xml.deskriptori.tsv");
        fs::remove(dir / "capital.xml.deskriptori.tsv");
    }
    // Empty when doc.xml has no record, so comparing before and after also notices a record that
    // was created by mistake.
    static std::string RecordFile() { return Read(dir / "doc.xml.deskriptori.tsv"); }
};

// The cases build on each other, because the record file lives on from one run to the next; their
// order must not change. After the first two, 10 is rejected and 11 and 12 are chosen. The three
// failures leave that as it is. Then 11 and 12 are cleared and 10 goes from rejected to chosen,
// and the last case, without options, only prints the record.
TEST_F(LumoCliRecord, ChangesApplyAllOrNoneAndWarningsShow) {
    struct Case {
        const char* args;
        int status;
        const char* out;
    } cases[] = {
        // Rejections before choices; "kuća" chooses its descriptor; 12 sits under 11.
        {"--choose 12 13 --reject 10", 0,
         "10\trejected\tknjiga\t\n12\tchosen\tdan, dobar\tBT 11\n11\tchosen\tdom\t\n"},
        // The same descriptor again, directly this time: a second route.
        {"--choose 11", 0,
         "10\trejected\tknjiga\t\n12\tchosen\tdan, dobar\tBT 11\n11\tchosen\tdom\tvia 13 11\n"},
        // A microthesaurus, a field, an unknown Id: nothing changes, not even the clear.
        {"--choose 5", 1, ""},
        {"--clear 10 --choose 1", 1, ""},
        {"--clear 10 --reject 999", 1, ""},
        {"--clear 11 12 --choose 10", 0, "10\tchosen\tknjiga\t\n"},
        {"", 0, "10\tchosen\tknjiga\t\n"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, as the successful ones change the file. A failing command must
        // leave it the same byte for byte, even where its --clear alone would have worked.
        const std::string before = RecordFile();
        const CliRun run = Cli(std::string("record doc.xml record.xml ") + c.args);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
        if (c.status != 0) {
            EXPECT_EQ(RecordFile(), before) << c.args;
            EXPECT_EQ(run.err.rfind("lumo-cli: ", 0), 0u) << run.err;
        }
    }
    // The file keeps the route even for a direct choice (via 10), while the printed list leaves
    // that column empty when there is only one.
    EXPECT_EQ(RecordFile(), "id\tstate\tterm\tvia\n10\tchosen\tknjiga\t10\n");
    EXPECT_NE(Cli("record doc.xml record.xml --choose 5").err.find("microthesaurus"),
              std::string::npos);
    EXPECT_EQ(Cli("record missing.xml record.xml").status, 1);
}

// Record 777 is not in record.xml, so the term shown can only come from the saved file. Such an Id
// can be cleared, although choosing or rejecting an unknown one is refused.
TEST_F(LumoCliRecord, AnIdOfAnotherThesaurusIsKeptAndShown) {
    Write("doc.xml.deskriptori.tsv", "id\tstate\tterm\tvia\n777\tchosen\tiz drugog\t777\n");
    EXPECT_EQ(Cli("record doc.xml record.xml --choose 10").out,
              "777\tchosen\tiz drugog\tunknown Id\n10\tchosen\tknjiga\t\n");
    EXPECT_EQ(Cli("record doc.xml record.xml --clear 777").out, "10\tchosen\tknjiga\t\n");
    // A record that cannot be parsed stops the command before anything is written: the message
    // gives file and line, and the user's file stays as it was.
    Write("doc.xml.deskriptori.tsv", "not a record\n");
    const CliRun damaged = Cli("record doc.xml record.xml --choose 10");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("doc.xml.deskriptori.tsv: line 1"), std::string::npos);
    EXPECT_EQ(RecordFile(), "not a record\n");
}

// Only chosen entries are exported, so the rejected 11 is absent for doc.xml, and they keep the
// order of choosing: 12 before 10. Microthesaurus and field are found by going up the broader
// terms, for 12 through 11 to 5 and then 1. CSV has a header, "\r\n" line ends and quotes around
// the term with a comma; TSV has none of these, and JSON lines give the Id as a number.
TEST_F(LumoCliRecord, ExportWritesTheChosenOfEveryDocument) {
    // ASSERT rather than EXPECT, because without these two records the comparisons below would say
    // nothing.
    ASSERT_EQ(Cli("record doc.xml record.xml --choose 12 10 --reject 11").status, 0);
    ASSERT_EQ(Cli("record capital.xml record.xml --choose 11").status, 0);
    struct Case {
        const char* args;
        const char* out;
    } cases[] = {
        {"doc.xml capital.xml", "document,id,term,microthesaurus,field\r\n"
                                "doc.xml,12,\"dan, dobar\",knjižnice,KULTURA\r\n"
                                "doc.xml,10,knjiga,knjižnice,KULTURA\r\n"
                                "capital.xml,11,dom,knjižnice,KULTURA\r\n"},
        {"capital.xml --format tsv", "capital.xml\t11\tdom\tknjižnice\tKULTURA\n"},
        {"capital.xml --format jsonl",
         "{\"document\":\"capital.xml\",\"id\":11,\"term\":\"dom\",\"microthesaurus\":"
         "\"knjižnice\",\"field\":\"KULTURA\"}\n"},
        // A folder: the documents in it with a record, in name order.
        {". --format tsv",
         "./capital.xml\t11\tdom\tknjižnice\tKULTURA\n./doc.xml\t12\tdan, dobar\tknjižnice\t"
         "KULTURA\n./doc.xml\t10\tknjiga\tknjižnice\tKULTURA\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(std::string("export record.xml ") + c.args);
        EXPECT_EQ(run.status, 0) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
    ASSERT_EQ(Cli("export record.xml capital.xml --format tsv -o export.tsv").status, 0);
    EXPECT_EQ(Read(dir / "export.tsv"), "capital.xml\t11\tdom\tknjižnice\tKULTURA\n");
    EXPECT_EQ(Cli("export record.xml missing.xml").status, 1);
}

// The expected rows are built from single suggest runs, each with the document name put in front,
// so batch cannot drift away from suggest. doc.xml is listed twice to show that a repeated name is
// processed again and that rows follow the order of the arguments.
TEST_F(LumoCli, BatchRowsEqualSuggestForEachDocument) {
    const std::string lexicon = " --lexicon lexicon.bin.gz";
    std::string expected;
    for (const char* doc : {"doc.xml", "capital.xml", "doc.xml"}) {
        std::istringstream rows(
            Cli(std::string("suggest ") + doc + " terms.xml --top 2" + lexicon).out);
        for (std::string row; std::getline(rows, row);) {
            expected += std::string(doc) + '\t' + row + '\n';
        }
    }
    // Guards against comparing two empty strings, which would pass without showing anything.
    ASSERT_FALSE(expected.empty());
    // The output must be the same with one job and with three, so the order in which the jobs
    // finish must not show.
    for (const char* jobs : {"1", "3"}) {
        const CliRun run = Cli("batch terms.xml doc.xml capital.xml doc.xml --top 2 -j " +
                               std::string(jobs) + lexicon);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected) << jobs;
        EXPECT_EQ(run.err, ""); // progress only on a terminal
    }
    // Names on standard input; a broken document is reported and the others still come.
    Write("names.txt", "doc.xml\nbroken.xml\r\ncapital.xml\n\ndoc.xml\n");
    // The list has a "\r\n" line end and a blank line, which must be neither part of a name nor a
    // document. Without broken.xml the same three documents remain, so the output equals the
    // expected rows, while the status still tells of the failure.
    const CliRun piped = Cli("batch terms.xml - --top 2" + lexicon + " < names.txt");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, expected);
    EXPECT_EQ(piped.err, "lumo-cli: broken.xml: document cannot be read or is not "
                         "well-formed XML\n");
    const CliRun csv = Cli("batch terms.xml doc.xml --top 1 --format csv" + lexicon);
    EXPECT_EQ(csv.out, "document,rank,id,count,score,term\r\ndoc.xml,1,10,4,2.038,knjiga\r\n");
}

// The files named here exist, so the refusal has to come from the arguments: a missing operand, an
// Id that is no number, the same Id both chosen and rejected, zero jobs, or a format the verb does
// not offer.
TEST_F(LumoCli, RecordExportAndBatchRefuseWrongUsage) {
    for (const char* args :
         {"record doc.xml", "record doc.xml terms.xml --choose x",
          "record doc.xml terms.xml --choose 10 --reject 10", "export terms.xml",
          "export terms.xml doc.xml --format xml", "batch terms.xml",
          "batch terms.xml doc.xml -j 0", "batch terms.xml doc.xml --format xlsx"}) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << args << ": " << run.err;
        EXPECT_NE(run.err.find("usage: lumo-cli"), std::string::npos) << args;
    }
}

} // namespace

// rtf writes to standard output directly (no temporary file), and every verb reports a
// failed write there.
TEST_F(LumoCli, AFailedWriteToStandardOutputIsAnError) {
    // "-o -" names standard output instead of a file called "-".
    const CliRun rtf = Cli("rtf doc.xml --lexicon lexicon.bin.gz -o -");
    EXPECT_EQ(rtf.status, 0) << rtf.err;
    EXPECT_EQ(rtf.out.substr(0, 6), "{\\rtf1");
    // Each write to this device fails as if the disk were full. Where the system has none, the
    // test ends here, after the check of "-o -" has already run.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // A temporary folder of the test's own: others may run lumo-cli at the same time.
    const fs::path temporaries = dir / "tmp";
    fs::create_directories(temporaries);
    for (const char* verb : {"rtf doc.xml --lexicon lexicon.bin.gz",
                             "forms doc.xml --lexicon lexicon.bin.gz", "tree thesaurus.xml"}) {
        SCOPED_TRACE(verb);
        // Builds its own command because Cli sends standard output to a file, and here it must go
        // to the full device. TMPDIR leads temporary files into the folder that is checked at the
        // end.
        const std::string command = "cd '" + dir.string() + "' && TMPDIR='" + temporaries.string() +
                                    "' '" LUMO_CLI_PATH "' " + verb + " > /dev/full 2> err.txt";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
        const std::string err = Read(dir / "err.txt");
        const std::string said = "lumo-cli: write error: No space left on device\n";
        // Compares only the end of standard error, since tree first reports the missing related
        // term of thesaurus.xml there. Taking the smaller of the two lengths keeps the start
        // position from going below zero when the output is shorter than the message.
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), said.size())), said) << err;
    }
    // No temporary file may be left behind by a run that failed.
    EXPECT_TRUE(fs::is_empty(temporaries));
}

// A file that cannot be read is reported with the system's cause, not a guess.
TEST_F(LumoCli, AnUnreadableInputSaysWhy) {
    const struct {
        const char* args;
        const char* said;
    } cases[] = {
        {"forms doc.xml --lexicon none.bin.gz",
         "lumo-cli: none.bin.gz: No such file or directory\n"},
        {"forms doc.xml --lexicon .", "lumo-cli: .: Is a directory\n"},
        {"tree none.xrf", "lumo-cli: none.xrf: No such file or directory\n"},
        {"tree none.xml", "lumo-cli: none.xml: No such file or directory\n"},
        {"forms none.xml --lexicon lexicon.bin.gz",
         "lumo-cli: none.xml: No such file or directory\n"},
        {"occurrences none.xml terms.xml 10 --lexicon lexicon.bin.gz",
         "lumo-cli: none.xml: No such file or directory\n"},
        {"forms pipe.xml --lexicon lexicon.bin.gz", "lumo-cli: pipe.xml: not a regular file\n"},
        {"batch terms.xml doc.xml none.xml pipe.xml --lexicon lexicon.bin.gz",
         "lumo-cli: none.xml: No such file or directory\n"
         "lumo-cli: pipe.xml: not a regular file\n"},
    };
    // Nobody writes to this pipe, so opening it for reading in the usual way would wait forever.
    // The program has to notice the file type before that, or the test would hang instead of
    // failing.
    ASSERT_EQ(mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1);
        // The whole of standard error is compared: one line per unreadable file and nothing else.
        // For batch that means two lines in argument order, with doc.xml in the same call causing
        // none.
        EXPECT_EQ(run.err, c.said);
    }
    // Not well-formed stays said as before.
    EXPECT_EQ(Cli("forms broken.xml --lexicon lexicon.bin.gz").err,
              "lumo-cli: broken.xml: document cannot be read or is not well-formed XML\n");
}
