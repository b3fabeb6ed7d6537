#pragma once
// What the channel set does without drawing: its eighteen cameras, the copy of every captured
// frame into its camera, the turn of the title and playback channels, the playback state, the
// recording catalogue and the recording drives. The drawing channel set (CDvrSystem) builds on
// it; tests drive it without a display.
//
// Channels: cameras 0 to g_nChannels - 1 are the capture channels, camera g_nChannels is the
// title channel and g_nChannels + 1 the playback channel ("LOGO" and "PLAYBACK" with sixteen
// capture channels).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/channels/camera.h"
#include "server/channels/camera_frame_sink.h"
#include "server/channels/channel_count.h"
#include "server/channels/playback_state.h"
#include "server/channels/recording_catalogue.h"
#include "server/channels/recording_drives.h"

class CCaptureCardSet;

class CChannelBank : public ICameraFrameSink {
public:
    static constexpr int kCameras = 18;
    static constexpr int kCaptureCameras = 16;
    static constexpr const char* kTitleFile = "title320-240.jpg";

    // Builds the cameras in index order, loads the title picture from the program folder and
    // clears the drive flags. `captureSet` may be null (a channel set without capture).
    explicit CChannelBank(CCaptureCardSet* captureSet);
    // Stops the capture cameras' alarm threads when they were started.
    ~CChannelBank() override;
    CChannelBank(const CChannelBank&) = delete;
    CChannelBank& operator=(const CChannelBank&) = delete;

    // Camera i (0-17); null outside.
    CCamera* GetCamera(int i) const;
    // Sets the camera's flag; the old flag (0 for an index outside 0-17).
    int EnableChannel(int i, int flag);
    int SetChannelShown(int i, int flag);
    int CountEnabledChannels() const;
    int TitleChannel() const;
    int PlaybackChannel() const;

    // Starts the capture cameras' alarm threads, once; 1.
    int StartCameras();
    // Stops them when started; 1.
    int StopCameras();

    // The eighteen camera blobs in order. Every blob is checked before any camera takes its
    // own, so a damaged run changes nothing; returns the bytes read, 0 when refused.
    int LoadCameras(const uint8_t* data, size_t size);
    // Camera i takes blob i, each a whole blob; a camera whose blob is empty keeps what it
    // has. Checked before any camera takes its own as LoadCameras does; false when refused.
    using CameraBlobs = std::array<std::span<const uint8_t>, kCameras>;
    bool LoadCameraBlobs(const CameraBlobs& blobs);
    // Returns the bytes written, 0 when they do not fit.
    int SaveCameras(uint8_t* data, size_t capacity) const;

    // A captured frame: copied into the camera of that channel, whose alarm thread then
    // evaluates it. Frames of a channel outside 0-15 are dropped.
    void DeliverCameraFrame(int channel, const uint8_t* data) override;
    // As DeliverCameraFrame; the camera that took the frame, or null.
    CCamera* StoreCapturedFrame(int channel, const uint8_t* data);

    // One step of the turn over the channels, per core tick. On the playback channel's slot
    // the next frame of the open recording goes into the playback camera; on the title
    // channel's slot the title picture goes into the title camera, which is woken. Returns
    // the channel to draw now (the title channel) or -1.
    int AdvanceRotation(int tick);
    int GetRotationSlot() const { return m_nSlot; }

    // The title picture (a 320x240 JPEG) as a DIB; none when the file is missing or of
    // another kind. Call before the core tick runs.
    bool LoadTitlePicture(const std::string& path);
    bool HasTitlePicture() const { return !m_title.empty(); }

    // Playback, for the command server.
    bool OpenPlayback(const std::string& path) { return m_playback.Open(path); }
    void ClosePlayback() { m_playback.Close(); }
    CPlaybackState& GetPlayback() { return m_playback; }
    // The playback channel's picture (320x240 DIB) as its camera stored it, shared without a
    // copy (a stored frame never changes while held), and the time of the frame it shows,
    // both read under the playback lock so they belong together. Null without the camera.
    CCamera::SharedFrame SharePlaybackSlot(plat::SYSTEMTIME* time) const;
    const CPlaybackState& GetPlayback() const { return m_playback; }

    // Adds the day files of every capture camera's recording folders to the catalogue.
    void BuildRecordingList();
    // Lists the day files of every capture camera's recording folders afresh.
    void RebuildRecordingList();
    const CRecordingCatalogue& GetRecordingList() const { return m_catalogue; }

    // Flags the drives of cameras 0-15's recording folders.
    void UpdateRecordingDrives();
    const CRecordingDrives& GetRecordingDrives() const { return m_drives; }

protected:
    CCaptureCardSet* captureSet() const { return m_pCaptureSet; }

private:
    std::vector<std::string> RecordingFolders(int cameras) const;
    // Checks every blob that is not empty; true when each parses whole.
    static bool CameraBlobsParse(const CameraBlobs& blobs);
    // Cameras take their checked blobs.
    void TakeCameraBlobs(const CameraBlobs& blobs);

    CCaptureCardSet* m_pCaptureSet;
    std::array<std::unique_ptr<CCamera>, kCameras> m_cameras;
    CPlaybackState m_playback;
    CRecordingCatalogue m_catalogue;
    CRecordingDrives m_drives;
    std::vector<uint8_t> m_title;  // DIB; empty when none
    bool m_bStarted = false;
    int m_nSlot = 0;  // core tick thread only
};
