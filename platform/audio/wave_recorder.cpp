/*
 * CWaveRecorder runs one thread that reads the device in kPieceBytes pieces until stopping_ is
 * set, appending to data_, which grows in kGrowBytes steps. Start first calls Stop, so at most one
 * thread and one device exist. Stop sets the event, joins the thread and only then closes the
 * device. recorded_ counts the bytes kept, so GetData after Stop covers the whole recording.
 */
#include "platform/audio/wave_recorder.h"

#include <algorithm>
#include <cstring>
#include <new>

CWaveRecorder::CWaveRecorder() : data_(kGrowBytes, 0) {}

CWaveRecorder::~CWaveRecorder() { Stop(); }

int CWaveRecorder::EnumDevices(std::vector<std::string>& names) {
    names = plat::ListWaveInDevices();
    return names.empty() ? 0 : 1;
}

int CWaveRecorder::Start(int device, const plat::WaveFormat& format) {
    // Joining the previous thread first keeps it from appending after recorded_ is reset; the
    // block itself is not shrunk.
    Stop();
    recorded_ = 0;
    device_ = plat::OpenWaveIn(device, format);
    if (!device_) return 0;
    // Cleared before the thread starts, or the new thread would see the previous stop and end at
    // once.
    stopping_.Reset();
    thread_ = std::thread(&CWaveRecorder::Record, this);
    return 1;
}

int CWaveRecorder::Stop() {
    if (!device_) return 0;
    stopping_.Set();
    // The thread reads from device_, so the join must come before the device is closed.
    if (thread_.joinable()) thread_.join();
    device_.reset();
    return 1;
}

uint32_t CWaveRecorder::GetData(const uint8_t** data) const {
    if (data) *data = data_.data();
    return recorded_;
}

void CWaveRecorder::Record() {
    std::vector<uint8_t> piece(kPieceBytes);
    while (!stopping_.IsSet()) {
        const size_t got = device_->Read(piece.data(), piece.size(), stopping_);
        if (got > 0) Append(piece.data(), got);
        // A device that gives nothing without being stopped has failed; what was recorded
        // so far stays.
        else if (!stopping_.IsSet()) break;
    }
}

void CWaveRecorder::Append(const uint8_t* bytes, size_t size) {
    // This guard keeps recorded_ + size within 32 bits.
    if (size > UINT32_MAX - recorded_) return;
    const uint32_t need = recorded_ + static_cast<uint32_t>(size);
    if (need > data_.size()) {
        // Example: a block of 1048580 with 1040000 recorded and a 32772-byte piece needs 1072772,
        // so the block grows to 2097160.
        const uint64_t grown = static_cast<uint64_t>(data_.size()) + kGrowBytes;
        // Without room the piece is lost; the recording goes on and keeps what it has.
        if (grown < need || grown > capacityLimit_) return;
        try {
            data_.resize(static_cast<size_t>(grown), 0);
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    std::memcpy(data_.data() + recorded_, bytes, size);
    recorded_ = need;
}
