#pragma once
// Renames one camera from its menu and chooses its caption colour. The opener fills the old
// and new name, the colour and the other cameras' names, and reads name and colour after IDOK.
#include <string>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/ui/dialog.h"

class CRenameDlg : public plat::Dialog {
public:
    explicit CRenameDlg(plat::Wnd* parent = nullptr);

    void DoDataExchange(plat::DataExchange& dx) override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void OnPaint(plat::Dc& dc) override;

    plat::COLORREF m_nColor = 0;
    std::string m_strNewName;
    std::string m_strOldName;
    std::vector<std::string> m_otherNames;
};
