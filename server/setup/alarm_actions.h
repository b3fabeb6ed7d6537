#pragma once
// What the two alarm pages share: the camera's alarm fields (alarm shown on the live display,
// minutes between two series of alarm actions, the alarm sound) and the tab control that
// hosts one child dialog per alarm action, of which only the chosen one shows.
#include <cstdint>
#include <string>
#include <vector>

class CCamera;
namespace plat {
class DataExchange;
class Dialog;
}

class CAlarmFields {
public:
    CAlarmFields(plat::Dialog& page, int intervalSpinId) : page_(page), intervalSpin_(intervalSpinId) {}

    void Init();
    // Takes the camera's values and shows them; the sound file only when its sound is on.
    void Load(const CCamera& camera);
    void DoDataExchange(plat::DataExchange& dx);
    // Writes the fields taken into the camera; the sound file only when the sound is on, so
    // a camera whose sound is switched off keeps the file it had.
    void Store(CCamera& camera) const;
    // The sound check and the browse button; false for other ids.
    bool OnCommand(int id);

    int display = 0;
    int interval = 1;
    int sound = 0;
    std::string soundFile;

private:
    void EnableSoundControls();

    plat::Dialog& page_;
    int intervalSpin_;
};

class CAlertTabs {
public:
    CAlertTabs(plat::Dialog& page, int tabId) : page_(page), tabId_(tabId) {}

    // A tab titled with string `titleId` that shows `child` (not owned); in tab order.
    void Add(uint32_t titleId, plat::Dialog* child);
    // Creates the children as child windows of the page, inserts the tabs and shows tab 0.
    void Create();
    // Shows the dialog of tab `index`, centred below the tabs, and hides the others.
    void Show(int index);
    // The tab control's selection change; false for other ids.
    bool OnSelChange(int id);
    int Count() const { return static_cast<int>(tabs_.size()); }

private:
    struct Tab {
        uint32_t titleId;
        plat::Dialog* child;
    };
    plat::Dialog& page_;
    int tabId_;
    std::vector<Tab> tabs_;
};
