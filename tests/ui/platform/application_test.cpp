// The application object as Lumo starts it: Qt's own texts in Croatian, the program's icon.
#include "ui/platform/Application.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSettings>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool CroatianInstalled() {
    return QFileInfo::exists(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                 .filePath(QStringLiteral("qtbase_hr.qm")));
}

} // namespace

TEST(Application, StandardButtonsSpeakCroatian) {
    if (!CroatianInstalled()) {
        GTEST_SKIP() << "Qt's Croatian translation (qt6-translations-l10n) is not installed";
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Lumo"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Without the translation these read "&Yes", "&No" and "Cancel".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Da"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Ne"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Odustani"));
}

TEST(Application, FileDialogsNameFoldersInCroatian) {
    if (!CroatianInstalled()) {
        GTEST_SKIP() << "Qt's Croatian translation (qt6-translations-l10n) is not installed";
    }
    // The "Vrsta" column of the open dialogs; without the fallback it reads "Folder".
    const QFileIconProvider icons;
    EXPECT_EQ(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("Mapa"));
    // Texts of other contexts are left to the catalogue itself.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "no such text"),
              QStringLiteral("no such text"));
}

TEST(Application, FileTypesInCroatianWhateverTheDesktop) {
    // The desktop here may be English or have no language at all.
    EXPECT_EQ(QLocale().language(), QLocale::Croatian);
    EXPECT_EQ(QLocale().toString(2.5), QStringLiteral("2,5"));
    if (!QFileInfo::exists(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"))) {
        GTEST_SKIP() << "the shared file type database (shared-mime-info) is not installed";
    }
    // The "Vrsta" of a file of no known type, such as a database's .mst; without the
    // default locale it reads "unknown".
    const QMimeType type =
        QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream"));
    EXPECT_EQ(type.comment(), QStringLiteral("Nepoznato"));
}

TEST(Application, CarriesTheProgramsIconAtItsSizes) {
    const QIcon icon = QApplication::windowIcon();
    for (const int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // Drawn, not an empty square: its middle is opaque.
        EXPECT_EQ(image.pixelColor(size / 2, size / 2).alpha(), 255) << size;
    }
}

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(Application, QtArgumentsAreLeftOutOfTheProgramsOwn) {
    struct Case {
        std::vector<const char*> given;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {{"Lumo"}, {"Lumo"}},
        {{"Lumo", "-platform", "offscreen"}, {"Lumo"}},
        {{"Lumo", "--platform", "offscreen", "--version"}, {"Lumo", "--version"}},
        {{"Lumo", "-style=fusion", "-reverse", "-stylesheet", "a.qss"}, {"Lumo"}},
        // Not Qt's: left for the program to call wrong usage.
        {{"Lumo", "--bogus", "-platformx", "file.xml"},
         {"Lumo", "--bogus", "-platformx", "file.xml"}},
        {{"Lumo", "--message", "-platform"}, {"Lumo", "--message"}},
        {{"Lumo", "-", "--", "-geometry"}, {"Lumo", "-", "--"}},
        // A value-taking option at the end takes nothing.
        {{"Lumo", "-display"}, {"Lumo"}},
    };
    for (const Case& c : cases) {
        const std::vector<const char*> kept =
            WithoutQtArguments(static_cast<int>(c.given.size()), c.given.data());
        EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end()), c.kept) << c.given.back();
    }
}

TEST(Application, TestsKeepQtsStateFileOutOfTheUsersHome) {
    // Where a file dialog keeps its history: the tests' own home in the build tree.
    const QString buildTree = QString::fromUtf8(LUMO_BINARY_DIR);
    EXPECT_TRUE(QDir::homePath().startsWith(buildTree)) << QDir::homePath().toStdString();
    const QSettings qtState(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_TRUE(qtState.fileName().startsWith(buildTree)) << qtState.fileName().toStdString();
}
