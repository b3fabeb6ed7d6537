#pragma once
// The pan/tilt/zoom port dialog: which serial port the main window's pad sends on. Entry i of
// the combo box (its entries come with the template) is serial port index i; the protocol of
// each port is set on the general setup page.
#include "platform/ui/dialog.h"

class CComPortDlg : public plat::Dialog {
public:
    static constexpr int kMaxPorts = 4;  // the core keeps a protocol for ports 0-3

    explicit CComPortDlg(plat::Wnd* parent = nullptr);

    // In: the port to show; out after IDOK: the chosen one. OK with no entry chosen (the
    // stored port is not among the template's entries) keeps the port it was given, so the
    // pad never points past its ports.
    int m_nPort = -1;

    bool OnInitDialog() override;
    void OnOK() override;
};
