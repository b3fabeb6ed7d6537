/*
 * A property sheet of four recording and alarm pages: OnCreate gives each page the channel set and
 * copies the cameras, and DoModal puts that copy back after Cancel.
 */
#include "server/setup/rec_alarm_setup.h"

#include "lib/persistence/log_writer.h"

CRecAlarmSetUp::CRecAlarmSetUp(std::string caption, plat::Wnd* parent, int startPage)
    : plat::PropertySheet(std::move(caption), parent, startPage) {
    AddPage(&m_recPage);
    AddPage(&m_recSchedulePage);
    AddPage(&m_alarmPage);
    AddPage(&m_alarmSchedulePage);
}

int CRecAlarmSetUp::OnCreate() {
    AppendLogLine("Control.log", "Program configurate");
    m_recPage.SetChannelSet(bank_);
    m_recSchedulePage.SetChannelSet(bank_);
    m_alarmPage.SetChannelSet(bank_);
    m_alarmSchedulePage.SetChannelSet(bank_);
    // Without a channel set nothing is copied, so a later Restore has nothing to put back.
    if (bank_) snapshot_.Take(*bank_);
    return 0;
}

int CRecAlarmSetUp::DoModal() {
    const int result = plat::PropertySheet::DoModal();
    if (result == plat::IDCANCEL) snapshot_.Restore();
    return result;
}
