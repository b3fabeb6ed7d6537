/*
 * Implements V4l2Io with ioctls on an open V4L2 device node, plus a scan for bttv capture nodes.
 * The instance owns the descriptor Open gives it, opened non-blocking so Dequeue returns at once
 * when no buffer is ready; the destructor stops streaming and closes it. StartStreaming requests,
 * maps and queues the driver's buffers and turns streaming on. Dequeue hands out a pointer into
 * one of those mappings, whose contents are the caller's until Requeue returns the index to the
 * driver; StopStreaming unmaps them all.
 */
#include "platform/capture/v4l2_kernel_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

std::unique_ptr<V4l2KernelIo> V4l2KernelIo::Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::unique_ptr<V4l2KernelIo>(new V4l2KernelIo(fd));
}

V4l2KernelIo::~V4l2KernelIo() {
    StopStreaming();
    ::close(fd_);
}

// Retries calls interrupted by a signal; any other failure returns -1 with errno left for callers
// such as Dequeue to inspect.
int V4l2KernelIo::Ioctl(unsigned long request, void* arg) {
    int r;
    do {
        r = ::ioctl(fd_, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

std::vector<int> V4l2KernelIo::CameraInputs() {
    std::vector<int> inputs;
    // Enumeration stops at the first index the driver rejects, capped at 64; only camera-type
    // inputs are kept, under their device indexes.
    for (uint32_t i = 0; i < 64; ++i) {
        v4l2_input input{};
        input.index = i;
        if (Ioctl(VIDIOC_ENUMINPUT, &input) < 0) break;
        if (input.type == V4L2_INPUT_TYPE_CAMERA) inputs.push_back(static_cast<int>(i));
    }
    return inputs;
}

bool V4l2KernelIo::SelectInput(int index) { return Ioctl(VIDIOC_S_INPUT, &index) == 0; }

V4l2ControlRange V4l2KernelIo::QueryControl(uint32_t id) {
    V4l2ControlRange range;
    v4l2_queryctrl q{};
    q.id = id;
    // A failed query or a disabled control yields a range with present false.
    if (Ioctl(VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED)) return range;
    range.present = true;
    range.minimum = q.minimum;
    range.maximum = q.maximum;
    // A zero step is stored as 1 so scaling always has a usable step.
    range.step = q.step > 0 ? q.step : 1;
    return range;
}

bool V4l2KernelIo::SetControl(uint32_t id, int32_t value) {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return Ioctl(VIDIOC_S_CTRL, &c) == 0;
}

bool V4l2KernelIo::GetStandard(uint64_t* id) {
    v4l2_std_id std = 0;
    if (Ioctl(VIDIOC_G_STD, &std) < 0) return false;
    *id = std;
    return true;
}

bool V4l2KernelIo::SetStandard(uint64_t id) {
    v4l2_std_id std = id;
    return Ioctl(VIDIOC_S_STD, &std) == 0;
}

uint64_t V4l2KernelIo::SupportedStandards() {
    uint64_t all = 0;
    // The ids of all enumerated standards are ORed into one mask; enumeration stops at the first
    // rejected index, at most 256.
    for (uint32_t i = 0; i < 256; ++i) {
        v4l2_standard s{};
        s.index = i;
        if (Ioctl(VIDIOC_ENUMSTD, &s) < 0) break;
        all |= s.id;
    }
    return all;
}

bool V4l2KernelIo::SetFormat(const V4l2Format& wanted, V4l2Format* got) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = static_cast<uint32_t>(wanted.width);
    f.fmt.pix.height = static_cast<uint32_t>(wanted.height);
    f.fmt.pix.pixelformat = wanted.pixelFormat;
    // V4L2_FIELD_ANY leaves the field order to the driver.
    f.fmt.pix.field = V4L2_FIELD_ANY;
    if (Ioctl(VIDIOC_S_FMT, &f) < 0) return false;
    // The driver may adjust any field; the caller compares got against what it wanted.
    got->pixelFormat = f.fmt.pix.pixelformat;
    got->width = static_cast<int>(f.fmt.pix.width);
    got->height = static_cast<int>(f.fmt.pix.height);
    got->bytesPerLine = static_cast<int>(f.fmt.pix.bytesperline);
    return true;
}

bool V4l2KernelIo::StartStreaming(int count) {
    // Earlier buffers are released first, so a restart begins with no mappings.
    StopStreaming();
    v4l2_requestbuffers req{};
    req.count = static_cast<uint32_t>(count);
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may grant a different count; fewer than two is refused, and the loop uses the
    // granted count.
    if (Ioctl(VIDIOC_REQBUFS, &req) < 0 || req.count < 2) return false;
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (Ioctl(VIDIOC_QUERYBUF, &b) < 0) {
            // Each failure path unmaps whatever was mapped and frees the driver's buffers.
            Unmap();
            return false;
        }
        // b.m.offset is the driver's token that selects this buffer within the device's mmap
        // space.
        void* p = mmap(nullptr, b.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, b.m.offset);
        if (p == MAP_FAILED) {
            Unmap();
            return false;
        }
        mappings_.push_back({p, b.length});
        // Each buffer is queued as soon as it is mapped, so all are with the driver before
        // STREAMON.
        if (Ioctl(VIDIOC_QBUF, &b) < 0) {
            Unmap();
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(VIDIOC_STREAMON, &type) < 0) {
        Unmap();
        return false;
    }
    // StopStreaming issues STREAMOFF only while this is set.
    streaming_ = true;
    return true;
}

void V4l2KernelIo::Unmap() {
    for (const Mapping& m : mappings_) munmap(m.start, m.length);
    mappings_.clear();
    v4l2_requestbuffers req{};
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    Ioctl(VIDIOC_REQBUFS, &req);  // count 0 frees the driver's buffers
}

void V4l2KernelIo::StopStreaming() {
    if (streaming_) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // STREAMOFF comes before unmapping, so the driver stops filling buffers that are about to
        // go away.
        Ioctl(VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    if (!mappings_.empty()) Unmap();
}

bool V4l2KernelIo::Dequeue(V4l2Buffer* buffer, bool* failed) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_DQBUF, &b) < 0) {
        *failed = errno != EAGAIN;
        return false;
    }
    // An index outside the mappings is reported as failure rather than read.
    if (b.index >= mappings_.size()) {
        *failed = true;
        return false;
    }
    buffer->index = static_cast<int>(b.index);
    buffer->data = static_cast<const uint8_t*>(mappings_[b.index].start);
    // bytesused is capped at the mapping length, so CopyFrameToDib's size check never allows
    // reading past the mapping.
    buffer->bytesUsed = std::min<size_t>(b.bytesused, mappings_[b.index].length);
    return true;
}

bool V4l2KernelIo::Requeue(int index) {
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = static_cast<uint32_t>(index);
    return Ioctl(VIDIOC_QBUF, &b) == 0;
}

// Finds bttv nodes that support both capture and streaming, ordered by bus and then by node
// number.
std::vector<std::string> ListBttvDevicePaths() {
    struct Found {
        std::string bus;
        std::string path;
    };
    std::vector<Found> found;
    DIR* dir = opendir("/dev");
    if (dir == nullptr) return {};
    while (dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, "video", 5) != 0) continue;
        std::string path = std::string("/dev/") + e->d_name;
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability cap{};
        if (::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node rather than the
            // whole device.
            uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps
                                                                       : cap.capabilities;
            bool capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
            if (capture && std::strcmp(reinterpret_cast<const char*>(cap.driver), "bttv") == 0)
                found.push_back({reinterpret_cast<const char*>(cap.bus_info), path});
        }
        ::close(fd);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Sorting by the bus_info string keeps the nodes of one card together.
        if (a.bus != b.bus) return a.bus < b.bus;
        // /dev/video2 before /dev/video10
        if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
        // Equal lengths compare as strings, so video2 comes before video3.
        return a.path < b.path;
    });
    std::vector<std::string> paths;
    for (const Found& f : found) paths.push_back(f.path);
    return paths;
}

}  // namespace plat
