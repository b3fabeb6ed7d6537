/*
 * Builds a tree of Menu objects from a resource template, changes items by command id, and shows a
 * menu either through the modal hook or as a real QMenu. Load reads the template's flat list and
 * uses each item's depth to choose its parent. TrackPopupMenu runs inside a ModalRun tied to the
 * owner, whose cancel callback closes the open QMenu. Either path yields a command id, which can
 * also be posted to the owner.
 */
#include "platform/ui/menu.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <functional>

#include "platform/resources/resource_module.h"
#include "platform/ui/modal_hook.h"
#include "platform/ui/wnd.h"

namespace plat {

std::unique_ptr<Menu> Menu::Load(uint32_t id) {
    const ResourceModule* module = ResourceHandle();
    const MenuTemplate* t = module ? module->FindMenu(id) : nullptr;
    if (!t) return nullptr;
    auto root = std::make_unique<Menu>();
    root->resourceId_ = id;
    // Items come in order with their depth; a popup's items follow it one level deeper.
    std::vector<Menu*> stack{root.get()};
    for (uint32_t i = 0; i < t->itemCount; ++i) {
        const MenuItemTemplate& m = t->items[i];
        // Depth is clamped to one below the deepest open popup, and a smaller depth closes popups
        // by shrinking the stack. Example: with a stack of root and File, an item at depth 3 gets
        // depth 1 and goes into File.
        size_t depth = std::min<size_t>(m.depth, stack.size() - 1);
        stack.resize(depth + 1);
        Item item;
        item.id = static_cast<int>(m.id);
        item.text = m.text;
        item.grayed = m.flags & kMenuGrayed;
        item.checked = m.flags & kMenuChecked;
        item.separator = m.flags & kMenuSeparator;
        Menu* into = stack.back();
        if (m.flags & kMenuPopup) {
            item.popup = std::make_unique<Menu>();
            // Popups carry the root's resource id, so a tracked submenu reports that same id to
            // the hook.
            item.popup->resourceId_ = id;
            Menu* popup = item.popup.get();
            into->items_.push_back(std::move(item));
            // The popup pointer was taken before the move; the heap object stays where it is while
            // the Item moves into the vector.
            stack.push_back(popup);
        } else {
            into->items_.push_back(std::move(item));
        }
    }
    return root;
}

Menu* Menu::GetSubMenu(int position) {
    if (position < 0 || position >= GetItemCount()) return nullptr;
    return items_[position].popup.get();
}

bool Menu::EnableMenuItem(int id, bool enabled) {
    bool found = false;
    for (Item& item : items_) {
        // Popup headers and separators are skipped, and every leaf with that id changes, not only
        // the first.
        if (!item.separator && !item.popup && item.id == id) {
            item.grayed = !enabled;
            found = true;
        }
        if (item.popup) found |= item.popup->EnableMenuItem(id, enabled);
    }
    return found;
}

bool Menu::IsItemGrayed(int id) const {
    for (const Item& item : items_) {
        if (!item.separator && !item.popup && item.id == id) return item.grayed;
        // A grayed match inside a popup answers true. A match there that is enabled lets the
        // search go on.
        if (item.popup && item.popup->IsItemGrayed(id)) return true;
    }
    return false;
}

void Menu::AppendMenu(int id, const std::string& text) {
    Item item;
    item.id = id;
    item.text = text;
    items_.push_back(std::move(item));
}

void Menu::AppendSeparator() {
    Item item;
    item.separator = true;
    items_.push_back(std::move(item));
}

int Menu::GetItemId(int position) const {
    return position >= 0 && position < GetItemCount() ? items_[position].id : 0;
}

std::string Menu::GetItemText(int position) const {
    return position >= 0 && position < GetItemCount() ? items_[position].text : std::string();
}

int Menu::TrackPopupMenu(Point screen, Wnd* owner, bool centred, bool notifyOwner) {
    QMenu* shown = nullptr;
    // Cancelling closes the QMenu if one is showing, which makes exec return null.
    ModalRun run(owner, [&shown] {
        if (shown) shown->close();
    });
    if (run.Cancelled()) return 0;
    ModalRequest request;
    request.kind = ModalKind::Menu;
    request.id = resourceId_;
    // The hook sees only this level's items; the items of popups are not listed.
    for (const Item& item : items_) request.menuItems.push_back({item.id, item.text, item.grayed, item.separator});
    int command = 0;
    if (auto reply = AskModalHook(request)) {
        command = reply->result;
        // A grayed item cannot be chosen.
        if (IsItemGrayed(command)) command = 0;
    } else {
        QMenu menu(owner ? owner->ModalParentWidget() : nullptr);
        // Fills the menu recursively: separators, submenus built from popups, and actions that
        // carry their command id in their data.
        std::function<void(QMenu&, const Menu&)> fill = [&fill](QMenu& q, const Menu& m) {
            for (const Item& item : m.items_) {
                if (item.separator) {
                    q.addSeparator();
                } else if (item.popup) {
                    QMenu* sub = q.addMenu(QString::fromStdString(item.text));
                    fill(*sub, *item.popup);
                } else {
                    QAction* a = q.addAction(QString::fromStdString(item.text));
                    a->setData(item.id);
                    a->setEnabled(!item.grayed);
                    a->setCheckable(item.checked);
                    a->setChecked(item.checked);
                }
            }
        };
        fill(menu, *this);
        QPoint at(screen.x, screen.y);
        // Centring shifts x left by half the menu's preferred width.
        if (centred) at.rx() -= menu.sizeHint().width() / 2;
        // shown is set only around exec, so the cancel callback closes nothing outside it.
        shown = &menu;
        if (QAction* chosen = menu.exec(at)) command = chosen->data().toInt();
        shown = nullptr;
    }
    // If the owner's run was cancelled while the menu was open, the choice is discarded.
    if (run.Cancelled()) return 0;
    if (command != 0 && owner && notifyOwner) owner->PostCommand(command);
    return command;
}

}  // namespace plat
