#pragma once
// Dialogs built at run time from a template of the current resource module (the language
// library): controls found by id, data exchange, modal and modeless runs, dialog timers.
// Enter presses the default button, Esc cancels, tab order is the template's order. Every
// modal run asks the modal hook first (modal_hook.h).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "platform/resources/resource_table.h"
#include "platform/ui/wnd.h"

namespace plat {

class DataExchange;
class DialogLayout;

class Dialog : public Wnd {
public:
    explicit Dialog(uint32_t templateId, Wnd* parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally; IDOK, IDCANCEL or what EndDialog gave; -1 when the template
    // is missing.
    int DoModal();
    // Creates the dialog modeless (shown unless hidden by the caller afterwards).
    bool Create(Wnd* parent = nullptr);
    // Creates the dialog as a child window of `parent` at `origin` (property pages).
    bool CreateChild(Wnd* parent, Point origin);
    void EndDialog(int result);
    bool IsEnded() const { return ended_; }
    int Result() const { return result_; }
    uint32_t TemplateId() const { return templateId_; }
    const DialogTemplate* Template() const { return template_; }

    // Handlers.
    // Default: UpdateData(false); true lets the first control take the focus.
    virtual bool OnInitDialog();
    // Default: UpdateData(true) and, when that passes, EndDialog(IDOK).
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange&) {}
    // An edit control's text changed (also when set by the program).
    virtual void OnEditChange(int /*id*/) {}
    // The user chose another entry of a combo box or list, or moved a slider.
    virtual void OnSelChange(int /*id*/) {}
    // The user double-clicked an entry of a list box.
    virtual void OnDblClk(int /*id*/) {}
    // The user changed the date or time of a date-time picker (not when set by the program).
    virtual void OnDateTimeChange(int /*id*/) {}
    // Buttons and check boxes; IDOK and IDCANCEL go to OnOK and OnCancel.
    bool OnCommand(int id) override;
    void OnClose() override { OnCancel(); }

    bool UpdateData(bool saveAndValidate = true);

    // Controls by id.
    bool HasDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    // Checks `id` and clears the other radio buttons from `first` to `last`.
    void CheckRadioButton(int first, int last, int id);
    void EnableDlgItem(int id, bool enable);
    // A group of controls that follow one switch (a check box, a radio choice) together;
    // ids the template lacks are passed over.
    void EnableDlgItems(std::span<const int> ids, bool enable);
    void EnableDlgItems(std::initializer_list<int> ids, bool enable) { EnableDlgItems(std::span(ids.begin(), ids.size()), enable); }
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    bool IsDlgItemVisible(int id) const;
    // An edit box takes at most `count` characters, typed or pasted.
    void LimitText(int id, int count);
    // Combo boxes and lists (tab controls also give their count and titles).
    int AddItemString(int id, const std::string& text);
    void ResetItems(int id);
    int GetItemCount(int id) const;
    std::string GetItemText(int id, int index) const;
    int GetCurSel(int id) const;  // -1: none
    void SetCurSel(int id, int index);
    // Sliders and progress bars.
    void SetRange(int id, int low, int high);
    void SetPos(int id, int pos);
    int GetPos(int id) const;
    // List views: columns, rows and cells.
    void InsertColumn(int id, int column, const std::string& heading, int width);
    int InsertRow(int id, int row, const std::string& text);
    void SetCellText(int id, int row, int column, const std::string& text);
    std::string GetCellText(int id, int row, int column) const;
    // A row of a list view, or an entry of a list box.
    void DeleteRow(int id, int row);

    // Acts as the user: clicks a button, check box or radio button.
    void ClickDlgButton(int id);
    // Types text into an edit control as the user would.
    void TypeDlgItemText(int id, const std::string& text);
    // Chooses an entry of a combo box or list as the user would.
    void ChooseItem(int id, int index);
    // Selects entry `index` of a list box and double-clicks it as the user would.
    void DoubleClickItem(int id, int index);
    void GotoDlgCtrl(int id);
    // Id of the control with the keyboard focus; 0 when none.
    int GetFocusId() const;

    // Control rectangle in pixels (client coordinates); empty when there is none.
    Rect GetDlgItemRect(int id) const;
    // The control's widget, for the layer and tests (null when there is none).
    QWidget* GetDlgItem(int id) const;

    struct Controls;

protected:
    void OnWidgetLost() override;

private:
    bool Build(Wnd* parent, bool child, Point origin);

    uint32_t templateId_;
    Wnd* owner_;
    const DialogTemplate* template_ = nullptr;
    std::unique_ptr<Controls> controls_;
    bool ended_ = false;
    int result_ = IDCANCEL;
    bool modalRunning_ = false;
};

}  // namespace plat
