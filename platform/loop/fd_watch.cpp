/*
 * Wraps a QSocketNotifier for one descriptor and direction and forwards each activation to the
 * stored handler; SetEnabled pauses or resumes the notifier.
 */
#include "platform/loop/fd_watch.h"

#include <QtCore/QSocketNotifier>

namespace plat {

struct FdWatch::Impl {
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> handler;
};

FdWatch::FdWatch(int fd, Kind kind, std::function<void()> handler) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->notifier = std::make_unique<QSocketNotifier>(
        fd, kind == Kind::Read ? QSocketNotifier::Read : QSocketNotifier::Write);
    // Impl keeps one heap address for the FdWatch's life, and the notifier it owns goes with it,
    // ending the connection.
    Impl* impl = impl_.get();
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [impl] { impl->handler(); });
}

FdWatch::~FdWatch() = default;

void FdWatch::SetEnabled(bool enabled) { impl_->notifier->setEnabled(enabled); }

}  // namespace plat
