#pragma once
// Up to sixteen channels taken from other servers, kept in ten groups. The master switch
// puts every channel with a server address into change-server mode; a group change stores
// the group shown so far before the new one is loaded, so it takes effect at once.
#include <array>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "webcontrol/viewer/session/connection_profile.h"

namespace okarin {

class CViewerSession;

class CChangeServerDlg : public plat::Dialog {
public:
    static constexpr int kChannels = 16;
    static constexpr int kGroups = 10;
    // Longest name, address, user or password a row takes: the wire fields hold 31 bytes
    // and a terminating zero.
    static constexpr int kMaxText = 31;

    CChangeServerDlg(CViewerSession& session, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;
    void DoDataExchange(plat::DataExchange& dx) override;

    void FillRows();
    void EnableRows();
    void ApplyModes();
    void StoreRows(int group);

    // Every control the master switch enables: the group box and the 112 row controls.
    static std::vector<int> SwitchedControls();
    // The four edit boxes of every row.
    static std::vector<int> RowEdits();

    int group() const { return group_; }
    // 1 when change-server mode is on; the viewer takes it as its flag after the dialog.
    int masterSwitch() const { return master_; }

private:
    CViewerSession& session_;
    int group_ = 0;
    int selection_ = 0;
    int master_ = 0;
    std::array<ConnectionProfile, kChannels> rows_{};
};

}  // namespace okarin
