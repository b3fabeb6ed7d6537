#pragma once
// Property sheets: a dialog with a tab per page and OK, Cancel and Apply. Pages are dialogs
// built from child templates when first shown. Leaving a page checks it (OnKillActive,
// by default its data exchange); OK and Apply check every page made so far, then apply them
// all; Cancel tells them. Modal runs ask the modal hook first.
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace plat {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(uint32_t templateId) : Dialog(templateId) {}

    // The page is shown; false refuses.
    virtual bool OnSetActive() { return true; }
    // The page is left (another tab, OK, Apply); false keeps it. Default: UpdateData(true).
    virtual bool OnKillActive() { return UpdateData(true); }
    // OK or Apply: commit. Default: OnOK(); false keeps the sheet open on this page.
    virtual bool OnApply() {
        OnOK();
        return true;
    }
    // Commit the page's values (the sheet's OK); pages do nothing by default.
    void OnOK() override {}
    // The sheet was cancelled.
    void OnCancel() override {}

    // Marks the page changed, which enables Apply.
    void SetModified(bool changed = true);
    bool IsModified() const { return modified_; }
    PropertySheet* GetSheet() const { return sheet_; }

private:
    friend class PropertySheet;
    PropertySheet* sheet_ = nullptr;
    bool modified_ = false;
};

class PropertySheet : public Wnd {
public:
    static constexpr int kApplyButton = 0x3021;

    explicit PropertySheet(std::string caption, Wnd* parent = nullptr, int startPage = 0);
    ~PropertySheet() override;

    // Pages are not owned; they must outlive the sheet's run.
    void AddPage(PropertyPage* page);
    // IDOK or IDCANCEL.
    int DoModal();

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return active_; }
    PropertyPage* GetActivePage() const { return GetPage(active_); }
    // Leaves the active page (which may refuse) and shows page `index`.
    bool SetActivePage(int index);
    // As the user: IDOK, IDCANCEL or kApplyButton.
    void PressButton(int button);
    bool IsApplyEnabled() const;
    void EndDialog(int result);
    bool IsEnded() const { return ended_; }
    int Result() const { return result_; }
    const std::string& Caption() const { return caption_; }

    void OnClose() override { PressButton(IDCANCEL); }
    // OnCreate runs when the sheet's window exists and no page is made yet; -1 ends the run
    // with -1.

    struct Ui;

private:
    friend class PropertyPage;
    bool Build();
    bool ApplyAll();
    void UpdateApply();

    std::string caption_;
    Wnd* owner_;
    int startPage_;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    bool ended_ = false;
    int result_ = IDCANCEL;
    std::unique_ptr<Ui> ui_;
};

}  // namespace plat
