// The monitoring client's LAN clients against the real remote servers on loopback (the
// system's ports shifted for tests), and against a scripted site that cuts, joins and damages
// its replies: what arrives is drawn into the channel set, kept in local day files that the
// readers open, and a reply that cannot be used ends the connection.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/frame_info.h"
#include "lib/models/user_list.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "monitor/remote_clients.h"
#include "recorded_frames.h"
#include "monitor/remote_setting_client.h"
#include "monitor/remote_video_client.h"
#include "platform/base/folders.h"
#include "platform/base/ports.h"
#include "platform/draw/back_buffer.h"
#include "server/channels/channel_bank.h"
#include "server/display/dvr_system.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "temp_dir.h"
#include "tests/net/loopback_client.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/refusing_port.h"

using kova_test::PumpFor;
using kova_test::PumpUntil;
using Bytes = std::vector<uint8_t>;
namespace vp = video_protocol;

namespace {

// A grey picture with a bright square whose place depends on `seed`.
Bytes Picture(int seed) {
    // The whole frame is filled with grey value 90 first; only the square's bytes are overwritten.
    Bytes p(static_cast<size_t>(CCamera::kFrameBytes), 90);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Each pixel is three bytes in rows of 320 pixels, with the square shifted 10 rows and
            // 30 columns per seed; for seed 1 its top-left pixel is at x=50, y=30, byte
            // (30*320+50)*3 = 28950, and all three colour bytes there become 230.
            const size_t at = (static_cast<size_t>(y + 20 + seed * 10) * 320 + static_cast<size_t>(x + 20 + seed * 30)) * 3;
            p[at] = p[at + 1] = p[at + 2] = 230;
        }
    return p;
}

// The site: a channel bank with `cameras` enabled cameras holding pictures, its accounts
// and the real remote servers on the system's ports (shifted).
class Site {
public:
    // Every camera from 0 to `cameras`-1 is enabled and given its own picture, so the clients can
    // tell which channel a frame came from.
    explicit Site(int cameras) : bank_(nullptr) {
        for (int i = 0; i < cameras; ++i) {
            bank_.EnableChannel(i, 1);
            const Bytes p = Picture(i);
            bank_.StoreCapturedFrame(i, p.data());
        }
        web_.fill(1);
        // The only account, with both the view and the setup right, so the video and the settings
        // clients both log in with it.
        users_.AddUser("admin", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        video_ = std::make_unique<CRemoteVideoSource>(bank_, users_, web_);
        settings_ = std::make_unique<CRemoteSettingsSource>(bank_, users_);
        RemoteServerOptions options;
        // The audio input factory hands out an empty pointer, so the server starts with no sound
        // source.
        options.audioInput = [] { return std::unique_ptr<IPcmSource>(); };
        server_ = std::make_unique<CRemoteServer>(options);
        // Start's result is kept rather than asserted so each test can check it with ASSERT_TRUE
        // in its own body.
        started_ = server_->Start(video_.get(), settings_.get());
    }
    bool started() const { return started_; }
    CChannelBank& bank() { return bank_; }
    CRemoteServer& server() { return *server_; }

private:
    CChannelBank bank_;
    CUserList users_;
    CWebViewFlags web_;
    std::unique_ptr<CRemoteVideoSource> video_;
    std::unique_ptr<CRemoteSettingsSource> settings_;
    std::unique_ptr<CRemoteServer> server_;
    bool started_ = false;
};

class LanClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global channel count is raised to 16 for the local system and put back in TearDown.
        saved_ = g_nChannels;
        g_nChannels = 16;
        system_ = std::make_unique<CDvrSystem>(nullptr, buffer_);
    }
    void TearDown() override {
        // The system is destroyed before the channel count is restored, so it is torn down under
        // the same count it was built with.
        system_.reset();
        g_nChannels = saved_;
    }
    // Indices of the local system's enabled cameras, which is how the tests see what the clients
    // drew or switched off.
    std::vector<int> Enabled() const {
        std::vector<int> on;
        for (int i = 0; i < 16; ++i)
            if (system_->GetCamera(i)->IsEnabled()) on.push_back(i);
        return on;
    }

    int saved_ = 0;
    plat::BackBuffer buffer_;
    std::unique_ptr<CDvrSystem> system_;
    kova_test::TempDir folder_;
};

// ---- against the real servers ----

TEST_F(LanClientsTest, AFourCameraSiteShowsFourChannelsAndDisablesTheOtherTwelve) {
    Site site(4);
    ASSERT_TRUE(site.started());
    site.bank().GetCamera(2)->SetName("Gate");
    // All sixteen are switched on first, so the later check proves that the client itself disabled
    // the channels the site lacks.
    for (int i = 0; i < 16; ++i) system_->EnableChannel(i, 1);  // whatever was on before

    CRemoteClients clients(*system_, [] {});
    ASSERT_EQ(clients.ConnectToSite("127.0.0.1", "admin", "secret", ""), 1);
    ASSERT_TRUE(PumpUntil([&] { return clients.HasConnections(); }));
    CRemoteVideoClient* video = clients.GetVideoClient();
    // Two rounds over the sixteen channels.
    ASSERT_TRUE(PumpUntil([&] { return video->FramesReceived() >= 8; }, 20000));
    // Only the site's four cameras stay on, and the name set at the site comes across with them.
    EXPECT_EQ(Enabled(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(system_->GetCamera(2)->GetName(), "Gate");
    EXPECT_TRUE(video->LastError().empty()) << video->LastError();

    // The pictures arrive as the site has them (the codec loses a little).
    Bytes got(static_cast<size_t>(CCamera::kFrameBytes));
    system_->GetCamera(1)->CopyFrame(got.data());
    const Bytes want = Picture(1);
    long diff = 0;
    // Sum of absolute byte differences; dividing by the frame size gives the mean error per byte,
    // which must stay below 6.
    for (size_t i = 0; i < got.size(); ++i) diff += std::abs(int(got[i]) - int(want[i]));
    EXPECT_LT(diff / static_cast<long>(got.size()), 6);

    clients.Stop();
    EXPECT_FALSE(clients.HasConnections());
}

TEST_F(LanClientsTest, ARefusedLoginIsReportedOnTheUiThreadAndTheClientGoes) {
    Site site(4);
    ASSERT_TRUE(site.started());
    int reports = 0;
    std::thread::id reportedOn;
    // The report callback counts calls and records the thread it ran on.
    CRemoteClients clients(*system_, [&] {
        ++reports;
        reportedOn = std::this_thread::get_id();
    });
    ASSERT_EQ(clients.ConnectToSite("127.0.0.1", "admin", "wrong", ""), 1);
    // The refusal is first noticed by pumping the client, but not yet reported.
    ASSERT_TRUE(PumpUntil([&] { return clients.IsLoginRefused() != 0; }));
    EXPECT_EQ(reports, 0) << "nothing is shown before the tick step";

    // The tick step runs on a thread of its own, as the core timer's does.
    std::thread tick([&] {
        clients.ProcessPendingSettings();
        clients.ProcessPendingSettings();  // once only
    });
    tick.join();
    // The report runs while this thread pumps, not on the tick thread that noticed the refusal.
    ASSERT_TRUE(PumpUntil([&] { return reports > 0; }));
    PumpFor(50);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
    // After the report the video client is gone and the refusal flag is cleared.
    EXPECT_EQ(clients.GetVideoClient(), nullptr);
    EXPECT_EQ(clients.IsLoginRefused(), 0);
}

TEST_F(LanClientsTest, ReceivedFramesAreKeptInDayFilesTheReadersOpen) {
    Site site(2);
    ASSERT_TRUE(site.started());
    site.bank().GetCamera(0)->SetName("Front door");
    CRemoteClients clients(*system_, [] {});
    ASSERT_EQ(clients.ConnectToSite("127.0.0.1", "admin", "secret", folder_.path()), 1);
    // The camera moves, so each of its frames is a record of its own.
    int n = 0;
    // Each poll stores a different picture, seeds 1, 2, 3, 0 in turn, so no frame can be skipped
    // as unchanged.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const Bytes p = Picture(++n % 4);
            site.bank().StoreCapturedFrame(0, p.data());
            return clients.GetVideoClient()->Recorder().RecordsTaken(0) >= 3;
        },
        20000));
    clients.Stop();

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
        const std::string name = entry.path().filename().string();
        // Only the day files for the camera named at the site count; the name in the file name
        // comes from the site.
        if (name.find("(Front door).QDR") == std::string::npos) continue;
        ++files;
        CQd20Reader reader;
        ASSERT_EQ(reader.Open(entry.path().string()), 1) << name;
        // At least two frames, because frame 1 is read first below and needs a record before it.
        ASSERT_GE(reader.GetFrameCount(), 2);
        Bytes picture(static_cast<size_t>(CCamera::kFrameBytes));
        FrameInfo info{};
        ASSERT_GT(reader.ReadFrame(1, &info, picture.data()), 0);
        EXPECT_EQ(info.quality, 75);
        // Read first, without the record before it: the reader finds its key frame.
        EXPECT_TRUE(reader.PictureDecoded());
        for (int f = 0; f < reader.GetFrameCount(); ++f) {
            ASSERT_GT(reader.ReadFrame(f, &info, picture.data()), 0) << f;
            EXPECT_TRUE(reader.PictureDecoded()) << f;
        }
    }
    // All of camera 0's records went into a single day file.
    EXPECT_EQ(files, 1);
}

// Sixteen cameras' batches reach the writer at once when the client stops: each way of
// stopping keeps every record taken, up to the last frame received.
TEST_F(LanClientsTest, EveryWayOfStoppingWritesEveryCamerasLastFrame) {
    enum class Stop { Disconnect, SiteCloses, Exit };
    for (const Stop way : {Stop::Disconnect, Stop::SiteCloses, Stop::Exit}) {
        SCOPED_TRACE(static_cast<int>(way));
        kova_test::TempDir folder;
        // Held by pointer so the site-closes case can destroy the servers mid-test.
        auto site = std::make_unique<Site>(16);
        ASSERT_TRUE(site->started());
        for (int i = 0; i < 16; ++i) site->bank().GetCamera(i)->SetName("Cam" + std::to_string(i + 1));
        // Held by pointer so the exit case can destroy the clients outright.
        auto clients = std::make_unique<CRemoteClients>(*system_, [] {});
        ASSERT_EQ(clients->ConnectToSite("127.0.0.1", "admin", "secret", folder.path()), 1);
        CRemoteVideoClient* video = nullptr;
        // Assigns the client as well as testing it; 48 frames is three rounds over the sixteen
        // cameras.
        ASSERT_TRUE(PumpUntil([&] { return (video = clients->GetVideoClient()) && video->FramesReceived() >= 48; }, 20000));
        std::vector<uint64_t> taken;
        // Records taken by each camera before stopping; the day files must hold exactly these.
        for (int i = 0; i < 16; ++i) taken.push_back(video->Recorder().RecordsTaken(i));
        switch (way) {
            case Stop::Disconnect: clients->Stop(); break;
            case Stop::SiteCloses:
                site.reset();
                // After the site goes, frames may still arrive before the client sees the end, so
                // the counts are read again once it is disconnected.
                ASSERT_TRUE(PumpUntil([&] { return !video->IsConnected(); }));
                for (int i = 0; i < 16; ++i) taken[static_cast<size_t>(i)] = video->Recorder().RecordsTaken(i);
                // The client object still exists here, so the test waits for the writer instead of
                // relying on destruction.
                video->Recorder().WaitWritten();
                break;
            case Stop::Exit: clients.reset(); break;
        }
        for (int i = 0; i < 16; ++i) {
            ASSERT_GT(taken[static_cast<size_t>(i)], 0u) << i;
            // Each camera's day files must hold exactly as many frames as records were taken.
            EXPECT_EQ(kova_test::RecordedFrames(folder.path(), "Cam" + std::to_string(i + 1)),
                      static_cast<int>(taken[static_cast<size_t>(i)]))
                << "camera " << i + 1;
        }
    }
}

// Sixteen still cameras of the real server: each is asked no more often than every 100 ms,
// and the replies in which nothing changed leave one record a second per camera.
TEST_F(LanClientsTest, ACameraIsAskedNoSoonerThanItCanChangeAndStillOnesAreRecordedOnceASecond) {
    Site site(16);
    ASSERT_TRUE(site.started());
    CRemoteClients clients(*system_, [] {});
    ASSERT_EQ(clients.ConnectToSite("127.0.0.1", "admin", "secret", folder_.path()), 1);
    CRemoteVideoClient* video = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (video = clients.GetVideoClient()) && video->FramesReceived() >= 16; }, 20000));
    const auto start = std::chrono::steady_clock::now();
    // The baseline after the first full round, so start-up does not distort the rate.
    const uint64_t frames = video->FramesReceived();
    std::vector<uint64_t> records;
    for (int i = 0; i < 16; ++i) records.push_back(video->Recorder().RecordsTaken(i));
    PumpFor(1000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint64_t replies = video->FramesReceived() - frames;
    EXPECT_GT(replies, 0u);
    // At most one request per camera per 100 ms plus two spare per camera; over one second that is
    // 16 * (10 + 2) = 192 replies.
    EXPECT_LE(static_cast<double>(replies), 16 * (seconds * 10 + 2)) << seconds << " s";
    uint64_t leftOut = 0;
    for (int i = 0; i < 16; ++i) {
        // Still cameras yield about one record a second, allowing two extra per camera.
        EXPECT_LE(static_cast<double>(video->Recorder().RecordsTaken(i) - records[static_cast<size_t>(i)]), seconds + 2)
            << "camera " << i;
        // A nonzero sum shows that unchanged replies were received and then left out rather than
        // recorded.
        leftOut += video->Recorder().UnchangedLeftOut(i);
    }
    EXPECT_GT(leftOut, 0u);
    EXPECT_TRUE(video->LastError().empty()) << video->LastError();
}

TEST_F(LanClientsTest, WithoutAFolderNothingIsRecorded) {
    Site site(1);
    ASSERT_TRUE(site.started());
    CRemoteClients clients(*system_, [] {});
    ASSERT_EQ(clients.ConnectToSite("127.0.0.1", "admin", "secret", ""), 1);
    ASSERT_TRUE(PumpUntil([&] { return clients.GetVideoClient()->FramesReceived() >= 2; }, 20000));
    // With an empty folder the recorder never names a file.
    EXPECT_TRUE(clients.GetVideoClient()->Recorder().LastFile().empty());
}

TEST_F(LanClientsTest, SettingsGoThereAndBackAndChangeTheSitesCamera) {
    Site site(4);
    ASSERT_TRUE(site.started());
    site.bank().GetCamera(3)->SetName("Yard");
    CRemoteSettingClient client(*system_, "admin", "secret", plat::PortNumber(913));
    // Fetches camera 3's settings from the site's settings server.
    ASSERT_TRUE(client.GetSettings("127.0.0.1", 3));
    ASSERT_TRUE(PumpUntil([&] { return client.HasReply(); }));
    EXPECT_GT(client.GetReplyLength(), static_cast<int>(settings_protocol::kGetRequestBytes));
    const settings_protocol::SettingsReply* reply = client.Reply();
    ASSERT_NE(reply, nullptr);
    EXPECT_TRUE(reply->hasSettings);

    CCamera* local = system_->GetCamera(3);
    // The received body loads into the local camera, carrying the site's name with it.
    ASSERT_GT(local->Load(reply->body.data(), reply->body.size()), 0);
    EXPECT_EQ(local->GetName(), "Yard");
    ASSERT_TRUE(local->SetName("Back yard"));

    // Sends the local camera 3, now renamed, back to the site's camera 3.
    ASSERT_TRUE(client.SendSettings("127.0.0.1", 3));
    ASSERT_TRUE(PumpUntil([&] { return client.HasReply(); }));
    // The server queues the set; the site's camera changes only when the queue is processed on the
    // next line.
    ASSERT_TRUE(PumpUntil([&] { return site.server().PendingSettings() == 1; }));
    site.server().ProcessPendingSettings();
    EXPECT_EQ(site.bank().GetCamera(3)->GetName(), "Back yard");
}

TEST_F(LanClientsTest, AGetForADisabledCameraComesBackWithStatusZero) {
    Site site(2);
    ASSERT_TRUE(site.started());
    CRemoteSettingClient client(*system_, "admin", "secret", plat::PortNumber(913));
    // Camera 9 is past the site's two enabled cameras.
    ASSERT_TRUE(client.GetSettings("127.0.0.1", 9));
    ASSERT_TRUE(PumpUntil([&] { return client.HasReply(); }));
    // 263 bytes is a reply carrying an empty body.
    ASSERT_EQ(client.GetReplyLength(), 263);
    ASSERT_NE(client.Reply(), nullptr);
    EXPECT_FALSE(client.Reply()->hasSettings);
}

// ---- against a scripted site ----

// A reply as a site writes it: a frame of `picture` for `channel`, or none.
Bytes Reply(int channel, const Bytes* picture, const std::string& name = "CAM") {
    // Starts at the full reply buffer size; WriteReply's returned length trims it to what a site
    // would send.
    Bytes out(vp::kReplyBufferBytes);
    vp::ReplyHead head;
    head.channel = channel;
    head.name = name;
    if (picture) {
        // A fresh codec per reply, so each frame is coded on its own.
        CBlockFrameCodec coder;
        Bytes coded(static_cast<size_t>(kFrameBytes));
        int bytes = 0;
        EXPECT_TRUE(coder.Encode(&head.header, picture->data(), coded.data(), kFrameBytes, &bytes));
        head.imageFlag = 1;
        head.length = bytes;
        // The coded picture follows the fixed head; with no picture, the image flag and length
        // stay as the head's defaults.
        std::copy(coded.begin(), coded.begin() + bytes, out.begin() + vp::kHeadBytes);
    }
    out.resize(vp::WriteReply(out.data(), out.size(), head));
    return out;
}

// Answers each 264-byte request with what `answer` gives for its channel, written in pieces
// of `piece` bytes (0: whole); stops at an empty answer and reports the client's end.
struct ScriptedSite {
    std::function<Bytes(int channel, int nth)> answer;
    size_t piece = 0;
    std::atomic<int> requests{0};
    std::atomic<bool> sawEnd{false};

    void Serve(int fd) {
        for (int nth = 0;; ++nth) {
            // A short read means the client closed or went quiet for 5 s, and serving ends.
            const std::string request = kova_test::ReadFor(fd, vp::kRequestBytes, 5000);
            if (request.size() < vp::kRequestBytes) break;
            ++requests;
            const vp::VideoRequest r = vp::ParseRequest(reinterpret_cast<const uint8_t*>(request.data()));
            const Bytes bytes = answer(r.channel, nth);
            // An empty answer stops replying, leaving the connection open until the client ends
            // it.
            if (bytes.empty()) break;
            // With `piece` 997, a 2500-byte reply goes out as writes of 997, 997 and 506 bytes;
            // with 0 it is one write.
            const size_t step = piece ? piece : bytes.size();
            for (size_t at = 0; at < bytes.size(); at += step) {
                kova_test::WriteText(fd, std::string(bytes.begin() + static_cast<long>(at),
                                                     bytes.begin() + static_cast<long>(std::min(bytes.size(), at + step))));
                // The pause makes the pieces likely to arrive in separate reads.
                if (piece) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // True when the client closed its side without sending anything more.
        sawEnd = kova_test::ReadToEnd(fd, 5000).empty();
    }
};

// A site that refuses the connection: both clients log why, with the site's address.
TEST_F(LanClientsTest, AConnectionThatCannotBeMadeIsLoggedWithTheReason) {
    kova_test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    CRemoteVideoClient video(*system_, "admin", "secret", "");
    // ConnectTo only starts the attempt; the refusal shows up later while pumping.
    ASSERT_TRUE(video.ConnectTo("127.0.0.1", closed.port()));
    CRemoteSettingClient settings(*system_, "admin", "secret", closed.port());
    ASSERT_TRUE(settings.GetSettings("127.0.0.1", 3));
    ASSERT_TRUE(PumpUntil([&] { return !video.IsConnecting() && !settings.IsConnecting(); }));
    // Both clients write their failure to the same log in the data folder.
    const std::string log = kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Remote.log"));
    EXPECT_NE(log.find("Video connection to 127.0.0.1 failed: Connection refused"), std::string::npos) << log;
    EXPECT_NE(log.find("Settings connection to 127.0.0.1 failed: Connection refused"), std::string::npos) << log;
    EXPECT_EQ(video.IsConnected(), 0);
    EXPECT_TRUE(video.LastError().empty());  // not a reply this side refused
}

TEST_F(LanClientsTest, AReplyCutIntoPiecesIsDrawnOnceWhole) {
    const Bytes picture = Picture(2);
    ScriptedSite script;
    script.piece = 997;
    // Two whole replies with pictures, then the site stops answering.
    script.answer = [&](int channel, int nth) { return nth < 2 ? Reply(channel, &picture) : Bytes(); };
    kova_test::LoopbackListener listener([&](int fd) { script.Serve(fd); });
    CRemoteVideoClient client(*system_, "admin", "secret", "");
    ASSERT_TRUE(client.ConnectTo("127.0.0.1", listener.port()));
    ASSERT_TRUE(PumpUntil([&] { return client.FramesReceived() == 2; }));
    // Only the two channels that were answered with pictures are switched on.
    EXPECT_EQ(Enabled(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(client.LastError().empty()) << client.LastError();
}

TEST_F(LanClientsTest, TwoRepliesInOneWriteAreBothUsed) {
    const Bytes picture = Picture(1);
    ScriptedSite script;
    // The first answer carries the reply to this request and, behind it, the reply to the
    // next one, which the client asks for only after it used the first.
    script.answer = [&](int channel, int nth) {
        // Only the first request is answered; the reply to the second is already on its way.
        if (nth > 0) return Bytes();
        Bytes both = Reply(channel, &picture);
        // A reply without a picture for the next channel, which switches that channel off.
        const Bytes second = Reply(channel + 1, nullptr);
        both.insert(both.end(), second.begin(), second.end());
        return both;
    };
    // All channels start on, so the pictureless second reply is seen by camera 1 switching off.
    for (int i = 0; i < 16; ++i) system_->EnableChannel(i, 1);
    kova_test::LoopbackListener listener([&](int fd) { script.Serve(fd); });
    CRemoteVideoClient client(*system_, "admin", "secret", "");
    ASSERT_TRUE(client.ConnectTo("127.0.0.1", listener.port()));
    // Camera 1 going off proves the second reply, which arrived in the first write, was used
    // without another request.
    ASSERT_TRUE(PumpUntil([&] { return client.FramesReceived() == 1 && !system_->GetCamera(1)->IsEnabled(); }));
    EXPECT_TRUE(system_->GetCamera(0)->IsEnabled());
    EXPECT_TRUE(client.LastError().empty()) << client.LastError();
}

// Replies a hostile site may send; each must end the connection without a frame drawn.
TEST_F(LanClientsTest, HostileRepliesCloseTheConnection) {
    const Bytes picture = Picture(0);
    struct Case {
        const char* what;
        std::function<Bytes(int channel)> reply;
    };
    // Overwrites one four-byte field of a good reply in host byte order.
    auto withField = [&](int channel, size_t offset, int32_t value) {
        Bytes r = Reply(channel, &picture);
        std::memcpy(r.data() + offset, &value, 4);
        return r;
    };
    const Case cases[] = {
        {"another channel", [&](int c) { return Reply(c + 1, &picture); }},
        {"channel 16", [&](int) { return Reply(16, nullptr); }},
        {"channel 40000", [&](int) { return Reply(40000, nullptr); }},
        {"negative N", [&](int c) { return withField(c, vp::kReplyLength, -5); }},
        {"N past the buffer", [&](int c) { return withField(c, vp::kReplyLength, 0x7fffffff); }},
        {"header count differs", [&](int c) { return withField(c, vp::kReplyHeader + 4, 17); }},
        {"name without its end", [&](int c) {
             Bytes r = Reply(c, nullptr);
             // Fills the whole name field with 'A', leaving the name no terminating byte.
             std::fill(r.begin() + vp::kReplyName, r.begin() + vp::kReplyName + vp::kReplyNameField, 'A');
             return r;
         }},
        {"frame that does not decode", [&](int c) {
             Bytes r = Reply(c, &picture);
             // Overwrites the coded picture but keeps the last three bytes of the reply.
             std::fill(r.begin() + vp::kHeadBytes, r.end() - 3, 0x11);
             return r;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedSite script;
        // Only the first request is answered, with the hostile reply.
        script.answer = [&](int channel, int nth) { return nth == 0 ? k.reply(channel) : Bytes(); };
        auto listener = std::make_unique<kova_test::LoopbackListener>([&](int fd) { script.Serve(fd); });
        CRemoteVideoClient client(*system_, "admin", "secret", "");
        ASSERT_TRUE(client.ConnectTo("127.0.0.1", listener->port()));
        ASSERT_TRUE(PumpUntil([&] { return !client.LastError().empty(); }));
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(client.FramesReceived(), 0u);
        // No camera was switched on, since nothing was drawn.
        EXPECT_TRUE(Enabled().empty());
        listener.reset();  // the site's side ends once it has seen the end
        EXPECT_TRUE(script.sawEnd.load()) << "the site saw the connection end";
    }
}

}  // namespace

namespace {

// Settings replies a hostile site may send to a get of camera 3: none becomes a reply, and
// the connection ends.
TEST_F(LanClientsTest, HostileSettingsRepliesLeaveNoReply) {
    namespace sp = settings_protocol;
    // A zeroed reply of head, body and trail sizes, with status, slot and body length written in
    // host byte order.
    auto reply = [](int32_t status, int32_t slot, int32_t n, size_t body) {
        Bytes r(sp::kHeadBytes + body + sp::kTrailBytes, 0);
        std::memcpy(r.data(), &status, 4);
        std::memcpy(r.data() + sp::kSlotOffset, &slot, 4);
        std::memcpy(r.data() + sp::kLengthOffset, &n, 4);
        return r;
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"another camera", reply(1, 4, 8, 8)},
        {"slot past the cameras", reply(0, 16, 0, 0)},
        {"status 2", reply(2, 3, 0, 0)},
        {"negative N", reply(1, 3, -1, 0)},
        {"N past the buffer", reply(1, 3, 102400, 0)},
        {"settings with status 0", reply(0, 3, 8, 8)},
        {"cut short", [&] {
             Bytes whole = reply(1, 3, 8, 8);
             // Cut to 100 bytes, so the reply ends before its full length and the site writes
             // nothing more.
             whole.resize(100);
             return whole;
         }()},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const bool cut = std::string(what) == "cut short";
        // In the cut-short case the site does not wait for the end, so the flag starts true.
        std::atomic<bool> sawEnd{cut};
        auto listener = std::make_unique<kova_test::LoopbackListener>([&](int fd) {
            // The get request is read first, so the hostile reply follows it as a real answer
            // would.
            kova_test::ReadFor(fd, settings_protocol::kGetRequestBytes, 5000);
            kova_test::WriteText(fd, std::string(bytes.begin(), bytes.end()));
            // Otherwise the site waits for the client to close after refusing the reply.
            if (!cut) sawEnd = kova_test::ReadToEnd(fd, 5000).empty();
        });
        CRemoteSettingClient client(*system_, "admin", "secret", listener->port());
        ASSERT_TRUE(client.GetSettings("127.0.0.1", 3));
        ASSERT_TRUE(PumpUntil([&] { return !client.LastError().empty(); }));
        EXPECT_FALSE(client.HasReply());
        listener.reset();
        EXPECT_TRUE(sawEnd.load());
    }
}

}  // namespace

namespace {

// A site's camera name becomes one clean component of the day file's name, inside the
// recording folder, whatever it holds.
TEST_F(LanClientsTest, HostileCameraNamesStayInsideTheRecordingFolder) {
    const Bytes picture = Picture(0);
    kova_test::TempDir root;
    // The recording folder sits inside a temporary root, so anything written outside it still
    // lands in the root and is seen below.
    const std::string folder = root.file("rec");
    std::filesystem::create_directory(folder);
    const char* names[] = {"../../escape", "/etc/cron.d/x", "a/../../b", "..", "line\nbreak"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScriptedSite script;
        // The hostile name is the camera name in the only reply the site sends.
        script.answer = [&](int channel, int nth) { return nth == 0 ? Reply(channel, &picture, name) : Bytes(); };
        auto listener = std::make_unique<kova_test::LoopbackListener>([&](int fd) { script.Serve(fd); });
        CRemoteVideoClient client(*system_, "admin", "secret", folder);
        ASSERT_TRUE(client.ConnectTo("127.0.0.1", listener->port()));
        ASSERT_TRUE(PumpUntil([&] { return client.FramesReceived() == 1; }));
        // Waits until the day file is written, so LastFile names a real file.
        client.Recorder().FlushAndWait();
        const std::filesystem::path written(client.Recorder().LastFile());
        // The file is directly inside the recording folder, whatever the name held.
        EXPECT_EQ(written.parent_path(), std::filesystem::path(folder)) << written;
        client.Close();
        listener.reset();
    }
    // Nothing but the recording folder was made or written beside it.
    std::vector<std::string> top;
    for (const auto& e : std::filesystem::directory_iterator(root.path())) top.push_back(e.path().filename().string());
    // The root holds only the recording folder; no name escaped it.
    EXPECT_EQ(top, std::vector<std::string>{"rec"});
    // Inside the folder only plain files were created, no subfolders.
    for (const auto& e : std::filesystem::directory_iterator(folder)) EXPECT_TRUE(e.is_regular_file()) << e.path();
}

}  // namespace
