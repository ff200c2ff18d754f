#include "ui/platform/LazyTextLayout.h"
#include "ui/platform/RichTextView.h"
#include "ui/platform/RtfReader.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QByteArray header = "{\\rtf1\\ansi\\deff0\\viewkind1 "
                          "{\\colortbl ;\\red240\\green240\\blue240;\\red248\\green133\\blue136;}";

// `count` justified paragraphs of some 250 characters, "p<n>" starting each.
QByteArray longDocument(int count) {
    QByteArray rtf = header;
    for (int i = 0; i < count; ++i) {
        rtf += "\\par\\li200\\ri200\\sb200\\sa100\\qj\\fs22 p" + QByteArray::number(i);
        for (int w = 0; w < 25; ++w) {
            rtf += " riječ" + QByteArray::number(w) + " ";
        }
    }
    return rtf + "\\par \\par \\par}";
}

class LazyTextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<RichTextView>();
        view->resize(420, 300);
        view->show();
    }

    void load(const QByteArray& rtf) {
        ASSERT_TRUE(view->loadFromData(rtf));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    LazyTextLayout* layout() const {
        return qobject_cast<LazyTextLayout*>(view->document()->documentLayout());
    }

    // The position shown at a point of the viewport.
    int positionAt(QPoint point) const { return view->cursorForPosition(point).position(); }

    std::unique_ptr<RichTextView> view;
};

TEST_F(LazyTextLayoutTest, LaysOutOnlyWhatIsInSight) {
    load(longDocument(3000));
    ASSERT_NE(layout(), nullptr);
    EXPECT_EQ(view->document()->blockCount(), 3004);
    EXPECT_GT(layout()->laidOutCount(), 0);
    EXPECT_LT(layout()->laidOutCount(), 60);
    // The whole document can be scrolled through.
    EXPECT_GT(view->verticalScrollBar()->maximum(), 3000 * 40);
}

// Paragraphs of wide letters take far more lines than their length suggests; the selection is
// still shown where it is.
QByteArray wideDocument(int count) {
    QByteArray rtf = header;
    for (int i = 0; i < count; ++i) {
        rtf += "\\par\\fs22 p" + QByteArray::number(i);
        for (int w = 0; w < 12; ++w) {
            rtf += " WWWWMMMMWWWW";
        }
    }
    return rtf + "\\par \\par \\par}";
}

TEST_F(LazyTextLayoutTest, AFarSelectionIsScrolledIntoViewAndHitWhereItIs) {
    for (const QByteArray& rtf : {longDocument(3000), wideDocument(3000)}) {
        load(rtf);
        const int start = view->document()->find(QStringLiteral("p2500 ")).selectionStart();
        ASSERT_GT(start, 0);
        view->selectRange(start, 5);
        view->viewport()->repaint();
        EXPECT_EQ(view->textCursor().selectedText(), QStringLiteral("p2500"));
        const QRect caret = view->cursorRect();
        EXPECT_TRUE(view->viewport()->rect().contains(caret.center())) << caret.y();
        // The layout hits the characters it drew there.
        EXPECT_EQ(positionAt(caret.center()), start + 5);
        EXPECT_LT(layout()->laidOutCount(), 100);
    }
}

// Keys move through paragraphs not laid out yet as through the others: Page Down goes on, the
// caret stays in view, and Ctrl+A with a copy takes the whole text.
TEST_F(LazyTextLayoutTest, KeysAndCopyReachTheWholeDocument) {
    load(longDocument(2000));
    view->setFocus();
    int previous = view->textCursor().position();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(view->viewport(), Qt::Key_PageDown);
        view->viewport()->repaint();
        const int now = view->textCursor().position();
        EXPECT_GT(now, previous) << i;
        EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect().center())) << i;
        previous = now;
    }
    QTest::keyClick(view->viewport(), Qt::Key_End, Qt::ControlModifier);
    view->viewport()->repaint();
    EXPECT_EQ(view->textCursor().position(), view->document()->characterCount() - 1);
    EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect().center()));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
    view->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), view->document()->toPlainText());
}

TEST_F(LazyTextLayoutTest, ANewWidthKeepsTheTopLineShown) {
    load(longDocument(3000));
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    view->viewport()->repaint();
    const int top = positionAt(QPoint(0, 0));
    for (const int width : {300, 600}) {
        view->resize(width, 300);
        view->viewport()->repaint();
        const QTextBlock block = view->document()->findBlock(top);
        const QTextLine line = block.layout()->lineForTextPosition(top - block.position());
        const int shown = positionAt(QPoint(0, 0));
        EXPECT_GE(shown, block.position() + line.textStart()) << width;
        EXPECT_LE(shown, block.position() + line.textStart() + line.textLength()) << width;
    }
}

TEST_F(LazyTextLayoutTest, ScrollingUpKeepsTheTextShownInPlace) {
    load(longDocument(3000));
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    view->viewport()->repaint();
    const QPoint probe(40, 120);
    const int shown = positionAt(probe);
    const int step = bar->singleStep();
    // Paragraphs above the view are measured as they come near; what is shown only moves
    // by the step.
    for (int i = 0; i < 40; ++i) {
        const int before = positionAt(QPoint(40, 120));
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        view->viewport()->repaint();
        EXPECT_EQ(positionAt(QPoint(40, 120 + step)), before) << i;
    }
    EXPECT_NE(positionAt(probe), shown);
}

// Qt's own layout of the same document is the reference: the same lines at the same places.
TEST_F(LazyTextLayoutTest, LaysParagraphsOutAsQtsOwnLayoutDoes) {
    QByteArray rtf = header + "\\par\\li600\\ri200\\fs20 Lijevo\\par\\qc Sredina\\par\\qr Desno"
                              "\\par\\ql\\sb400\\fs44 Veliko\\par\\li0\\fi300\\sa300\\fs20 Uvuceno";
    for (int w = 0; w < 60; ++w) {
        rtf += " rije\\'e8" + QByteArray::number(w);
    }
    rtf += "\\par\\qj\\fi0";
    for (int w = 0; w < 60; ++w) {
        rtf += w % 7 == 0 ? " \\highlight2 obilje\\highlight " : " poravnano";
    }
    load(rtf + "\\par \\par \\par}");
    QTextDocument stock;
    stock.setDefaultFont(view->document()->defaultFont());
    RtfReader::read(rtf + "\\par \\par \\par}", stock);
    stock.setTextWidth(view->document()->pageSize().width());
    QAbstractTextDocumentLayout* lazy = view->document()->documentLayout();
    ASSERT_EQ(stock.blockCount(), view->document()->blockCount());
    qreal drift = 0;
    for (int n = 0; n < stock.blockCount(); ++n) {
        const QTextBlock theirs = stock.findBlockByNumber(n);
        const QTextBlock ours = view->document()->findBlockByNumber(n);
        const QRectF theirRect = stock.documentLayout()->blockBoundingRect(theirs);
        const QRectF ourRect = lazy->blockBoundingRect(ours);
        ASSERT_EQ(ours.layout()->lineCount(), theirs.layout()->lineCount()) << n;
        for (int k = 0; k < theirs.layout()->lineCount(); ++k) {
            const QRectF a = ours.layout()->lineAt(k).naturalTextRect();
            const QRectF b = theirs.layout()->lineAt(k).naturalTextRect();
            EXPECT_NEAR(a.x(), b.x(), 0.05) << n << ":" << k;
            EXPECT_NEAR(a.width(), b.width(), 0.05) << n << ":" << k;
            EXPECT_NEAR(a.y(), b.y(), 0.05) << n << ":" << k;
        }
        EXPECT_NEAR(ourRect.x(), theirRect.x(), 0.05) << n;
        // Block tops are whole pixels here: at most one pixel per block apart.
        drift = ourRect.y() - theirRect.y();
        EXPECT_GE(drift, -0.01) << n;
        EXPECT_LE(drift, n + 0.01) << n;
    }
}

TEST_F(LazyTextLayoutTest, MarksLieOverTheReadersColoursAndGoAgain) {
    load(header + "\\par Prvi \\highlight2 crveni\\highlight  red\\par Drugi red}");
    const QColor red(248, 133, 136);
    const QColor blue(0, 0, 255);
    const auto background = [&](int position) {
        const QTextCharFormat f = RtfReader::formatAt(*view->document(), position);
        return f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : QColor();
    };
    // "|Prvi crveni red|Drugi red": crveni 6..12, red 13..16, Drugi 17..22.
    QTextCharFormat mark;
    mark.setBackground(blue);
    view->markRanges({{13, 22}}, mark);
    EXPECT_EQ(background(13), blue);
    EXPECT_EQ(background(16), QColor()) << "the block break is not marked";
    EXPECT_EQ(background(17), blue);
    EXPECT_EQ(background(22), QColor());
    EXPECT_EQ(background(8), red);
    // Copying takes the marks along, as it takes the reader's colours.
    view->selectRange(13, 9);
    view->copy();
    const QString html = QApplication::clipboard()->mimeData()->html();
    EXPECT_TRUE(html.contains(QStringLiteral("#0000ff"))) << html.toStdString();
    // New marks replace the old; the reader's colours stay.
    view->markRanges({{1, 5}}, mark);
    EXPECT_EQ(background(1), blue);
    EXPECT_EQ(background(13), QColor());
    EXPECT_EQ(background(17), QColor());
    EXPECT_EQ(background(8), red);
    view->markRanges({}, mark);
    EXPECT_EQ(background(1), QColor());
    EXPECT_EQ(background(8), red);
}

// Another display mode of the same text only colours it again: the document and the lines
// of the blocks whose colours stay are kept, and the view starts again at the top.
TEST_F(LazyTextLayoutTest, ColoursAloneChangedKeepTheDocument) {
    const QByteArray plain = header + "\\par\\fs22 Prvi red\\par\\fs22 Drugi red\\par}";
    const QByteArray grey = header + "\\par\\fs22 Prvi\\cf1  \\cf0 red\\par\\fs22 Drugi red\\par}";
    load(plain);
    const QPointer<QTextDocument> shown = view->document();
    view->selectRange(10, 3);
    load(grey);
    EXPECT_EQ(view->document(), shown);
    EXPECT_FALSE(view->textCursor().hasSelection());
    const auto foreground = [&](int position) {
        return RtfReader::formatAt(*view->document(), position)
            .hasProperty(QTextFormat::ForegroundBrush);
    };
    EXPECT_TRUE(foreground(5));
    EXPECT_FALSE(foreground(11));
    load(plain);
    EXPECT_EQ(view->document(), shown);
    EXPECT_FALSE(foreground(5));
    // Another text, or another size, is another document.
    load(header + "\\par\\fs22 Prvi red\\par\\fs44 Drugi red\\par}");
    EXPECT_TRUE(shown.isNull()) << "the old document is gone";
    EXPECT_EQ(view->document()->toPlainText(), QStringLiteral("\nPrvi red\nDrugi red\n"));
    const QPointer<QTextDocument> bigger = view->document();
    load(header + "\\par\\fs22 Prvi red\\par\\fs44 Drugi redak\\par}");
    EXPECT_TRUE(bigger.isNull());
    EXPECT_TRUE(view->document()->toPlainText().contains(QStringLiteral("redak")));
}

// What a widget repainted.
class Paints : public QObject {
public:
    int count = 0;
    QRegion region;
    void clear() {
        count = 0;
        region = {};
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A new document paints the view once; marks out of sight paint nothing, marks in sight only
// the paragraph they lie in.
TEST_F(LazyTextLayoutTest, RepaintsOnlyWhatChanged) {
    Paints paints;
    view->viewport()->installEventFilter(&paints);
    load(longDocument(3000));
    QCoreApplication::processEvents();
    EXPECT_LE(paints.count, 2);
    paints.clear();
    QTextCharFormat mark;
    mark.setBackground(QColor(0, 0, 255));
    const int far = view->document()->find(QStringLiteral("p2000 ")).selectionStart();
    view->markRanges({{far, far + 5}}, mark);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    const QTextBlock second = view->document()->findBlockByNumber(2);
    view->markRanges({{second.position(), second.position() + 3}}, mark);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    const QRect block =
        view->document()->documentLayout()->blockBoundingRect(second).toAlignedRect();
    EXPECT_TRUE(block.adjusted(-1, -1, 1, 1).contains(paints.region.boundingRect()))
        << paints.region.boundingRect().y() << " " << paints.region.boundingRect().height();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
