// The alarm notice receiver NoticeDesk. Any argument starts it in the tray.
#include <QtWidgets/QApplication>

#include "noticedesk/alarm_notice_app.h"
#include "platform/base/folders.h"
#include "platform/base/signals.h"
#include "platform/profile/profile.h"

int main(int argc, char** argv) {
    plat::InitProcessSignals();
    QApplication app(argc, argv);
    // Settings are written on a thread of their own: the window never waits for the disk.
    plat::Profile::SetWriteBehind(true);
    // Hiding the window to the tray must not end the program; the Exit button does.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 1;
    {
        CAlarmNoticeApp receiver;
        CAlarmNoticeApp::Options options;
        options.startHidden = QCoreApplication::arguments().size() > 1;
        if (receiver.InitInstance(plat::ProgramFolder(), options)) {
            status = QApplication::exec();
            receiver.ExitInstance();
        }
    }
    // Whatever is still queued reaches the profile before the program ends.
    plat::Profile::SetWriteBehind(false);
    return status;
}
