#pragma once

#include <QSize>

class QRect;
class QWidget;

// Keeps every window and dialog of the program within the available area of its screen when
// it is shown: one that would be larger shrinks (as far as its parts allow), one that would
// stand out is moved in. On a large-scale display (a scale factor of 2, or 144 dpi) the
// designed sizes may exceed the screen, and the buttons at a window's bottom then lie beyond
// it. Installed once for the application; later calls do nothing.
void KeepWindowsOnScreen();

// Fits `window` into `available` as above, frame included.
void FitWindowInto(QWidget& window, const QRect& available);

// The size the window manager's frame adds to `window`. Before a window is framed the largest
// frame of the program's windows on screen stands in for it (none while none is).
QSize WindowFrame(const QWidget& window);
