#pragma once
// Base of the alert tabs that the alarm pages host (notice, mail, pager): a child dialog that never
// closes itself, whose enabled box switches its other controls, and which the hosting page
// fills from a camera's job and writes back into it.
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"

class CAlertTabDlg : public plat::Dialog {
public:
    // Writes the controls into the job (the hosting page's OK).
    virtual void StoreToJob() = 0;
    // Shows the job again (another camera's, after the job was set anew).
    virtual void LoadFromJob() = 0;

    // Enter and Escape do nothing: a tab never closes itself.
    void OnOK() override {}
    void OnCancel() override {}
    // The enabled box switches the other controls.
    bool OnCommand(int id) override;

protected:
    CAlertTabDlg(uint32_t templateId, plat::Wnd* parent, int enableBox, std::vector<int> followers)
        : plat::Dialog(templateId, parent), enableBox_(enableBox), followers_(std::move(followers)) {}

    bool IsEnabledBoxSet() const { return IsDlgButtonChecked(enableBox_) != 0; }
    // The controls that follow the enabled box take its state.
    void EnableControls();

    // Entry lists in drag list boxes, each row carrying its entry. Deleting returns the
    // entry of the selected row (nullptr without a selection) for the caller to free.
    const void* DeleteSelectedRow(int listId);
    // Moves the selected row one place and keeps it selected; nothing at either end or
    // without a selection. The list's order is the one that counts.
    void MoveSelectedRow(int listId, int delta);

private:
    int enableBox_;
    std::vector<int> followers_;
};
