// The indexer's record in the windows: choosing and rejecting from the keyboard, the record
// kept beside the document and found again in the next run, its warnings, the browser's
// "Dodijeli dokumentu", a folder that cannot be written, the export, the grouped view.
#include "tests/ui/shell/SuggestionWindows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class Record : public SuggestionWindows {
protected:
    // The window open on the document against the sample thesaurus, the list focused.
    void openAll() {
        openThesaurus();
        openDocument();
        QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(window->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(candidateList()->hasFocus()); // the keys work at once
        candidateList()->setFocus();
    }
    QTableView* chosenList() const { return Part<QTableView>(*window, "chosenList"); }
    QString decision(const QString& term) const {
        const int row = rowOf(candidateList(), term);
        EXPECT_GE(row, 0) << term.toStdString();
        return candidateList()->model()->index(row, 4).data().toString();
    }
    void select(const QString& term) {
        const int row = rowOf(candidateList(), term);
        ASSERT_GE(row, 0) << term.toStdString();
        candidateList()->setCurrentIndex(candidateList()->model()->index(row, 0));
    }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    QString recordFile() const {
        QFile file(work.filePath(QStringLiteral("doc.xml.deskriptori.tsv")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int32_t idOf(const QString& term) const {
        return candidateList()->model()->index(rowOf(candidateList(), term), 2).data().toInt();
    }
    // A hit of the browser's search for `text`.
    QPoint hitFor(const QString& text) {
        Part<QComboBox>(*browser, "searchBox")->setEditText(text);
        auto* hits = Part<QListView>(*browser, "resultsView");
        EXPECT_GT(hits->model()->rowCount(), 0) << text.toStdString();
        return hits->visualRect(hits->model()->index(0, 0)).center();
    }
};

} // namespace

TEST_F(Record, ChooseAndRejectWithTheKeysAndFindThemInTheNextRun) {
    openAll();
    // Rank 1 is current and selected, and nothing moved in the other windows.
    EXPECT_EQ(candidateList()->currentIndex().row(), 0);
    EXPECT_TRUE(candidateList()->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(highlighted(QStringLiteral("okoliša")));
    EXPECT_EQ(Part<QTreeWidget>(*browser, "treeView")->currentItem(), nullptr);
    EXPECT_EQ(recordFile(), QString()); // nothing decided, nothing written

    key(Qt::Key_Plus);
    EXPECT_EQ(decision(QStringLiteral("zaštita okoliša")), QStringLiteral("odabran"));
    key(Qt::Key_Down); // Down goes to rank 2
    EXPECT_EQ(candidateList()->currentIndex().row(), 1);
    const QString second = column(candidateList(), 1)[1];
    key(Qt::Key_Minus);
    EXPECT_EQ(decision(second), QStringLiteral("odbačen"));
    EXPECT_EQ(candidateList()->model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(),
              QColor(150, 150, 150));
    EXPECT_EQ(column(chosenList(), 0), QStringList{QStringLiteral("zaštita okoliša")});
    const QString file = recordFile();
    EXPECT_TRUE(
        file.startsWith(QStringLiteral("id\tstate\tterm\tvia\n%1\tchosen\tzaštita okoliša\t")
                            .arg(idOf(QStringLiteral("zaštita okoliša")))))
        << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("\trejected\t"))) << file.toStdString();

    // The filter hides the rejected one; the list goes on from the next one shown.
    Part<QCheckBox>(*window, "hideRejectedBox")->setChecked(true);
    EXPECT_TRUE(candidateList()->isRowHidden(1));
    Part<QCheckBox>(*window, "hideRejectedBox")->setChecked(false);
    EXPECT_FALSE(candidateList()->isRowHidden(1));

    // Delete takes a decision back; + on the same candidate twice changes nothing.
    select(second);
    key(Qt::Key_Delete);
    EXPECT_EQ(decision(second), QString());
    // The keypad's keys do the same.
    QTest::keyClick(candidateList(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(decision(second), QStringLiteral("odbačen"));
    QTest::keyClick(candidateList(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(decision(second), QStringLiteral("odabran"));
    key(Qt::Key_Delete);
    select(QStringLiteral("Hrvatska.Dalmacija"));
    key(Qt::Key_Plus);
    key(Qt::Key_Plus);
    const QString kept = recordFile();

    // The next run finds the record beside the document, and the document is unchanged.
    stop();
    start();
    openAll();
    EXPECT_EQ(column(chosenList(), 0), (QStringList{QStringLiteral("zaštita okoliša"),
                                                    QStringLiteral("Hrvatska.Dalmacija")}));
    EXPECT_EQ(decision(QStringLiteral("zaštita okoliša")), QStringLiteral("odabran"));
    EXPECT_EQ(recordFile(), kept);
    QFile doc(work.filePath(QStringLiteral("doc.xml")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc.readAll(), QByteArray(documentXml));

    // In the chosen list Delete removes the current one.
    chosenList()->setFocus();
    chosenList()->setCurrentIndex(chosenList()->model()->index(1, 0));
    key(Qt::Key_Delete);
    EXPECT_EQ(column(chosenList(), 0), QStringList{QStringLiteral("zaštita okoliša")});
    EXPECT_EQ(decision(QStringLiteral("Hrvatska.Dalmacija")), QString());
}

TEST_F(Record, WarningsAndTheBrowsersDodijeliDokumentu) {
    openThesaurus();
    auto* tree = Part<QTreeWidget>(*browser, "treeView");
    const QPoint field = tree->visualItemRect(tree->topLevelItem(0)).center();
    EXPECT_EQ(documentMenuAt(tree, field, "dodijeliDokumentu"),
              QStringLiteral("Dodijeli dokumentu|Nijedan dokument nije otvoren."));
    openAll();
    // A field is refused plainly; nothing is recorded.
    EXPECT_EQ(documentMenuAt(tree, field, "dodijeliDokumentu"),
              QStringLiteral("Dodijeli dokumentu|\"gospodarstvo\" je područje ili mikrotezaurus, "
                             "a dokumentu se dodjeljuju samo deskriptori."));
    EXPECT_EQ(chosenList()->model()->rowCount(), 0);

    // Split with its broader term Dalmacija: a warning beside Split, none beside Dalmacija.
    select(QStringLiteral("Hrvatska.Dalmacija.Split"));
    key(Qt::Key_Plus);
    EXPECT_EQ(documentMenuAt(Part<QListView>(*browser, "resultsView"),
                             hitFor(QStringLiteral("Dalmacija")), "dodijeliDokumentu"),
              QString());
    EXPECT_EQ(column(chosenList(), 2),
              (QStringList{QStringLiteral("Odabran je i njegov širi pojam Hrvatska.Dalmacija (%1).")
                               .arg(idOf(QStringLiteral("Hrvatska.Dalmacija"))),
                           QString()}));
    EXPECT_TRUE(
        Part<QLabel>(*window, "chosenLabel")->text().contains(QStringLiteral("upozorenja: 1")));

    // "kriza" is a non-descriptor: it chooses "gospodarska kriza"; chosen again directly,
    // the second route is a warning.
    auto* hits = Part<QListView>(*browser, "resultsView");
    EXPECT_EQ(documentMenuAt(hits, hitFor(QStringLiteral("kriza")), "dodijeliDokumentu"),
              QString());
    EXPECT_EQ(column(chosenList(), 0).last(), QStringLiteral("gospodarska kriza"));
    EXPECT_EQ(
        documentMenuAt(hits, hitFor(QStringLiteral("gospodarska kriza")), "dodijeliDokumentu"),
        QString());
    EXPECT_EQ(column(chosenList(), 2).last(),
              QStringLiteral("Odabran dvaput, preko: kriza (80002), gospodarska kriza (10007)."));
    EXPECT_TRUE(
        recordFile().contains(QStringLiteral("10007\tchosen\tgospodarska kriza\t80002 10007\n")));
}

TEST_F(Record, AnIdTheThesaurusLacksIsShownAndKept) {
    const QString line = QStringLiteral("777777\tchosen\tiz drugog pojmovnika\t777777\n");
    QFile file(work.filePath(QStringLiteral("doc.xml.deskriptori.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("id\tstate\tterm\tvia\n").toUtf8() + line.toUtf8());
    file.close();
    openAll();
    EXPECT_EQ(column(chosenList(), 0), QStringList{QStringLiteral("iz drugog pojmovnika")});
    EXPECT_EQ(column(chosenList(), 2),
              QStringList{QStringLiteral("Id 777777 nije u otvorenom pojmovniku.")});
    key(Qt::Key_Plus);
    EXPECT_TRUE(recordFile().startsWith(QStringLiteral("id\tstate\tterm\tvia\n") + line));
}

TEST_F(Record, ARecordThatCannotBeReadIsNeverWrittenOver) {
    QFile file(work.filePath(QStringLiteral("doc.xml.deskriptori.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("id,state\n10078,chosen\n");
    file.close();
    openAll();
    EXPECT_TRUE(Part<QLabel>(*window, "recordStatus")
                    ->text()
                    .contains(QStringLiteral("ne može se pročitati")));
    EXPECT_TRUE(Part<QPushButton>(*window, "keepElsewhereButton")->isVisible());
    EXPECT_EQ(MessageOf([&] { key(Qt::Key_Plus); }), QString());
    EXPECT_EQ(decision(QStringLiteral("zaštita okoliša")), QStringLiteral("odabran"));
    EXPECT_EQ(recordFile(), QStringLiteral("id,state\n10078,chosen\n"));
}

TEST_F(Record, AFolderThatCannotBeWrittenLosesNothing) {
    QDir(work.path()).mkdir(QStringLiteral("mapa"));
    const QString doc = work.filePath(QStringLiteral("mapa/doc.xml"));
    ASSERT_TRUE(QFile::copy(work.filePath(QStringLiteral("doc.xml")), doc));
    openThesaurus();
    ASSERT_TRUE(document->openFile(doc));
    QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    candidateList()->setFocus();
    // The folder goes away under the open document.
    ASSERT_TRUE(QDir(work.filePath(QStringLiteral("mapa"))).removeRecursively());
    EXPECT_EQ(MessageOf([&] { key(Qt::Key_Plus); }),
              QStringLiteral("Odluke nisu spremljene|Odluke se ne mogu spremiti u %1: Mapa ne "
                             "postoji.")
                  .arg(QDir::toNativeSeparators(doc + QStringLiteral(".deskriptori.tsv"))));
    // Still on screen, said in the window, and one box only for the decisions after it.
    EXPECT_EQ(decision(QStringLiteral("zaštita okoliša")), QStringLiteral("odabran"));
    EXPECT_TRUE(Part<QLabel>(*window, "recordStatus")->text().contains(QStringLiteral("i dalje")));
    auto* elsewhere = Part<QPushButton>(*window, "keepElsewhereButton");
    EXPECT_TRUE(elsewhere->isVisible());
    key(Qt::Key_Down);
    EXPECT_EQ(MessageOf([&] { key(Qt::Key_Minus); }), QString());

    // Kept elsewhere: both decisions there, and the next ones too.
    const QString other = work.filePath(QStringLiteral("odluke.tsv"));
    TFileDialog::setNextFileName(other);
    EXPECT_EQ(MessageOf([&] { elsewhere->click(); }), QString());
    EXPECT_FALSE(elsewhere->isVisible());
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(kept.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\tchosen\tzaštita okoliša\t")));
    EXPECT_TRUE(text.contains(QStringLiteral("\trejected\t")));
}

TEST_F(Record, ExportsCarryAByteOrderMarkAndSayErrorsInCroatian) {
    openAll();
    key(Qt::Key_Plus);
    const QString path = work.filePath(QStringLiteral("odabrani.csv"));
    TFileDialog::setNextFileName(path);
    EXPECT_EQ(MessageOf([&] { Part<QPushButton>(*window, "exportChosenButton")->click(); }),
              QString());
    QFile csv(path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(),
              QStringLiteral("\uFEFFdocument,id,term,microthesaurus,field\r\n%1,%2,zaštita "
                             "okoliša,politika okoliša,okoliš\r\n")
                  .arg(work.filePath(QStringLiteral("doc.xml")))
                  .arg(idOf(QStringLiteral("zaštita okoliša")))
                  .toUtf8());
    const QString list = work.filePath(QStringLiteral("prijedlozi.csv"));
    TFileDialog::setNextFileName(list);
    MessageOf([&] { Part<QPushButton>(*window, "exportButton")->click(); });
    QFile candidates(list);
    ASSERT_TRUE(candidates.open(QIODevice::ReadOnly));
    EXPECT_TRUE(candidates.readAll().startsWith("\xEF\xBB\xBFrank,id,term,count,score\r\n"));

    // The cause of a failure in the window's language, not the writer's.
    TFileDialog::setNextFileName(work.filePath(QStringLiteral("nema/odabrani.csv")));
    TMessageBox::takeShown();
    TMessageBox::setNextAnswer(QMessageBox::Ok);
    Part<QPushButton>(*window, "exportChosenButton")->click();
    const std::vector<TMessageBox::Shown> shown = TMessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].informativeText, QStringLiteral("Mapa ne postoji."));
}

TEST_F(Record, WhatAWalkThroughTheWindowFound) {
    openAll();
    // Home and End go to the first and the last candidate.
    const int last = candidateList()->model()->rowCount() - 1;
    key(Qt::Key_End);
    EXPECT_EQ(candidateList()->currentIndex().row(), last);
    key(Qt::Key_Home);
    EXPECT_EQ(candidateList()->currentIndex().row(), 0);

    // A click on the current candidate after "Očisti formatiranja" highlights it again.
    click(candidateList(), 0);
    EXPECT_TRUE(highlighted(QStringLiteral("okoliša")));
    Part<QAction>(*document, "Ocistiformatiranja1")->trigger();
    EXPECT_FALSE(highlighted(QStringLiteral("okoliša")));
    click(candidateList(), 0);
    EXPECT_TRUE(highlighted(QStringLiteral("okoliša")));

    // The English view: said in the window, and the Croatian highlight goes.
    Part<QAction>(*browser, "izaberiEngleski")->trigger();
    EXPECT_TRUE(status().contains(QStringLiteral("samo engleski nazivi")))
        << status().toStdString();
    EXPECT_FALSE(highlighted(QStringLiteral("okoliša")));
    Part<QAction>(*browser, "izaberiHrvatski")->trigger();

    // A new document starts at the top with rank 1 current.
    key(Qt::Key_End);
    openDocument();
    EXPECT_EQ(candidateList()->currentIndex().row(), 0);
    EXPECT_FALSE(highlighted(QStringLiteral("okoliša")));
}

TEST(PlaceSuggestions, BesideTheDocumentAndTheTree) {
    // The document window at the left, the browser right of it with its tree in its left
    // half, as start-up places them.
    const QRect wide(0, 0, 880, 660);
    const QRect browser(880, 0, 880, 660);
    const struct {
        QRect screen;
        QRect document;
        QRect browser;
        int treeRight;
        QRect place;
    } cases[] = {
        {QRect(0, 0, 1760, 1230), wide, browser, 1300, QRect(0, 660, 1760, 570)}, // below
        {QRect(0, 0, 2560, 700), wide, browser, 1300, QRect(1760, 0, 800, 660)},  // right
        {QRect(0, 0, 1760, 660), wide, browser, 1300, QRect(1301, 0, 459, 660)},  // search side
        {QRect(0, 0, 1000, 600), QRect(0, 0, 500, 600), QRect(500, 0, 500, 600), 750,
         QRect(0, 300, 1000, 300)}, // too small for any of that
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceSuggestions(c.screen, c.document, c.browser, c.treeRight), c.place)
            << c.screen.width() << "x" << c.screen.height();
    }
}

TEST_F(Record, TheWindowStaysWhereTheUserMovedIt) {
    openAll();
    window->move(window->pos() + QPoint(-40, 30));
    const QPoint moved = window->pos();
    window->close();
    QTest::keyClick(document, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(window->pos(), moved);
}

TEST_F(Record, TheGroupedViewSumsTheEvidenceBySubject) {
    openAll();
    Part<QCheckBox>(*window, "groupedBox")->setChecked(true);
    auto* groups = Part<QTreeWidget>(*window, "groupTree");
    ASSERT_TRUE(groups->isVisible());
    ASSERT_GT(groups->topLevelItemCount(), 1);
    // Environment first: zaštita okoliša has the best score of all.
    QTreeWidgetItem* first = groups->topLevelItem(0);
    EXPECT_TRUE(first->text(0).startsWith(QStringLiteral("okoliš (")));
    QTreeWidgetItem* micro = first->child(0);
    EXPECT_TRUE(micro->text(0).startsWith(QStringLiteral("politika okoliša")));
    EXPECT_EQ(micro->child(0)->text(0), QStringLiteral("zaštita okoliša"));
    // Alone in its microthesaurus: marked.
    EXPECT_TRUE(micro->font(0).italic());
    // Choosing from the grouped view.
    groups->setFocus();
    groups->setCurrentItem(micro->child(0));
    key(Qt::Key_Plus);
    EXPECT_EQ(groups->topLevelItem(0)->child(0)->child(0)->text(3), QStringLiteral("odabran"));
    EXPECT_EQ(column(chosenList(), 0), QStringList{QStringLiteral("zaštita okoliša")});
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
