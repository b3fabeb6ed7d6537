#pragma once
// The storage half that the recording page and the recording storage dialog share: whether
// the camera records, continuously or on motion, at what frame rate, into which folders, and
// whether old recordings go after a number of days or when free space runs short. The folder
// buttons have other ids in the two screens; everything else is the same.
#include <string>

#include "server/recording/recorder.h"

namespace plat {
class DataExchange;
class Dialog;
}

class CRecordingStorage {
public:
    struct FolderButtons {
        int add;
        int remove;
        int up;
        int down;
    };
    static constexpr int kMinReserve = 200;
    static constexpr int kMaxReserve = 20000;
    static constexpr int kDefaultKeepDays = 15;
    static constexpr int kReserveKeepDays = 365;

    CRecordingStorage(plat::Dialog& dialog, FolderButtons buttons);

    // Spin ranges and the drag list; call from OnInitDialog.
    void Init();
    // Shows a recorder's settings (a recorder that is not enabled shows the defaults).
    void Load(const RecorderSettings& settings);
    // Takes the storage fields from the controls; false (the message shown) when one is out
    // of range.
    bool Take();
    // Enables the storage controls by the enabled check and the storage mode.
    void UpdateControls();
    // What to write into the recorder: the values in range with the folders in list order,
    // or the not-enabled defaults when the check is clear or no folder is listed. Call after
    // Take.
    RecorderSettings ToSettings() const;
    // The storage controls' buttons and radios; false for other ids.
    bool OnCommand(int id);
    void DoDataExchange(plat::DataExchange& dx);

    // Whether `folder` is an existing folder this program can create files in, with a path
    // the recorder can keep; the check writes and removes a small file, so it tells what a
    // recording would meet.
    static bool IsWritableFolder(const std::string& folder);

    int enabled = 0;
    int continuous = 0;
    int storageMode = 0;
    int frameRate = 1;
    int reserve = kMinReserve;
    int keepDays = kDefaultKeepDays;

private:
    void Show();
    void OnStorageMode(int mode);
    void OnAddFolder();
    void OnMoveFolder(int delta);

    plat::Dialog& dialog_;
    FolderButtons buttons_;
};
