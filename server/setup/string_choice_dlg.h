#pragma once
// A small list dialog: the opener fills the entries and the current choice and reads the
// choice after IDOK.
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class CStringChoiceDlg : public plat::Dialog {
public:
    explicit CStringChoiceDlg(plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    std::string m_strChoice;
    std::vector<std::string> m_entries;
};
