#pragma once
// The receiver's one window: the notices newest first in a three-column list, the icon in
// the notification area that blinks while the window is hidden and a notice came, and the
// log beside it. It is created modeless and deletes itself when its window ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "noticedesk/alarm_log.h"
#include "noticedesk/notice_record.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tray_icon.h"

class CAlarmNoticeDlg : public plat::Dialog {
public:
    static constexpr uint32_t kBlinkTimer = 8192;
    static constexpr uint32_t kBlinkPeriodMs = 1000;
    static constexpr int kAboutCommand = 16;
    static constexpr const char* kTrayTip = "Alarm Notice";
    // The list keeps the newest notices only, so a flood (anyone may send them) cannot eat
    // the memory; the log keeps every one.
    static constexpr int kMaxListedNotices = 5000;

    // `logPath`: the log file (empty: notices are listed only). `onEnded` runs once the
    // window has ended, after which the object is gone.
    CAlarmNoticeDlg(std::string logPath, std::function<void()> onEnded);

    // Lists the notice at the top (the oldest beyond kMaxListedNotices leave the list) and
    // logs it; starts the blinking when the user cannot see the window.
    void AddAlarm(AlarmNotice notice);

    // Shows the window from the tray: restored, on top, the quiet icon, no more blinking.
    void OnTrayClick();
    // Brings the window to the user (a second start asked for it).
    void Raise();
    // Minimises the window and hides it in the tray (where the desktop has one now).
    void HideToTray();

    // Timer 8192, every second: puts the icon into a tray that appeared since, and while
    // blinking changes the icon, 130 and 128 in turn.
    void OnTimer(uint32_t id) override;

    bool IsBlinking() const { return m_bBlinking; }
    // The window's own icon, which blinks where there is no tray.
    uint32_t WindowIconId() const { return m_windowIcon; }
    const plat::TrayIcon& GetTrayIcon() const { return m_tray; }
    plat::TrayIcon& GetTrayIcon() { return m_tray; }
    // Waits until every notice so far is in the log.
    void FlushLog();

protected:
    bool OnInitDialog() override;
    // Empties the list; the log keeps every notice.
    void OnOK() override;
    // HideToTray; the program keeps listening.
    void OnCancel() override;
    bool OnCommand(int id) override;
    // The window menu, with the About box.
    void OnRButtonUp(uint32_t flags, plat::Point point) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    // Hidden in the tray, or minimised where there is no tray.
    bool IsAwayFromUser() const;
    void ShowIcon(uint32_t iconId);

    std::unique_ptr<AlarmLogWriter> m_pLog;  // null: no log
    std::function<void()> m_onEnded;
    plat::TrayIcon m_tray;
    bool m_bBlinking = false;
    bool m_alarmIconShown = false;  // the blink's present phase
    uint32_t m_windowIcon = 0;
};
