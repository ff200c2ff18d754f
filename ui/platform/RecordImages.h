#pragma once

#include <QPixmap>

#include <vector>

// The 210 record images of the thesaurus browser, 16 x 16 each:
//   0            blank white square
//   16g+1        blank square of group g (0..12)
//   16g+2+d      the same square bearing the digit(s) d = 0..14
//   209          small blue square
// Groups 0..6: white, red, green, lavender, yellow, pink, black (white digits);
// groups 7..12 repeat red..black with a double frame.
constexpr int recordImageCount = 210;
constexpr int recordImageSize = 16;

const std::vector<QPixmap>& RecordImages();
// A null pixmap for an index outside the list.
QPixmap RecordImage(int index);
