// The running server answers clients built on the wire-format library alone, on every port
// a remote client speaks: a viewer's video, then sound and the recording list from the same
// address (both need that viewer's login), and a camera's settings for an account with the
// setting right. Every reply goes through the library's gatherer and its checks.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib/protocol/audio_protocol.h"
#include "lib/protocol/catalogue_protocol.h"
#include "lib/protocol/settings_reply_gatherer.h"
#include "lib/protocol/video_reply_gatherer.h"
#include "platform/base/ports.h"
#include "port_abuse_fixture.h"
#include "server/channels/camera_settings_blob.h"
#include "server/core/dvr_core.h"
#include "server/recording/recorder.h"
#include "temp_dir.h"
#include "wire_peer.h"

namespace {

using kova_test::WirePeer;

class ProtocolClientsTest : public kova_test::RunningServerTest {};

// One viewer's video request for the channel of `reply`, and its reply through the library.
bool VideoRound(WirePeer& peer, int channel, video_protocol::ReplyGatherer& reply) {
    uint8_t request[video_protocol::kRequestBytes];
    video_protocol::WriteRequest(request, kova_test::kViewer, kova_test::kPassword, channel);
    return peer.SendAll(request, sizeof request) && peer.Gather(reply, 5000);
}

TEST_F(ProtocolClientsTest, EveryRemotePortAnswersTheLibrarysClients) {
    const std::string source = "127.0.0.2";
    // Two recordings in the first camera's folder, for the recording list.
    CRecorder& recorder = Core().GetDvrSystem().GetCamera(0)->GetRecorder();
    RecorderSettings settings = recorder.GetSettings();
    settings.folders = {DataFile("recordings")};
    ASSERT_TRUE(recorder.SetSettings(settings));
    std::filesystem::create_directories(settings.folders[0]);
    for (const char* name : {"20261214(Gate).QDR", "20261215(Gate).QDR"})
        ASSERT_TRUE(kova_test::WriteWholeFile(settings.folders[0] + "/" + name, std::string("QD20\0\0\0\0\0", 9)));
    RunBesideServer([&] {
        WirePeer video(plat::PortNumber(912), source);
        ASSERT_TRUE(video.connected());
        video_protocol::ReplyGatherer frame(0);
        ASSERT_TRUE(VideoRound(video, 0, frame)) << frame.Error();
        EXPECT_EQ(frame.state(), video_protocol::ReplyGatherer::State::Complete);
        EXPECT_EQ(frame.Head().imageFlag, 1);
        EXPECT_FALSE(frame.Frame().empty());
        // A camera the server lacks comes without a frame, on the same connection.
        video_protocol::ReplyGatherer none(15);
        ASSERT_TRUE(VideoRound(video, 15, none)) << none.Error();
        EXPECT_EQ(none.state(), video_protocol::ReplyGatherer::State::Complete);
        EXPECT_EQ(none.Head().imageFlag, 0);

        // Sound: empty replies until the first piece of recorded sound is in, then whole blocks.
        WirePeer sound(plat::PortNumber(914), source);
        ASSERT_TRUE(sound.connected());
        size_t blocks = 0;
        for (int round = 0; round < 50 && blocks == 0; ++round) {
            const auto request = audio_protocol::BuildRequest();
            audio_protocol::ReplyGatherer reply;
            ASSERT_TRUE(sound.SendAll(request.data(), request.size()));
            ASSERT_TRUE(sound.Gather(reply, 5000)) << reply.Error();
            ASSERT_EQ(reply.state(), audio_protocol::ReplyGatherer::State::Complete);
            blocks = reply.Gsm().size() / audio_protocol::kGsmBlockBytes;
            if (blocks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_GT(blocks, 0u);

        // The recording list, as the server holds it when the reply has come.
        WirePeer commands(plat::PortNumber(81), source);
        ASSERT_TRUE(commands.connected());
        const uint8_t ask = command_protocol::kCatalogueRequest;
        command_protocol::CatalogueGatherer list;
        ASSERT_TRUE(commands.SendAll(&ask, 1));
        ASSERT_TRUE(commands.Gather(list, 5000)) << list.Error();
        const std::vector<std::string> names = list.Names();
        const std::vector<std::string> held = Core().GetDvrSystem().GetRecordingList().Entries();
        ASSERT_GE(names.size(), 2u);
        ASSERT_LE(names.size(), held.size());
        EXPECT_EQ(names, std::vector<std::string>(held.begin(), held.begin() + static_cast<long>(names.size())));

        // Settings: the camera's blob and, after it, the list of voice modem lines.
        WirePeer settings(plat::PortNumber(913), source);
        ASSERT_TRUE(settings.connected());
        const std::vector<uint8_t> get = settings_protocol::BuildRequest(0, kova_test::kSetter, kova_test::kPassword, 1);
        settings_protocol::ReplyGatherer reply(1);
        ASSERT_TRUE(settings.SendAll(get.data(), get.size()));
        ASSERT_TRUE(settings.Gather(reply, 5000)) << reply.Error();
        ASSERT_TRUE(reply.HasSettings());
        CameraSettingsBlob blob;
        const int taken = blob.Parse(reply.Settings().data(), reply.Settings().size());
        ASSERT_GT(taken, 0);
        std::vector<std::string> modems;
        EXPECT_TRUE(settings_protocol::ReadVoiceDevices(reply.Settings().data() + taken,
                                                        reply.Settings().size() - static_cast<size_t>(taken), &modems));

        // A login without the setting right is refused, and the gatherer says so.
        const std::vector<uint8_t> refused = settings_protocol::BuildRequest(0, kova_test::kViewer, kova_test::kPassword, 1);
        settings_protocol::ReplyGatherer no(1);
        ASSERT_TRUE(settings.SendAll(refused.data(), refused.size()));
        settings.Gather(no, 5000);
        EXPECT_EQ(no.state(), settings_protocol::ReplyGatherer::State::Refused);
    });
}

}  // namespace
