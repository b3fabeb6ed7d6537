#include "platform/video/video_writer.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/video/video_encoder_state.h"

namespace plat {

using namespace video_detail;

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// Disk space is reserved ahead in steps of this size, not once per frame.
constexpr int64_t kReserveStep = 4 * 1024 * 1024;
// What the file's header may take (the OpenDML header reserves room for its index table).
constexpr int64_t kHeaderRoom = 64 * 1024;

// Bytes that closing may add after `frames` frames: the old-style index (16 bytes a frame),
// the OpenDML index of the last part (8 bytes a frame) and their headers.
int64_t TrailerRoom(int64_t frames) { return 24 * frames + 4096; }

}  // namespace

struct VideoWriter::State {
    VideoEncoder encoder;
    AVFormatContext* file = nullptr;
    AVStream* stream = nullptr;
    AVIOContext* io = nullptr;
    int fd = -1;
    std::string path;
    int64_t frames = 0;
    int64_t reserved = 0;  // bytes of the file that have disk space set aside
    bool failed = false;   // the file took no more frames
    std::string error;

    bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // Makes sure the file may grow to `bytes`: under the process's file size limit, with the
    // disk space set aside (fallocate, keeping the size), so the write after cannot run out.
    bool EnsureRoom(int64_t bytes) {
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        getrlimit(RLIMIT_FSIZE, &limit);
        if (limit.rlim_cur != RLIM_INFINITY && static_cast<uint64_t>(bytes) > limit.rlim_cur)
            return Fail("the file would pass the file size limit");
        if (bytes <= reserved) return true;
        int64_t want = (bytes + kReserveStep - 1) / kReserveStep * kReserveStep;
        if (limit.rlim_cur != RLIM_INFINITY) want = std::min<int64_t>(want, static_cast<int64_t>(limit.rlim_cur));
        // The step may not fit where the frame itself still does.
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, want) == 0 ||
            (want > bytes && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, want = bytes) == 0)) {
            reserved = want;
            return true;
        }
        const int err = errno;
        if (err != EOPNOTSUPP && err != ENOSYS) return Fail(std::string("no room for the frame: ") + std::strerror(err));
        // A file system without reservations: the free space has to do.
        struct statvfs fs{};
        struct stat st{};
        if (fstatvfs(fd, &fs) == 0 && fstat(fd, &st) == 0 &&
            static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < static_cast<uint64_t>(std::max<int64_t>(0, bytes - st.st_size)))
            return Fail("the disk is full");
        return true;
    }

    // Puts one compressed frame into the file, or refuses it whole.
    bool Mux(AVPacket* p) {
        if (failed) return false;
        const int64_t end = avio_tell(io);
        if (!EnsureRoom(end + p->size + 16 + TrailerRoom(frames + 1))) {
            failed = true;
            return false;
        }
        av_packet_rescale_ts(p, encoder.state().codec->time_base, stream->time_base);
        p->stream_index = stream->index;
        int r = av_write_frame(file, p);
        if (r >= 0) {
            avio_flush(io);
            r = io->error;
        }
        if (r < 0) {
            failed = true;
            return Fail("the frame could not be written: " + AvErrorText(r));
        }
        ++frames;
        return true;
    }

    // Frees everything; the file descriptor is closed and its result returned.
    bool Release() {
        if (file) avformat_free_context(file);
        file = nullptr;
        stream = nullptr;
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
        encoder.Close();
        bool ok = true;
        if (fd >= 0) {
            // Space set aside past the end goes back to the disk.
            struct stat st{};
            if (reserved > 0 && fstat(fd, &st) == 0 && reserved > st.st_size)
                fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, st.st_size, reserved - st.st_size);
            ok = close(fd) == 0;
        }
        fd = -1;
        reserved = 0;
        return ok;
    }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int Write(void* opaque, const uint8_t* data, int size) {
#else
    static int Write(void* opaque, uint8_t* data, int size) {
#endif
        const int fd = static_cast<State*>(opaque)->fd;
        int done = 0;
        while (done < size) {
            const ssize_t n = write(fd, data + done, static_cast<size_t>(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
            done += static_cast<int>(n);
        }
        return size;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        const int fd = static_cast<State*>(opaque)->fd;
        if (whence & AVSEEK_SIZE) {
            struct stat st{};
            return fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
        }
        const off_t at = lseek(fd, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }
};

VideoWriter::VideoWriter() : state_(std::make_unique<State>()) {}
VideoWriter::~VideoWriter() { Close(); }

bool VideoWriter::Open(const std::string& path, const VideoStreamFormat& format, const VideoCompressor& compressor) {
    Close();
    State& s = *state_;
    s.error.clear();
    s.failed = false;
    s.frames = 0;
    if (!s.encoder.Open(format, compressor)) return s.Fail(s.encoder.LastError());
    const auto failOpen = [&s](std::string text) {
        s.Release();
        unlink(s.path.c_str());
        return s.Fail(std::move(text));
    };
    s.path = path;
    s.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s.fd < 0) {
        const int err = errno;
        s.Release();
        return s.Fail("cannot create " + path + ": " + std::strerror(err));
    }
    if (avformat_alloc_output_context2(&s.file, nullptr, "avi", nullptr) < 0 || !s.file)
        return failOpen("out of memory");
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    s.io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, &s, nullptr, &State::Write, &State::Seek) : nullptr;
    if (!s.io) {
        av_free(buffer);
        return failOpen("out of memory");
    }
    // Seekable, so the muxer goes back to fill in sizes and the OpenDML index.
    s.io->seekable = AVIO_SEEKABLE_NORMAL;
    s.file->pb = s.io;
    s.file->flags |= AVFMT_FLAG_CUSTOM_IO;
    s.stream = avformat_new_stream(s.file, nullptr);
    if (!s.stream) return failOpen("out of memory");
    AVCodecContext* codec = s.encoder.state().codec;
    s.stream->time_base = codec->time_base;
    s.stream->avg_frame_rate = codec->framerate;
    if (avcodec_parameters_from_context(s.stream->codecpar, codec) < 0) return failOpen("out of memory");
    if (!s.EnsureRoom(kHeaderRoom)) return failOpen(s.error);
    int r = avformat_write_header(s.file, nullptr);
    if (r >= 0) {
        avio_flush(s.io);
        r = s.io->error;
    }
    if (r < 0) return failOpen("the file's header could not be written: " + AvErrorText(r));
    return true;
}

bool VideoWriter::WriteFrame(const uint8_t* pixels, size_t bytes, RowOrder rows) {
    State& s = *state_;
    if (!s.file) return s.Fail("no file is open");
    if (s.failed) return s.Fail(s.error.empty() ? "an earlier frame could not be written" : s.error);
    if (!s.encoder.state().SendPixels(pixels, bytes, rows, [&s](AVPacket* p) { return s.Mux(p); })) {
        if (!s.failed) s.error = s.encoder.LastError();
        return false;
    }
    return true;
}

bool VideoWriter::Close() {
    State& s = *state_;
    if (!s.file) return true;
    bool ok = !s.failed;
    // After a refused frame the encoder's held-back frames are left out: they follow it.
    if (!s.failed && !s.encoder.state().Send(nullptr, [&s](AVPacket* p) { return s.Mux(p); })) {
        ok = false;
        if (!s.failed) s.error = s.encoder.LastError();
    }
    // A write that failed anyway (a race for the last of the disk) leaves the stream's error
    // set, which would stop the index and sizes too; they are still worth trying.
    s.io->error = 0;
    int r = av_write_trailer(s.file);
    if (r >= 0) {
        avio_flush(s.io);
        r = s.io->error;
    }
    if (r < 0) {
        ok = false;
        s.error = "the file's index could not be written: " + AvErrorText(r);
    }
    if (!s.Release()) {
        ok = false;
        s.error = "the file could not be closed: " + std::string(std::strerror(errno));
    }
    return ok;
}

bool VideoWriter::IsOpen() const { return state_->file != nullptr; }
int64_t VideoWriter::FramesWritten() const { return state_->frames; }
const std::string& VideoWriter::LastError() const { return state_->error; }

}  // namespace plat
