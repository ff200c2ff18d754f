/*
 * Writes small thesaurus files into a temporary folder, loads them with CEurovocXmlTree and checks
 * the nodes, the damage report and the progress calls. Most tests go through LoadText or LoadXml;
 * those that expect an exception or measure memory call Load directly. A tree holds a root node
 * before anything is loaded, so nodes.size() is one more than the number of records, while
 * RecordCount leaves the root out. The memory and field-bound tests also run CXmlRecordReader on
 * the same file, as it must keep the same limits.
 */
#include "StorageFixtures.h"

#include "storage/EurovocXmlTree.h"
#include "storage/XmlRecordReader.h"
#include "tests/ProcessLimits.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <sys/stat.h>

using namespace fixtures;

namespace {

// Loads a file and, when calls is given, reports how often the progress callback ran. An exception
// from Load passes through to the caller and leaves *calls unset.
std::unique_ptr<CEurovocXmlTree> LoadXml(const std::string& name, int* calls = nullptr,
                                         int steps = 20) {
    auto tree = std::make_unique<CEurovocXmlTree>();
    int count = 0;
    tree->Load(
        name, [&] { ++count; }, steps);
    if (calls != nullptr) {
        *calls = count;
    }
    return tree;
}

// Each call overwrites the same t.xml. Trees from earlier calls stay usable, as the tests compare
// them after the file has been replaced.
std::unique_ptr<CEurovocXmlTree> LoadText(const TempDir& dir, const std::string& xml) {
    WriteFile(dir / "t.xml", xml);
    return LoadXml(dir / "t.xml");
}

// ASSERT_NE needs a function returning void and leaves only this helper, so the calling test goes
// on after a failure here.
void WriteGzip(const std::string& name, const std::string& bytes) {
    gzFile file = gzopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
}

// The XML declaration must be the very first thing in the file, so the text starts right after the
// opening parenthesis. Record 12 names 13 as its broader term before 13 has been read.
const char* const kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<THESAURUS>
<RECORD><Tag_900>12</Tag_900><Tag_250><Tag_250_a>X</Tag_250_a><Tag_250_c>Y</Tag_250_c></Tag_250>
  <Tag_901><Tag_901_6>a</Tag_901_6></Tag_901><Tag_909>3</Tag_909><Tag_461><Tag_461_1>13</Tag_461_1></Tag_461>
  <Tag_430><Tag_430_0>only qualifier</Tag_430_0></Tag_430><Tag_800>Head</Tag_800><Tag_251>L</Tag_251>
  <Tag_450><Tag_450_a>čuf</Tag_450_a></Tag_450></RECORD>
<RECORD><Tag_900>13</Tag_900><Tag_909>1</Tag_909><Tag_258><Tag_258_a>FIELD</Tag_258_a></Tag_258></RECORD>
<RECORD><Tag_900>14</Tag_900><Tag_909>2</Tag_909><Tag_461><Tag_461_1>13</Tag_461_1></Tag_461></RECORD>
</THESAURUS>
)";

} // namespace

TEST(EurovocXmlTree, BothNamingFormsGiveTheSameNodes) {
    // The record refers to itself in field 553, which gives the link an existing target without a
    // second record. In the second form the prefix may contain dashes of its own, as in RT-NT-553,
    // so the field number cannot be found by the first dash.
    TempDir dir;
    auto one = LoadText(dir, "<T><RECORD><Tag_900>12</Tag_900><Tag_250><Tag_250_a>X</Tag_250_a>"
                             "<Tag_250_c>Y</Tag_250_c></Tag_250><Tag_553><Tag_553_1>12</Tag_553_1>"
                             "<Tag_553_0>q</Tag_553_0></Tag_553></RECORD></T>");
    auto two = LoadText(dir, "<T><RECORD><A-900>12</A-900><A-250><A-250_a>X</A-250_a>"
                             "<A-250_c>Y</A-250_c></A-250><RT-NT-553><RT-NT-553_1>12</RT-NT-553_1>"
                             "<RT-NT-553_0>q</RT-NT-553_0></RT-NT-553></RECORD></T>");
    ASSERT_EQ(one->nodes.size(), 2u);
    EXPECT_EQ(one->nodes[1].id, 12);
    EXPECT_EQ(one->nodes[1].term[0], "X (Y)");
    ASSERT_EQ(one->nodes[1].rtNt.size(), 1u);
    EXPECT_EQ(one->nodes[1].rtNt[0].qualifier, "q");
    EXPECT_EQ(Describe(*one), Describe(*two));
}

TEST(EurovocXmlTree, FieldsAndSubfields) {
    TempDir dir;
    auto tree = LoadText(dir, kSample);
    ASSERT_EQ(tree->nodes.size(), 4u);
    const auto& n = tree->Resolve(12);
    EXPECT_EQ(n.term[0], "X (Y)");
    EXPECT_EQ(n.kind, 'D');
    EXPECT_EQ(n.bt, 13);
    // A field 430 with nothing but a qualifier still makes an entry.
    ASSERT_EQ(n.prije.size(), 1u);
    EXPECT_EQ(n.prije[0].qualifier, "only qualifier");
    EXPECT_EQ(n.headLines, (std::vector<std::string>{"Head"}));
    EXPECT_EQ(n.label, "L");
    EXPECT_EQ(n.uf[0], (std::vector<std::string>{"čuf"})); // UTF-8 as parsed
    EXPECT_EQ(tree->Resolve(13).kind, 'P');
    EXPECT_EQ(tree->Resolve(14).kind, 'M');

    auto repeated =
        LoadText(dir, "<T><RECORD><Tag_900>5</Tag_900><Tag_250><Tag_250_a>first</Tag_250_a>"
                      "<Tag_250_a>second</Tag_250_a></Tag_250></RECORD></T>");
    // When a subfield is repeated, the last one wins.
    EXPECT_EQ(repeated->Resolve(5).term[0], "second");

    // Only Id 6 survives. RECORDS is not RECORD, the elements ab, Tag and Tag_ carry no field
    // number, and records with no Id or a negative one are dropped. Text directly inside field 901
    // sets no kind, as the value is expected in a subfield.
    auto ignored = LoadText(dir, "<T><RECORDS><Tag_900>1</Tag_900></RECORDS>"
                                 "<RECORD><Tag_900>6</Tag_900><ab>x</ab><Tag>1</Tag><Tag_>2</Tag_>"
                                 "<Tag_901>no subfield</Tag_901></RECORD>"
                                 "<RECORD><Tag_250><Tag_250_a>no id</Tag_250_a></Tag_250></RECORD>"
                                 "<RECORD><Tag_900>-5</Tag_900></RECORD></T>");
    ASSERT_EQ(ignored->nodes.size(), 2u);
    EXPECT_EQ(ignored->nodes[1].id, 6);
    EXPECT_EQ(ignored->nodes[1].kind, '\0');
}

// The record being read is reused in place: nothing of a dropped record, or of a record
// restarted by a nested start, may reach the next one.
TEST(EurovocXmlTree, DroppedAndRestartedRecordsLeaveNothingBehind) {
    TempDir dir;
    auto tree = LoadText(dir, "<T><RECORD><Tag_900>-5</Tag_900><Tag_800>dropped</Tag_800>"
                              "<Tag_450><Tag_450_a>uf</Tag_450_a></Tag_450></RECORD>"
                              "<RECORD><Tag_900>6</Tag_900></RECORD>"
                              "<RECORD><Tag_800>outer</Tag_800><RECORD><Tag_900>7</Tag_900>"
                              "</RECORD></RECORD></T>");
    // The root, 6 and 7. The outer record has no Id, and its closing tag after the nested one must
    // not add a node.
    ASSERT_EQ(tree->nodes.size(), 3u);
    EXPECT_EQ(tree->nodes[1].id, 6);
    EXPECT_TRUE(tree->nodes[1].headLines.empty());
    EXPECT_TRUE(tree->nodes[1].uf[0].empty());
    EXPECT_EQ(tree->nodes[2].id, 7);
    EXPECT_TRUE(tree->nodes[2].headLines.empty());
}

// Predefined entities and character references are expanded; any other entity vanishes from the
// text, whether it is undeclared, declared in the file or points to another file. The record
// around it must still load.
TEST(EurovocXmlTree, Entities) {
    TempDir dir;
    // A file that really exists, so that a parser following the reference would bring its text
    // into the term and fail the comparison.
    WriteFile(dir / "secret.txt", "SECRET");
    const std::string secret = (dir.path / "secret.txt").string();
    struct {
        const char* what;
        std::string xml;
        std::string term;
    } cases[] = {
        {"predefined",
         "<T><RECORD><Tag_900>1</Tag_900><Tag_250><Tag_250_a>a&amp;b&lt;&#x41;</Tag_250_a>"
         "</Tag_250></RECORD></T>",
         "a&b<A"},
        {"undeclared",
         "<T><RECORD><Tag_900>1</Tag_900><Tag_250><Tag_250_a>a&nbsp;b</Tag_250_a>"
         "</Tag_250></RECORD></T>",
         "ab"},
        {"declared internal",
         "<!DOCTYPE T [<!ENTITY e "
         "\"hello\">]><T><RECORD><Tag_900>1</Tag_900><Tag_250><Tag_250_a>a&e;b"
         "</Tag_250_a></Tag_250></RECORD></T>",
         "ab"},
        {"external",
         "<!DOCTYPE T [<!ENTITY e SYSTEM \"file://" + secret +
             "\">]><T><RECORD><Tag_900>1</Tag_900><Tag_250><Tag_250_a>a&e;b</Tag_250_a>"
             "</Tag_250></RECORD></T>",
         "ab"},
        {"external DTD",
         "<!DOCTYPE T SYSTEM \"" + secret +
             "\"><T><RECORD><Tag_900>1</Tag_900><Tag_250><Tag_250_a>ab</Tag_250_a>"
             "</Tag_250></RECORD></T>",
         "ab"},
    };
    for (const auto& c : cases) {
        auto tree = LoadText(dir, c.xml);
        ASSERT_EQ(tree->nodes.size(), 2u) << c.what;
        EXPECT_EQ(tree->nodes[1].term[0], c.term) << c.what;
    }

    // Entity a is ten characters and each of b to j is ten times the one before, so expanding j
    // would give 10 to the power of 11, less one factor: 10 * 10^9 = 10^10 characters. The load
    // must drop the reference unexpanded, which the time limit and the term "xy" check.
    std::string laughs = "<!DOCTYPE T [<!ENTITY a \"aaaaaaaaaa\">";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY " + std::string(1, static_cast<char>('a' + level)) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += '&';
            laughs += static_cast<char>('a' + level - 1);
            laughs += ';';
        }
        laughs += "\">";
    }
    laughs += "]><T><RECORD><Tag_900>1</Tag_900><Tag_800>x&j;y</Tag_800></RECORD></T>";
    const auto start = std::chrono::steady_clock::now();
    auto tree = LoadText(dir, laughs);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(tree->nodes.size(), 2u);
    EXPECT_EQ(tree->nodes[1].headLines, (std::vector<std::string>{"xy"}));
}

TEST(EurovocXmlTree, CutOffFileKeepsTheRecordsBeforeTheCut) {
    TempDir dir;
    const std::string sample = kSample;
    const size_t third = sample.find("<RECORD><Tag_900>14");
    ASSERT_NE(third, std::string::npos);
    int calls = 0;
    // The start of the third record up to its closing Tag_900 is 8 + 9 + 2 + 10 = 29 characters,
    // so the cut falls just after the next "<". Id 14 has been read in full by then, but the
    // record was never closed and must not be added.
    WriteFile(dir / "cut.xml", sample.substr(0, third + 30));
    auto tree = LoadXml(dir / "cut.xml", &calls);
    // The full number of progress calls is made even though the file ends early.
    EXPECT_EQ(calls, 20);
    ASSERT_EQ(tree->nodes.size(), 3u);
    EXPECT_EQ(tree->nodes[1].id, 12);
    EXPECT_EQ(tree->nodes[2].id, 13);
    EXPECT_TRUE(tree->damage.damaged); // and says that it is not the whole file

    // Well-formed without records: an empty thesaurus.
    WriteFile(dir / "none.xml", "<THESAURUS/>");
    EXPECT_EQ(LoadXml(dir / "none.xml")->nodes.size(), 1u);
}

TEST(EurovocXmlTree, DamagedGzipKeepsWhatWasReadAndSaysSo) {
    TempDir dir;
    // About 829,000 bytes of XML, enough for records to be handed over before the reader reaches
    // the fault near the end of the packed data.
    std::string xml = "<THESAURUS>";
    for (int id = 1; id <= 20000; ++id) {
        xml += "<RECORD><Tag_900>" + std::to_string(id) + "</Tag_900></RECORD>\n";
    }
    xml += "</THESAURUS>";
    WriteGzip(dir / "t.xml.gz", xml);
    const std::string packed = ReadFile(dir / "t.xml.gz");
    std::string badCrc = packed;
    // A gzip file ends in a four-byte checksum and a four-byte length, so the sixth byte from the
    // end belongs to the checksum. XOR with a value other than zero is sure to change it, while
    // the packed data stays intact.
    badCrc[badCrc.size() - 6] = static_cast<char>(badCrc[badCrc.size() - 6] ^ 0x5a);
    WriteFile(dir / "crc.xml.gz", badCrc);
    WriteFile(dir / "cut.xml.gz", packed.substr(0, packed.size() / 2));

    auto sound = LoadXml(dir / "t.xml.gz");
    EXPECT_EQ(sound->RecordCount(), 20000);
    EXPECT_FALSE(sound->damage.Any());
    for (const char* name : {"crc.xml.gz", "cut.xml.gz"}) {
        auto tree = LoadXml(dir / name);
        EXPECT_GT(tree->RecordCount(), 0) << name;
        // Even with only the checksum wrong, some records at the end are lost, so a caller must
        // look at damage and not take the count as complete.
        EXPECT_LT(tree->RecordCount(), 20000) << name;
        EXPECT_TRUE(tree->damage.damaged) << name;
        // Damage to the file is reported apart from fields cut for their length.
        EXPECT_EQ(tree->damage.cutFields, 0) << name;
    }
}

// One record, then blanks that unpack from a small .gz to hundreds of megabytes: memory
// follows the records kept, not the blanks, in the loader and in isisbuild's reader alike.
TEST(EurovocXmlTree, GzipBombOfBlanksTakesNoMoreMemoryThanItsRecords) {
    TempDir dir;
    const std::string bomb = dir / "bomb.xml.gz";
    {
        gzFile file = gzopen(bomb.c_str(), "wb9");
        ASSERT_NE(file, nullptr);
        const std::string head = "<T><RECORD><Tag_900>12</Tag_900></RECORD>";
        gzwrite(file, head.data(), static_cast<unsigned>(head.size()));
        const std::string blanks(std::size_t{1} << 20, ' ');
        // 192 blocks of 1 MiB are twice the 96 MiB allowed below, so a reader that kept the blanks
        // could not stay within the limit.
        for (int i = 0; i < 192; ++i) {
            gzwrite(file, blanks.data(), static_cast<unsigned>(blanks.size()));
        }
        gzwrite(file, "</T>", 4);
        gzclose(file);
    }
    // Checks that the file really is small, so that the test is about the unpacked size.
    ASSERT_LT(std::filesystem::file_size(bomb), 1u << 20);
    constexpr std::size_t kGrowth = std::size_t{96} << 20;
    EXPECT_TRUE(RunsWithinMemory(kGrowth, [&] {
        CEurovocXmlTree tree;
        // With 0 steps no progress call is made, so the null callback is never used.
        tree.Load(bomb, nullptr, 0);
        // The counts are checked inside the measured run, so giving up early does not pass as
        // using little memory.
        if (tree.RecordCount() != 1 || tree.damage.Any()) {
            throw std::runtime_error("wrong records");
        }
    }));
    EXPECT_TRUE(RunsWithinMemory(kGrowth, [&] {
        std::vector<CXmlRecordReader::Record> records;
        if (CXmlRecordReader::Read(bomb, records) != 0 || records.size() != 1) {
            throw std::runtime_error("wrong records");
        }
    }));
}

// A field's text is kept up to a bound; past it, it is cut and the cut is counted.
TEST(EurovocXmlTree, FieldTextPastTheBoundIsCutAndCounted) {
    TempDir dir;
    // More than twice the bound, so the text is over it by a wide margin. It is used in a plain
    // field and in a subfield, which must both be cut and counted: 2 in all.
    const std::string huge(ThesaurusXml::kMostFieldText * 2 + 5, 'x');
    WriteFile(dir / "t.xml",
              "<T><RECORD><Tag_900>12</Tag_900><Tag_800>" + huge +
                  "</Tag_800><Tag_250><Tag_250_a>" + huge +
                  "</Tag_250_a></Tag_250></RECORD>"
                  "<RECORD><Tag_900>13</Tag_900><Tag_800>short</Tag_800></RECORD></T>");
    auto tree = LoadXml(dir / "t.xml");
    ASSERT_EQ(tree->RecordCount(), 2);
    // A cut field does not make the file damaged; the two are reported separately.
    EXPECT_FALSE(tree->damage.damaged);
    EXPECT_EQ(tree->damage.cutFields, 2);
    EXPECT_EQ(tree->Resolve(12).term[0].size(), ThesaurusXml::kMostFieldText);
    ASSERT_EQ(tree->Resolve(12).headLines.size(), 1u);
    EXPECT_EQ(tree->Resolve(12).headLines[0].size(), ThesaurusXml::kMostFieldText);
    // The next record starts with an empty buffer and is not touched by the cut before it.
    EXPECT_EQ(tree->Resolve(13).headLines, (std::vector<std::string>{"short"}));

    std::vector<CXmlRecordReader::Record> records;
    int64_t cut = 0;
    // The reader returns 0 for a file with cut fields too, so the count is the only sign of them.
    EXPECT_EQ(CXmlRecordReader::Read(dir / "t.xml", records, nullptr, &cut), 0);
    EXPECT_EQ(cut, 2);
}

TEST(EurovocXmlTree, GzipEqualsPlain) {
    TempDir dir;
    WriteFile(dir / "t.xml", kSample);
    WriteGzip(dir / "t.xml.gz", kSample);
    auto plain = LoadXml(dir / "t.xml");
    auto packed = LoadXml(dir / "t.xml.gz");
    // Checked first, so that the comparison below cannot succeed on two empty trees.
    EXPECT_EQ(plain->nodes.size(), 4u);
    EXPECT_EQ(Describe(*plain), Describe(*packed));
}

TEST(EurovocXmlTree, UnreadableFilesThrowAndLeaveTheRootAlone) {
    TempDir dir;
    // The length is given because the text has a zero byte in it, where a plain C string would
    // end. 4 + 15 characters make 19, and the 20th is the literal's own terminator.
    WriteFile(dir / "bad.gz", std::string("\x1f\x8b\x08\x00garbage garbage", 20));
    // Not well-formed and not a single record: no thesaurus at all.
    WriteFile(dir / "empty.xml", "");
    const char random[] = "\x01\x9c\xff\x00 <<>> \x80\x13";
    // sizeof counts the terminator, so 1 is taken off; the zero byte inside the array is kept.
    WriteFile(dir / "random.xml", std::string(random, sizeof random - 1));
    WriteFile(dir / "text.xml", "just some text\n");
    WriteGzip(dir / "text.xml.gz", "just some text\n");
    const char isis[] = "\xff\xff\xff\xff\x00\x00\x08\x12";
    WriteFile(dir / "isis.xml", std::string(isis, sizeof isis - 1));
    WriteFile(dir / "unclosed.xml", "<!DOCTYPE T [<!ENTITY e \"x");
    for (const std::string& name : {dir / "missing.xml", dir.path.string(), dir / "bad.gz",
                                    dir / "empty.xml", dir / "random.xml", dir / "text.xml",
                                    dir / "text.xml.gz", dir / "isis.xml", dir / "unclosed.xml"}) {
        CEurovocXmlTree tree;
        EXPECT_THROW(tree.Load(name, nullptr, 20), CEurovocTree::LoadException) << name;
        // After a failed load the tree still has its root and nothing else.
        EXPECT_EQ(tree.nodes.size(), 1u);
    }
}

// What the system said of a file that cannot be read at all is the cause; a pipe nobody
// writes to is refused at once instead of blocking the window for ever.
TEST(EurovocXmlTree, AnUnreadableFileSaysWhy) {
    TempDir dir;
    // Opening a pipe for reading normally waits for a writer, so without the refusal this test
    // would hang instead of failing.
    ASSERT_EQ(mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
    const struct {
        std::string name;
        const char* cause;
        const char* croatian;
    } cases[] = {
        {dir / "missing.xml", "No such file or directory", " Datoteka ne postoji."},
        {dir / "pipe.xml", "not a regular file", " To nije obična datoteka."},
        {dir.path.string(), "Is a directory", " Na tom je mjestu mapa, a ne datoteka."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEurovocXmlTree tree;
        try {
            tree.Load(c.name, nullptr, 20);
            ADD_FAILURE() << "loaded";
        } catch (const CEurovocTree::LoadException& failed) {
            // The cause carries the path and the technical reason, while what() is the Croatian
            // sentence without the path.
            EXPECT_EQ(failed.cause(), c.name + ": " + c.cause);
            EXPECT_EQ(failed.what(),
                      std::string("Baza tezaurusa se ne može pročitati.") + c.croatian);
        }
    }
}

TEST(EurovocXmlTree, ProgressCalls) {
    TempDir dir;
    WriteFile(dir / "t.xml", kSample);
    // The number of calls follows steps, not the records: three records still give 20 calls. Zero
    // and negative steps give none.
    for (int steps : {20, 1, 2, 0, -1}) {
        int calls = 0;
        LoadXml(dir / "t.xml", &calls, steps);
        EXPECT_EQ(calls, std::max(steps, 0)) << steps;
    }
}
