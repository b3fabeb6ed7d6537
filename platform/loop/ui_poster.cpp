#include "platform/loop/ui_poster.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <mutex>

namespace plat {

namespace {

// Qt hands a posted call to the UI thread under its own locks, which a thread sanitizer
// cannot see, since Qt is built without it. The poster holds this gate while Qt copies
// the call into its queue, and the call takes it before it touches what it carries, so
// the hand-over is ordered in a way the sanitizer can see.
std::mutex& HandOverGate() {
    static std::mutex gate;
    return gate;
}

void WaitForHandOver() { std::lock_guard<std::mutex> wait(HandOverGate()); }

}  // namespace

struct UiPoster::State {
    std::mutex lock;
    bool open = true;
};

UiPoster::UiPoster() : state_(std::make_shared<State>()) {}

void UiPoster::Post(std::function<void()> fn) const {
    std::lock_guard<std::mutex> handOver(HandOverGate());
    std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->open) return;
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, fn = std::move(fn)] {
            WaitForHandOver();
            {
                std::lock_guard<std::mutex> g(state->lock);
                if (!state->open) return;
            }
            fn();
        },
        Qt::QueuedConnection);
}

void UiPoster::Close() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->open = false;
}

bool UiPoster::IsOpen() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->open;
}

int RunMessageLoop() { return QCoreApplication::exec(); }

void PumpPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PostQuitMessage(int code) {
    std::lock_guard<std::mutex> handOver(HandOverGate());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [code] {
            WaitForHandOver();
            QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
}

}  // namespace plat
