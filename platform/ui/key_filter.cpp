/*
 * Installs one application-wide event filter per KeyFilter. The filter turns key presses and
 * releases into KeyEvent values and passes them to the handler. It stays installed as long as the
 * Impl that the KeyFilter owns.
 */
#include "platform/ui/key_filter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtGui/QKeyEvent>

#include "platform/ui/virtual_keys.h"

namespace plat {

class KeyFilter::Impl : public QObject {
public:
    explicit Impl(std::function<bool(const KeyEvent&)> h) : handler(std::move(h)) {
        // The application object must exist at this point.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Impl() override {
        // The check lets the filter be destroyed after the application object without touching it.
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }
    std::function<bool(const KeyEvent&)> handler;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        // Every key from the system reaches a top-level window first and then travels
        // through widgets; take it there, once.
        if (!receiver->isWindowType()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        KeyEvent ev;
        ev.vk = VirtualKeyFromQtKey(k->key());
        ev.pressed = e->type() == QEvent::KeyPress;
        ev.autoRepeat = k->isAutoRepeat();
        // Keys with no virtual key code pass on to the widget untouched.
        if (!ev.vk) return false;
        // A true result swallows the event before the window sees it.
        return handler(ev);
    }
};

KeyFilter::KeyFilter(std::function<bool(const KeyEvent&)> handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}

KeyFilter::~KeyFilter() = default;

}  // namespace plat
