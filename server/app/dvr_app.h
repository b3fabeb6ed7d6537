#pragma once
// The application object of the server KOVA: brings the process up in a fixed order
// (language library, profile, single-instance guard, splash, picture values, main window,
// function keys, core tick) and takes it down again. When the restart schedule ends the
// main window it asks the system to restart; when that request fails it starts the server
// again, so the site is never left without a recorder.
#include <memory>
#include <string>

#include "platform/ui/program_start.h"
#include "server/app/picture_defaults.h"

class CMainWindow;
class QObject;
namespace plat {
class KeyFilter;
}  // namespace plat

class CDvrApp {
public:
    static constexpr const char* kSplashFailed = "Failed to create splash screen";

    CDvrApp();
    ~CDvrApp();
    CDvrApp(const CDvrApp&) = delete;
    CDvrApp& operator=(const CDvrApp&) = delete;

    // The whole start-up, the language library taken from `languageFolder`. False ends the
    // process: no language library (silently), a second start (string 1151, after asking
    // the running server to raise its window), no splash (a library without its picture:
    // kSplashFailed), or no main window.
    bool InitInstance(const std::string& languageFolder);
    // Undoes what InitInstance set up that outlives the main window. Returns 0.
    int ExitInstance();

    // Steps from the picture values on: the main window, its function keys and the core
    // tick. Needs the language library as the current resource module.
    bool CreateServer();

    CMainWindow* GetMainWindow() const { return m_pMainWindow; }
    const PictureDefaults& GetPictureDefaults() const { return m_pictures; }
    PictureDefaults& GetPictureDefaults() { return m_pictures; }
    // How many times the server was started again after a restart request failed.
    int RestartsAfterFailedReboot() const { return m_nRestarts; }

private:
    void OnServerEnded(bool restart);
    bool ShowSplash();
    void HideSplash();

    std::string m_profileKey;
    PictureDefaults m_pictures;
    CMainWindow* m_pMainWindow = nullptr;  // deletes itself when its window ends
    plat::ProgramStart m_start;
    std::unique_ptr<plat::KeyFilter> m_pKeys;
    std::unique_ptr<class CSplashWnd> m_pSplash;
    int m_nRestarts = 0;
    // Owns the posted restart of the server, so it is dropped with the application object.
    std::unique_ptr<QObject> m_pPosts;
};
