#pragma once
// The small dialog in which the user names the camera a command acts on, from the labels of
// the panes on show.
#include <span>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "viewer/commands/camera_choice.h"

class CCameraSelectDlg : public plat::Dialog {
public:
    explicit CCameraSelectDlg(plat::Wnd* parent = nullptr);

    // Filled by the caller before DoModal.
    std::vector<std::string> m_labels;
    // After OK: the list position chosen, -1 when nothing was.
    int m_nChosen = -1;

    bool OnInitDialog() override;
    void OnOK() override;
};

// The camera select for a command: offers the labels of the entries with a file on show and
// returns the entry chosen; -1 when cancelled, nothing was chosen or the entry has no file.
int ChooseCameraEntry(plat::Wnd* owner, std::span<const PaneEntryView> entries);
