#include "server/net/video_reply_coder.h"

#include "server/net/remote_video_source.h"
#include "lib/protocol/video_protocol.h"

using namespace video_protocol;

// Not cleared: every reply writes each of its bytes (head, coded data, trail) before it goes
// out, and clearing 230 KB cost every new connection its first request's time.
CVideoReplyCoder::CVideoReplyCoder() : reply_(new uint8_t[kReplyBufferBytes]) {}

CVideoReplyCoder::~CVideoReplyCoder() = default;

CBlockFrameCodec& CVideoReplyCoder::CoderFor(int index) {
    std::unique_ptr<CBlockFrameCodec>& coder = coders_[static_cast<size_t>(index)];
    if (!coder) {
        coder = std::make_unique<CBlockFrameCodec>();
        coder->SetKeyInterval(kKeyInterval);
        coder->SetQuality(kQuality);
    }
    return *coder;
}

int CVideoReplyCoder::CoderCount() const {
    int n = 0;
    for (const auto& c : coders_) n += c ? 1 : 0;
    return n;
}

size_t CVideoReplyCoder::CodeReply(const CRemoteVideoSource& source, int index, int tick) {
    ReplyHead head;
    head.imageFlag = 1;
    head.alarmFlag = source.IsAlarmActive(index, tick) ? 1 : 0;
    head.name = source.ChannelName(index);
    head.channel = index;
    // Never coded from a buffer being written: a camera's picture is a stored frame, which
    // never changes while held, with its brightness, shared by all its viewers; the playback
    // slot's stored frame is held the same way, taken with its time under the playback lock.
    uint8_t* out = reply_.get() + kHeadBytes;
    int produced = 0;
    bool coded = false;
    if (index == kPlaybackRequest) {
        if (const auto frame = source.PlaybackPicture(&head.time))
            coded = CoderFor(index).Encode(&head.header, frame.get(), out, static_cast<int>(kMaxCodedBytes), &produced);
    } else if (const auto picture = source.SharedPicture(index, &head.time)) {
        coded = CoderFor(index).Encode(&head.header, picture->frame.get(), picture->luma.get(), out,
                                       static_cast<int>(kMaxCodedBytes), &produced);
    }
    if (!coded || produced < 0 || static_cast<size_t>(produced) > kMaxCodedBytes)
        return WriteNoFrameReply(reply_.get(), kReplyBufferBytes, index);
    head.length = produced;
    return WriteReply(reply_.get(), kReplyBufferBytes, head);
}
