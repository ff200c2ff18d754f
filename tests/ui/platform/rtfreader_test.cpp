/*
 * Checks that RTF bytes become the right document text, formats and colours, first through
 * RtfReader::read on a bare QTextDocument and then through a RichTextView. The reader tests put a
 * shared header with a colour table before a short body, read it, and compare block and character
 * properties at counted positions. The view tests load the same kind of input from a file or from
 * memory and look at selection, painted pixels, the clipboard and shortcut handling. Widgets need
 * a QApplication, so main creates one before any test runs.
 */
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opens the outer RTF group and leaves it open, so each body must end with its own "}". The lone
// ";" makes colour 0 the automatic one; \cf1 is then the grey and \highlight2 the pink.
const QByteArray header = "{\\rtf1\\ansi\\deff0\\viewkind1 "
                          "{\\colortbl ;\\red240\\green240\\blue240;\\red248\\green133\\blue136;}";

// The text as positions count it: one character per shown character, '|' per block break.
QString shown(const QTextDocument& doc) {
    // toPlainText would turn no-break spaces into plain ones and line separators into newlines,
    // which would hide differences the tests look for.
    QString text = doc.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('|'));
    return text;
}

// Takes the position of the character itself, so 0 is the first one. QTextCursor::charFormat
// instead describes the character before the cursor.
QTextCharFormat formatAt(const QTextDocument& doc, int position) {
    return RtfReader::formatAt(doc, position);
}

TEST(RtfReader, TextAndPositions) {
    struct Case {
        // Appended to the header as a C string, so a body ends at its first NUL.
        const char* body;
        QString expected;
    };
    const Case cases[] = {
        {"Dobar dan\\par \\par \\par}", QStringLiteral("Dobar dan|||")},
        {"\\par\\li200\\ri200\\sb200\\sa100\\fs10 Naslov\\par\\li200\\fs22 Tekst}",
         QStringLiteral("|Naslov|Tekst")},
        // Line breaks of the file are not text; tabs are.
        {"Do\r\nbar\n dan\tx}", QStringLiteral("Dobar dan\tx")},
        {"a\\{b\\}c\\\\d}", QStringLiteral("a{b}c\\d")},
        // CP1250 bytes, raw and escaped.
        {"ku\xe6"
         "e \\'e8\\'9a\\'8e}",
         QStringLiteral("kuće čšŽ")},
        // A control word's delimiter space is not text; digits after it stay.
        {"\\highlight2 2004\\highlight  x}", QStringLiteral("2004 x")},
        // Unknown words vanish; destinations vanish with everything in them.
        {"{\\*\\generator Foo 1.0;}{\\fonttbl{\\f0 Arial;}}\\foo12 a{\\*\\unknown {x} y}b}",
         QStringLiteral("ab")},
        {"\\u269?x\\uc0\\u263 y\\line z}",
         QStringLiteral("čxćy") + QChar::LineSeparator + QStringLiteral("z")},
        {"{\\b jako}{\\i  nagnuto} \\~\\-x}", QStringLiteral("jako nagnuto \u00a0x")},
        // Escaped line and paragraph breaks break the paragraph, one position each.
        {"a\\'0d\\'0ab\\u8233?c}", QStringLiteral("a||b|c")},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(RtfReader::read(header + c.body, doc)) << c.body;
        EXPECT_EQ(shown(doc), c.expected) << c.body;
    }
}

// Indents and spacing are in twips and come out as pixels at 15 twips each, so \li200 gives about
// 13.33. The body starts with \par, which leaves block 0 empty and puts A, B, C and D in blocks 1
// to 4.
TEST(RtfReader, ParagraphFormatting) {
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(header + "\\par\\li200\\ri300\\sb200\\sa100\\qc\\fs22 A"
                                         "\\par\\qr B\\par\\qj C\\par\\pard D}",
                                doc));
    ASSERT_EQ(doc.blockCount(), 5);
    const QTextBlockFormat a = doc.findBlockByNumber(1).blockFormat();
    EXPECT_NEAR(a.leftMargin(), 200 / 15.0, 0.01);
    EXPECT_NEAR(a.rightMargin(), 300 / 15.0, 0.01);
    EXPECT_NEAR(a.topMargin(), 200 / 15.0, 0.01);
    EXPECT_NEAR(a.bottomMargin(), 100 / 15.0, 0.01);
    // The mask drops any vertical alignment bits, so that only the horizontal part is compared.
    EXPECT_EQ(a.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(doc.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignJustify);
    // Paragraph settings carry over until \pard.
    EXPECT_NEAR(doc.findBlockByNumber(3).blockFormat().leftMargin(), 200 / 15.0, 0.01);
    EXPECT_EQ(doc.findBlockByNumber(4).blockFormat().leftMargin(), 0);
}

// Formats come back after others, and a file may hold a great many of them.
TEST(RtfReader, EachParagraphKeepsItsOwnFormat) {
    QByteArray body;
    std::vector<int> indents;
    for (int i = 0; i < 200; ++i) {
        // Every third paragraph is back at an earlier indent; the rest are new ones.
        const int indent = i % 3 == 0 ? 150 * (i % 4) : 15 * (i + 10);
        const bool centred = i % 5 == 0;
        // \pard resets the paragraph first, so the centring of p5 must not reach p6. The space
        // before "p" ends the control word; without it "\qcp5" would read as a different word.
        body += "\\pard\\li" + QByteArray::number(indent) + (centred ? "\\qc" : "") + " p" +
                QByteArray::number(i) + "\\par";
        indents.push_back(indent);
    }
    QTextDocument doc;
    ASSERT_TRUE(RtfReader::read(header + body + "}", doc));
    // Each of the 200 paragraphs ends in \par, so one empty block follows the last.
    ASSERT_EQ(doc.blockCount(), 201);
    for (int i = 0; i < 200; ++i) {
        const QTextBlock block = doc.findBlockByNumber(i);
        SCOPED_TRACE(block.text().toStdString());
        EXPECT_EQ(block.text(), QStringLiteral("p%1").arg(i));
        EXPECT_NEAR(block.blockFormat().leftMargin(), indents[static_cast<std::size_t>(i)] / 15.0,
                    0.01);
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  i % 5 == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
    }
}

// The letters sit at positions 0 to 9 because the spaces only end control words. \fs counts half
// points, so \fs22 is 11 pt, and the closing brace brings back the earlier size for "gh". The
// table ends at colour 2, so \cf7 has no entry.
TEST(RtfReader, CharacterFormatting) {
    QTextDocument doc;
    // "ab cd ef gh": grey, highlighted, size 11 pt, and plain again.
    ASSERT_TRUE(RtfReader::read(
        header + "\\cf1 ab\\cf0 \\highlight2 cd\\highlight {\\fs22 ef}gh\\cf7 ij}", doc));
    ASSERT_EQ(shown(doc), QStringLiteral("abcdefghij"));
    EXPECT_EQ(formatAt(doc, 0).foreground().color(), QColor(240, 240, 240));
    // Tests that the property is absent, not that it has some default colour: a format without a
    // brush leaves the colour to whatever draws the text.
    EXPECT_FALSE(formatAt(doc, 0).hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(formatAt(doc, 2).background().color(), QColor(248, 133, 136));
    EXPECT_FALSE(formatAt(doc, 2).hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_DOUBLE_EQ(formatAt(doc, 4).fontPointSize(), 11.0);
    const QTextCharFormat plain = formatAt(doc, 6);
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontPointSize));
    // A colour the table lacks is the automatic one.
    EXPECT_FALSE(formatAt(doc, 8).hasProperty(QTextFormat::ForegroundBrush));
}

// Once the input starts as RTF, read reports success whatever follows: cut-off escapes, surplus
// braces, numbers too large for an integer, or a \bin length beyond the end of the data. The NUL
// case passes its length, 11, because the C string constructor would stop at the NUL.
TEST(RtfReader, DamagedInputNeverFails) {
    const QByteArray inputs[] = {
        "{\\rtf1",
        "{\\rtf1 abc\\",
        "{\\rtf1 abc\\'4",
        "{\\rtf1 }}}}} abc {{{",
        "{\\rtf1 \\fs99999999999999999999 x\\li-99999999999 y\\bin999999999 z}",
        "{\\rtf1 \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1 x}",
        QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') +
            " ok}",
        QByteArray("{\\rtf1 a\0b}", 11),
    };
    for (const QByteArray& input : inputs) {
        QTextDocument doc;
        EXPECT_TRUE(RtfReader::read(input, doc));
    }
    // Success alone would not show that the text survived, so the deeply nested input is read
    // again. The text inside 100,000 groups and the text after them must both arrive.
    QTextDocument deep;
    RtfReader::read(QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" +
                        QByteArray(100000, '}') + " ok}",
                    deep);
    EXPECT_EQ(shown(deep), QStringLiteral("deep ok"));
}

TEST(RtfReader, RejectsWhatIsNotRtf) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    EXPECT_FALSE(RtfReader::read("plain text", doc));
    // A refused input still clears the document, so the old text does not stay behind.
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_FALSE(RtfReader::read({}, doc));
}

TEST(RichTextView, LoadsFileAndKeepsSettings) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header + "\\par Dobar dan\\par}");
    file.close();

    RichTextView view;
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view.palette().color(QPalette::Inactive, QPalette::Highlight),
              view.palette().color(QPalette::Active, QPalette::Highlight));
    ASSERT_TRUE(view.loadFromFile(path));
    // The leading \par takes position 0, so "D" is at 1 and "dan" starts at 7.
    view.selectRange(7, 3);
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("dan"));
    // Loading again loses the selection and returns to the start.
    ASSERT_TRUE(view.loadFromFile(path));
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.textCursor().position(), 0);
    // Out-of-range selections are clamped, never past the text.
    view.selectRange(5, 1000);
    // characterCount includes the final block's separator, so the last cursor position is one
    // less: 12 characters here, and the selection ends at 11.
    EXPECT_EQ(view.selectionEnd(), view.document()->characterCount() - 1);
    EXPECT_FALSE(view.loadFromFile(dir.filePath(QStringLiteral("missing.rtf"))));
    EXPECT_TRUE(view.document()->isEmpty());
}

// How many pixels of the view show `colour`.
int pixelsOf(RichTextView& view, const QColor& colour) {
    const QImage image = view.viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only exact matches count, so pixels blended at the edges of letters are left out.
            // That is why the callers compare with a loose threshold, not an exact number.
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

TEST(RichTextView, ShowsColoursAndCopiesThem) {
    const QColor highlight(248, 133, 136);
    RichTextView view;
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.loadFromData(header + "\\fs20 prvi \\highlight2 drugi\\highlight  "
                                           "{\\cf1 treci}\\par cetvrti}"));
    const int shown = pixelsOf(view, highlight);
    EXPECT_GT(shown, 50);
    // A narrower view lays the text out again; the highlight stays.
    view.resize(120, 200);
    QCoreApplication::processEvents();
    EXPECT_GT(pixelsOf(view, highlight), 50);
    ASSERT_TRUE(view.loadFromData(header + "prvi drugi}"));
    // The header still lists the pink, but no text uses it, so none may be painted.
    EXPECT_EQ(pixelsOf(view, highlight), 0);

    // A copy keeps the colours as well as the text.
    ASSERT_TRUE(view.loadFromData(header + "\\fs20 prvi \\highlight2 drugi\\highlight  "
                                           "{\\cf1 treci}\\par cetvrti}"));
    // Position 2 is the "v" of "prvi"; 14 characters reach the end of "treci", the paragraph break
    // is the 15th, and "cet" makes 18.
    view.selectRange(2, 18);
    QApplication::clipboard()->clear();
    view.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), QStringLiteral("vi drugi treci\ncet"));
    QTextDocument pasted;
    // Reading the HTML back into a document shows the formats as a program that pastes it would
    // get them. The cursor positions below lie just after the letter they test.
    pasted.setHtml(copied->html());
    EXPECT_EQ(pasted.toPlainText(), QStringLiteral("vi drugi treci\ncet"));
    QTextCursor at(&pasted);
    at.setPosition(4); // "d|rugi"
    EXPECT_EQ(at.charFormat().background().color(), highlight);
    at.setPosition(10); // "t|reci"
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(240, 240, 240));
    EXPECT_FALSE(at.charFormat().hasProperty(QTextFormat::BackgroundBrush));
    at.setPosition(1); // "v|i"
    EXPECT_FALSE(at.charFormat().hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_DOUBLE_EQ(at.charFormat().fontPointSize(), 10.0);
}

TEST(RichTextView, LeavesCommandKeysToWindowShortcuts) {
    RichTextView view;
    for (const auto& [key, mods] :
         {std::pair{Qt::Key_C, Qt::ControlModifier}, std::pair{Qt::Key_V, Qt::ControlModifier},
          std::pair{Qt::Key_F3, Qt::NoModifier}}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, mods);
        // A new event starts out accepted, so the flag is cleared first; if it is set afterwards,
        // the view claimed the key. An accepted ShortcutOverride would reach the view as a key
        // press and the window's shortcut would not run.
        override.setAccepted(false);
        QApplication::sendEvent(&view, &override);
        EXPECT_FALSE(override.isAccepted()) << key;
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
