#pragma once
// The voice call tab of the alarm pages: whether the camera telephones people on alarm, the
// voice modem it uses and the numbers it calls in order, each with the recorded message
// played into the call. Only messages a voice modem can play are taken.
#include <string>

#include "lib/alerts/voice_dial_alarm.h"
#include "server/setup/modem_alert_dlg.h"

class CVoiceDialAlarmDlg : public CModemEntriesDlg<CVoiceDialAlarm, &VoiceEntry::phoneNumber> {
public:
    explicit CVoiceDialAlarmDlg(plat::Wnd* parent = nullptr);
    ~CVoiceDialAlarmDlg() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

protected:
    void OnAdd() override;
    void ClearEdits() override;

private:
    void OnBrowse();
    // True when the file is a message a voice call can play; otherwise says so in a message
    // box and returns false.
    bool AcceptClip(const std::string& path);

    std::string number_;
    std::string clipPath_;
};
