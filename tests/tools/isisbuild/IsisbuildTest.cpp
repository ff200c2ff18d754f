// isisbuild run as a process: what it says, and what the pair it writes loads to.
#include "storage/EurovocISISTree.h"
#include "storage/EurovocXmlTree.h"
#include "tests/ProcessLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// A status of -1 means that the shell did not end normally; err holds everything the program wrote
// to standard error.
struct BuildRun {
    int status = -1;
    std::string err;
};

class Isisbuild : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("lumo-isisbuild-test-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& content) const {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before a build reads it.
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    // Runs isisbuild, in `locale` when one is given.
    BuildRun Build(const std::string& input, const std::string& output,
                   const std::string& locale = {}) const {
        const fs::path err = dir / "err.txt";
        // The assignment in front of the command applies to that one process only. Without a
        // locale, the prefix is empty and isisbuild inherits the one the tests run in.
        const std::string env = locale.empty() ? std::string() : "LC_ALL=" + locale + " ";
        const std::string command = env + "'" ISISBUILD_PATH "' '" + input + "' '" + output +
                                    "' 2> '" + err.string() + "' > /dev/null";
        const int raw = std::system(command.c_str());
        BuildRun run;
        // The status from std::system is a wait status, not an exit code: exit code 1 has to be
        // extracted before it can be compared with 1.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(err, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        run.err = text.str();
        return run;
    }

    fs::path dir;
};

// Records as the loaders leave them, field by field.
std::string Describe(const CEurovocTree& tree) {
    std::ostringstream out;
    // Index 0 holds no record, so the listing starts at 1. Links and children are printed in
    // stored order, which makes two trees differ here even if only their order does.
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const CEurovocTree::CNode& n = tree.nodes[i];
        out << n.id << ' ' << n.kind << ' ' << n.level << ' ' << n.bt << ' ' << n.vidi << ' '
            << n.prednaslov << " [" << n.label << "] " << n.term[0] << " | " << n.term[1];
        for (int l = 0; l < 2; ++l) {
            for (const std::string& text : n.sn[l]) {
                out << " sn=" << text;
            }
            for (const std::string& text : n.uf[l]) {
                out << " uf=" << text;
            }
        }
        for (const auto* links : {&n.rt, &n.rtNt, &n.rtBt, &n.prije, &n.poslije}) {
            for (const CEurovocTree::CLink& link : *links) {
                out << " link=" << link.target << '/' << link.qualifier;
            }
        }
        for (const int32_t child : n.children) {
            out << " child=" << child;
        }
        out << '\n';
    }
    return out.str();
}

TEST_F(Isisbuild, BundledThesaurusBuildsQuietlyAndLoadsAsItsXml) {
    const std::string xml = std::string(LUMO_TEST_DATA_DIR) + "/../data/thesaurus.xml";
    // The output is given as a folder; the pair then gets the name ths inside it, which is where
    // the test loads it from.
    const BuildRun run = Build(xml, dir.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    CEurovocXmlTree fromXml;
    CEurovocISISTree fromPair;
    fromXml.Load(xml, nullptr, 20);
    fromPair.Load((dir / "ths.xrf").string(), nullptr, 20);
    // 197 records plus the unused entry at index 0. The fixed number keeps the comparison below
    // from passing on two trees that are both empty.
    EXPECT_EQ(fromPair.nodes.size(), 198u);
    EXPECT_EQ(Describe(fromPair), Describe(fromXml));
}

// A character CP852 lacks is stored as a UTF-8 locale would transliterate it, whatever the
// locale isisbuild runs in.
TEST_F(Isisbuild, CharactersCp852LacksAreTransliteratedInEveryLocale) {
    // The bytes C3 B1 are ñ and E2 82 AC the euro sign, neither of which CP852 has; they come back
    // as "n" and "EUR". C4 8D is č, which must survive as it is. The literal is split after \xB1
    // so that the next letter a is not read as part of the escape.
    Write("spain.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T><RECORD>"
                       "<Tag_900>16</Tag_900><Tag_901><Tag_901_6>p</Tag_901_6></Tag_901>"
                       "<Tag_909>1</Tag_909><Tag_251>16</Tag_251>"
                       "<Tag_250><Tag_250_a>Espa\xC3\xB1"
                       "a \xC4\x8Dlanica</Tag_250_a></Tag_250>"
                       "<Tag_258><Tag_258_a>Spain, 5 \xE2\x82\xAC</Tag_258_a></Tag_258>"
                       "</RECORD></T>\n");
    // The plain C locale is the hard case, as a conversion that follows the locale would have no
    // such replacements there. Both runs write to the same folder, so the second pair replaces the
    // first.
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        const BuildRun run = Build((dir / "spain.xml").string(), dir.string(), locale);
        ASSERT_EQ(run.status, 0) << run.err;
        CEurovocISISTree pair;
        pair.Load((dir / "ths.xrf").string(), nullptr, 20);
        ASSERT_EQ(pair.nodes.size(), 2u);
        EXPECT_EQ(pair.nodes[1].term[0], "Espana \xC4\x8Dlanica"); // č is CP852's own
        EXPECT_EQ(pair.nodes[1].term[1], "Spain, 5 EUR");
    }
}

// A failure is one line of isisbuild's own; nothing of libxml2's reaches the terminal.
TEST_F(Isisbuild, FailureIsOneLine) {
    // The error is on the third line: </T> closes the root while the second RECORD is still open.
    Write("broken.xml", "<T>\n<RECORD><Tag_900>1</Tag_900></RECORD>\n<RECORD></T>");
    // 10 MiB and 10 more, 10485770 characters in one text node.
    Write("huge.xml", "<T><RECORD><Tag_251>" + std::string((std::size_t{10} << 20) + 10, 'x') +
                          "</Tag_251></RECORD></T>");
    fs::create_directories(dir / "folder.xml");
    ASSERT_EQ(mkfifo((dir / "pipe.xml").c_str(), 0600), 0); // read, it would block for ever
    struct Case {
        std::string input;
        std::string start; // the whole line up to the parser's words
    } cases[] = {
        {(dir / "broken.xml").string(),
         "isisbuild: " + (dir / "broken.xml").string() + ": is not well-formed XML (line 3: "},
        {(dir / "folder.xml").string(),
         "isisbuild: " + (dir / "folder.xml").string() + ": Is a directory\n"},
        {(dir / "missing.xml").string(),
         "isisbuild: " + (dir / "missing.xml").string() + ": No such file or directory\n"},
        {(dir / "pipe.xml").string(),
         "isisbuild: " + (dir / "pipe.xml").string() + ": not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const BuildRun run = Build(c.input, (dir / "out.mst").string());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, c.start.size()), c.start);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Bad input must not leave a master file behind, not even an empty one.
        EXPECT_FALSE(fs::exists(dir / "out.mst"));
    }
    // A text longer than libxml2 takes in one piece in a tree is streamed through; what
    // stops it is the record size of CDS/ISIS, said in isisbuild's words alone.
    const BuildRun huge = Build((dir / "huge.xml").string(), (dir / "big.mst").string());
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.err, "isisbuild: record 1 is too long for CDS/ISIS\n");
}

// The disk full midway: the previous pair stays, loads as before, and no temporary is left.
TEST_F(Isisbuild, AFullDiskLeavesThePreviousPair) {
    const std::string bundled = std::string(LUMO_TEST_DATA_DIR) + "/../data/thesaurus.xml";
    ASSERT_EQ(Build(bundled, dir.string()).status, 0);
    CEurovocISISTree before;
    // The tree is read into memory before the failing build, so it shows what the pair held at
    // that time.
    before.Load((dir / "ths.xrf").string(), nullptr, 0);
    std::string xml = "<T>";
    // A CDS/ISIS record takes at least 18 bytes of leader and 6 for each of its two fields, so
    // 3000 records need over 90000 bytes, well past the limit of 49152 set below. The XML is
    // written before that limit applies.
    for (int id = 1; id <= 3000; ++id) {
        xml += "<RECORD><Tag_900>" + std::to_string(id) + "</Tag_900><Tag_250><Tag_250_a>term " +
               std::to_string(id) + "</Tag_250_a></Tag_250></RECORD>";
    }
    Write("big.xml", xml + "</T>");
    const int status = RunWithFileSizeLimit(
        48 << 10, [&] { return Build((dir / "big.xml").string(), dir.string()).status; });
    // Exit code 1 shows that isisbuild noticed the failed write and ended by itself; a shell
    // reports death by a signal as a value above 128.
    EXPECT_EQ(status, 1);
    CEurovocISISTree after;
    after.Load((dir / "ths.xrf").string(), nullptr, 0);
    EXPECT_EQ(Describe(after), Describe(before));
    // Temporaries would lie beside the pair, so its folder is the place to look for leftovers.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

} // namespace

// "-" reads standard input; an upper-case extension names the pair in that case.
TEST_F(Isisbuild, ReadsStandardInputAndKeepsTheCaseOfTheName) {
    Write("in.xml", "<T><RECORD><Tag_900>1</Tag_900><Tag_250><Tag_250_a>A</Tag_250_a></Tag_250>"
                    "</RECORD></T>");
    // Build has no way to feed standard input, so the command is put together here. std::system
    // returns 0 only if the program exited with 0.
    const std::string command = "'" ISISBUILD_PATH "' - '" + (dir / "NAME.MST").string() + "' < '" +
                                (dir / "in.xml").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::is_regular_file(dir / "NAME.MST"));
    EXPECT_TRUE(fs::is_regular_file(dir / "NAME.XRF"));
    // Such a path would exist if the argument had been taken for a folder to put ths.mst into;
    // NAME.MST has to be the file itself.
    EXPECT_FALSE(fs::exists(dir / "NAME.MST" / "ths.mst"));
}
