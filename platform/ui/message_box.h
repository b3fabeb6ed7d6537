#pragma once
// Message boxes with the programs' types: buttons in the low nibble, icon in the next.
#include <cstdint>
#include <string>

namespace plat {

class Wnd;

enum MessageBoxType : uint32_t {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_ABORTRETRYIGNORE = 0x02, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
};

// The caption used when none is given, as the system shows it.
inline constexpr const char kDefaultMessageBoxCaption[] = "Error";

// Shows `text`; returns IDOK, IDCANCEL, IDYES, IDNO ... An empty caption gives the default.
int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, uint32_t type);
// Text and caption by string id of the current resource module (caption 0: the default).
int MessageBoxById(Wnd* owner, uint32_t textId, uint32_t captionId, uint32_t type);

// False where nobody can see a window (Qt's offscreen or minimal platform): a box shown there
// waits forever for an answer.
bool HasVisibleDisplay();

}  // namespace plat
