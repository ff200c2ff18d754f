#pragma once

#include <QGuiApplication>

// The busy cursor while an object of this class lives: work the window waits for (building
// the term index, the suggestions of a long document) shows that it is under way.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
