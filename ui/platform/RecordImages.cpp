#include "ui/platform/RecordImages.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <array>

namespace {

QColor GroupColour(int group) {
    static const std::array<QColor, 6> colours = {QColor(255, 255, 255), QColor(238, 82, 82),
                                                  QColor(96, 196, 96),   QColor(190, 176, 240),
                                                  QColor(255, 222, 72),  QColor(255, 170, 206)};
    if (group == 6 || group == 12) {
        return QColor(0, 0, 0);
    }
    if (group == 0) {
        return colours[0];
    }
    return colours[static_cast<std::size_t>((group - 1) % 6 + 1)];
}

QPixmap Square(const QColor& fill, bool doubleFrame, int digit, const QColor& ink) {
    QPixmap image(recordImageSize, recordImageSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor frame(64, 64, 64);
    p.setPen(frame);
    p.setBrush(fill);
    p.drawRect(0, 0, recordImageSize - 1, recordImageSize - 1);
    if (doubleFrame) {
        p.setBrush(Qt::NoBrush);
        p.setPen(fill == QColor(0, 0, 0) ? QColor(255, 255, 255) : frame);
        p.drawRect(2, 2, recordImageSize - 5, recordImageSize - 5);
    }
    if (digit >= 0) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(digit < 10 ? 10 : 8);
        font.setBold(true);
        if (digit >= 10) {
            font.setStretch(QFont::Condensed);
        }
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(0, 0, recordImageSize, recordImageSize), Qt::AlignCenter,
                   QString::number(digit));
    }
    return image;
}

std::vector<QPixmap> Build() {
    std::vector<QPixmap> images;
    images.reserve(recordImageCount);
    images.push_back(Square(QColor(255, 255, 255), false, -1, QColor()));
    for (int group = 0; group < 13; ++group) {
        const QColor fill = GroupColour(group);
        const bool black = group == 6 || group == 12;
        const QColor ink = black ? QColor(255, 255, 255) : QColor(0, 0, 0);
        const bool doubleFrame = group >= 7;
        for (int digit = -1; digit <= 14; ++digit) {
            images.push_back(Square(fill, doubleFrame, digit, ink));
        }
    }
    QPixmap blue(recordImageSize, recordImageSize);
    blue.fill(Qt::transparent);
    {
        QPainter p(&blue);
        p.fillRect(4, 4, 8, 8, QColor(0, 0, 255));
    }
    images.push_back(blue);
    return images;
}

} // namespace

const std::vector<QPixmap>& RecordImages() {
    static const std::vector<QPixmap> images = Build();
    return images;
}

QPixmap RecordImage(int index) {
    const auto& images = RecordImages();
    if (index < 0 || index >= static_cast<int>(images.size())) {
        return QPixmap();
    }
    return images[static_cast<std::size_t>(index)];
}
