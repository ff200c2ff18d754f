#pragma once
// The three windows of Lumo joined as start-up joins them, over a small lexicon, a short
// document and the sample thesaurus: what the tests of the suggestions window share.
#include "morphology/LexiconBuilder.h"
#include "ui/browser/EurovocWin.h"
#include "ui/indexing/SuggestionsForm.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"
#include "ui/shell/Document.h"
#include "ui/shell/Startup.h"
#include "ui/shell/SuggestionLink.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

const char* const lexiconTsv = "zaštita\tzaštita\tn\n"
                               "zaštitu\tzaštita\tn\n"
                               "okoliš\tokoliš\tn\n"
                               "okoliša\tokoliš\tn\n"
                               "očuvanje\točuvanje\tn\n";

// "zaštita okoliša" three times (once as its UF "očuvanje okoliša"), Dalmacija and Split once.
const char* const documentXml = "<d><p>Zaštitu okoliša i očuvanje okoliša podupire Dalmacija.</p>"
                                "<p>Zaštita okoliša ostaje cilj, a Split je luka.</p></d>";

class SuggestionWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path()); // no ths.xrf: the browser starts without a thesaurus
        std::ofstream(work.filePath(QStringLiteral("lexicon.tsv")).toStdString()) << lexiconTsv;
        BuildLexicon(
            work.filePath(QStringLiteral("lexicon.tsv")).toStdString(),
            work.filePath(QStringLiteral("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz")).toStdString(),
            {});
        std::ofstream(work.filePath(QStringLiteral("doc.xml")).toStdString()) << documentXml;
        start();
    }
    // Start-up as the program does it; again after stop() is a new run.
    void start() {
        windows =
            std::make_unique<LumoWindows>(CreateLumoWindows([](const ProgressFunction& progress) {
                return std::make_unique<TDocumentForm>(nullptr, progress);
            }));
        ASSERT_TRUE(windows->suggestions);
        document = static_cast<TDocumentForm*>(windows->mainForm.get());
        browser = windows->browser.get();
        window = windows->suggestions->window();
        view = Part<RichTextView>(*document, "RichEdit1");
        document->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(document));
    }
    void TearDown() override {
        stop();
        QDir::setCurrent(previous);
    }
    void stop() {
        windows.reset(); // the windows go in their own order
    }

    void openThesaurus() {
        browser->OpenThesaurus(
            QStringLiteral(LUMO_TEST_DATA_DIR "/../data/thesaurus.xml").toStdString(), {}, 20);
    }
    void openDocument() {
        ASSERT_TRUE(document->openFile(work.filePath(QStringLiteral("doc.xml"))));
    }

    QTableView* candidateList() const { return Part<QTableView>(*window, "candidateList"); }
    QTableView* concordanceList() const { return Part<QTableView>(*window, "concordanceList"); }
    QString status() const { return Part<QLabel>(*window, "status")->text(); }
    // Column `col` of every row of `list`.
    static QStringList column(const QTableView* list, int col) {
        QStringList texts;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            texts << list->model()->index(r, col).data().toString();
        }
        return texts;
    }
    static int rowOf(const QTableView* list, const QString& term) {
        return static_cast<int>(column(list, 1).indexOf(term));
    }
    static void click(QTableView* list, int row) {
        const QRect cell = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QString selected() const { return view->textCursor().selectedText(); }
    // Whether the n-th "okoliša" of the view is highlighted.
    bool highlighted(const QString& word, int n = 0) const {
        QTextCursor c(view->document());
        for (int i = 0; i <= n; ++i) {
            c = view->document()->find(word, c, QTextDocument::FindCaseSensitively);
        }
        EXPECT_FALSE(c.isNull()) << word.toStdString();
        const QTextCharFormat f = RtfReader::formatAt(*view->document(), c.selectionEnd() - 1);
        return f.hasProperty(QTextFormat::BackgroundBrush) &&
               f.background().color() == QColor(248, 133, 136);
    }
    // Chooses "Pronađi u dokumentu" in the context menu that a right click on `where` (a
    // point of `view`'s viewport) opens; the message it showed, empty when none.
    QString findInDocumentAt(QAbstractItemView* list, const QPoint& where) {
        return documentMenuAt(list, where, "pronadjiUDokumentu");
    }
    // The same for item `action` of that menu.
    QString documentMenuAt(QAbstractItemView* list, const QPoint& where, const char* action) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where,
                                    list->viewport()->mapToGlobal(where));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        auto* menu = Part<QMenu>(*browser, "documentMenu");
        EXPECT_TRUE(menu->isVisible());
        const QString message = MessageOf([&] { Part<QAction>(*browser, action)->trigger(); });
        menu->hide();
        return message;
    }

    QTemporaryDir work;
    QString previous;
    std::unique_ptr<LumoWindows> windows;
    TDocumentForm* document = nullptr;
    TEurovocWinForm* browser = nullptr;
    TSuggestionsForm* window = nullptr;
    RichTextView* view = nullptr;
};
