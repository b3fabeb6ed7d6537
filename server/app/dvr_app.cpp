#include "server/app/dvr_app.h"

#include <cstdio>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include "platform/base/reboot.h"
#include "platform/base/folders.h"
#include "platform/base/single_instance.h"
#include "platform/profile/profile.h"
#include "platform/profile/store_log.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/program_start.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/message_box.h"
#include "platform/ui/virtual_keys.h"
#include "resources/ids/kova_server.h"
#include "resources/server/server_resources.h"
#include "server/core/dvr_core.h"
#include "server/app/main_window.h"
#include "server/app/splash_wnd.h"
#include "lib/persistence/log_writer.h"

namespace {

// Asks the system to restart; false when it could not be asked (logged).
bool RebootPc() {
    if (plat::RequestSystemReboot()) return true;
    AppendLogLine("Control.log", "Restart of the PC failed.");
    return false;
}

}  // namespace

CDvrApp::CDvrApp() : m_profileKey(ServerProfileKey()), m_pPosts(std::make_unique<QObject>()) {}

CDvrApp::~CDvrApp() {
    m_pKeys.reset();
    if (m_pMainWindow) m_pMainWindow->DestroyWindow();  // deletes itself
}

bool CDvrApp::InitInstance(const std::string& languageFolder) {
    if (!m_start.LoadLanguage(plat::kAppServer, languageFolder)) return false;
    plat::SetProgramResources(&KovaServerResources());

    // SIGINT and SIGTERM end the server as closing its window does, without the question.
    m_start.WatchCloseRequests([this] {
        if (!m_pMainWindow) return false;
        m_pMainWindow->DestroyWindow();
        return true;
    });

    // The profile names the configuration file and, through it, the recording folders: a
    // second server over the same profile is refused whatever its data folder.
    const std::string profileFolder = plat::Profile(m_profileKey).folder();
    plat::MakePrivateFolders(profileFolder);  // a folder that cannot be made fails the guard below
    const auto guard = m_start.TakeGuard(
        std::make_unique<plat::SingleInstance>(m_profileKey, plat::DataFolder(), std::vector<std::string>{profileFolder}),
        [this] {
            if (!m_pMainWindow) return;
            m_pMainWindow->ShowWindow(plat::SW_RESTORE);
            m_pMainWindow->BringToFront();
        });
    if (guard == plat::ProgramStart::Guard::kNone) {
        // Without the guard a second server could write the same files: no start.
        const std::string text = "KOVA cannot make sure that it is the only server using its data folder and profile (" +
                                 m_start.Problem() + "), so it does not start.";
        std::fprintf(stderr, "%s\n", text.c_str());
        AppendLogLine("Control.log", text.c_str());
        if (plat::HasVisibleDisplay()) plat::MessageBox(nullptr, text, "KOVA", plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    if (guard == plat::ProgramStart::Guard::kSecond) {
        // Started from a terminal, or without a display where no box can be seen or answered:
        // the error stream says it, and without a display the start ends here.
        std::fprintf(stderr, "%s\n", plat::LoadResString(IDS_ALREADY_RUNNING).c_str());
        if (plat::HasVisibleDisplay()) plat::MessageBoxById(nullptr, IDS_ALREADY_RUNNING, 0, plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    if (!ShowSplash()) {
        plat::MessageBox(nullptr, kSplashFailed, "", plat::MB_OK | plat::MB_ICONSTOP);
        m_start.End();
        return false;
    }
    const bool ok = CreateServer();
    HideSplash();
    return ok;
}

bool CDvrApp::CreateServer() {
    // The profile's own complaints (refused, not writable) go where the operator looks from
    // its first read on, not to a terminal nobody watches.
    plat::SetStoreLogger([](const std::string& line) { AppendLogLine("Control.log", line.c_str()); });
    m_pictures.Load(plat::Profile(m_profileKey));
    auto* window = new CMainWindow(m_pictures, m_profileKey, [this](bool restart) { OnServerEnded(restart); });
    if (!window->CreateMain(plat::LoadResString(IDS_APP_TITLE))) {
        delete window;  // no window was made, so it cannot end itself
        return false;
    }
    m_pMainWindow = window;
    window->ShowWindow(plat::SW_RESTORE);
    window->CenterWindow();
    window->UpdateWindow();
    m_pKeys = std::make_unique<plat::KeyFilter>([this](const plat::KeyEvent& key) {
        if (key.pressed || key.autoRepeat || key.vk < plat::VK_F1 || key.vk > plat::VK_F9) return false;
        if (m_pMainWindow) m_pMainWindow->OnLayoutKey(static_cast<int>(key.vk - plat::VK_F1));
        return true;
    });
    window->StartCoreTimer();
    return true;
}

void CDvrApp::OnServerEnded(bool restart) {
    m_pMainWindow = nullptr;
    m_pKeys.reset();
    if (restart && !RebootPc()) {
        // The PC will not restart: record on, with a fresh core and window.
        AppendLogLine("Control.log", "Restarting the server instead of the PC.");
        ++m_nRestarts;
        QTimer::singleShot(0, m_pPosts.get(), [this] {
            if (!CreateServer()) QCoreApplication::quit();
        });
        return;
    }
    QCoreApplication::quit();
}

bool CDvrApp::ShowSplash() {
    m_pSplash = std::make_unique<CSplashWnd>();
    if (!m_pSplash->CreateSplash()) {
        m_pSplash.reset();
        return false;
    }
    QCoreApplication::processEvents();
    return true;
}

void CDvrApp::HideSplash() {
    if (m_pSplash) m_pSplash->DestroyWindow();
    m_pSplash.reset();
}

int CDvrApp::ExitInstance() {
    m_pKeys.reset();
    m_start.End();
    return 0;
}
