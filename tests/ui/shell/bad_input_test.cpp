// What a user sees when a file made by someone else is bad: a clear message, and the
// thesaurus or document that was open before still there and usable.
#include "document/XmlTree.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/LexiconLoad.h"
#include "storage/ISISWriter.h"
#include "ui/browser/EurovocWin.h"
#include "ui/platform/RichTextView.h"
#include "ui/shell/Document.h"
#include "ui/shell/InsertPojavnica.h"
#include "ui/shell/Startup.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <zlib.h>

// googletest finds this by argument-dependent lookup in QString's own namespace, so it must stay
// at global scope. Inside the anonymous namespace below it would not be found, and failed
// comparisons would not print as text.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller goes on. An existing file is overwritten.
void WriteBytes(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// Goes through a file because zlib's gz functions write to files. gzclose must come before the
// read, since it flushes the remaining data and writes the trailer.
std::string Gzip(const std::string& bytes) {
    const QString path = QDir::temp().filePath(QStringLiteral("lumo-bad-input.gz"));
    gzFile out = gzopen(path.toLocal8Bit().constData(), "wb");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
    std::string gz = ReadBytes(path);
    QFile::remove(path);
    return gz;
}

// The same seed gives the same bytes on every run, so a failure can be repeated. The unsigned
// arithmetic wraps by definition, and the top byte is taken because the low bits of such a
// generator repeat quickly.
std::string RandomBytes(size_t n, uint32_t seed) {
    std::string bytes(n, '\0');
    for (char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Reads four bytes, lowest first, whatever the machine's own byte order: 02 08 00 00 gives 0x0802,
// or 2050. The cast to unsigned char keeps bytes above 0x7F from being extended with their sign.
// The caller must make sure that at + 3 lies inside the string.
int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return static_cast<int32_t>(v);
}

// A document with an external entity and one with nested entities (the "billion laughs").
const char* const externalEntity =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n";
// Each level repeats the one below ten times. "a" is 10 characters, so "g" would expand to
// 10,000,000.
const char* const nestedEntities =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
    "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
    "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>\n";

// Every test works in its own temporary directory, made the current one because the program opens
// its database and lexicon by relative names. SetUp must therefore finish before a form is
// created.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        // The default database the browser opens while it is created.
        CISISWriter writer;
        writer.AddRecord(Record({{900, "1"}, {909, "1"}, {250, "^aPOLITIKA"}}));
        // A child of record 1, which its field 461 points to. Its A7 byte is the letter that the
        // search for "ž" must find; the literal is split there because the "a" that follows would
        // otherwise count as a hex digit.
        writer.AddRecord(Record({{900, "2"},
                                 {250, "^adr\xA7"
                                       "ava"},
                                 {461, "^11"}}));
        writer.Write("ths.mst", "ths.xrf");
        BuildLexicon(LUMO_TEST_DATA_DIR "/data/lexicon-small.tsv",
                     "vjesnik-ucenje.kelda-2.0-1-ea.bin.gz", {});
        WriteBytes(path("good.xml"), "<doc><p>Knjiga je dobra knjiga.</p><p>Dobar dan.</p></doc>");
    }
    // Leaves the temporary directory before the destructor of work removes it.
    void TearDown() override { QDir::setCurrent(previous); }

    static CISISWriter::CRecord Record(std::vector<CISISWriter::CField> fields) {
        CISISWriter::CRecord record;
        record.fields = std::move(fields);
        return record;
    }
    QString path(const char* name) const { return work.filePath(QString::fromUtf8(name)); }

    QTemporaryDir work;
    QString previous;
};

QStringList TopLevel(QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        texts << tree->topLevelItem(i)->text(0);
    }
    return texts;
}

TEST_F(BadInput, ThesaurusFilesKeepTheOpenThesaurus) {
    const std::string mst = ReadBytes(path("ths.mst"));
    const std::string xrf = ReadBytes(path("ths.xrf"));
    // A database whose second record claims a field far longer than the record.
    std::string longField = mst;
    // The entry for record 2 starts at byte 8 of the .xrf. Its bits from 11 up are the block
    // number, counted from 1 in blocks of 512 bytes, and its low nine bits are the offset in that
    // block. An entry of 2176, for example, means block 1 and offset 128, so byte 128 of the
    // master file.
    const size_t second = static_cast<size_t>((Int32At(xrf, 8) >> 11) - 1) * 512 +
                          static_cast<size_t>(Int32At(xrf, 8) & 511);
    // Skips the 18-byte record leader and, in the first directory entry, the two-byte tag and the
    // two-byte position. The length is stored low byte first, so 30 75 reads as 0x7530.
    longField[second + 18 + 4] = '\x30';
    longField[second + 18 + 5] = '\x75'; // LEN 30000
    // &x; is the entity that externalEntity declares. The tree must show plain "voda", so nothing
    // of the file it points to may appear.
    const std::string xmlRecord =
        "<THESAURUS><RECORD><Tag_900>7</Tag_900><Tag_250><Tag_250_a>voda&x;</Tag_250_a>"
        "</Tag_250></RECORD></THESAURUS>\n";
    struct Case {
        const char* what;
        const char* file;     // opened through the menu; .xrf cases get a .mst beside them
        std::string bytes;    // of the file
        std::string master;   // of the .mst beside an .xrf
        bool refused;         // a message, and the open thesaurus stays
        QStringList topLevel; // what the tree shows afterwards
    } cases[] = {
        {"empty file", "prazno.xrf", "", "", true, {}},
        {"truncated master file", "kratko.xrf", xrf, mst.substr(0, 64), true, {}},
        {"random bytes", "slucajno.xrf", RandomBytes(2048, 1), RandomBytes(4096, 2), true, {}},
        {"random bytes as XML", "slucajno.xml", RandomBytes(2048, 3), {}, true, {}},
        {"XML given as ISIS", "xml.xrf", xmlRecord, xmlRecord, true, {}},
        {"ISIS given as XML", "isis.xml", xrf, {}, true, {}},
        {"gzip of plain text", "tekst.xml.gz", Gzip("not a thesaurus"), {}, true, {}},
        // Loaded, but the external file is never read and the entities expand to nothing.
        {"external entity",
         "vanjski.xml",
         std::string(externalEntity) + xmlRecord,
         {},
         false,
         {QStringLiteral("voda : Id. 7")}},
        {"nested entities",
         "ugnijezdeni.xml",
         std::string(nestedEntities) + xmlRecord,
         {},
         false,
         {QStringLiteral("voda : Id. 7")}},
        // The damaged record is skipped; the rest of the database opens, and the user is
        // told that it is damaged.
        {"huge field length",
         "dugo.xrf",
         xrf,
         longField,
         false,
         {QStringLiteral("POLITIKA : Id. 1")}},
    };
    // Each case gets a new form, because a case that loads would otherwise leave its thesaurus
    // open for the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEurovocWinForm form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QStringList before = TopLevel(Part<QTreeWidget>(form, "treeView"));
        ASSERT_EQ(before, QStringList{QStringLiteral("POLITIKA : Id. 1")});
        // One hit is listed before the file is opened, so that the checks afterwards can tell
        // whether a refused file cleared the results.
        TypeText(Part<QComboBox>(form, "searchBox")->lineEdit(), QStringLiteral("dr"));
        ASSERT_EQ(Part<QListView>(form, "resultsView")->model()->rowCount(), 1);

        const QString file = path(c.file);
        {
            WriteBytes(file, c.bytes);
            if (file.endsWith(QStringLiteral(".xrf"))) {
                // Cutting three characters keeps the dot, so "dugo.xrf" becomes "dugo.mst". Both
                // files must exist before the dialog opens the .xrf.
                WriteBytes(file.left(file.size() - 3) + QStringLiteral("mst"), c.master);
            }
        }
        const QString message = OpenThroughDialog(Part<QAction>(form, "otvoriBazu"), file);
        if (c.refused) {
            // The helper joins the title and the text of the message box with "|", so this checks
            // the title.
            EXPECT_TRUE(message.startsWith(QString::fromUtf8("Greška|"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << message.toStdString();
            // Still there and usable: the tree, the search and the hits.
            EXPECT_EQ(TopLevel(Part<QTreeWidget>(form, "treeView")), before);
            if (QTreeWidgetItem* top = Part<QTreeWidget>(form, "treeView")->topLevelItem(0)) {
                Part<QTreeWidget>(form, "treeView")->expandItem(top);
                EXPECT_EQ(top->childCount(), 1);
            }
            // The hits of the search for "dr" must still be listed. The search for "ž" after it
            // then shows that new queries also reach the old thesaurus.
            EXPECT_EQ(Part<QListView>(form, "resultsView")->model()->rowCount(), 1);
            TypeText(Part<QComboBox>(form, "searchBox")->lineEdit(), QStringLiteral("ž"));
            EXPECT_EQ(Part<QListView>(form, "resultsView")->model()->rowCount(), 1);
        } else {
            const bool damaged = file.endsWith(QStringLiteral("dugo.xrf"));
            // Only the damaged database brings up a warning, with the full path in it. The other
            // files that load must show no message at all, which compares equal to an empty
            // QString.
            EXPECT_EQ(message, damaged ? QString::fromUtf8("Upozorenje|Baza \"") + file +
                                             QString::fromUtf8("\" je oštećena ili nepotpuna.")
                                       : QString());
            EXPECT_EQ(TopLevel(Part<QTreeWidget>(form, "treeView")), c.topLevel);
        }
    }
}

std::string ManyAttributes(int count) {
    std::string xml = "<d><p";
    for (int i = 0; i < count; ++i) {
        // The names are numbered because XML does not allow the same attribute twice in one
        // element. A count of 2 gives <d><p a0="" a1="">Knjiga</p></d>.
        xml += " a" + std::to_string(i) + "=\"\"";
    }
    return xml + ">Knjiga</p></d>";
}

// Deeper than libxml2 builds a tree; the document type declaration sends the style table to
// the tree reader.
std::string DeepStyleTable(int depth) {
    std::string value = "p";
    for (int i = 0; i < depth; ++i) {
        // Wraps from the inside out, so a depth of 2 gives <e><e>p</e></e>.
        value = "<e>" + value + "</e>";
    }
    return "<!DOCTYPE d><d><p styleNum=\"1\">Knjiga</p><styles><class num=\"1\"><htmlTag>" + value +
           "</htmlTag></class></styles></d>";
}

TEST_F(BadInput, DocumentsKeepTheOpenDocument) {
    const std::string good = ReadBytes(path("good.xml"));
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"missing file", "nema.xml", {}},
        {"empty file", "prazno.xml", ""},
        {"truncated file", "kratko.xml", good.substr(0, good.size() / 2)},
        {"random bytes", "slucajno.xml", RandomBytes(4096, 4)},
        {"a thesaurus database", "baza.xml", ReadBytes(path("ths.mst"))},
        {"external entity", "vanjski.xml", std::string(externalEntity) + "<d>&x;</d>"},
        {"nested entities", "ugnijezdeni.xml", std::string(nestedEntities) + "<d>&g;</d>"},
        {"styleNum that is no number", "stil.xml", "<d><p styleNum=\"1x\">Knjiga</p></d>"},
        {"200,000 attributes", "atributi.xml", ManyAttributes(200000)},
        {"style table nested 300 deep", "stilovi.xml", DeepStyleTable(300)},
    };
    // One form serves all the cases, unlike in the thesaurus test. Every file is refused, so the
    // good document must outlast the whole series.
    TDocumentForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.openFile(path("good.xml")));
    const QString caption = form.windowTitle();
    auto* view = Part<RichTextView>(form, "RichEdit1");
    auto* grid = Part<QTableView>(form, "StringGrid1");
    const QString shown = view->document()->toPlainText();
    const int forms = grid->model()->rowCount();
    // With more than one row in the grid, the later comparison cannot pass merely because the list
    // was empty from the start.
    ASSERT_GT(forms, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(c.file);
        // The name is made a std::string because comparing two char pointers with == would compare
        // addresses.
        if (std::string(c.what) != "missing file") {
            WriteBytes(file, c.bytes);
        }
        // Starts as true, so the check below passes only if openFile really ran and returned
        // false.
        bool opened = true;
        const QString message = MessageOf([&] { opened = form.openFile(file); });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << message.toStdString();
        // These two cases must be refused for their own reason: the limit of 10,000 attributes and
        // the style table that cannot be read. For the others the file name in the message is
        // enough.
        if (std::string(c.what) == "200,000 attributes") {
            EXPECT_TRUE(message.contains(QString::fromUtf8("više od 10000 atributa")))
                << message.toStdString();
        } else if (std::string(c.what) == "style table nested 300 deep") {
            EXPECT_TRUE(message.contains(QString::fromUtf8("tablica stilova ne može se pročitati")))
                << message.toStdString();
        }
        // Still the previous document: caption, view, lists and search.
        EXPECT_EQ(form.windowTitle(), caption);
        EXPECT_EQ(view->document()->toPlainText(), shown);
        EXPECT_EQ(grid->model()->rowCount(), forms);
        // Set up before the action is triggered, since the trigger is what opens the dialog that
        // this fills in.
        NextDialog<TInsertPojavnicaForm>([](TInsertPojavnicaForm& dialog) {
            Part<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("knjiga"));
            Part<QRadioButton>(dialog, "RadioButton1")->setChecked(true);
            Part<QCheckBox>(dialog, "CheckBox1")->setChecked(false);
            QTest::mouseClick(Part<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        });
        // Puts the cursor back at the start in every round. A search that went on from the last
        // hit would reach the second word, "knjiga", and the comparison with "Knjiga" would fail.
        view->selectRange(0, 0);
        Part<QAction>(form, "Pronadjilemu1")->trigger();
        EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("Knjiga"));
    }
}

TEST_F(BadInput, LexiconsEndStartUpWithTheMessage) {
    // Read before the loop, which deletes and replaces this file in every round.
    const std::string good = ReadBytes(path("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz"));
    // Eight FF bytes fill two 32-bit counts with 4294967295 each, while no data follows them.
    std::string hugeCount(8, '\xFF'); // stringCount and poolSize near 4 GiB
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
    } cases[] = {
        {"missing file", false, {}},
        {"empty file", true, ""},
        {"truncated file", true, good.substr(0, good.size() / 2)},
        {"random bytes", true, RandomBytes(4096, 5)},
        {"plain gzip text", true, Gzip("ovo nije leksikon, samo tekst\n")},
        {"huge counts", true, Gzip(hugeCount)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in every round, so that the case without a file does not find one left by SetUp
        // or an earlier case.
        QFile::remove(path("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz"));
        if (c.present) {
            WriteBytes(path("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz"), c.bytes);
        }
        // Loaded by the main form's constructor, and loading beside start-up as Lumo does.
        for (const bool beside : {false, true}) {
            SCOPED_TRACE(beside ? "beside start-up" : "in the constructor");
            // A value RunLumo is not expected to return, so that the 0 below must come from the
            // call.
            int result = -1;
            const QString message = MessageOf([&] {
                // The form is built inside RunLumo, so a lexicon that fails to load does so during
                // start-up. The two ways of loading must end alike for the user.
                result = RunLumo(*qApp, [beside](const ProgressFunction& progress) {
                    return beside ? std::make_unique<TDocumentForm>(
                                        nullptr, progress, TDocumentForm::startLexiconLoad())
                                  : std::make_unique<TDocumentForm>(nullptr, progress);
                });
            });
            // Start-up reports the failure through the message alone; the exit code stays 0. The
            // text is the same for every kind of damage and does not name the file.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(message, QStringLiteral("Greska|Dogodila se greska pri izvodjenju programa. "
                                              "Ponovno pokrenite program."));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the tests create any widget, and RunLumo is handed this same object
    // through qApp.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
