// The browser control viewer's handling of its servers' replies: bytes from a hostile server,
// in pieces of any size, on a channel's TCP 912 or TCP 914 connection or on the TCP 81
// command connection (the second byte picks which). Whatever comes, the session must not
// crash, a channel's status stays one of its four values, and decoded sound never exceeds
// the channel's buffer.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "platform/audio/wave_device.h"
#include "platform/base/little_endian.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "webcontrol/viewer/session/audio_link.h"
#include "webcontrol/viewer/session/video_link.h"
#include "webcontrol/viewer/session/viewer_session.h"

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    auto add = [&](uint8_t piece, uint8_t which, const std::vector<uint8_t>& bytes) {
        FuzzSeed seed = {piece, which};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back(seed);
    };
    const okarin_test::CodedFrame frame = okarin_test::GreyKeyFrame();
    add(40, 0, okarin_test::VideoReply(0, &frame));
    add(7, 0, okarin_test::VideoReply(-1, nullptr));
    add(13, 1, okarin_test::AudioReply(std::vector<uint8_t>(130, 0x55)));
    add(96, 2, okarin_test::Catalogue("0101CH1\n0101CH2\n"));
    return seeds;
}

namespace {

struct Rig {
    Rig() {
        plat::ForceNullAudioDevices(true);
        session = std::make_unique<okarin::CViewerSession>(host, "OkarinFuzz");
        session->serverAddress = "127.0.0.1";
        session->Connect();
        session->GetChannel(0).live.Audio = 1;
    }
    okarin_test::FakeSessionHost host;
    std::unique_ptr<okarin::CViewerSession> session;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig rig;
    if (size < 2) return 0;
    okarin::CCameraChannel& channel = rig.session->GetChannel(0);
    const int which = data[1] % 3;
    okarin::LinkEvents* events = nullptr;
    std::unique_ptr<okarin::VideoLink> video;
    std::unique_ptr<okarin::AudioLink> audio;
    if (which == 0) {
        video = std::make_unique<okarin::VideoLink>(channel, rig.host);
        video->Start("127.0.0.1");
        events = video.get();
    } else if (which == 1) {
        audio = std::make_unique<okarin::AudioLink>(channel, rig.host);
        audio->Start("127.0.0.1");
        events = audio.get();
    } else {
        rig.session->commands().Connect("127.0.0.1");
        rig.session->commands().ResetReply();
        events = &rig.session->commands();
    }
    events->OnLinkConnected(0);
    FeedInPieces(data + 1, size - 1, [&](const uint8_t* piece, size_t n) {
        events->OnLinkData(piece, n);
        return true;
    });
    if (channel.status < 0 || channel.status > 3) std::abort();
    if (channel.lastDecodedBytes() > okarin::CCameraChannel::kPcmBytes) std::abort();
    if (which == 2) {
        for (const std::string& name : rig.session->commands().ReplyNames())
            if (name.size() >= command_protocol::kMaxReplyBytes) std::abort();
    }
    rig.host.peers.clear();
    return 0;
}
