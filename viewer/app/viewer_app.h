#pragma once
// The application object of the recorded-file viewer KOVAViewer: language library, the file
// association of recordings, the command line, single instance, settings, the main window
// and the function-key filter; and the end again. A test runs the whole program in its own
// process through it.
#include <memory>
#include <string>
#include <vector>

#include "viewer/window/viewer_settings.h"

class CZARViewerWnd;
namespace plat {
class CloseRequestWatch;
class FdWatch;
class KeyFilter;
class SingleInstance;
}  // namespace plat

class CViewerApp {
public:
    static constexpr const char* kInstanceName = "KOVAViewer";
    static constexpr const char* kMimeType = "application/x-kova-recording";

    CViewerApp();
    ~CViewerApp();
    CViewerApp(const CViewerApp&) = delete;
    CViewerApp& operator=(const CViewerApp&) = delete;

    // The whole start-up, the language library taken from `languageFolder`; `program` is the
    // viewer's own path (for the file association) and `args` the command line after it.
    // False ends the process: no language library (silently), a second start (string
    // 32774, after asking the running viewer to raise its window), or no main window.
    bool InitInstance(const std::string& languageFolder, const std::string& program,
                      const std::vector<std::string>& args);
    // Lets go of what InitInstance set up. Returns 0.
    int ExitInstance();

    CZARViewerWnd* GetMainWindow() const { return m_pMainWindow.get(); }
    ViewerSettings& Settings() { return m_settings; }

    // The file the command line asks to open: its only argument, unless that is an option.
    static bool FileToOpen(const std::vector<std::string>& args, std::string* path);

private:
    void RegisterFileType(const std::string& program);

    ViewerSettings m_settings;
    std::unique_ptr<CZARViewerWnd> m_pMainWindow;
    std::unique_ptr<plat::SingleInstance> m_pInstance;
    std::unique_ptr<plat::FdWatch> m_pRaiseWatch;
    std::unique_ptr<plat::CloseRequestWatch> m_pCloseWatch;
    std::unique_ptr<plat::KeyFilter> m_pKeys;
};
