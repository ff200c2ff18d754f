/*
 * Checks that a thesaurus loads the same from XML and from a CDS/ISIS pair, and that opening one
 * swaps the tree only on success. BuildIsis turns an XML file into a pair, both loaders read their
 * own form, and Describe flattens each tree to text for comparison. Some tests need an installed
 * Perl module or shared data and skip themselves when it is absent.
 */
#include "StorageFixtures.h"

#include "storage/EurovocISISTree.h"
#include "storage/EurovocXmlTree.h"
#include "storage/OpenThesaurus.h"
#include "storage/XmlRecordReader.h"
#include "text/StringUtils.h"
#include "thesaurus/Query.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace fixtures;

namespace {

const char* const kXml = R"(<T>
<RECORD><Tag_900>100</Tag_900><Tag_909>1</Tag_909><Tag_901><Tag_901_6>p</Tag_901_6></Tag_901>
<Tag_250><Tag_250_a>područje</Tag_250_a></Tag_250><Tag_800>PODRUČJE 04</Tag_800></RECORD>
<RECORD><Tag_900>101</Tag_900><Tag_909>3</Tag_909><Tag_901><Tag_901_6>a</Tag_901_6></Tag_901>
<Tag_461><Tag_461_1>100</Tag_461_1></Tag_461><Tag_250><Tag_250_a>šuma</Tag_250_a><Tag_250_c>drvo</Tag_250_c></Tag_250>
<Tag_450><Tag_450_a>gaj</Tag_450_a></Tag_450><Tag_550><Tag_550_1>100</Tag_550_1><Tag_550_0>vidi</Tag_550_0></Tag_550></RECORD>
</T>)";

// The XML above written as a CDS/ISIS database through the same path as isisbuild.
void BuildIsis(const std::string& xml, const std::string& base) {
    // An ASSERT in a helper returns from the helper alone; the calling test runs on and fails
    // later at the load.
    std::vector<CXmlRecordReader::Record> records;
    ASSERT_EQ(CXmlRecordReader::Read(xml, records), 0);
    // The pair holds CP852 text while the XML records are UTF-8, so each field is converted before
    // it is written.
    CStringUtils::CStringConverter toCp852("UTF-8", "CP852");
    CISISWriter writer;
    for (const auto& record : records) {
        CISISWriter::CRecord out;
        for (const auto& field : record) {
            out.fields.push_back({static_cast<int16_t>(field.tag), toCp852.Convert(field.text)});
        }
        writer.AddRecord(out);
    }
    WriteDatabase(writer, base);
}

} // namespace

TEST(OpenThesaurus, LoaderKindFollowsTheName) {
    // The choice rests on the end of the name alone: it is case-sensitive and needs no dot, so
    // "gz" and "fooxml" give the XML loader while "x.GZ" falls to the ISIS one, as does everything
    // else. No file has to exist.
    struct {
        const char* name;
        bool xml;
    } cases[] = {{"ths.xrf", false},    {"THESAURUS.XML", false},
                 {"eurovoc.xml", true}, {"eurovoc.xml.gz", true},
                 {"x.gz", true},        {"gz", true},
                 {"a", false},          {"fooxml", true},
                 {"x.GZ", false}};
    for (const auto& c : cases) {
        auto tree = CreateForFile(c.name);
        EXPECT_EQ(dynamic_cast<CEurovocXmlTree*>(tree.get()) != nullptr, c.xml) << c.name;
        EXPECT_EQ(dynamic_cast<CEurovocISISTree*>(tree.get()) != nullptr, !c.xml) << c.name;
        // A tree holds one node before anything is loaded, so the node counts in these tests are
        // the number of records plus one.
        EXPECT_EQ(tree->nodes.size(), 1u);
    }
}

TEST(OpenThesaurus, FailedOpenKeepsTheOpenThesaurus) {
    TempDir dir;
    WriteFile(dir / "t.xml", kXml);
    std::unique_ptr<CEurovocTree> tree;
    std::unique_ptr<CEurovocTree::CQuery> query;
    int calls = 0;
    // The last argument asks for 20 progress steps, and the callback must run exactly that often
    // even though the file has only two records.
    OpenThesaurus(
        tree, query, dir / "t.xml", 1, true, [&] { ++calls; }, 20);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(tree->language, 1);
    EXPECT_TRUE(tree->showUF);
    EXPECT_EQ(tree->nodes.size(), 3u);

    query = std::make_unique<CEurovocTree::CQuery>(*tree, "š", false);
    // Raw addresses are kept so that the checks below prove the very same objects survive, not
    // equal replacements.
    CEurovocTree* const before = tree.get();
    CEurovocTree::CQuery* const beforeQuery = query.get();
    // The first name reaches the XML loader and the other two the ISIS loader, so both kinds of
    // failure are covered. Language 0 and false differ from the open tree's settings.
    for (const std::string& bad : {dir / "missing.xml", dir / "missing.xrf", std::string("abc")}) {
        EXPECT_THROW(OpenThesaurus(tree, query, bad, 0, false, nullptr, 20),
                     CEurovocTree::LoadException)
            << bad;
        EXPECT_EQ(tree.get(), before);
        EXPECT_EQ(query.get(), beforeQuery);
        EXPECT_EQ(tree->nodes.size(), 3u);
    }

    BuildIsis(dir / "t.xml", dir / "ths");
    OpenThesaurus(tree, query, dir / "ths.xrf", 0, false, nullptr, 20);
    // A successful open also drops the query, because it was built on the tree that has just been
    // replaced.
    EXPECT_EQ(query, nullptr);
    EXPECT_NE(dynamic_cast<CEurovocISISTree*>(tree.get()), nullptr);
    EXPECT_EQ(tree->nodes.size(), 3u);
}

TEST(OpenThesaurus, WrittenIsisLoadsLikeItsXml) {
    TempDir dir;
    WriteFile(dir / "t.xml", kXml);
    BuildIsis(dir / "t.xml", dir / "ths");
    CEurovocXmlTree xml;
    xml.Load(dir / "t.xml", nullptr, 20);
    CEurovocISISTree isis;
    // Loads by the .mst name, while other tests pass .xrf: either half of the pair must do.
    isis.Load(dir / "ths.mst", nullptr, 20);
    // Pins one real value, since the comparison below would also pass if both loaders were wrong
    // in the same way. The text comes from subfields a and c of field 250.
    EXPECT_EQ(isis.Resolve(101).term[0], "šuma (drvo)");
    EXPECT_EQ(Describe(isis), Describe(xml));
}

// The XML loader and the ISIS loader on the pair written from the same file see the same
// records, whatever shape the fields take.
TEST(OpenThesaurus, WrittenIsisLoadsLikeItsXmlInEveryShape) {
    // Expected results, in order: the last of a repeated subfield wins; a tag with a namespace
    // prefix is ignored; text typed straight into a field, carets included, yields no term; an id
    // may sit in a subfield element; and a nested record that ends without an id leaves its fields
    // to the enclosing one, so "bez" becomes the term of record 5.
    struct Case {
        const char* name;
        std::string body; // inside the document element
        std::string term; // term[0] of record 5, as both give it
    } cases[] = {
        {"repeated subfield code",
         "<RECORD><Tag_900>5</Tag_900><Tag_250><Tag_250_a>prvi</Tag_250_a>"
         "<Tag_250_a>drugi</Tag_250_a><Tag_250_c>q</Tag_250_c></Tag_250>"
         "<Tag_550><Tag_550_1>6</Tag_550_1><Tag_550_1>5</Tag_550_1></Tag_550></RECORD>",
         "drugi (q)"},
        {"namespaced tag",
         "<RECORD><Tag_900>5</Tag_900><n:Tag_250 xmlns:n='urn:x'><n:Tag_250_a>skriven</n:Tag_250_a>"
         "</n:Tag_250><Tag_250><Tag_250_a>vidljiv</Tag_250_a></Tag_250>"
         "<n:Tag_258 xmlns:n='urn:x'><Tag_258_a>x</Tag_258_a></n:Tag_258></RECORD>",
         "vidljiv"},
        {"subfield text written directly in the field",
         "<RECORD><Tag_900>5</Tag_900><Tag_461>^16</Tag_461><Tag_250>^ax^cy</Tag_250></RECORD>",
         ""},
        {"whole field with subfield elements",
         "<RECORD><Tag_900><Tag_900_a>5</Tag_900_a></Tag_900><Tag_251><Tag_251_a>x</Tag_251_a>"
         "</Tag_251><Tag_250><Tag_250_a>t</Tag_250_a></Tag_250></RECORD>",
         "t"},
        {"a record without Id before a nested end",
         "<RECORD><RECORD><Tag_250><Tag_250_a>bez</Tag_250_a></Tag_250></RECORD>"
         "<Tag_900>5</Tag_900></RECORD>",
         "bez"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Record 6 is added to each body and names 5 in field 461, so every case also has a link
        // between records to compare.
        WriteFile(dir / "t.xml", "<T>" + c.body +
                                     "<RECORD><Tag_900>6</Tag_900><Tag_461><Tag_461_1>5</Tag_461_1>"
                                     "</Tag_461></RECORD></T>");
        BuildIsis(dir / "t.xml", dir / "ths");
        CEurovocXmlTree xml;
        CEurovocISISTree isis;
        // Both loads must run between this call and GetCapturedStderr, as the check is that
        // neither loader prints a complaint.
        testing::internal::CaptureStderr();
        xml.Load(dir / "t.xml", nullptr, 20);
        isis.Load(dir / "ths.xrf", nullptr, 20);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Describe(isis), Describe(xml));
        EXPECT_EQ(xml.Resolve(5).term[0], c.term);
        EXPECT_EQ(isis.Resolve(5).term[0], c.term);
    }
}

TEST(OpenThesaurus, BundledThesaurusLoadsAlikeInBothForms) {
    const std::string bundled = std::string(LUMO_TEST_DATA_DIR) + "/../data/thesaurus.xml";
    TempDir dir;
    BuildIsis(bundled, dir / "ths");
    CEurovocXmlTree xml;
    CEurovocISISTree isis;
    testing::internal::CaptureStderr();
    xml.Load(bundled, nullptr, 20);
    isis.Load(dir / "ths.xrf", nullptr, 20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // 197 records plus the node present from the start.
    EXPECT_EQ(xml.nodes.size(), 198u);
    EXPECT_EQ(Describe(isis), Describe(xml));
}

// Debian's Biblio::Isis reads what the writer writes, field for field.
TEST(OpenThesaurus, WrittenIsisReadsWithAnIndependentReader) {
    // Perl exits with a non-zero status when the module cannot be loaded, which turns into a skip
    // instead of a failure.
    if (std::system("perl -MBiblio::Isis -e 1 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Biblio::Isis absent";
    }
    TempDir dir;
    CISISWriter writer;
    std::vector<std::vector<CISISWriter::CField>> written;
    // 300 records need three cross-reference blocks at 127 pointers each. The first 450 field runs
    // from 7 to 259 bytes, so records vary in length and start at many different offsets within
    // the master's blocks.
    for (int mfn = 1; mfn <= 300; ++mfn) {
        std::vector<CISISWriter::CField> fields = {
            {900, std::to_string(mfn)},
            {250, "^aterm " + std::to_string(mfn) + "^cq"},
            {450, std::string(static_cast<size_t>(mfn % 37 + 1) * 7, 'x')},
            {450, "second"}};
        written.push_back(fields);
        writer.AddRecord(Record(fields));
    }
    WriteDatabase(writer, dir / "db");
    const std::string script = dir / "dump.pl";
    // The script prints the record count, then one "mfn tag text" line per field with tags in
    // numeric order. It skips the reader's own 000 entry.
    WriteFile(script, "use Biblio::Isis; my $i = Biblio::Isis->new(isisdb => shift) or die;\n"
                      "open(my $o, '>:raw', shift) or die; print $o $i->count, \"\\n\";\n"
                      "for my $m (1 .. $i->count) { my $r = $i->fetch($m) or next;\n"
                      "  for my $t (sort { $a <=> $b } keys %$r) { next if $t eq '000';\n"
                      "    print $o \"$m $t $_\\n\" for @{ $r->{$t} }; } }\n");
    const std::string out = dir / "out.txt";
    ASSERT_EQ(std::system(("perl '" + script + "' '" + (dir / "db") + "' '" + out + "'").c_str()),
              0);
    std::string expected = "300\n";
    for (size_t i = 0; i < written.size(); ++i) {
        auto fields = written[i];
        // Matches the script's tag order: 900 is written first but printed last. The sort has to
        // be stable because the two 450 fields must keep their written order.
        std::stable_sort(fields.begin(), fields.end(),
                         [](const auto& a, const auto& b) { return a.tag < b.tag; });
        for (const auto& field : fields) {
            expected +=
                std::to_string(i + 1) + " " + std::to_string(field.tag) + " " + field.text + "\n";
        }
    }
    EXPECT_EQ(ReadFile(out), expected);
}

TEST(OpenThesaurus, RealEurovocBothFormsAgree) {
    const std::string mst = SharedData("eurovoc/eurovoc.mst");
    const std::string gz = SharedData("eurovoc/eurovoc.xml.gz");
    // Both forms are needed, so one missing file skips the whole test.
    if (!std::filesystem::exists(mst) || !std::filesystem::exists(gz)) {
        GTEST_SKIP() << "shared data absent";
    }
    std::unique_ptr<CEurovocTree> isis;
    std::unique_ptr<CEurovocTree> xml;
    std::unique_ptr<CEurovocTree::CQuery> query;
    OpenThesaurus(isis, query, mst, 0, false, nullptr, 20);
    OpenThesaurus(xml, query, gz, 0, false, nullptr, 20);
    EXPECT_EQ(isis->nodes.size(), 16991u);
    EXPECT_EQ(Describe(*isis), Describe(*xml));

    TempDir dir;
    // Closes the circle: a pair written here from the XML must load like the supplied pair, which
    // was just shown equal to the XML.
    BuildIsis(gz, dir / "ths");
    std::unique_ptr<CEurovocTree> built;
    OpenThesaurus(built, query, dir / "ths.xrf", 0, false, nullptr, 20);
    EXPECT_EQ(Describe(*built), Describe(*isis));
}
