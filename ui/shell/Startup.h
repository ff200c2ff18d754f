#pragma once

#include "util/Progress.h"

#include <QWidget>

#include <functional>
#include <memory>

class QApplication;
class TAboutBox;
class TEurovocWinForm;
class TSuggestionLink;

// Builds the main form; `progress` is the splash window's step, for the slow work the
// form does while it is built.
using MainFormFactory = std::function<std::unique_ptr<QWidget>(const ProgressFunction& progress)>;
// Called with the main form and the about box once both exist, so they can be joined.
using AboutBoxHook = std::function<void(QWidget* mainForm, TAboutBox* about)>;

// The program's windows, in the order start-up creates them.
struct LumoWindows {
    std::unique_ptr<QWidget> mainForm;
    std::unique_ptr<TEurovocWinForm> browser;
    std::unique_ptr<QWidget> wordSearch; // may stay empty
    std::unique_ptr<TAboutBox> about;
    // With a document window: the suggestions window and what joins it to the other two.
    // Last, so it goes first.
    std::unique_ptr<TSuggestionLink> suggestions;

    LumoWindows();
    LumoWindows(LumoWindows&&) noexcept;
    LumoWindows& operator=(LumoWindows&&) noexcept;
    ~LumoWindows();
};

// Puts `left` and `right` side by side, from the top-left corner of `available`, each with
// the outer size it has as far as both fit; where they do not, their widths (and heights)
// shrink to share it.
void PlaceSideBySide(QWidget& left, QWidget& right, const QRect& available);
// The same for two shown windows, now and again once their frames are known, until the user
// moves on.
void PlaceSideBySideOnceFramed(QWidget& left, QWidget& right, const QRect& available);

// Start-up up to the message loop: splash, title, main form, browser, word search, about
// box, splash closed. Exceptions propagate.
LumoWindows
CreateLumoWindows(const MainFormFactory& createMainForm,
                  const std::function<std::unique_ptr<QWidget>(QWidget*)>& createWordSearch = {},
                  const AboutBoxHook& joinAbout = {});

// The whole run: start-up, then the message loop until the main form closes. A failure of
// start-up is reported in a message box; the result is 0 either way.
int RunLumo(QApplication& app, const MainFormFactory& createMainForm,
            const std::function<std::unique_ptr<QWidget>(QWidget*)>& createWordSearch = {},
            const AboutBoxHook& joinAbout = {});
