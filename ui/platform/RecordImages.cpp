/*
 * Paints the record images in code and hands them out by index. Build draws one list per scale,
 * and the order in which it appends images is the numbering that RecordImageIndex computes, so the
 * two must change together. Each list is made on first use and kept, and RecordIcon pairs the two
 * lists entry by entry.
 */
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
    // The black groups must return before the table is used: the formula below would give 6 for
    // them, one past its last entry. Groups 7 to 11 wrap to 1 to 5, as (7 - 1) % 6 + 1 = 1.
    if (group == 6 || group == 12) {
        return QColor(0, 0, 0);
    }
    if (group == 0) {
        return colours[0];
    }
    return colours[static_cast<std::size_t>((group - 1) % 6 + 1)];
}

// Drawn in 16 x 16 coordinates; `scale` device pixels to each.
QPixmap Square(const QColor& fill, bool doubleFrame, int digit, const QColor& ink, int scale) {
    QPixmap image(recordImageSize * scale, recordImageSize * scale);
    // Set before the painter starts, so that it draws in 16 x 16 units at either scale.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Frames as filled rings: one pixel wide on each side whatever the scale.
    auto ring = [&p](int at, const QColor& colour, const QBrush& inside) {
        const int size = recordImageSize - 2 * at;
        p.fillRect(at, at, size, size, colour);
        p.fillRect(at + 1, at + 1, size - 2, size - 2, inside);
    };
    const QColor frame(64, 64, 64);
    ring(0, frame, fill);
    if (doubleFrame) {
        // The inner frame covers units 2 to 13 and is white on black, where the dark grey would
        // hardly show.
        ring(2, fill == QColor(0, 0, 0) ? QColor(255, 255, 255) : frame, fill);
    }
    if (digit >= 0) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Two digits get a smaller, condensed font to fit the square's width.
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

std::vector<QPixmap> Build(int scale) {
    std::vector<QPixmap> images;
    images.reserve(recordImageCount);
    images.push_back(Square(QColor(255, 255, 255), false, -1, QColor(), scale));
    for (int group = 0; group < 13; ++group) {
        const QColor fill = GroupColour(group);
        const bool black = group == 6 || group == 12;
        const QColor ink = black ? QColor(255, 255, 255) : QColor(0, 0, 0);
        const bool doubleFrame = group >= 7;
        // Starting at -1 puts the blank square first, making 16 images a group: group 2 with digit
        // 3 lands at 1 + 32 + 4 = 37.
        for (int digit = -1; digit <= 14; ++digit) {
            images.push_back(Square(fill, doubleFrame, digit, ink, scale));
        }
    }
    QPixmap blue(recordImageSize * scale, recordImageSize * scale);
    blue.setDevicePixelRatio(scale);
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
    // Built on the first call, not at program start, because a QPixmap needs the application
    // object to exist.
    static const std::vector<QPixmap> images = Build(1);
    return images;
}

const std::vector<QPixmap>& RecordImagesAt2x() {
    static const std::vector<QPixmap> images = Build(2);
    return images;
}

QPixmap RecordImage(int index) {
    const auto& images = RecordImages();
    if (index < 0 || index >= static_cast<int>(images.size())) {
        return QPixmap();
    }
    return images[static_cast<std::size_t>(index)];
}

// Each offset is 16g + 2 for the kind's group g, so 'D' (group 1) at level 3 gives 21, and level
// -1 gives 17, its blank square. Levels must stay within -1 to 14, since 15 would run into the
// next group.
int32_t RecordImageIndex(char kind, int32_t level) {
    switch (kind) {
    case 'B':
        return level + 2;
    case 'D':
        return level + 18;
    case 'N':
        return level + 34;
    case 'M':
        return level + 66;
    case 'V':
        return level + 98;
    case 'P':
        return level + 162;
    default:
        return -1;
    }
}

QIcon RecordIcon(int index) {
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> list;
        list.reserve(recordImageCount);
        for (std::size_t i = 0; i < RecordImages().size(); ++i) {
            QIcon icon;
            // With both sizes in one icon, Qt picks the one that suits the screen's pixel ratio.
            for (const QPixmap& p : {RecordImages()[i], RecordImagesAt2x()[i]}) {
                // A selected item shows its image as it is, not tinted.
                icon.addPixmap(p, QIcon::Normal);
                icon.addPixmap(p, QIcon::Selected);
            }
            list.push_back(icon);
        }
        return list;
    }();
    if (index < 0 || index >= static_cast<int>(icons.size())) {
        return QIcon();
    }
    return icons[static_cast<std::size_t>(index)];
}
