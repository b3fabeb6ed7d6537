// The alarm notice receiver NoticeDesk. Any argument starts it in the tray.
#include "noticedesk/alarm_notice_app.h"
#include "platform/ui/program_start.h"

int main(int argc, char** argv) {
    plat::ProgramMain program(argc, argv);
    CAlarmNoticeApp receiver;
    CAlarmNoticeApp::Options options;
    options.startHidden = program.ArgumentCount() > 0;
    return program.Run(receiver, options);
}
