/*
 * Frameless start-up window that stays on top, with a picture drawn in code above a progress bar.
 * The constructor registers step as the start-up progress callback and the destructor replaces it
 * with an empty one, because the callback holds a plain pointer to this window. Each call moves
 * one place along startupProfile and shows the weight found there as a percentage of the last one.
 */
#include "ui/shell/SplashForm.h"

#include "ui/platform/DisplayText.h"
#include "ui/platform/StartupProgress.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {
constexpr int clientWidth = 448;
constexpr int clientHeight = 306;
constexpr int barHeight = 17;
} // namespace

TSplashScreen::TSplashScreen(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    setFixedSize(clientWidth, clientHeight);

    aboutPicture = new QLabel(this);
    aboutPicture->setObjectName(QStringLiteral("aboutPicture"));
    aboutPicture->setGeometry(0, 0, clientWidth, clientHeight - barHeight);
    aboutPicture->setPixmap(DrawPicture());
    // The pixmap is one row taller than the label, 290 against 289, so aligning to the top hides
    // its bottom row.
    aboutPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(0, clientHeight - barHeight, clientWidth, barHeight);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    SetStartupProgress([this] { step(); });
}

TSplashScreen::~TSplashScreen() {
    SetStartupProgress({});
}

void TSplashScreen::step() {
    // Steps beyond the profile keep the last weight, so the bar stays at 100 and the array is not
    // read past its end.
    if (stepCount < static_cast<int32_t>(startupProfile.size())) {
        currentWeight = startupProfile[static_cast<std::size_t>(stepCount)];
    }
    // Integer division rounds down: the fifteenth step has weight 1022, and 102200 / 6509 gives
    // 15.
    progressBar->setValue(currentWeight * 100 / startupProfile.back());
    ++stepCount;
    if (isVisible()) {
        // Painted at once: update() would wait for the event loop, which does not run during a
        // long start-up job.
        progressBar->repaint();
    }
}

QPixmap TSplashScreen::DrawPicture() {
    QPixmap picture(clientWidth, clientHeight - barHeight + 1);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0, QColor(0, 51, 153));
    sky.setColorAt(1, QColor(0, 30, 96));
    p.fillRect(picture.rect(), sky);

    QFont mark(QStringLiteral("DejaVu Sans"));
    // Font sizes are in pixels, like the coordinates, so the text keeps its proportion to the
    // picture whatever the screen's DPI.
    mark.setPixelSize(58);
    mark.setBold(true);
    mark.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(mark);
    p.setPen(QColor(255, 204, 0));
    p.drawText(QRect(0, 34, clientWidth, 80), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("EUROVOC"));

    p.setPen(QPen(QColor(255, 204, 0), 2));
    p.drawLine(64, 120, clientWidth - 64, 120);

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(15);
    p.setFont(subtitle);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 128, clientWidth, 24), Qt::AlignHCenter,
               DisplayUtf8("Lumo · pomoć pri indeksiranju dokumenata"));

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(QColor(214, 224, 245));
    const QString notice = DisplayUtf8(
        "EUROVOC je višejezični pojmovnik Europske unije. Izdaje ga i održava Ured za "
        "publikacije Europske unije (op.europa.eu/en/web/eu-vocabularies).\n"
        "© Europska unija. Prava na pojmovnik i na njegove jezične inačice, hrvatsku i "
        "englesku, pripadaju Europskoj uniji; ponovna uporaba dopuštena je uz navođenje izvora.");
    // The notice wraps within 384 pixels (448 - 64), and its own line break is kept.
    p.drawText(QRect(32, 176, clientWidth - 64, 100), Qt::AlignHCenter | Qt::TextWordWrap, notice);
    return picture;
}
