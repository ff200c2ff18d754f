// Descriptor suggestions in the windows: the suggestions window follows the document and the
// browser, and a candidate or a context-menu choice shows its evidence in the other windows.
#include "morphology/LexiconBuilder.h"
#include "ui/browser/EurovocWin.h"
#include "ui/indexing/SuggestionsForm.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"
#include "ui/shell/Document.h"
#include "ui/shell/Startup.h"
#include "ui/shell/SuggestionLink.h"

#include "tests/ui/UiTestSupport.h"
#include "tests/ui/shell/SuggestionWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class Suggestions : public SuggestionWindows {};

} // namespace

TEST_F(Suggestions, FollowTheDocumentAndTheBrowser) {
    // Ctrl+D in the document window opens the window; it says what is missing.
    QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Prijedlozi deskriptora"));
    EXPECT_TRUE(status().startsWith(QStringLiteral("Nijedan dokument nije otvoren")));
    openDocument();
    EXPECT_EQ(status(), QStringLiteral("U pregledniku nije otvoren nijedan pojmovnik."));
    EXPECT_EQ(candidateList()->model()->rowCount(), 0);

    openThesaurus();
    const QStringList terms = column(candidateList(), 1);
    ASSERT_GE(terms.size(), 3);
    EXPECT_EQ(terms.front(), QStringLiteral("zaštita okoliša"));
    EXPECT_TRUE(terms.contains(QStringLiteral("Hrvatska.Dalmacija")));
    EXPECT_TRUE(terms.contains(QStringLiteral("Hrvatska.Dalmacija.Split")));
    EXPECT_EQ(column(candidateList(), 0).front(), QStringLiteral("1"));
    EXPECT_EQ(column(candidateList(), 3).front(), QStringLiteral("3"));

    // The other language: recomputed with the English terms.
    Part<QAction>(*browser, "izaberiEngleski")->trigger();
    EXPECT_FALSE(column(candidateList(), 1).contains(QStringLiteral("zaštita okoliša")));
    EXPECT_TRUE(column(candidateList(), 1).contains(QStringLiteral("Croatia.Dalmatia.Split")));
    Part<QAction>(*browser, "izaberiHrvatski")->trigger();
    EXPECT_EQ(column(candidateList(), 1).front(), QStringLiteral("zaštita okoliša"));
}

TEST_F(Suggestions, ACandidateShowsItsRecordAndItsOccurrences) {
    openThesaurus();
    openDocument();
    QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const int row = rowOf(candidateList(), QStringLiteral("zaštita okoliša"));
    ASSERT_EQ(row, 0);
    const int32_t id = candidateList()->model()->index(row, 2).data().toInt();
    click(candidateList(), row);

    // The browser selects the record as find by Id does.
    QTreeWidgetItem* item = Part<QTreeWidget>(*browser, "treeView")->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TEurovocWinForm::referenceOf(item), id);
    // Every occurrence highlighted in the view, the first one selected; nothing else.
    EXPECT_EQ(selected(), QStringLiteral("Zaštitu okoliša"));
    EXPECT_TRUE(highlighted(QStringLiteral("okoliša"), 0));
    EXPECT_TRUE(highlighted(QStringLiteral("očuvanje")));
    EXPECT_TRUE(highlighted(QStringLiteral("okoliša"), 2));
    EXPECT_FALSE(highlighted(QStringLiteral("Dalmacija")));
    EXPECT_FALSE(highlighted(QStringLiteral("podupire")));

    // The concordance: one line per occurrence, the found words apart from their context.
    EXPECT_EQ(column(concordanceList(), 1),
              (QStringList{QStringLiteral("Zaštitu okoliša"), QStringLiteral("očuvanje okoliša"),
                           QStringLiteral("Zaštita okoliša")}));
    EXPECT_EQ(column(concordanceList(), 3)[1], QStringLiteral("očuvanje okoliša"));
    EXPECT_TRUE(column(concordanceList(), 2)[0].startsWith(QStringLiteral(" i očuvanje")));
    // How each line matched, and the candidate's evidence as its tooltip.
    EXPECT_EQ(column(concordanceList(), 4),
              (QStringList{QStringLiteral("deskriptor, lema"), QStringLiteral("UF, točno"),
                           QStringLiteral("deskriptor, točno")}));
    const QString tip = candidateList()->model()->index(row, 1).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("UF „očuvanje okoliša“ ×1"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Točan oblik 2, preko leme 1"))) << tip.toStdString();
    // Keyboard: Enter goes on to the concordance, Down picks the next line.
    candidateList()->setFocus();
    QTest::keyClick(candidateList(), Qt::Key_Return);
    EXPECT_TRUE(concordanceList()->hasFocus());
    QTest::keyClick(concordanceList(), Qt::Key_Down);
    QTest::keyClick(concordanceList(), Qt::Key_Down);
    EXPECT_EQ(selected(), QStringLiteral("Zaštita okoliša"));
    EXPECT_TRUE(highlighted(QStringLiteral("okoliša"), 0)); // still the same mode

    // The other modes still switch it off.
    Part<QAction>(*document, "Ocistiformatiranja1")->trigger();
    EXPECT_FALSE(highlighted(QStringLiteral("okoliša"), 0));

    // Ctrl+C copies "term (Id)".
    QApplication::clipboard()->clear();
    QTest::keyClick(candidateList(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("zaštita okoliša (%1)").arg(id));
}

// Choosing marks the runs on the text shown: from another mode the plain text is written and
// shown first, and from then on another candidate only moves the marks.
TEST_F(Suggestions, ChoosingACandidateMarksThePlainTextInPlace) {
    openThesaurus();
    openDocument();
    QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Part<QAction>(*document, "Zasivistoprijeci1")->trigger();
    // A separator is grey in that mode.
    const auto grey = [&] {
        const int space = view->document()->find(QStringLiteral(" ")).selectionStart();
        const QTextCharFormat f = RtfReader::formatAt(*view->document(), space);
        return f.hasProperty(QTextFormat::ForegroundBrush);
    };
    ASSERT_TRUE(grey());
    click(candidateList(), rowOf(candidateList(), QStringLiteral("Hrvatska.Dalmacija")));
    EXPECT_FALSE(grey());
    EXPECT_TRUE(highlighted(QStringLiteral("Dalmacija")));
    QFile file(QStringLiteral("SARNA_tmp.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_FALSE(rtf.contains("\\cf1")) << "the file holds the plain text";
    EXPECT_FALSE(rtf.contains("\\highlight2"));

    const QPointer<QTextDocument> shown = view->document();
    click(candidateList(), rowOf(candidateList(), QStringLiteral("zaštita okoliša")));
    EXPECT_EQ(view->document(), shown);
    EXPECT_TRUE(highlighted(QStringLiteral("okoliša"), 0));
    EXPECT_FALSE(highlighted(QStringLiteral("Dalmacija")));
    EXPECT_EQ(selected(), QStringLiteral("Zaštitu okoliša"));
}

TEST_F(Suggestions, ExportWritesTheWholeListOrNothing) {
    openThesaurus();
    openDocument();
    QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
    const QString path = work.filePath(QStringLiteral("prijedlozi.csv"));
    auto* exportButton = Part<QPushButton>(*window, "exportButton");
    TFileDialog::setNextFileName(path);
    EXPECT_EQ(MessageOf([&] { exportButton->click(); }), QString());
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), candidateList()->model()->rowCount() + 2); // header, rows, ""
    EXPECT_EQ(lines[0], QStringLiteral("rank,id,term,count,score"));
    const QString id = candidateList()->model()->index(0, 2).data().toString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1,%1,zaštita okoliša,3,").arg(id)))
        << lines[1].toStdString();

    // Into a folder that does not exist: a message, and no file.
    const QString missing = work.filePath(QStringLiteral("nema/prijedlozi.csv"));
    TFileDialog::setNextFileName(missing);
    EXPECT_TRUE(MessageOf([&] {
                    exportButton->click();
                }).startsWith(QStringLiteral("Greška|Popis se ne može zapisati")));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(Suggestions, TheBrowserFindsADescriptorInTheDocument) {
    openThesaurus();
    // Without a document it says so.
    auto* tree = Part<QTreeWidget>(*browser, "treeView");
    const QPoint first = tree->visualItemRect(tree->topLevelItem(0)).center();
    EXPECT_EQ(findInDocumentAt(tree, first),
              QStringLiteral("Pronađi u dokumentu|Nijedan dokument nije otvoren."));

    openDocument();
    // A hit of the search: "Dalmacija" is highlighted and selected in the document.
    auto* searchBox = Part<QComboBox>(*browser, "searchBox");
    searchBox->setEditText(QStringLiteral("Dalmacija"));
    auto* hits = Part<QListView>(*browser, "resultsView");
    ASSERT_GT(hits->model()->rowCount(), 0);
    const QPoint hit = hits->visualRect(hits->model()->index(0, 0)).center();
    EXPECT_EQ(findInDocumentAt(hits, hit), QString());
    EXPECT_EQ(selected(), QStringLiteral("Dalmacija"));
    EXPECT_TRUE(highlighted(QStringLiteral("Dalmacija")));
    EXPECT_FALSE(highlighted(QStringLiteral("okoliša")));

    // A descriptor that does not occur: said plainly, the view left as it was.
    searchBox->setEditText(QStringLiteral("javna nabava"));
    ASSERT_GT(hits->model()->rowCount(), 0);
    EXPECT_EQ(findInDocumentAt(hits, hit),
              QStringLiteral("Pronađi u dokumentu|\"javna nabava\" se ne pojavljuje u dokumentu."));
    EXPECT_TRUE(highlighted(QStringLiteral("Dalmacija")));
    // A field or a microthesaurus is no descriptor.
    EXPECT_EQ(findInDocumentAt(tree, first),
              QStringLiteral("Pronađi u dokumentu|\"gospodarstvo\" nije deskriptor pa se ne "
                             "traži u dokumentu."));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
