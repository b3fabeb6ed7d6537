#pragma once
// The program's icon in the desktop's notification area, from the icons of the current
// resource module: added, changed and removed as the programs do, and a left click reported
// to the owner. Where the desktop has no notification area nothing is shown, but the icon's
// state is kept, so the program can show it elsewhere (its window icon) and tests can read it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plat {

class TrayIcon {
public:
    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // True when the desktop shows a notification area.
    static bool IsAvailable();
    // Test seam: pretends the desktop has (or has not) a notification area; nothing restores
    // the real answer.
    static void SetAvailableForTest(std::optional<bool> available);

    // Shows icon `iconId` with the tooltip `tip`; `onClick` runs on the UI thread when the
    // user releases the left button on it. False when the icon is missing.
    bool Add(uint32_t iconId, const std::string& tip, std::function<void()> onClick);
    // Puts the added icon into the notification area when the desktop has one now, so a
    // tray that appears after Add (a panel started later, a desktop restarted) shows it too.
    // True when the icon is in a tray.
    bool ShowInTray();
    // True when the added icon was put into a tray that is still there.
    bool IsInTray() const;
    // Changes the icon; false when it is missing or the icon was not added.
    bool SetIcon(uint32_t iconId);
    // Takes the icon away; nothing when it is not there.
    void Remove();

    bool IsAdded() const;
    // The id shown now; 0 when not added.
    uint32_t IconId() const;
    // Acts as the user's left click.
    void Click();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
