/*
 * Connects two descriptors to the event loop through FdWatch objects: the process's close-request
 * descriptor and a first instance's raise-request descriptor. When one becomes readable, the
 * dispatch function or the guard's handler runs the callback registered just before the watch was
 * made.
 */
#include "platform/ui/program_watches.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/base/signals.h"
#include "platform/base/single_instance.h"
#include "platform/loop/fd_watch.h"

namespace plat {

CloseRequestWatch::CloseRequestWatch(std::function<bool()> closeMain) {
    // Without a descriptor no handler is set and watch_ stays null. The destructor then leaves the
    // handler as it found it.
    if (CloseRequestFd() < 0) return;
    SetCloseRequestHandler([closeMain = std::move(closeMain)] {
        // The fallbacks apply only when the callback is empty or reports no main window.
        if (closeMain && closeMain()) return;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else
            QCoreApplication::quit();
    });
    watch_ = std::make_unique<FdWatch>(CloseRequestFd(), FdWatch::Kind::Read, [] { DispatchCloseRequest(); });
}

CloseRequestWatch::~CloseRequestWatch() {
    if (watch_) SetCloseRequestHandler({});
}

std::unique_ptr<FdWatch> WatchRaiseRequests(SingleInstance& guard, std::function<void()> raise) {
    if (guard.RaiseRequestFd() < 0) return nullptr;
    guard.SetRaiseHandler(std::move(raise));
    return std::make_unique<FdWatch>(guard.RaiseRequestFd(), FdWatch::Kind::Read,
                                     [&guard] { guard.HandleRaiseRequests(); });
}

}  // namespace plat
