#pragma once
// The application object of the alarm notice receiver NoticeDesk: language library, single
// instance, the window, the listener on TCP 914 and the start in the tray or on screen; and
// the end again. A test runs the whole program in its own process through it, on a port of
// its choice.
#include <memory>
#include <string>

#include "noticedesk/notice_socket.h"
#include "platform/ui/program_start.h"

class CAlarmNoticeDlg;

class CAlarmNoticeApp {
public:
    static constexpr const char* kInstanceName = "VISK Alarm Notice";
    // "Warning message" in traditional Chinese (UTF-8 of the Big5 bytes C4 B5 A7 69 B0 54
    // AE A7): the title of the alarm window of a receiver of this kind.
    static constexpr const char* kWarningWindowTitle = "\xE8\xAD\xA6\xE5\x91\x8A\xE8\xA8\x8A\xE6\x81\xAF";

    struct Options {
        // Start in the tray (the program was given an argument).
        bool startHidden = false;
        // Port to listen on; -1: the notice port 914 (shifted by KOVA_PORT_OFFSET).
        int port = -1;
        // Folder of the log; empty: beside the program when that can be written, else the
        // user's state folder.
        std::string logFolder;
    };

    CAlarmNoticeApp();
    ~CAlarmNoticeApp();
    CAlarmNoticeApp(const CAlarmNoticeApp&) = delete;
    CAlarmNoticeApp& operator=(const CAlarmNoticeApp&) = delete;

    // The whole start-up, the language library taken from `languageFolder`. False ends the
    // process: no language library or a warning window on the desktop (silently), another
    // receiver running (asked to show its
    // window; string 107 on the error stream), no window, or the port cannot be listened on (one line
    // on the error stream, no message).
    bool InitInstance(const std::string& languageFolder, const Options& options);
    // Closes the listener and lets go of what InitInstance set up. Returns 0.
    int ExitInstance();

    CAlarmNoticeDlg* GetMainDialog() const { return m_pDialog; }
    // The port listened on; 0 before the start.
    int ListenPort() const { return m_listener.LocalPort(); }
    const CNoticeListener& GetListener() const { return m_listener; }

private:
    void OnNotice(const AlarmNotice& notice);
    void OnDialogEnded();

    CAlarmNoticeDlg* m_pDialog = nullptr;  // deletes itself when its window ends
    CNoticeListener m_listener;
    plat::ProgramStart m_start;
};
