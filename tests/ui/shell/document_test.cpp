/*
 * Drives a TDocumentForm through its menus, keys, lists and dialogs, and checks the text, formats,
 * selection and lists it then shows. The suite builds a lexicon in a temporary folder and makes
 * that folder current, since the form looks for the lexicon there; each test then starts with a
 * new form. A modal dialog's answer has to be prepared before the key or menu item that opens it,
 * while message boxes are caught by running the action inside messageFrom. Tests that change the
 * current folder must set it back, because the folder is shared by the whole suite.
 */
#include "ui/shell/Document.h"

#include "document/OpenDocument.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/LexiconLoad.h"
#include "morphology/Popuni.h"
#include "ui/browser/EurovocWin.h"
#include "ui/platform/Application.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"
#include "ui/shell/InsertPojavnica.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include <zlib.h>

namespace {

// The macro has to be a string literal, as it is joined to the folder at compile time. The closing
// slash lets fixture() append a bare name.
const QString dataDir = QStringLiteral(LUMO_TEST_DATA_DIR "/ui/shell/data/");

QString fixture(const char* name) {
    return dataDir + QString::fromLatin1(name);
}

// ISO-8859-2 bytes as the windows show them.
QString shownIso(const std::string& iso) {
    // Goes through CP1250 because the display helper takes that encoding. The two code pages put
    // letters such as š and ž at different bytes, so passing ISO bytes straight on would show
    // wrong characters.
    CStringUtils::CStringConverter toCp1250("ISO-8859-2", "CP1250");
    return FromCp1250(toCp1250.Convert(iso));
}

// The way back from shownIso: turns text as a test writes it into the ISO-8859-2 bytes that
// currentSearchText() is compared with.
std::string iso(const QString& text) {
    CStringUtils::CStringConverter fromCp1250("CP1250", "ISO-8859-2");
    return fromCp1250.Convert(ToCp1250(text));
}

// Runs `action`, answering the message box it shows; returns that box's text ("" if none).
QString messageFrom(const std::function<void()>& action) {
    // Keeps what follows the first bar, so "A|B" gives "B". Without a bar indexOf returns -1 and
    // mid(0) keeps the whole string, which is how an empty result stays empty.
    const QString shown = MessageOf(action);
    return shown.mid(shown.indexOf(QLatin1Char('|')) + 1);
}

// Answers the next search dialog with `text`, the kind and the check box, then OK.
void answerSearchDialog(const QString& text, bool lemma, bool caseSensitive) {
    // Only prepares the answer; the dialog opens later, at the caller's Ctrl+F. The lambda
    // therefore copies its values, since the parameters are gone by the time it runs.
    NextDialog<TInsertPojavnicaForm>([=](TInsertPojavnicaForm& dialog) {
        auto* edit = Part<QLineEdit>(dialog, "Edit1");
        // Selecting everything first makes the insertion replace whatever the field already holds.
        edit->selectAll();
        edit->insert(text); // typed; keyClicks knows no letters beyond ASCII
        // The box is set before the kind is clicked, and LemmaSearch depends on this order: it
        // checks that a mark made before "Lema" is chosen still counts.
        Part<QCheckBox>(dialog, "CheckBox1")->setChecked(caseSensitive);
        auto* kind = Part<QRadioButton>(dialog, lemma ? "RadioButton2" : "RadioButton1");
        // A radio button reacts only on its indicator and label, so the click goes near the left
        // edge at half height; the middle of a wide button with a short caption could miss.
        QTest::mouseClick(kind, Qt::LeftButton, {}, QPoint(6, kind->height() / 2));
        QTest::mouseClick(Part<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    });
}

// A user's double-click on a row: the first click selects it.
void doubleClickRow(TStringGrid* grid, int row) {
    // visualRect answers in the viewport's coordinates, so the clicks have to go to the viewport
    // and not to the grid itself.
    const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// The lexicon folder lives as long as the suite, the form as long as one test. Since the folder is
// also the current one, files the form writes by relative name, such as SARNA_tmp.rtf, land in it
// and remain for the tests that follow.
class DocumentWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new QTemporaryDir();
        ASSERT_TRUE(work->isValid());
        // The output name is the one the form opens from the current folder; with another name
        // here every form in the suite would fail to construct.
        BuildLexicon(
            fixture("lexicon.tsv").toStdString(),
            work->filePath(QStringLiteral("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz")).toStdString(),
            {});
        ASSERT_TRUE(QDir::setCurrent(work->path()));
    }
    static void TearDownTestSuite() {
        // Steps out of the folder first, because deleting `work` removes it from disk and the
        // process should not be left standing in a folder that is gone.
        QDir::setCurrent(QDir::tempPath());
        delete work;
    }

    void SetUp() override {
        form = std::make_unique<TDocumentForm>(nullptr, [this] { ++progressCalls; });
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        view = Part<RichTextView>(*form, "RichEdit1");
        StringGrid1 = Part<TStringGrid>(*form, "StringGrid1");
        StringGrid2 = Part<TStringGrid>(*form, "StringGrid2");
        // press() sends its keys to the widget with the focus, so tests start with it in the view.
        view->setFocus();
    }
    // Chooses the menu item `name`, as a click on it does.
    void choose(const char* name) { Part<QAction>(*form, name)->trigger(); }

    // ASSERT_TRUE leaves only this helper. After a failed opening the calling test goes on, and
    // its later expectations fail as well.
    void open(const char* name) { ASSERT_TRUE(form->openFile(fixture(name))); }

    // Reads the model from the top row down, so the result reflects the current sort order as well
    // as the words.
    QStringList column(TStringGrid* grid, int col) const {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            texts << grid->model()->index(r, col).data().toString();
        }
        return texts;
    }
    QString heading(TStringGrid* grid, int col) const {
        return grid->model()->headerData(col, Qt::Horizontal).toString();
    }
    QString selected() const { return view->textCursor().selectedText(); }
    // Keys go to the window as a user's would; a closed dialog may have left it inactive.
    void press(QKeyCombination key) {
        // While a modal dialog is open the form is left inactive, and the key goes to the dialog's
        // focused part.
        if (QApplication::activeModalWidget() == nullptr && !form->isActiveWindow()) {
            // Shortcuts go to the active window only; on a busy machine the platform's
            // activation may come late, so make it so at once.
            form->activateWindow();
            QApplication::setActiveWindow(form.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        // Nothing may hold the focus just after a window change; the view then takes the key.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : view, key.key(), key.keyboardModifiers());
    }

    // The format of the n-th occurrence of `word` in the view.
    QTextCharFormat formatOf(const QString& word, int n = 0, bool wholeWord = true) const {
        // Each search starts at the end of the match before it, so n = 0 gives the first
        // occurrence and n = 1 the second. Case counts: "Knjiga" and "knjiga" are numbered
        // separately.
        QTextCursor c(view->document());
        for (int i = 0; i <= n; ++i) {
            c = view->document()->find(
                word, c,
                QTextDocument::FindCaseSensitively |
                    (wholeWord ? QTextDocument::FindWholeWords : QTextDocument::FindFlags()));
        }
        EXPECT_FALSE(c.isNull()) << word.toStdString();
        // Looks at the last character of the match: for "kuće" at 10 to 14 that is position 13,
        // the "e". A word marked only on its stem therefore reads as not highlighted.
        return RtfReader::formatAt(*view->document(), c.selectionEnd() - 1);
    }
    // The colour is compared exactly, so this value and the form's grey have to change together.
    // The property check tells a colour that was set from the default brush of a format without
    // one.
    static bool greyed(const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) &&
               f.foreground().color() == QColor(240, 240, 240);
    }
    // The same shade marks search matches and, after "Označi leme", the stems of words, so a test
    // has to know which of the two was asked for last.
    static bool highlighted(const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::BackgroundBrush) &&
               f.background().color() == QColor(248, 133, 136);
    }

    // A pointer, so that the folder is made and removed in the suite's set-up and tear-down and
    // not at program start and exit.
    static QTemporaryDir* work;
    // Declared before `form`, whose callback raises it: members are destroyed in reverse order, so
    // the counter is still there while the form goes.
    int progressCalls = 0;
    std::unique_ptr<TDocumentForm> form;
    // The view and the grids belong to the form. A test that replaces or resets `form` must fetch
    // again the ones it goes on using.
    RichTextView* view = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TStringGrid* StringGrid2 = nullptr;
};

QTemporaryDir* DocumentWindow::work = nullptr;

TEST_F(DocumentWindow, StartsEmptyWithLexiconLoaded) {
    // One call for each step the load reports. The same 23 is expected when the lexicon loads
    // beside start-up, so both ways have to report alike.
    EXPECT_EQ(progressCalls, 23);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumo"));
    EXPECT_EQ(form->size(), QSize(838, 647));
    EXPECT_TRUE(view->document()->isEmpty());
    EXPECT_TRUE(view->isReadOnly());
    for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
        EXPECT_EQ(grid->model()->rowCount(), 0);
        // A single column until a document is opened; after that the lists have two, the word and
        // its count.
        EXPECT_EQ(grid->model()->columnCount(), 1);
    }
    EXPECT_EQ(StringGrid1->tag, 1);
    EXPECT_EQ(StringGrid2->tag, 2);
    // From right to left: StringGrid2, StringGrid1, the view.
    auto* splitter = form->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->widget(0), view);
    EXPECT_EQ(splitter->widget(1), StringGrid1);
    EXPECT_EQ(splitter->widget(2), StringGrid2);
    EXPECT_EQ(splitter->handleWidth(), 3);
    EXPECT_NE(form->findChild<QWidget*>(QStringLiteral("Splitter1")), nullptr);
    EXPECT_NE(form->findChild<QWidget*>(QStringLiteral("Splitter2")), nullptr);
}

TEST_F(DocumentWindow, MissingLexiconFailsCreation) {
    QTemporaryDir empty;
    // The form looks in the current folder, so an empty one stands for a missing lexicon.
    // EXPECT_THROW does not end the test when it fails, so the folder is set back either way, and
    // before `empty` is deleted.
    QDir::setCurrent(empty.path());
    EXPECT_THROW(TDocumentForm failing, CPopuni::FileNotFoundException);
    QDir::setCurrent(work->path());
}

// As Lumo starts: the lexicon loads beside start-up, its steps come once start-up waits for
// it, and the window then works as one that loaded it itself.
TEST_F(DocumentWindow, TakesOverALexiconLoadingBesideStartUp) {
    int calls = 0;
    // The new form is built before the assignment destroys the one from SetUp. From here the
    // fixture's old pointers are invalid, which is why the view and the second grid are fetched
    // again below.
    form = std::make_unique<TDocumentForm>(
        nullptr, [&calls] { ++calls; }, TDocumentForm::startLexiconLoad());
    // Constructing the form over a running load reports nothing; the steps are passed on in
    // finishLexicon, on the caller's turn.
    EXPECT_EQ(calls, 0);
    form->finishLexicon();
    EXPECT_EQ(calls, 23);
    form->finishLexicon(); // once only
    EXPECT_EQ(calls, 23);
    view = Part<RichTextView>(*form, "RichEdit1");
    StringGrid2 = Part<TStringGrid>(*form, "StringGrid2");
    open("styled.xml");
    EXPECT_GT(StringGrid2->model()->rowCount(), 0); // lemmas found in the lexicon

    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    // With no lexicon the failure has to come out while the form is being constructed, without any
    // call to finishLexicon.
    EXPECT_THROW(TDocumentForm(nullptr, {}, TDocumentForm::startLexiconLoad()),
                 CPopuni::FileNotFoundException);
    QDir::setCurrent(work->path());
}

TEST_F(DocumentWindow, MenusHaveTheirCaptionsAndShortcuts) {
    struct Item {
        const char* name;
        QString caption;
        QKeySequence key;
    };
    // Captions are compared letter for letter, as the menus show them. The keys are not the
    // customary ones: Ctrl+C clears the formatting and Ctrl+V copies. FormattingModesAsShown and
    // DoubleClicksSearch check that pressing them does just that.
    const Item items[] = {
        {"Otvori1", QStringLiteral("Otvori ..."), QKeySequence(QStringLiteral("Ctrl+O"))},
        {"Pronadjilemu1", QStringLiteral("Pronađi ..."), QKeySequence(QStringLiteral("Ctrl+F"))},
        {"Pronadjislijedeculemu1", QStringLiteral("Pronadi sljedeću"),
         QKeySequence(QStringLiteral("F3"))},
        {"Zasivistoprijeci1", QStringLiteral("Zasivi stop riječi"), QKeySequence()},
        {"Oznacileme1", QStringLiteral("Označi leme"), QKeySequence()},
        {"Ocistiformatiranja1", QStringLiteral("Očisti formatiranja"),
         QKeySequence(QStringLiteral("Ctrl+C"))},
        {"Oprogramu1", QStringLiteral("O programu"), QKeySequence(QStringLiteral("F1"))},
        {"Copy1", QStringLiteral("Kopiraj"), QKeySequence(QStringLiteral("Ctrl+V"))},
    };
    for (const Item& item : items) {
        auto* action = form->findChild<QAction*>(QString::fromLatin1(item.name));
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), item.caption) << item.name;
        EXPECT_EQ(action->shortcut(), item.key) << item.name;
    }
    QStringList menus;
    for (QAction* menu : form->menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Datoteka"), QStringLiteral("Pronađi"),
                                  QStringLiteral("Formatiranje"), QStringLiteral("Pomoć")}));
    EXPECT_TRUE(Part<QAction>(*form, "N1")->isSeparator());
}

TEST_F(DocumentWindow, ClosedBrowserComesBackFromTheFileMenu) {
    QAction* bringBack = Part<QAction>(*form, "PrikaziPreglednik1");
    EXPECT_EQ(bringBack->text(), QStringLiteral("Preglednik pojmovnika"));
    EXPECT_EQ(bringBack->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QMenu* file = form->menuBar()->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(bringBack));
    // No two commands of the window share a key.
    QList<QKeySequence> keys;
    // Qt treats a key shared by two active commands of a window as ambiguous and runs neither, so
    // a duplicate would silence both. Actions without a shortcut are skipped, since their empty
    // sequences would all be equal.
    for (const QAction* action : form->findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty()) {
            EXPECT_FALSE(keys.contains(action->shortcut())) << action->objectName().toStdString();
            keys << action->shortcut();
        }
    }
    press(Qt::CTRL | Qt::Key_E); // no browser yet: nothing happens

    TEurovocWinForm browser; // no database here: an empty browser
    form->setBrowser(&browser);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    EXPECT_TRUE(browser.close());
    EXPECT_FALSE(browser.isVisible());
    EXPECT_TRUE(form->isVisible());
    // The browser was the active window until it closed; press() first activates the form again,
    // without which the shortcut would not reach it.
    press(Qt::CTRL | Qt::Key_E);
    EXPECT_TRUE(browser.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&browser));
    // A minimised browser comes back too.
    browser.showMinimized();
    bringBack->trigger();
    EXPECT_FALSE(browser.isMinimized());
    // The form outlives this local browser, so it has to let go of the pointer before the browser
    // is destroyed at the end of the test.
    form->setBrowser(nullptr);
}

TEST_F(DocumentWindow, EachOpenDialogStartsWhereItsLastFileCameFrom) {
    QTemporaryDir elsewhere;
    // A copy in a second folder, so that the two openings below come from different places and the
    // remembered folder can be told apart.
    ASSERT_TRUE(QFile::copy(fixture("plain.xml"), elsewhere.filePath(QStringLiteral("plain.xml"))));
    auto* dialog = Part<QFileDialog>(*form, "OpenDialog1");
    OpenThroughDialog(Part<QAction>(*form, "Otvori1"),
                      elsewhere.filePath(QStringLiteral("plain.xml")));
    ASSERT_TRUE(form->hasDocument());
    // The next time the dialog comes up in that folder, until a file from another is chosen.
    OpenThroughDialog(Part<QAction>(*form, "Otvori1"), fixture("styled.xml"));
    // The folder is set when the dialog comes up, from the file opened before. The dialog has just
    // chosen a file in dataDir, yet it still reads `elsewhere`; only the next showing, even a
    // cancelled one, starts in dataDir.
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(elsewhere.path()).absolutePath());
    TFileDialog::setNextFileName(QString()); // the user cancels
    Part<QAction>(*form, "Otvori1")->trigger();
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dataDir).absolutePath());
    // "Izaberi EUROVOC bazu" keeps its own folder: the documents' holds no thesaurus.
    TEurovocWinForm browser;
    auto* databaseDialog = Part<QFileDialog>(browser, "openDatabaseDialog");
    TFileDialog::setNextFileName(QString());
    Part<QAction>(browser, "otvoriBazu")->trigger();
    // Before any thesaurus has been opened this dialog starts in the current folder, although
    // documents have already been opened from two others.
    EXPECT_EQ(databaseDialog->directory().absolutePath(), QDir::current().absolutePath());
    QTemporaryDir thesauri;
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMO_TEST_DATA_DIR "/ui/browser/data/thesaurus.xml"),
                            thesauri.filePath(QStringLiteral("thesaurus.xml"))));
    EXPECT_EQ(OpenThroughDialog(Part<QAction>(browser, "otvoriBazu"),
                                thesauri.filePath(QStringLiteral("thesaurus.xml"))),
              QString());
    TFileDialog::setNextFileName(QString());
    Part<QAction>(browser, "otvoriBazu")->trigger();
    EXPECT_EQ(databaseDialog->directory().absolutePath(), QDir(thesauri.path()).absolutePath());
    // Nor does the document dialog follow it.
    TFileDialog::setNextFileName(QString());
    Part<QAction>(*form, "Otvori1")->trigger();
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(dataDir).absolutePath());
}

TEST_F(DocumentWindow, CarriesTheIconAndNamesItsPartsForScreenReaders) {
    // QIcon has no comparison of its own, so both are drawn at 32 by 32 and the pixels compared.
    // Two null icons would also compare equal as empty images, hence the check for null that
    // follows.
    EXPECT_EQ(form->windowIcon().pixmap(QSize(32, 32)).toImage(),
              ApplicationIcon().pixmap(QSize(32, 32)).toImage());
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(view->accessibleName(), QStringLiteral("Tekst dokumenta"));
    EXPECT_EQ(StringGrid1->accessibleName(), QStringLiteral("Različnice i njihove frekvencije"));
    EXPECT_EQ(StringGrid2->accessibleName(), QStringLiteral("Leme i njihove frekvencije"));
}

TEST_F(DocumentWindow, CommandsWithoutDocumentDoNothing) {
    // All the commands run inside one messageFrom, so a box from any of them would show up in
    // `none`. No answer is prepared for Ctrl+F either, because without a document the search
    // dialog must not open.
    const QString none = messageFrom([&] {
        choose("Zasivistoprijeci1");
        choose("Oznacileme1");
        choose("Ocistiformatiranja1");
        press(Qt::Key_F3);
        press(Qt::CTRL | Qt::Key_F);
        QTest::mousePress(StringGrid1->heading()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(StringGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(StringGrid2->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    });
    EXPECT_EQ(none, QString());
    EXPECT_TRUE(view->document()->isEmpty());
    EXPECT_EQ(StringGrid1->model()->rowCount(), 0);
}

TEST_F(DocumentWindow, OpensThroughTheDialog) {
    EXPECT_EQ(Part<QFileDialog>(*form, "OpenDialog1")->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(Part<QFileDialog>(*form, "OpenDialog1")->directory().absolutePath(),
              QDir::current().absolutePath());
    // An empty string back from the helper means that the opening showed no message box.
    EXPECT_EQ(OpenThroughDialog(Part<QAction>(*form, "Otvori1"), fixture("styled.xml")), QString());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("EUROVOC Sarna :: ") +
                                       QDir::toNativeSeparators(fixture("styled.xml")));
    EXPECT_TRUE(view->document()->toPlainText().contains(QStringLiteral("Knjiga o kući")));
    // Opening a document also writes this file, by relative name, so it is looked for in the
    // current folder, which is the suite's own.
    EXPECT_TRUE(QFile::exists(QStringLiteral("SARNA_tmp.rtf")));
}

TEST_F(DocumentWindow, OpensACompressedDocumentAsThePlainOne) {
    EXPECT_TRUE(Part<QFileDialog>(*form, "OpenDialog1")
                    ->nameFilters()
                    .contains(QStringLiteral("Kompresirani Xml dokumenti (*.xml.gz)")));
    // The plain file is opened first and its text and lists kept as the measure for the packed
    // one.
    open("styled.xml");
    const QString text = view->document()->toPlainText();
    const QStringList forms = column(StringGrid1, 0);
    const QStringList lemmas = column(StringGrid2, 0);
    QFile plain(fixture("styled.xml"));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray xml = plain.readAll();
    const QString packed = work->filePath(QStringLiteral("styled.xml.gz"));
    // The packed copy is made here from the fixture's own bytes, so the two can never drift apart,
    // and it goes into the suite's folder, which is deleted at the end.
    gzFile out = gzopen(packed.toStdString().c_str(), "wb");
    gzwrite(out, xml.constData(), static_cast<unsigned>(xml.size()));
    gzclose(out);
    EXPECT_EQ(OpenThroughDialog(Part<QAction>(*form, "Otvori1"), packed), QString());
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("EUROVOC Sarna :: ") + QDir::toNativeSeparators(packed));
    EXPECT_EQ(view->document()->toPlainText(), text);
    EXPECT_EQ(column(StringGrid1, 0), forms);
    EXPECT_EQ(column(StringGrid2, 0), lemmas);
}

TEST_F(DocumentWindow, ListsAndTheirSortOrders) {
    open("styled.xml");
    TStringGrid* forms = StringGrid1;
    TStringGrid* lemmas = StringGrid2;
    EXPECT_EQ(heading(forms, 0), QStringLiteral("Različnica"));
    EXPECT_EQ(heading(forms, 1), QStringLiteral("Frekvencija"));
    EXPECT_EQ(heading(lemmas, 0), QStringLiteral("Lema"));
    EXPECT_EQ(heading(lemmas, 1), QStringLiteral("Frekvencija"));
    // The list holds lower-cased forms the lexicon knows. "Knjiga", "knjiga" and "KNJIGA" share
    // one row, which is where its count of 5 comes from, while "je" and "2004" have no row.
    const QStringList alphabetical{
        QStringLiteral("dan"),  QStringLiteral("dobar"),   QStringLiteral("knjiga"),
        QStringLiteral("kuća"), QStringLiteral("kuće"),    QStringLiteral("kući"),
        QStringLiteral("ovo"),  QStringLiteral("pisanje"), QStringLiteral("pisati")};
    EXPECT_EQ(column(forms, 0), alphabetical);
    EXPECT_EQ(column(forms, 1),
              (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("5"),
                           QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    // Most frequent first; equal counts in reverse alphabetical order.
    EXPECT_EQ(column(lemmas, 0),
              (QStringList{QStringLiteral("knjiga"), QStringLiteral("kuć(a|e)"),
                           QStringLiteral("pisati,pisanje"), QStringLiteral("ovaj"),
                           QStringLiteral("dobar"), QStringLiteral("dan")}));
    // A lemma's count is the sum of its forms in the first list: kuća 2, kuće 1 and kući 1 make 4
    // for kuć(a|e), and pisati 1 with pisanje 1 makes 2. Both count columns add up to 14.
    EXPECT_EQ(column(lemmas, 1),
              (QStringList{QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("2"),
                           QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));

    // Any button on a heading sorts; the first click on a column sorts it descending.
    const int countX = forms->columnWidth(0) + 5;
    QTest::mousePress(forms->heading()->viewport(), Qt::RightButton, {}, QPoint(countX, 5));
    // Equal counts fall in reverse alphabetical order here too: after knjiga with 5 and kuća with
    // 2, the words counted once run from pisati back to dan.
    EXPECT_EQ(
        column(forms, 0),
        (QStringList{QStringLiteral("knjiga"), QStringLiteral("kuća"), QStringLiteral("pisati"),
                     QStringLiteral("pisanje"), QStringLiteral("ovo"), QStringLiteral("kući"),
                     QStringLiteral("kuće"), QStringLiteral("dobar"), QStringLiteral("dan")}));
    QTest::mousePress(forms->heading()->viewport(), Qt::LeftButton, {}, QPoint(countX, 5));
    // A second press on the same column turns the whole order round, ties included, so dan is now
    // first and knjiga last.
    EXPECT_EQ(column(forms, 0).first(), QStringLiteral("dan"));
    EXPECT_EQ(column(forms, 0).last(), QStringLiteral("knjiga"));
    // Coming back to the word column counts as a first press again, so it sorts descending and
    // gives the opening order reversed.
    QTest::mousePress(forms->heading()->viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    QStringList reversed = alphabetical;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(column(forms, 0), reversed);
    // A press below the heading row sorts nothing.
    QTest::mouseClick(forms->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(column(forms, 0), reversed);

    // By lemma, descending. This list opened sorted by its counts, so the word column has not been
    // pressed before.
    QTest::mousePress(lemmas->heading()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(column(lemmas, 0),
              (QStringList{QStringLiteral("pisati,pisanje"), QStringLiteral("ovaj"),
                           QStringLiteral("kuć(a|e)"), QStringLiteral("knjiga"),
                           QStringLiteral("dobar"), QStringLiteral("dan")}));
}

TEST_F(DocumentWindow, SortArrowShowsOrder) {
    open("styled.xml");
    QApplication::processEvents();
    // Red at the triangle's point side: up means red low at the sides, down high at the sides.
    auto arrowAt = [](TStringGrid* grid, int col) {
        // Both probes are 13 pixels left of the column's right edge: a column starting at 100 and
        // 80 wide is probed at x = 167. Red at y = 10 alone reads as up, red at y = 7 alone as
        // down, anything else as none. Image pixels are taken as equal to widget pixels, so the
        // numbers hold at a display scale of 1.
        const QImage image = grid->heading()->viewport()->grab().toImage();
        const int r =
            grid->heading()->sectionViewportPosition(col) + grid->heading()->sectionSize(col);
        const auto red = [&](int x, int y) { return image.pixelColor(x, y) == QColor(255, 0, 0); };
        if (red(r - 13, 10) && !red(r - 13, 7)) {
            return QStringLiteral("up");
        }
        if (red(r - 13, 7) && !red(r - 13, 10)) {
            return QStringLiteral("down");
        }
        return QStringLiteral("none");
    };
    // The forms open in ascending word order and the lemmas in descending count order, so the two
    // arrows point opposite ways.
    EXPECT_EQ(arrowAt(StringGrid1, 0), QStringLiteral("up"));
    EXPECT_EQ(arrowAt(StringGrid1, 1), QStringLiteral("none"));
    EXPECT_EQ(arrowAt(StringGrid2, 1), QStringLiteral("down"));
    EXPECT_EQ(arrowAt(StringGrid2, 0), QStringLiteral("none"));
    QTest::mousePress(StringGrid1->heading()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(arrowAt(StringGrid1, 0), QStringLiteral("down"));
}

TEST_F(DocumentWindow, HeadingsAndArrowsWholeAtTheDefaultSize) {
    open("styled.xml");
    QApplication::processEvents();
    const auto checkBothColumns = [&](TStringGrid* grid) {
        TWordListHeader* header = grid->heading();
        for (int col : {0, 1}) {
            SCOPED_TRACE(grid->objectName().toStdString() + " column " + std::to_string(col));
            // The arrow is drawn in the sorted column only, so the column is pressed first unless
            // it already is the sorted one; another press there would merely reverse it.
            if (header->sortColumn != col) {
                const int x = header->sectionViewportPosition(col) + 3;
                QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
                QApplication::processEvents();
            }
            // Checked fatally, because the arrow looked for below would be missing if the press
            // had not taken effect. It ends this lambda, not the whole test.
            ASSERT_EQ(header->sortColumn, col);
            // Nothing lies beyond the grid's right edge.
            EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
            const int right = header->sectionViewportPosition(col) + header->sectionSize(col);
            EXPECT_LE(right, header->viewport()->width());
            // The heading's text has room left of the arrow.
            const QString text = heading(grid, col);
            const int margin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin);
            // The text needs its own width, a margin on both sides and 18 pixels for the arrow:
            // with a text 70 wide and a margin of 4 the section has to be at least 96.
            EXPECT_GE(header->sectionSize(col),
                      header->fontMetrics().horizontalAdvance(text) + 2 * margin + 18)
                << text.toStdString();
            // The arrow is on screen.
            const QImage image = header->viewport()->grab().toImage();
            // Counts red pixels in a box 12 wide and 7 high beside the right edge, 84 in all. More
            // than 10 means the arrow is really drawn there; its direction is
            // SortArrowShowsOrder's matter.
            int red = 0;
            for (int x = right - 16; x < right - 4; ++x) {
                for (int y = 5; y < 12; ++y) {
                    red += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
                }
            }
            EXPECT_GT(red, 10);
        }
    };
    for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
        checkBothColumns(grid);
    }
    // More rows than the grid shows: the scroll bar takes its share of the width.
    form->resize(form->width(), 120);
    QApplication::processEvents();
    for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
        // Makes sure the window really became low enough. Without visible scroll bars the second
        // round would only repeat the first.
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
        checkBothColumns(grid);
    }
}

TEST_F(DocumentWindow, DocumentWithoutKnownWordsHasEmptyLists) {
    open("unknown.xml");
    EXPECT_EQ(StringGrid1->model()->rowCount(), 0);
    EXPECT_EQ(StringGrid2->model()->rowCount(), 0);
    // The headings are filled in even when there are no rows, so an opened document without known
    // words differs from the empty window at the start.
    EXPECT_EQ(heading(StringGrid1, 0), QStringLiteral("Različnica"));
    EXPECT_EQ(messageFrom([&] {
                  QTest::mouseDClick(StringGrid1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
              }),
              QString());
}

TEST_F(DocumentWindow, FormattingModesAsShown) {
    open("styled.xml");
    // Taken before any mode is chosen, so that the grey found next is known to come from the
    // command.
    EXPECT_FALSE(greyed(formatOf(QStringLiteral("je"))));

    choose("Zasivistoprijeci1");
    EXPECT_TRUE(greyed(formatOf(QStringLiteral("je"))));      // unknown (too short)
    EXPECT_TRUE(greyed(formatOf(QStringLiteral("2004"))));    // unknown
    EXPECT_FALSE(greyed(formatOf(QStringLiteral("knjiga")))); // known
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("knjiga"))));

    // "kuće": the part it shares with its pattern kuć{a|e} is marked, the ending is not.
    choose("Oznacileme1");
    QTextCursor c = view->document()->find(QStringLiteral("kuće"));
    ASSERT_FALSE(c.isNull());
    // Two past the start is the "ć", the last letter of the shared "kuć"; the character before the
    // end is the "e", which belongs to the ending.
    EXPECT_TRUE(highlighted(RtfReader::formatAt(*view->document(), c.selectionStart() + 2)));
    EXPECT_FALSE(highlighted(RtfReader::formatAt(*view->document(), c.selectionEnd() - 1)));
    // The modes replace each other: marking the lemmas takes away the grey of the stop words.
    EXPECT_FALSE(greyed(formatOf(QStringLiteral("je"))));

    // Ctrl+C clears the formatting instead of copying.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    // Greys the stop words again, so that the key has something to clear.
    choose("Zasivistoprijeci1");
    view->setFocus();
    view->selectRange(1, 6);
    press(Qt::CTRL | Qt::Key_C);
    EXPECT_FALSE(greyed(formatOf(QStringLiteral("je"))));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    // The menu item on a view that is already clear must leave it clear.
    choose("Ocistiformatiranja1");
    EXPECT_FALSE(greyed(formatOf(QStringLiteral("je"))));
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("kuće"))));
}

TEST_F(DocumentWindow, ParagraphsAndStylesReachTheView) {
    open("styled.xml");
    const QTextDocument* doc = view->document();
    const QTextBlock heading =
        doc->findBlock(doc->find(QStringLiteral("Knjiga o kući")).selectionStart());
    // The white space after the heading's element belongs to it; the XML's line break does not.
    EXPECT_EQ(heading.text(), QStringLiteral("Knjiga o kući  "));
    EXPECT_EQ(heading.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // RTF gives font sizes in half points, so 22 there is 11 points here.
    EXPECT_DOUBLE_EQ(formatOf(QStringLiteral("Knjiga")).fontPointSize(), 11.0); // \fs22
    // The span stays inside its paragraph; the XML's line breaks are gone.
    const QTextBlock body =
        doc->findBlock(doc->find(QStringLiteral("KNJIGA"), 0, QTextDocument::FindCaseSensitively)
                           .selectionStart());
    // Runs of spaces are kept as they stand, and only line breaks are dropped; the gaps in the
    // expected text are therefore part of the check.
    EXPECT_TRUE(body.text().startsWith(
        QStringLiteral("Dobar dan, ovo je knjiga      i KNJIGA o kuće i      kuća.")))
        << body.text().toStdString();
    EXPECT_EQ(body.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

TEST_F(DocumentWindow, ViewCharactersMatchTheWriter) {
    // Every token lands in the view exactly where the writer says it does.
    for (const char* name : {"styled.xml", "plain.xml", "unknown.xml"}) {
        open(name);
        // Each mode formats the text anew, so the positions are checked after every one of them:
        // formatting must not add, drop or move a character.
        for (const char* mode : {"Ocistiformatiranja1", "Zasivistoprijeci1", "Oznacileme1"}) {
            choose(mode);
            // The raw text leaves special characters such as no-break spaces as they are, while
            // toPlainText would replace them and the comparison with the tree's text could fail.
            const QString text = view->document()->toRawText();
            for (const auto& [node, offset] : form->writer()->viewPositions()) {
                QString expected = shownIso(std::string(form->shownDocument()->tree().text(node)));
                // The view drops the line breaks inside a text, so they are taken out of the
                // expected string before its length is used to cut the piece out.
                expected.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
                EXPECT_EQ(text.mid(offset, expected.size()), expected) << name << " at " << offset;
            }
        }
    }
}

TEST_F(DocumentWindow, WordFormSearchSelectsEachMatchAndWraps) {
    open("styled.xml");
    view->setFocus();
    answerSearchDialog(QStringLiteral("KNJIGA"), false, false);
    press(Qt::CTRL | Qt::Key_F);
    // With the case box off, the text is lower-cased before it is kept.
    EXPECT_EQ(form->currentSearchText(), "knjiga");
    // Heading, body, the inline element, the next paragraph, its last word, then around.
    const QStringList expected{QStringLiteral("Knjiga"), QStringLiteral("knjiga"),
                               QStringLiteral("KNJIGA"), QStringLiteral("Knjiga"),
                               QStringLiteral("knjiga"), QStringLiteral("Knjiga")};
    QList<int> starts;
    for (int i = 0; i < expected.size(); ++i) {
        // Ctrl+F has already selected the first match, so the six expected selections take only
        // five presses of F3.
        if (i > 0) {
            press(Qt::Key_F3);
        }
        EXPECT_EQ(selected(), expected[i]) << i;
        starts << view->selectionStart();
    }
    // The sixth selection is the first again. The five before it must lie at rising positions,
    // which proves them distinct matches where the words alone, "Knjiga" and "knjiga" twice each,
    // could not.
    EXPECT_EQ(starts.first(), starts.last());
    for (int i = 1; i < 5; ++i) {
        EXPECT_GT(starts[i], starts[i - 1]);
    }
    // Every match is highlighted, whatever its case.
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("KNJIGA"))));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("Knjiga"), 1)));
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("Dobar"))));

    // A word that begins exactly at the caret is found.
    view->selectRange(starts[2], 0);
    press(Qt::Key_F3);
    EXPECT_EQ(view->selectionStart(), starts[2]);
}

TEST_F(DocumentWindow, CaseSensitiveAndSingleMatches) {
    open("styled.xml");
    // Only two words are written with a capital first letter alone, so F3 gives the second of them
    // and then comes round to the first.
    answerSearchDialog(QStringLiteral("Knjiga"), false, true);
    press(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(selected(), QStringLiteral("Knjiga"));
    const int first = view->selectionStart();
    press(Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("Knjiga"));
    EXPECT_GT(view->selectionStart(), first);
    press(Qt::Key_F3);
    EXPECT_EQ(view->selectionStart(), first);
    // Capitals match nothing in the highlighting, which compares lower-cased forms.
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("Knjiga"))));

    // The last word of the heading, found once: F3 selects it again.
    answerSearchDialog(QStringLiteral("kući"), false, false);
    press(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(selected(), QStringLiteral("kući"));
    const int only = view->selectionStart();
    press(Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("kući"));
    EXPECT_EQ(view->selectionStart(), only);
}

TEST_F(DocumentWindow, LemmaSearch) {
    open("styled.xml");
    answerSearchDialog(QStringLiteral("KUĆA"), true, false);
    press(Qt::CTRL | Qt::Key_F);
    // Kind 2 is a search by lemma; a double-click on a word form gives kind 1 in
    // DoubleClicksSearch.
    EXPECT_EQ(form->currentSearchKind(), 2);
    EXPECT_EQ(form->currentSearchText(), iso(QStringLiteral("kuća")));
    QStringList found;
    // Notes the selection before each press, so the first entry is what Ctrl+F found. There are
    // four matches, and the fifth entry is the heading's "kući" again.
    for (int i = 0; i < 5; ++i) {
        found << selected();
        press(Qt::Key_F3);
    }
    EXPECT_EQ(found,
              (QStringList{QStringLiteral("kući"), QStringLiteral("kuće"), QStringLiteral("kuća"),
                           QStringLiteral("kuća"), QStringLiteral("kući")}));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("kuće"))));
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("knjiga"))));

    // A check mark set before choosing "Lema" still counts: the text is not lower-cased.
    const QString message = messageFrom([&] {
        answerSearchDialog(QStringLiteral("KUĆA"), true, true);
        press(Qt::CTRL | Qt::Key_F);
    });
    EXPECT_EQ(form->currentSearchText(), iso(QStringLiteral("KUĆA")));
    EXPECT_EQ(message, QStringLiteral("Lema nije pronadena!"));
}

TEST_F(DocumentWindow, NotFoundLeavesTheViewAlone) {
    open("styled.xml");
    answerSearchDialog(QStringLiteral("dobar"), false, false);
    press(Qt::CTRL | Qt::Key_F);
    const int at = view->selectionStart();
    // Words the lexicon does not know are never found.
    const QString message = messageFrom([&] {
        answerSearchDialog(QStringLiteral("2004"), false, false);
        press(Qt::CTRL | Qt::Key_F);
    });
    EXPECT_EQ(message, QStringLiteral("Pojavnica nije pronadena!"));
    // A failed search moves nothing: the selection, its position and the highlighting all remain
    // those of the search for "dobar".
    EXPECT_EQ(selected(), QStringLiteral("Dobar"));
    EXPECT_EQ(view->selectionStart(), at);
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("Dobar"))));

    // "Odustani" changes nothing.
    NextDialog<TInsertPojavnicaForm>([](TInsertPojavnicaForm& dialog) {
        Part<QLineEdit>(dialog, "Edit1")->insert(QStringLiteral("kuća"));
        QTest::mouseClick(Part<QPushButton>(dialog, "Button2"), Qt::LeftButton);
    });
    press(Qt::CTRL | Qt::Key_F);
    // The failed "2004" was kept as the current search text, and the "kuća" typed into the
    // cancelled dialog was not.
    EXPECT_EQ(form->currentSearchText(), "2004");
    EXPECT_EQ(view->selectionStart(), at);
}

TEST_F(DocumentWindow, DoubleClicksSearch) {
    open("styled.xml");
    TStringGrid* forms = StringGrid1;
    // Row 3 of the alphabetical list, after dan, dobar and knjiga. The rows in this test rely on
    // the order the lists have just after opening.
    doubleClickRow(forms, 3);
    EXPECT_EQ(form->currentSearchKind(), 1);
    EXPECT_EQ(form->currentSearchText(), iso(QStringLiteral("kuća")));
    EXPECT_EQ(selected(), QStringLiteral("kuća"));

    // The lemma row shows "kuć(a|e)" and searches its pattern.
    TStringGrid* lemmas = StringGrid2;
    doubleClickRow(lemmas, 1);
    EXPECT_EQ(form->currentSearchKind(), 2);
    EXPECT_EQ(form->currentSearchText(), iso(QStringLiteral("kuć{a|e}")));
    // It goes on from the selection (the first "kuća."): next "{kuća}", then around to the heading.
    EXPECT_EQ(selected(), QStringLiteral("kuća"));
    press(Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("kući"));
    // Every word the pattern's search finds is highlighted, and nothing else.
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("kući"))));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("kuće"))));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("kuća"))));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("kuća"), 1)));
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("knjiga"))));
    // Two kinds of brackets are shown differently: kuć{a|e} appears as "kuć(a|e)", while
    // pis[ati|anje] is written out as pis + ati and pis + anje, joined by a comma. The search
    // always gets the pattern, not the shown text.
    doubleClickRow(lemmas, 2); // "pisati,pisanje"
    EXPECT_EQ(form->currentSearchText(), "pis[ati|anje]");
    EXPECT_EQ(selected(), QStringLiteral("pisati"));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("pisati"))));
    EXPECT_TRUE(highlighted(formatOf(QStringLiteral("pisanje"))));
    // The new search replaces the old highlighting and does not add to it.
    EXPECT_FALSE(highlighted(formatOf(QStringLiteral("kuće"))));
    // Searches from "pisati" onwards and comes round to the heading, so "kući" is what the copy
    // below has to find selected.
    doubleClickRow(lemmas, 1);

    // Ctrl+V copies the selection.
    view->setFocus();
    press(Qt::CTRL | Qt::Key_V);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kući"));
}

TEST_F(DocumentWindow, SearchSurvivesOpeningAnotherDocument) {
    open("styled.xml");
    answerSearchDialog(QStringLiteral("knjiga"), false, false);
    press(Qt::CTRL | Qt::Key_F);
    open("plain.xml");
    // Opening drops the selection but keeps the search text, so F3 works on the new document
    // without asking again.
    EXPECT_FALSE(view->textCursor().hasSelection());
    press(Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("knjiga"));
    press(Qt::Key_F3);
    EXPECT_EQ(selected(), QStringLiteral("knjiga"));
    // Without this, a missing phrase would give -1 + 6 = 5 below, a number that looks like a real
    // position.
    EXPECT_NE(view->document()->toPlainText().indexOf(QStringLiteral("kuće, knjiga")), -1);
    // "kuće, " is six characters, so this is where the word after the comma starts: the second F3
    // moved on to another match with the same text.
    EXPECT_EQ(view->selectionStart(),
              view->document()->toRawText().indexOf(QStringLiteral("kuće, knjiga")) + 6);
}

// The document a new one replaces is freed aside; the window shows only the new one's words,
// and closing right after an open waits for the freeing.
TEST_F(DocumentWindow, OpeningInTurnShowsOnlyTheLastDocument) {
    open("plain.xml");
    const QStringList plainForms = column(StringGrid1, 0);
    const QString plainText = view->document()->toPlainText();
    // Four replacements without a pause, ending on the document opened first, so that its words
    // and text are the measure; anything left over from styled.xml would show.
    for (const char* name : {"styled.xml", "plain.xml", "styled.xml", "plain.xml"}) {
        open(name);
    }
    EXPECT_EQ(column(StringGrid1, 0), plainForms);
    EXPECT_EQ(view->document()->toPlainText(), plainText);
    open("styled.xml");
    // Destroys the form directly after the last replacement. The fixture's view and grid pointers
    // are invalid from here on.
    form.reset();
}

TEST_F(DocumentWindow, FailedOpeningKeepsThePreviousDocument) {
    open("styled.xml");
    const QString title = form->windowTitle();
    const QString text = view->document()->toPlainText();
    const QStringList forms = column(StringGrid1, 0);
    const struct {
        const char* name;
        QString cause;
    } failures[] = {
        {"broken.xml", QStringLiteral("Dokument se ne može pročitati: nije ispravan XML (redak ")},
        {"missing.xml", QStringLiteral("Dokument se ne može pročitati. Datoteka ne postoji.")},
    };
    for (const auto& [name, cause] : failures) {
        // Both are demanded: openFile returns false, and the user gets a box naming the file and
        // the cause.
        const QString message = messageFrom([&] { EXPECT_FALSE(form->openFile(fixture(name))); });
        EXPECT_TRUE(message.contains(fixture(name))) << message.toStdString();
        EXPECT_TRUE(message.contains(cause)) << message.toStdString();
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(view->document()->toPlainText(), text);
        EXPECT_EQ(column(StringGrid1, 0), forms);
    }
    // Lists, modes and search all still work on the previous document.
    choose("Zasivistoprijeci1");
    EXPECT_TRUE(greyed(formatOf(QStringLiteral("je"))));
    // Row 2 is knjiga, and the search finds the heading's capitalised "Knjiga". The lists and the
    // search thus still belong to the document opened before the failures.
    doubleClickRow(StringGrid1, 2);
    EXPECT_EQ(selected(), QStringLiteral("Knjiga"));
    EXPECT_EQ(form->documentFileName(), fixture("styled.xml"));
}

TEST_F(DocumentWindow, UnwritableRtfFileIsReported) {
    open("plain.xml");
    // A directory in the file's place: the file cannot be replaced.
    ASSERT_TRUE(QFile::remove(QStringLiteral("SARNA_tmp.rtf")));
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("SARNA_tmp.rtf")));
    // open() also demands that openFile returns true: the file that cannot be written is reported,
    // but the document still counts as opened.
    const QString message = messageFrom([&] { open("styled.xml"); });
    // Removed before the expectations, so that later tests can write the file again whatever the
    // outcome here.
    QDir().rmdir(QStringLiteral("SARNA_tmp.rtf"));
    EXPECT_TRUE(message.contains(QStringLiteral("SARNA_tmp.rtf"))) << message.toStdString();
    // The view shows the new document, not what it showed before.
    EXPECT_TRUE(view->document()->toPlainText().contains(QStringLiteral("Knjiga o kući")));
    answerSearchDialog(QStringLiteral("knjiga"), false, false);
    press(Qt::CTRL | Qt::Key_F);
    EXPECT_EQ(selected(), QStringLiteral("Knjiga"));
}

} // namespace

// The application object has to exist before the first test shows a form, so it is made ahead of
// RUN_ALL_TESTS and lives until that returns.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
