#include "platform/ui/program_start.h"

#include <QtWidgets/QApplication>

#include "platform/base/signals.h"
#include "platform/base/single_instance.h"
#include "platform/loop/fd_watch.h"
#include "platform/profile/profile.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/program_watches.h"

namespace plat {

ProgramMain::ProgramMain(int& argc, char** argv) {
    InitProcessSignals();
    app_ = std::make_unique<QApplication>(argc, argv);
    // Settings are written on a thread of their own: the window never waits for the disk.
    Profile::SetWriteBehind(true);
    // Hiding or closing a window must not end the program; its application object does.
    QApplication::setQuitOnLastWindowClosed(false);
}

ProgramMain::~ProgramMain() {
    // Whatever is still queued reaches the profile before the program ends.
    Profile::SetWriteBehind(false);
}

int ProgramMain::ArgumentCount() const {
    return static_cast<int>(QCoreApplication::arguments().size()) - 1;
}

int ProgramMain::Exec() {
    return QApplication::exec();
}

ProgramStart::ProgramStart() = default;

ProgramStart::~ProgramStart() {
    End();
}

const ResourceModule* ProgramStart::LoadLanguage(int applicationId, const std::string& folder) {
    return LoadLanguageResourceDll(applicationId, folder);
}

void ProgramStart::WatchCloseRequests(std::function<bool()> closeMain) {
    closeWatch_.reset();  // one handler at a time: the old watch clears it when it ends
    closeWatch_ = std::make_unique<CloseRequestWatch>(std::move(closeMain));
}

ProgramStart::Guard ProgramStart::TakeGuard(std::unique_ptr<SingleInstance> guard, std::function<void()> raise) {
    raiseWatch_.reset();
    guard_.reset();
    problem_.clear();
    if (guard->NoGuard()) {
        problem_ = guard->Problem();
        return Guard::kNone;
    }
    if (!guard->IsFirst()) {
        guard->AskFirstToRaise();
        return Guard::kSecond;
    }
    guard_ = std::move(guard);
    raiseWatch_ = WatchRaiseRequests(*guard_, std::move(raise));
    return Guard::kFirst;
}

void ProgramStart::End() {
    raiseWatch_.reset();
    closeWatch_.reset();
    guard_.reset();
}

}  // namespace plat
