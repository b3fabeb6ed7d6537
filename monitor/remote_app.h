#pragma once
// The application object of the monitoring client ZeltRemote: the language library (id 513),
// the profile "KOVARemote", the main window and the core tick.
#include <memory>
#include <string>

class CRemoteMainWnd;
namespace plat {
class CloseRequestWatch;
}

class CRemoteApp {
public:
    CRemoteApp();
    ~CRemoteApp();
    CRemoteApp(const CRemoteApp&) = delete;
    CRemoteApp& operator=(const CRemoteApp&) = delete;

    // False ends the program: no language library (silently) or no main window.
    bool InitInstance(const std::string& languageFolder);
    int ExitInstance();

    CRemoteMainWnd* GetMainWindow() const { return m_pMainWindow; }

private:
    CRemoteMainWnd* m_pMainWindow = nullptr;  // deletes itself when its window ends
    std::unique_ptr<plat::CloseRequestWatch> m_pCloseWatch;
};
