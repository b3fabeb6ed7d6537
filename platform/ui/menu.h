#pragma once
// Popup menus from the menu resources of the current resource module: gray items, append
// items, and track the menu at a point; the chosen item comes back as a command.
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"

namespace plat {

class Wnd;

class Menu {
public:
    // Menu resource `id`; null when there is none.
    static std::unique_ptr<Menu> Load(uint32_t id);
    Menu() = default;

    // The popup at `position` of this menu, or null.
    Menu* GetSubMenu(int position);
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    // Grays (or enables) every item with command `id`, also in popups; false when none.
    bool EnableMenuItem(int id, bool enabled);
    bool IsItemGrayed(int id) const;
    void AppendMenu(int id, const std::string& text);
    void AppendSeparator();
    int GetItemId(int position) const;
    std::string GetItemText(int position) const;

    // Shows the menu at `screen` (centred on it when `centred`) and returns the chosen
    // command, 0 when dismissed. A chosen command is also posted to `owner` when
    // `notifyOwner` is set.
    int TrackPopupMenu(Point screen, Wnd* owner, bool centred = false, bool notifyOwner = true);

private:
    struct Item {
        int id = 0;
        std::string text;
        bool grayed = false;
        bool checked = false;
        bool separator = false;
        std::unique_ptr<Menu> popup;
    };
    std::vector<Item> items_;
    uint32_t resourceId_ = 0;
};

}  // namespace plat
