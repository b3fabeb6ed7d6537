#pragma once
// The start-up every program with a window shares, in two halves.
//
// ProgramMain, in main(): the process signals, the Qt application, settings written behind
// the window, and the event loop between the application object's InitInstance and
// ExitInstance; what is still queued for the profile is written before the process ends.
//
// ProgramStart, a member of the application object: the program's language library, the
// watch that turns SIGINT and SIGTERM into closing the main window, and the single-instance
// guard with the watch for a later start's request to raise the window.
//
// Usage:
//     int main(int argc, char** argv) {
//         plat::ProgramMain program(argc, argv);
//         CMyApp app;                     // after the Qt application, ended before it
//         return program.Run(app);        // app.InitInstance(ProgramFolder()), loop, app.ExitInstance()
//     }
//
//     bool CMyApp::InitInstance(const std::string& languageFolder) {
//         if (!m_start.LoadLanguage(plat::kAppMine, languageFolder)) return false;
//         m_start.WatchCloseRequests([this] { return m_pMain && (m_pMain->DestroyWindow(), true); });
//         switch (m_start.TakeGuard(std::make_unique<plat::SingleInstance>("Mine"), [this] { Raise(); })) {
//         case plat::ProgramStart::Guard::kFirst: break;
//         case plat::ProgramStart::Guard::kSecond: /* say "already running" */ return false;
//         case plat::ProgramStart::Guard::kNone: /* say m_start.Problem() */ return false;
//         }
//         ...create the main window...
//     }
//     int CMyApp::ExitInstance() { m_start.End(); return 0; }
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/base/folders.h"

class QApplication;

namespace plat {

class CloseRequestWatch;
class FdWatch;
class ResourceModule;
class SingleInstance;

class ProgramMain {
public:
    // Sets up the signals before any thread starts, then the Qt application. Closing the
    // last window does not end the loop: the application object ends it.
    ProgramMain(int& argc, char** argv);
    // Writes what is still queued for the profile, then ends the Qt application.
    ~ProgramMain();
    ProgramMain(const ProgramMain&) = delete;
    ProgramMain& operator=(const ProgramMain&) = delete;

    // The program's arguments, without the program's own name.
    int ArgumentCount() const;

    // Runs the event loop; returns its status.
    int Exec();

    // `app.InitInstance(ProgramFolder(), options...)`; when it succeeds, the loop, then
    // `app.ExitInstance()`. Returns the loop's status, or 1 when the start failed.
    template <class App, class... Options>
    int Run(App& app, const Options&... options) {
        if (!app.InitInstance(ProgramFolder(), options...)) return 1;
        const int status = Exec();
        app.ExitInstance();
        return status;
    }

private:
    std::unique_ptr<QApplication> app_;
};

class ProgramStart {
public:
    enum class Guard {
        kFirst,   // this process holds the guard; raise requests are watched
        kSecond,  // another instance runs and was asked to raise its window
        kNone,    // no guard could be taken (Problem() says why): the program must not run
    };

    ProgramStart();
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // Loads the language library serving `applicationId` from `folder` and makes it the
    // current resource module. Null when none qualifies.
    const ResourceModule* LoadLanguage(int applicationId, const std::string& folder);

    // From now until End(), SIGINT and SIGTERM run `closeMain` on the loop; it ends the
    // main window and returns true, or returns false when there is none (then an open modal
    // is closed as if answered, or else the loop quits).
    void WatchCloseRequests(std::function<bool()> closeMain);

    // Keeps `guard` when it makes this the first instance and runs `raise` on the loop for
    // each raise request of a later start. Otherwise lets go of it: a second instance first
    // asks the running one to raise its window. May be called again after kNone with a
    // guard elsewhere.
    Guard TakeGuard(std::unique_ptr<SingleInstance> guard, std::function<void()> raise);
    // Why the last TakeGuard gave kNone.
    const std::string& Problem() const { return problem_; }

    // Lets go of the watches and the guard.
    void End();

private:
    std::unique_ptr<SingleInstance> guard_;
    std::unique_ptr<FdWatch> raiseWatch_;
    std::unique_ptr<CloseRequestWatch> closeWatch_;
    std::string problem_;
};

}  // namespace plat
