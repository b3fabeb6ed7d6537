/*
 * Adds the pages in the order rule, alarm, time. When the sheet is created it hands each page the
 * camera, and returns -1 when there is no camera.
 */
#include "server/setup/camera_setup_sheet.h"

#include "server/channels/camera.h"

CCameraSetupSheet::CCameraSetupSheet(std::string caption, plat::Wnd* parent, int startPage)
    : plat::PropertySheet(std::move(caption), parent, startPage) {
    AddPage(&m_rulePage);
    AddPage(&m_alarmPage);
    AddPage(&m_timePage);
}

int CCameraSetupSheet::OnCreate() {
    if (!m_pCamera) return -1;
    m_alarmPage.SetCamera(m_pCamera);
    m_timePage.SetCamera(m_pCamera);
    m_rulePage.SetCamera(m_pCamera);
    m_rulePage.SetMotion(&m_pCamera->GetAlarmMotion());
    return 0;
}
