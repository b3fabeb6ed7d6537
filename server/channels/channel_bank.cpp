/*
 * Owns the eighteen cameras and routes each captured frame into its capture camera, whose Process
 * call wakes the alarm thread. It steps the turn over the title and playback channels, and loads
 * or saves the run of camera blobs. On load, every blob is parsed before any camera takes its own.
 * The capture cameras' recording folders feed both the recording catalogue and the drive flags.
 */
#include "server/channels/channel_bank.h"

#include "platform/base/drives.h"
#include "platform/base/folders.h"
#include "lib/persistence/blob.h"
#include "lib/pictures/jpeg_picture_file.h"
#include "lib/pictures/image_helpers.h"

CChannelBank::CChannelBank(CCaptureCardSet* captureSet) : m_pCaptureSet(captureSet) {
    // Camera i is built with index i, so GetCamera(i) and the channel number always agree. A
    // missing title file leaves m_title empty.
    for (int i = 0; i < kCameras; ++i) m_cameras[static_cast<size_t>(i)] = std::make_unique<CCamera>(i);
    LoadTitlePicture(plat::JoinPath(plat::ProgramFolder(), kTitleFile));
}

CChannelBank::~CChannelBank() { StopCameras(); }

CCamera* CChannelBank::GetCamera(int i) const {
    return i >= 0 && i < kCameras ? m_cameras[static_cast<size_t>(i)].get() : nullptr;
}

int CChannelBank::EnableChannel(int i, int flag) {
    CCamera* camera = GetCamera(i);
    if (!camera) return 0;
    return camera->SetEnabled(flag);
}

int CChannelBank::SetChannelShown(int i, int flag) {
    CCamera* camera = GetCamera(i);
    return camera ? camera->SetShown(flag) : 0;
}

int CChannelBank::CountEnabledChannels() const {
    int n = 0;
    for (const auto& camera : m_cameras)
        if (camera->IsEnabled()) ++n;
    return n;
}

// The title channel follows the capture channels: with g_nChannels of 8 it is camera 8 and
// playback is camera 9; with 16 they are cameras 16 and 17.
int CChannelBank::TitleChannel() const { return g_nChannels; }
int CChannelBank::PlaybackChannel() const { return g_nChannels + 1; }

int CChannelBank::StartCameras() {
    if (m_bStarted) return 1;
    // Only capture cameras below g_nChannels get an alarm thread; m_bStarted makes a second call
    // do nothing.
    for (int i = 0; i < g_nChannels && i < kCaptureCameras; ++i) GetCamera(i)->Start();
    m_bStarted = true;
    return 1;
}

int CChannelBank::StopCameras() {
    // A bank that was never started skips every Stop, so the destructor is harmless then.
    if (!m_bStarted) return 1;
    for (int i = 0; i < g_nChannels && i < kCaptureCameras; ++i) GetCamera(i)->Stop();
    m_bStarted = false;
    return 1;
}

int CChannelBank::LoadCameras(const uint8_t* data, size_t size) {
    // Check the whole run first: one bad blob must not leave the set half loaded.
    CameraBlobs blobs{};
    size_t offset = 0;
    // Each blob is parsed from where the previous one ended. If any blob returns 0, the load
    // returns before TakeCameraBlobs, so no camera changes.
    for (int i = 0; i < kCameras; ++i) {
        CameraSettingsBlob blob;
        const int used = blob.Parse(data + offset, size - offset);
        if (used == 0) return 0;
        blobs[static_cast<size_t>(i)] = std::span<const uint8_t>(data + offset, static_cast<size_t>(used));
        offset += static_cast<size_t>(used);
    }
    TakeCameraBlobs(blobs);
    return static_cast<int>(offset);
}

bool CChannelBank::CameraBlobsParse(const CameraBlobs& blobs) {
    for (const std::span<const uint8_t>& b : blobs) {
        CameraSettingsBlob blob;
        // A non-empty blob must parse to exactly its own length; trailing or missing bytes refuse
        // the whole set.
        if (!b.empty() && blob.Parse(b.data(), b.size()) != static_cast<int>(b.size())) return false;
    }
    return true;
}

bool CChannelBank::LoadCameraBlobs(const CameraBlobs& blobs) {
    if (!CameraBlobsParse(blobs)) return false;
    TakeCameraBlobs(blobs);
    return true;
}

void CChannelBank::TakeCameraBlobs(const CameraBlobs& blobs) {
    for (int i = 0; i < kCameras; ++i) {
        const std::span<const uint8_t>& b = blobs[static_cast<size_t>(i)];
        if (b.empty()) continue;
        CCamera* camera = GetCamera(i);
        // Load's result is not checked here, because each blob has already passed Parse against
        // the scratch member set.
        camera->Load(b.data(), b.size());
    }
}

int CChannelBank::SaveCameras(uint8_t* data, size_t capacity) const {
    size_t offset = 0;
    for (const auto& camera : m_cameras) {
        // Each camera writes into the space left after the previous ones. A 0 from any camera
        // fails the whole save, though the earlier cameras' bytes remain in `data`.
        const int written = camera->Save(data + offset, capacity - offset);
        if (written == 0) return 0;
        offset += static_cast<size_t>(written);
    }
    return static_cast<int>(offset);
}

void CChannelBank::DeliverCameraFrame(int channel, const uint8_t* data) { StoreCapturedFrame(channel, data); }

CCamera* CChannelBank::StoreCapturedFrame(int channel, const uint8_t* data) {
    // The capture set hands out channels below its count only; the title and playback
    // cameras never take a captured frame.
    if (!data || channel < 0 || channel >= kCaptureCameras) return nullptr;
    CCamera* camera = GetCamera(channel);
    camera->StoreFrame(data);
    camera->Process(1000);
    return camera;
}

int CChannelBank::AdvanceRotation(int tick) {
    const int n = g_nChannels;
    const int slot = m_nSlot;
    int draw = -1;
    // The turn has n + 2 slots: slots 0 to n - 1 do nothing here, slot n is the title and slot n +
    // 1 is playback. With n of 16, only slot 16 returns a channel to draw.
    if (slot == n + 1) {
        CCamera* camera = GetCamera(slot);
        // Served to remote viewers from its buffer; neither woken nor drawn here.
        if (camera && camera->IsEnabled())
            m_playback.StepNextFrame([camera](const uint8_t* dib) { camera->StoreFrame(dib); });
    } else if (slot == n) {
        CCamera* camera = GetCamera(slot);
        if (camera && camera->IsEnabled()) {
            // Without a title picture, the camera keeps its current frame but is still woken and
            // drawn.
            if (!m_title.empty()) camera->StoreFrame(m_title.data());
            camera->Process(tick);
            draw = slot;
        }
    }
    m_nSlot = (slot + 1) % (n + 2);
    return draw;
}

CCamera::SharedFrame CChannelBank::SharePlaybackSlot(plat::SYSTEMTIME* time) const {
    const CCamera* camera = GetCamera(PlaybackChannel());
    // The turn stores into the camera under the same lock (playback, then frame lock).
    CCamera::SharedFrame frame;
    // The frame and its time are taken inside the playback callback, so they come from the same
    // step of the turn.
    m_playback.ReadLastFrame([&](const plat::SYSTEMTIME& t) {
        uint64_t number = 0;
        if (camera) frame = camera->ShareFrame(&number);
        *time = t;
    });
    return frame;
}

bool CChannelBank::LoadTitlePicture(const std::string& path) {
    std::vector<uint8_t> rgb = ReadJpegPictureFile(path, CCamera::kWidth, CCamera::kHeight);
    if (rgb.empty()) {
        m_title.clear();
        return false;
    }
    // On success, the RGB picture is converted into a fresh zeroed 320x240 bottom-up DIB. On
    // failure, m_title is cleared and the old title is dropped.
    m_title.assign(CCamera::kFrameBytes, 0);
    RgbToDib24(CCamera::kWidth, CCamera::kHeight, rgb.data(), m_title.data());
    return true;
}

std::vector<std::string> CChannelBank::RecordingFolders(int cameras) const {
    std::vector<std::string> folders;
    // Folders are appended in camera order without removing duplicates; the count is capped at the
    // sixteen capture cameras.
    for (int i = 0; i < cameras && i < kCaptureCameras; ++i) {
        std::vector<std::string> own = GetCamera(i)->GetRecorder().GetSettings().folders;
        folders.insert(folders.end(), own.begin(), own.end());
    }
    return folders;
}

void CChannelBank::BuildRecordingList() {
    if (g_nChannels <= 0) return;
    for (const std::string& folder : RecordingFolders(g_nChannels)) m_catalogue.AddFolder(folder);
}

void CChannelBank::RebuildRecordingList() {
    m_catalogue.Rebuild(g_nChannels > 0 ? RecordingFolders(g_nChannels) : std::vector<std::string>());
}

void CChannelBank::UpdateRecordingDrives() {
    // The drive flags use all sixteen capture cameras, whatever g_nChannels is.
    m_drives.Update(RecordingFolders(kCaptureCameras), plat::Drives::Current());
}
