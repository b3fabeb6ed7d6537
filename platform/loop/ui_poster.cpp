#include "platform/loop/ui_poster.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <mutex>

namespace plat {

struct UiPoster::State {
    std::mutex lock;
    bool open = true;
};

UiPoster::UiPoster() : state_(std::make_shared<State>()) {}

void UiPoster::Post(std::function<void()> fn) const {
    std::lock_guard<std::mutex> guard(state_->lock);
    if (!state_->open) return;
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, fn = std::move(fn)] {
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
    QMetaObject::invokeMethod(QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
                              Qt::QueuedConnection);
}

}  // namespace plat
