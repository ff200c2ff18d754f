// The browser on a screen of twice the pixel density: the record images in the tree and in
// the hits are drawn from their finer copies, pixel for pixel.
#include "ui/browser/EurovocWin.h"
#include "ui/platform/RecordImages.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Whether `image` lies in `shot` somewhere inside `area` (device pixels), exactly.
bool Contains(const QImage& shot, const QImage& image, const QRect& area) {
    // QImage compares unequal when the pixel formats differ, so the image is brought to ARGB32,
    // the format both callers convert their shots to.
    const QImage wanted = image.convertToFormat(QImage::Format_ARGB32);
    // Clipping to the shot keeps copy() below from reaching past its edge, where it would fill in
    // transparent pixels.
    const QRect within = area.intersected(shot.rect());
    // QRect::bottom() is top + height - 1, hence the + 1: a 32 pixel image in a row from 0 to 31
    // fits at y = 0 (32 <= 32) but not at y = 1.
    for (int y = within.top(); y + wanted.height() <= within.bottom() + 1; ++y) {
        for (int x = within.left(); x + wanted.width() <= within.right() + 1; ++x) {
            if (shot.copy(x, y, wanted.width(), wanted.height()) == wanted) {
                return true;
            }
        }
    }
    return false;
}

// Position and size are both doubled, so a row at y 18, 18 high, becomes y 36, 36 high.
QRect Device(const QRect& logical) {
    return QRect(logical.topLeft() * 2, logical.size() * 2);
}

} // namespace

TEST(SharpScreen, RecordImagesAreDrawnAtTwiceThePixels) {
    // Device() has the factor 2 built in, so its rectangles fit the grabbed shots at this ratio
    // alone.
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    QTemporaryDir work; // no default database here
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    TEurovocWinForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(
        OpenThroughDialog(Part<QAction>(form, "otvoriBazu"),
                          QStringLiteral(LUMO_TEST_DATA_DIR "/ui/browser/data/thesaurus.xml"))
            .isEmpty());
    auto* tree = Part<QTreeWidget>(form, "treeView");
    ASSERT_GT(tree->topLevelItemCount(), 0);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    const int32_t id = first->data(0, Qt::UserRole).toInt();
    const int image =
        TEurovocWinForm::imageIndexFor(form.model()->GetKind(id), form.model()->GetLevel(id));
    // A negative index cast to size_t below would lie far past the end of the images.
    ASSERT_GE(image, 0);
    const QImage treeShot =
        tree->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect row = Device(tree->visualItemRect(first));
    EXPECT_TRUE(
        Contains(treeShot, RecordImagesAt2x()[static_cast<std::size_t>(image)].toImage(), row));

    auto* search = Part<QComboBox>(form, "searchBox");
    search->setFocus();
    TypeText(search, QStringLiteral("a"));
    auto* hits = Part<QListView>(form, "resultsView");
    ASSERT_GT(hits->model()->rowCount(), 0);
    hits->doItemsLayout(); // the list would lay its rows out later
    const QImage hitShot =
        hits->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect hit = Device(hits->visualRect(hits->model()->index(0, 0)));
    bool found = false;
    // Blank squares sit at 16 * g + 1, so these are groups 0, 1, 2, 4, 6 and 10; the first hit may
    // be of any of them.
    for (const int blank : {1, 17, 33, 65, 97, 161}) { // the groups' blank squares
        found = found || Contains(hitShot, RecordImagesAt2x()[blank].toImage(), hit);
    }
    EXPECT_TRUE(found);
    QDir::setCurrent(previous);
}

int main(int argc, char** argv) {
    // Qt reads the variable while the application object is built, so it has to be set before
    // that.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
