#include "webcontrol/record/avi_frame_writer.h"

#include "platform/video/video_writer.h"

namespace okarin {

namespace {

class VideoFileWriter : public AviFrameWriter {
public:
    bool Open(const std::string& path) override {
        plat::VideoStreamFormat format;
        format.width = kAviWidth;
        format.height = kAviHeight;
        format.rate = kAviRate;
        format.scale = kAviScale;
        // Files past 1 GiB carry the writer's large-file index, so one file holds a whole
        // recording however long it runs.
        return writer_.Open(path, format, plat::CompressorForCode(kAviCompressorCode, kAviQuality, kAviKeyFrameInterval));
    }
    bool Write(const uint8_t* dib, size_t bytes) override {
        return writer_.WriteFrame(dib, bytes, plat::RowOrder::BottomUp);
    }
    bool Close() override { return writer_.Close(); }
    std::string LastError() const override { return writer_.LastError(); }

private:
    plat::VideoWriter writer_;
};

}  // namespace

std::unique_ptr<AviFrameWriter> MakeVideoFileWriter() { return std::make_unique<VideoFileWriter>(); }

}  // namespace okarin
