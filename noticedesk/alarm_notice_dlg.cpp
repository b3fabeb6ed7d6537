#include "noticedesk/alarm_notice_dlg.h"

#include <utility>

#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/menu.h"
#include "platform/ui/pictures.h"
#include "resources/ids/noticedesk.h"

using namespace noticedesk;

CAlarmNoticeDlg::CAlarmNoticeDlg(std::string logPath, std::function<void()> onEnded)
    : plat::Dialog(IDD_NOTICE_DIALOG),
      m_pLog(logPath.empty() ? nullptr : std::make_unique<AlarmLogWriter>(std::move(logPath))),
      m_onEnded(std::move(onEnded)) {}

bool CAlarmNoticeDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    if (plat::SetWindowIcon(*this, IDI_MAINFRAME)) m_windowIcon = IDI_MAINFRAME;
    int column = 0;
    for (int id : {IDS_COLUMN_DATE, IDS_COLUMN_TIME, IDS_COLUMN_TEXT}) {
        const std::string heading = plat::LoadResString(static_cast<uint32_t>(id));
        InsertColumn(IDC_NOTICE_LIST, column++, heading, plat::ListTextWidth(*this, IDC_NOTICE_LIST, heading) * 3 / 2);
    }
    m_tray.Add(IDI_MAINFRAME, kTrayTip, [this] { OnTrayClick(); });
    SetTimer(kBlinkTimer, kBlinkPeriodMs);
    return true;
}

void CAlarmNoticeDlg::AddAlarm(AlarmNotice notice) {
    const int row = InsertRow(IDC_NOTICE_LIST, 0, FormatNoticeDate(notice.time));
    if (row < 0) return;
    SetCellText(IDC_NOTICE_LIST, row, 1, FormatNoticeTime(notice.time));
    SetCellText(IDC_NOTICE_LIST, row, 2, notice.text);
    for (int rows = GetItemCount(IDC_NOTICE_LIST); rows > kMaxListedNotices; --rows)
        DeleteRow(IDC_NOTICE_LIST, rows - 1);
    if (m_pLog) m_pLog->Append(notice);
    if (!IsAwayFromUser()) return;
    m_bBlinking = true;
    // Without a tray icon to blink, the minimised window is marked where the desktop lists
    // its windows, besides its own icon blinking.
    if (!m_tray.IsInTray()) RequestAttention();
}

bool CAlarmNoticeDlg::IsAwayFromUser() const { return !IsWindowVisible() || IsIconic(); }

void CAlarmNoticeDlg::ShowIcon(uint32_t iconId) {
    m_tray.SetIcon(iconId);
    // Without a tray the minimised window stands in for it: its own icon blinks.
    const uint32_t windowIcon = m_tray.IsInTray() ? static_cast<uint32_t>(IDI_MAINFRAME) : iconId;
    if (windowIcon != m_windowIcon && plat::SetWindowIcon(*this, windowIcon)) m_windowIcon = windowIcon;
}

void CAlarmNoticeDlg::OnTrayClick() {
    Raise();
    m_bBlinking = false;
    m_alarmIconShown = false;
    ShowIcon(IDI_MAINFRAME);
}

void CAlarmNoticeDlg::Raise() {
    ShowWindow(plat::SW_SHOW);
    ShowWindow(plat::SW_RESTORE);
    BringToFront();
}

void CAlarmNoticeDlg::FlushLog() {
    if (m_pLog) m_pLog->Flush();
}

void CAlarmNoticeDlg::OnOK() {
    const int rows = GetItemCount(IDC_NOTICE_LIST);
    for (int row = rows - 1; row >= 0; --row) DeleteRow(IDC_NOTICE_LIST, row);
}

void CAlarmNoticeDlg::OnCancel() { HideToTray(); }

void CAlarmNoticeDlg::HideToTray() {
    ShowWindow(plat::SW_MINIMIZE);
    // With nothing in a tray to bring it back, the window stays minimised; a tray that came
    // after the start gets the icon now.
    if (m_tray.ShowInTray()) ShowWindow(plat::SW_HIDE);
}

bool CAlarmNoticeDlg::OnCommand(int id) {
    if (id == IDC_EXIT) {
        DestroyWindow();
        return true;
    }
    if (id == kAboutCommand) {
        plat::Dialog about(IDD_ABOUTBOX, this);
        about.DoModal();
        return true;
    }
    return plat::Dialog::OnCommand(id);
}

void CAlarmNoticeDlg::OnTimer(uint32_t id) {
    if (id != kBlinkTimer) return;
    const bool inTray = m_tray.ShowInTray();
    if (m_bBlinking && !inTray && !IsAwayFromUser()) {
        // Without a tray, restoring the window is what clicking the icon would be.
        OnTrayClick();
        return;
    }
    if (!m_bBlinking) return;
    // One change on every tick: a phase read from the clock would repeat itself whenever a
    // tick comes a little early or late across a second's edge.
    m_alarmIconShown = !m_alarmIconShown;
    ShowIcon(m_alarmIconShown ? IDI_ALARM : IDI_MAINFRAME);
    // Again on every tick: a window manager may refuse the first request while it still
    // takes the window just minimised for the focused one.
    if (!inTray) RequestAttention();
}

void CAlarmNoticeDlg::OnRButtonUp(uint32_t, plat::Point point) {
    const std::string about = plat::LoadResString(IDS_ABOUTBOX);
    if (about.empty()) return;
    plat::Menu menu;
    menu.AppendMenu(kAboutCommand, about);
    menu.TrackPopupMenu(ClientToScreen(point), this);
}

void CAlarmNoticeDlg::OnDestroy() {
    KillTimer(kBlinkTimer);
    m_tray.Remove();
}

void CAlarmNoticeDlg::PostNcDestroy() {
    auto ended = std::move(m_onEnded);
    delete this;
    if (ended) ended();
}
