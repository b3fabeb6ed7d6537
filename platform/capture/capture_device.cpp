/*
 * Runs a capture device's streaming thread and finds and opens devices by friendly name. Start
 * calls BeginStream and launches a thread running Stream until the stop event is set; Stop sets
 * the event, joins and calls EndStream, unless it is called from the streaming or delivering
 * thread. Listing and opening share FindDevices and one index-to-name mapping, unless a test
 * factory is set.
 */
#include "platform/capture/capture_device.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/capture/synthetic_device.h"
#include "platform/capture/v4l2_capture_device.h"
#include "platform/capture/v4l2_kernel_io.h"

namespace plat {

CaptureDevice::CaptureDevice(std::string name) : name_(std::move(name)) {}

CaptureDevice::~CaptureDevice() {
    // Derived classes stop first; this only catches a device that never ran.
    Stop();
}

bool CaptureDevice::Start(CaptureFrameCallback callback, void* user) {
    std::lock_guard<std::mutex> l(lock_);
    // A thread that was only told to stop stays joinable, so a restart needs a Stop that has
    // joined it first.
    if (thread_.joinable() || callback == nullptr) return false;
    if (!BeginStream()) return false;
    callback_ = callback;
    user_ = user;
    // Reset before the thread exists, so a stop left set by an earlier run does not end the new
    // stream at once.
    stop_.Reset();
    thread_ = std::thread([this] {
        // Recorded on the thread itself so that Stop, called from inside Stream, sees its own id
        // and does not join itself.
        streamThread_.store(std::this_thread::get_id());
        Stream(stop_);
    });
    return true;
}

void CaptureDevice::Stop() {
    const std::thread::id self = std::this_thread::get_id();
    if (streamThread_.load() == self || deliverThread_.load() == self) {
        // From the callback (which may run on a thread that paces several devices): the
        // stream ends after it returns; never wait for ourselves.
        stop_.Set();
        return;
    }
    std::lock_guard<std::mutex> l(lock_);
    if (!thread_.joinable()) return;
    stop_.Set();
    thread_.join();
    streamThread_.store(std::thread::id());
    // Runs only after the join, so it never overlaps Stream.
    EndStream();
}

bool CaptureDevice::IsRunning() const {
    std::lock_guard<std::mutex> l(lock_);
    return thread_.joinable() && !stop_.IsSet();
}

void CaptureDevice::Deliver(const uint8_t* frame, int input) {
    const uint8_t inputByte = static_cast<uint8_t>(input & 1);
    // Set around the callback so that a Stop from within it, on a pacing thread, only sets the
    // event instead of waiting.
    deliverThread_.store(std::this_thread::get_id());
    callback_(frame, &inputByte, user_);
    deliverThread_.store(std::thread::id());
}

std::string CaptureDeviceName(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "BT878 Capture %d", index);
    return name;
}

namespace {

// KOVA_SYNTHETIC_DEVICES: -1 when unset; a bad value is reported once and ignored.
int SyntheticDevicesFromEnvironment() {
    const char* text = std::getenv("KOVA_SYNTHETIC_DEVICES");
    if (text == nullptr || *text == '\0') return -1;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // Text after the digits, such as "3x", or a value above kMaxCaptureDevices rejects the whole
    // setting.
    if (*end != '\0' || n < 0 || n > kMaxCaptureDevices) {
        static std::atomic<bool> warned{false};
        // The exchange lets only the first caller print, whatever the thread.
        if (!warned.exchange(true)) {
            std::fprintf(stderr, "KOVA_SYNTHETIC_DEVICES=%s ignored: use a number from 0 to %d\n",
                         text, kMaxCaptureDevices);
        }
        return -1;
    }
    return static_cast<int>(n);
}

std::mutex g_factoryLock;
std::function<std::unique_ptr<CaptureDevice>(const std::string&)> g_factory;

struct DeviceSet {
    int synthetic = 0;               // synthetic devices, when no card is used
    std::vector<std::string> cards;  // bttv device paths, in name order
};

DeviceSet FindDevices() {
    DeviceSet set;
    int forced = SyntheticDevicesFromEnvironment();
    if (forced >= 0) {
        set.synthetic = forced;
        return set;
    }
    set.cards = ListBttvDevicePaths();
    if (set.cards.size() > kMaxCaptureDevices) set.cards.resize(kMaxCaptureDevices);
    // With no card at all, the full set of synthetic devices stands in.
    if (set.cards.empty()) set.synthetic = kMaxCaptureDevices;
    return set;
}

}  // namespace

std::vector<std::string> ListCaptureDevices() {
    DeviceSet set = FindDevices();
    int count = set.cards.empty() ? set.synthetic : static_cast<int>(set.cards.size());
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(CaptureDeviceName(i));
    return names;
}

void SetCaptureDeviceFactoryForTest(std::function<std::unique_ptr<CaptureDevice>(const std::string&)> open) {
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_factory = std::move(open);
}

std::unique_ptr<CaptureDevice> OpenCaptureDevice(const std::string& friendlyName) {
    {
        std::lock_guard<std::mutex> l(g_factoryLock);
        if (g_factory) return g_factory(friendlyName);
    }
    DeviceSet set = FindDevices();
    int count = set.cards.empty() ? set.synthetic : static_cast<int>(set.cards.size());
    for (int i = 0; i < count; ++i) {
        if (CaptureDeviceName(i) != friendlyName) continue;
        // The synthetic device gets its index and the same count the names were listed under.
        if (set.cards.empty()) return std::make_unique<SyntheticCaptureDevice>(i, count);
        auto io = V4l2KernelIo::Open(set.cards[i]);
        // Null when no I/O object can be had for the card's path.
        if (!io) return nullptr;
        return std::make_unique<V4l2CaptureDevice>(friendlyName, std::move(io));
    }
    return nullptr;
}

}  // namespace plat
