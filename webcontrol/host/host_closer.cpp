#include "webcontrol/host/host_closer.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace okarin {

namespace {
// How often windows that opened after the request are looked for.
constexpr int kWatchMs = 100;
}  // namespace

HostCloser::HostCloser() = default;

HostCloser::~HostCloser() = default;

bool HostCloser::Request() {
    requested_ = true;
    CloseOpenWindows();
    if (!watch_) {
        watch_ = std::make_unique<QTimer>();
        watch_->setInterval(kWatchMs);
        QObject::connect(watch_.get(), &QTimer::timeout, [this] { CloseOpenWindows(); });
        watch_->start();
    }
    return true;
}

void HostCloser::CloseOpenWindows() {
    // Every modal window that shows, a dialog over the viewer and the viewer alike: the
    // control's run their own loops, which Qt need not report as the active modal window.
    // Each loop ends once its window has ended; a window that stays open after its close is
    // asked again at the next look.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isModal()) window->close();
}

}  // namespace okarin
