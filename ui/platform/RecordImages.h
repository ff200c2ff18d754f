#pragma once

#include <QIcon>
#include <QPixmap>

#include <cstdint>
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
// The same images drawn anew at twice the pixels (device pixel ratio 2), for sharp screens.
const std::vector<QPixmap>& RecordImagesAt2x();
// A null pixmap for an index outside the list.
QPixmap RecordImage(int index);
// The image of a record of kind `kind` (B, D, N, M, V, P) at depth `level` (-1: the plain
// square of its kind); -1 for another kind.
int32_t RecordImageIndex(char kind, int32_t level);
// The image at both sizes, shown untinted when selected; a null icon outside the list.
QIcon RecordIcon(int index);
