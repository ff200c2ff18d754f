#pragma once

#include <QObject>

#include <functional>

class QEvent;

// Hands the events of one object to one handler, so that a window gives each watched
// widget a handler of its own instead of one filter for all. The handler returns true to
// swallow the event. The hook lives as a child of `watched`, on behalf of `owner`.
void HookEvents(QObject* watched, QObject* owner, std::function<bool(QEvent* event)> handler);
// Removes the hooks of `owner` below it; its destructor calls this first, so that no event
// reaches the handlers of a window being destroyed.
void UnhookEvents(QObject* owner);
