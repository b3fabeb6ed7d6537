#include "noticedesk/alarm_notice_app.h"

#include <cstdio>

#include <QtCore/QCoreApplication>

#include "noticedesk/alarm_log.h"
#include "noticedesk/alarm_notice_dlg.h"
#include "platform/base/folders.h"
#include "platform/base/ports.h"
#include "platform/base/single_instance.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/desktop_windows.h"
#include "platform/ui/program_start.h"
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
    if (!m_start.LoadLanguage(plat::kAppNoticeDesk, languageFolder)) return false;
    // Where a receiver's warning window is up, notices already have a receiver on this desktop.
    if (plat::TopLevelWindowTitled(kWarningWindowTitle)) return false;

    // SIGINT and SIGTERM end the program as its Exit button does.
    m_start.WatchCloseRequests([this] {
        if (!m_pDialog) return false;
        m_pDialog->DestroyWindow();
        return true;
    });

    std::string logFolder = options.logFolder;
    const std::string beside = plat::DataFolder();
    if (logFolder.empty()) logFolder = AlarmLogFolder(beside, IsWritableFolder(beside));

    // The guard lies beside the log, so two receivers never append to one log; a log that
    // cannot be written leaves the guard to the user's runtime folder.
    const auto guard = [this](const std::string& folder) {
        return m_start.TakeGuard(
            std::make_unique<plat::SingleInstance>(kInstanceName,
                                                   IsWritableFolder(folder) ? folder : plat::SingleInstance::GuardFolder()),
            [this] {
                if (m_pDialog) m_pDialog->Raise();
            });
    };
    auto guarded = guard(logFolder);
    if (guarded == plat::ProgramStart::Guard::kNone && options.logFolder.empty() && logFolder == beside) {
        // The program folder only looked writable (a read-only mount, something in the way
        // of the lock file): the log and its guard go to the state folder together.
        std::fprintf(stderr, "NoticeDesk: %s; the log goes to the user's state folder\n", m_start.Problem().c_str());
        logFolder = AlarmLogFolder(beside, false);
        guarded = guard(logFolder);
    }
    const std::string logPath = logFolder.empty() ? std::string() : plat::JoinPath(logFolder, kAlarmLogName);
    if (guarded == plat::ProgramStart::Guard::kNone) {
        std::fprintf(stderr, "NoticeDesk cannot make sure that it runs only once (%s), so it does not start.\n",
                     m_start.Problem().c_str());
        return false;
    }
    if (guarded == plat::ProgramStart::Guard::kSecond) {
        // The first receiver was asked to show its window, which is the answer the user
        // wanted; a box of this one's would only wait in front of it.
        std::fprintf(stderr, "%s\n", plat::LoadResString(noticedesk::IDS_ALREADY_RUNNING).c_str());
        return false;
    }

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
    m_start.End();
    return 0;
}
