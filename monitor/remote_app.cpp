/*
 * Starts the client: it loads the language library and resources, and installs a close-request
 * watch that destroys the main window. It then creates, shows and centres that window and starts
 * its core timer. The window's end handler clears the pointer and posts the quit message.
 */
#include "monitor/remote_app.h"

#include "monitor/remote_main_wnd.h"
#include "platform/loop/ui_poster.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/program_watches.h"
#include "resources/ids/zelt_remote.h"
#include "resources/monitor/zelt_remote_resources.h"

CRemoteApp::CRemoteApp() = default;

CRemoteApp::~CRemoteApp() {
    if (m_pMainWindow) m_pMainWindow->DestroyWindow();
}

bool CRemoteApp::InitInstance(const std::string& languageFolder) {
    if (!plat::LoadLanguageResourceDll(plat::kAppMonitor, languageFolder)) return false;
    plat::SetProgramResources(&ZeltRemoteResources());
    // The watch returns false once no main window is left to destroy.
    m_pCloseWatch = std::make_unique<plat::CloseRequestWatch>([this] {
        if (!m_pMainWindow) return false;
        m_pMainWindow->DestroyWindow();
        return true;
    });
    auto* window = new CRemoteMainWnd();
    window->SetEndHandler([this] {
        m_pMainWindow = nullptr;
        plat::PostQuitMessage(0);
    });
    if (!window->CreateMain(plat::LoadResString(zeltremote::IDS_REMOTE_TITLE))) {
        delete window;
        return false;
    }
    m_pMainWindow = window;
    window->ShowWindow(plat::SW_SHOW);
    window->CenterWindow();
    window->UpdateWindow();
    return window->StartCoreTimer();
}

int CRemoteApp::ExitInstance() {
    // The close watch is dropped at exit, so its handler no longer reaches this object.
    m_pCloseWatch.reset();
    return 0;
}
