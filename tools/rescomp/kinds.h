#pragma once
// The closed set of control kinds: the word a script uses and the plat::ControlKind it
// becomes, in the enum's order.
#include <cstddef>
#include <string>

namespace rescomp {

struct KindName {
    const char* word;
    const char* enumerator;
};

inline constexpr KindName kControlKinds[] = {
    {"ltext", "LText"},       {"ctext", "CText"},       {"rtext", "RText"},       {"edit", "Edit"},
    {"button", "Button"},     {"defbutton", "DefButton"}, {"checkbox", "CheckBox"}, {"radio", "Radio"},
    {"groupbox", "GroupBox"}, {"combobox", "ComboBox"}, {"listbox", "ListBox"},   {"listview", "ListView"},
    {"slider", "Slider"},     {"progress", "Progress"}, {"icon", "Icon"},
    {"datetime", "DateTime"}, {"spin", "Spin"},       {"tab", "Tab"},           {"checklist", "CheckList"},
    {"ipaddress", "IpAddress"}, {"draglist", "DragList"},
};

// The enumerator for a kind word, or null when the word is no kind.
inline const char* KindEnumerator(const std::string& word) {
    for (const KindName& k : kControlKinds)
        if (word == k.word) return k.enumerator;
    return nullptr;
}

}  // namespace rescomp
