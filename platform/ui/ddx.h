#pragma once
// Moving values between a dialog's controls and its members, with validation. In a
// DoDataExchange each call fills the control (showing) or the member (saving); the first
// value that fails a check shows a message, puts the focus on its control and stops the
// exchange, so UpdateData(true) returns false and OnOK keeps the dialog open.
#include <string>

namespace plat {

class Dialog;

class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

    Dialog& dialog() { return dialog_; }
    bool saving() const { return save_; }
    bool failed() const { return failed_; }
    // The control of the last exchange, which a following check refers to.
    int lastControl() const { return lastControl_; }
    void SetLastControl(int id) { lastControl_ = id; }
    // Shows `message`, focuses the last control and stops the exchange.
    void Fail(const std::string& message);

private:
    Dialog& dialog_;
    bool save_;
    bool failed_ = false;
    int lastControl_ = 0;
};

void DDX_Text(DataExchange& dx, int id, std::string& value);
// A whole number; anything else is refused with a message.
void DDX_Text(DataExchange& dx, int id, int& value);
void DDV_MinMaxInt(DataExchange& dx, int value, int minimum, int maximum);
void DDV_MaxChars(DataExchange& dx, const std::string& value, int count);
// Check box: 0 clear, 1 checked.
void DDX_Check(DataExchange& dx, int id, int& value);
// Radio group starting at `firstId`: index of the checked button, -1 when none.
void DDX_Radio(DataExchange& dx, int firstId, int& value);
// Selected index of a combo box or list, -1 when none.
void DDX_CBIndex(DataExchange& dx, int id, int& value);
void DDX_LBIndex(DataExchange& dx, int id, int& value);
// Slider position.
void DDX_Slider(DataExchange& dx, int id, int& value);

}  // namespace plat
