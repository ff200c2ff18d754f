/*
 * Wraps a handler function in an event filter object that the watched object owns, and finds such
 * filters again by owner to remove them.
 */
#include "ui/platform/EventHook.h"

namespace {

class TEventHook : public QObject {
public:
    TEventHook(QObject* watched, QObject* hookOwner, std::function<bool(QEvent*)> onEvent)
        : QObject(watched), owner(hookOwner), handler(std::move(onEvent)) {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override { return handler(event); }

    const QObject* const owner;

private:
    const std::function<bool(QEvent*)> handler;
};

} // namespace

void HookEvents(QObject* watched, QObject* owner, std::function<bool(QEvent* event)> handler) {
    new TEventHook(watched, owner, std::move(handler));
}

void UnhookEvents(QObject* owner) {
    for (QObject* child : owner->findChildren<QObject*>()) {
        // Several owners may have hooks below the same object; only those made for this one go.
        if (auto* hook = dynamic_cast<TEventHook*>(child); hook && hook->owner == owner) {
            delete hook;
        }
    }
}
