#pragma once
// V4l2Io on a real device node (ioctl and mmap).
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/v4l2_io.h"

namespace plat {

class V4l2KernelIo : public V4l2Io {
public:
    // Opens the node (non-blocking, close-on-exec); null when it cannot be opened.
    static std::unique_ptr<V4l2KernelIo> Open(const std::string& path);
    ~V4l2KernelIo() override;

    int PollFd() const override { return fd_; }
    std::vector<int> CameraInputs() override;
    bool SelectInput(int index) override;
    V4l2ControlRange QueryControl(uint32_t id) override;
    bool SetControl(uint32_t id, int32_t value) override;
    bool GetStandard(uint64_t* id) override;
    bool SetStandard(uint64_t id) override;
    uint64_t SupportedStandards() override;
    bool SetFormat(const V4l2Format& wanted, V4l2Format* got) override;
    bool StartStreaming(int count) override;
    void StopStreaming() override;
    bool Dequeue(V4l2Buffer* buffer, bool* failed) override;
    bool Requeue(int index) override;

private:
    explicit V4l2KernelIo(int fd) : fd_(fd) {}
    int Ioctl(unsigned long request, void* arg);
    void Unmap();

    struct Mapping {
        void* start = nullptr;
        size_t length = 0;
    };
    int fd_;
    std::vector<Mapping> mappings_;
    bool streaming_ = false;
};

// Video capture nodes whose driver is bttv, ordered by bus position (then node path), so
// the same card keeps its number across boots.
std::vector<std::string> ListBttvDevicePaths();

}  // namespace plat
