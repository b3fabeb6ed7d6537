#include "noticedesk/alarm_notice_app.h"

#include <cstdio>

#include <QtCore/QCoreApplication>

#include "noticedesk/alarm_log.h"
#include "noticedesk/alarm_notice_dlg.h"
#include "platform/base/folders.h"
#include "platform/base/ports.h"
#include "platform/base/single_instance.h"
#include "platform/loop/fd_watch.h"
#include "platform/resources/language_loader.h"
#include "platform/ui/desktop_windows.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_watches.h"
#include "resources/ids/noticedesk.h"

namespace {

constexpr int kNoticePort = 914;

}  // namespace

CAlarmNoticeApp::CAlarmNoticeApp() : m_listener([this](const AlarmNotice& notice) { OnNotice(notice); }) {}

CAlarmNoticeApp::~CAlarmNoticeApp() {
    m_listener.Stop();
    if (m_pDialog) m_pDialog->DestroyWindow();  // deletes itself
}

bool CAlarmNoticeApp::InitInstance(const std::string& languageFolder, const Options& options) {
    if (!plat::LoadLanguageResourceDll(plat::kAppNoticeDesk, languageFolder)) return false;
    // Where a receiver's warning window is up, notices already have a receiver on this desktop.
    if (plat::TopLevelWindowTitled(kWarningWindowTitle)) return false;

    // SIGINT and SIGTERM end the program as its Exit button does.
    m_pCloseWatch = std::make_unique<plat::CloseRequestWatch>([this] {
        if (!m_pDialog) return false;
        m_pDialog->DestroyWindow();
        return true;
    });

    std::string logFolder = options.logFolder;
    const std::string beside = plat::DataFolder();
    if (logFolder.empty()) logFolder = AlarmLogFolder(beside, IsWritableFolder(beside));

    // The guard lies beside the log, so two receivers never append to one log; a log that
    // cannot be written leaves the guard to the user's runtime folder.
    const auto guard = [](const std::string& folder) {
        return std::make_unique<plat::SingleInstance>(
            kInstanceName, IsWritableFolder(folder) ? folder : plat::SingleInstance::GuardFolder());
    };
    m_pInstance = guard(logFolder);
    if (m_pInstance->NoGuard() && options.logFolder.empty() && logFolder == beside) {
        // The program folder only looked writable (a read-only mount, something in the way
        // of the lock file): the log and its guard go to the state folder together.
        std::fprintf(stderr, "NoticeDesk: %s; the log goes to the user's state folder\n",
                     m_pInstance->Problem().c_str());
        logFolder = AlarmLogFolder(beside, false);
        m_pInstance = guard(logFolder);
    }
    const std::string logPath = logFolder.empty() ? std::string() : plat::JoinPath(logFolder, kAlarmLogName);
    if (m_pInstance->NoGuard()) {
        std::fprintf(stderr, "NoticeDesk cannot make sure that it runs only once (%s), so it does not start.\n",
                     m_pInstance->Problem().c_str());
        m_pInstance.reset();
        return false;
    }
    if (!m_pInstance->IsFirst()) {
        m_pInstance->AskFirstToRaise();
        plat::MessageBoxById(nullptr, noticedesk::IDS_ALREADY_RUNNING, 0, plat::MB_OK | plat::MB_ICONSTOP);
        m_pInstance.reset();
        return false;
    }
    m_pRaiseWatch = plat::WatchRaiseRequests(*m_pInstance, [this] {
        if (m_pDialog) m_pDialog->Raise();
    });

    auto* dialog = new CAlarmNoticeDlg(logPath, [this] { OnDialogEnded(); });
    if (!dialog->Create()) {
        delete dialog;  // no window was made, so it cannot end itself
        return false;
    }
    m_pDialog = dialog;

    const int port = options.port >= 0 ? options.port : plat::PortNumber(kNoticePort);
    if (!m_listener.Start(port)) {
        // Most often a recorder on this PC holds the port for its audio.
        std::fprintf(stderr, "NoticeDesk: cannot listen on TCP port %d: %s\n", port, m_listener.LastError().c_str());
        m_pDialog->DestroyWindow();
        return false;
    }

    if (options.startHidden) {
        dialog->HideToTray();
    } else {
        dialog->ShowWindow(plat::SW_SHOW);
        dialog->ShowWindow(plat::SW_RESTORE);
        dialog->CenterWindow();
    }
    return true;
}

void CAlarmNoticeApp::OnNotice(const AlarmNotice& notice) {
    if (m_pDialog) m_pDialog->AddAlarm(notice);
}

void CAlarmNoticeApp::OnDialogEnded() {
    m_pDialog = nullptr;
    m_listener.Stop();
    QCoreApplication::quit();
}

int CAlarmNoticeApp::ExitInstance() {
    m_listener.Stop();
    m_pCloseWatch.reset();
    m_pRaiseWatch.reset();
    m_pInstance.reset();
    return 0;
}
