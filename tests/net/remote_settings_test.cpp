// The remote settings server on TCP 913 over loopback, with the test as the client: a get
// returns the camera's blob, a set sent in pieces is applied whole on the next core step,
// refusals by login, right and slot, damaged and unsafe sets that never reach a camera, the
// queue bound and the deadline of a request that never completes; which refusals count as
// guesses, and what the log keeps of them and of a flood of damaged requests.
#include <gtest/gtest.h>


#include <sys/stat.h>

#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "lib/models/user_list.h"
#include "lib/persistence/blob.h"
#include "platform/base/folders.h"
#include "platform/base/little_endian.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "lib/protocol/settings_protocol.h"
#include "temp_dir.h"
#include "tests/net/loopback_client.h"
#include "tests/net/net_server_fixture.h"
#include "tests/support/blob_bytes.h"

using kova_test::BlobBytes;
using kova_test::LoopbackClient;
using kova_test::PumpUntil;
using Bytes = std::vector<uint8_t>;
namespace sp = settings_protocol;

namespace {

std::string SettingsRemoteLog() { return kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Remote.log")); }

Bytes SaveCamera(CCamera& camera) {
    Bytes blob(sp::kMaxBlobBytes);
    const int n = camera.Save(blob.data(), blob.size());
    EXPECT_GT(n, 0);
    blob.resize(static_cast<size_t>(n > 0 ? n : 0));
    return blob;
}

// Offset of member `index` (blob order) inside the blob of an enabled camera whose members
// are all at their defaults.
size_t DefaultMemberOffset(int index) {
    CameraMembers members;
    size_t at = 4;  // the enabled flag
    Bytes scratch(65536);
    const auto order = members.InBlobOrder();
    for (int i = 0; i < index; ++i) at += static_cast<size_t>(order[static_cast<size_t>(i)]->Save(scratch.data(), scratch.size()));
    return at;
}

class RemoteSettingsTest : public kova_test::NetServerTest {
protected:
    RemoteSettingsTest() : NetServerTest(4) {}
    void SetUp() override {
        NetServerTest::SetUp();
        for (int i = 0; i < 4; ++i) bank_->EnableChannel(i, 1);
        users_.AddUser("admin", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        users_.AddUser("viewer", "pw", UserAccount::kRemoteView);
        users_.SetGuestSettings(GuestSettings{true, "LOOKONLY"});
        RemoteServerOptions options = Options();
        options.throttle.maxFailures = 1000;  // the refusal table is not a guessing attack
        StartServer(options);
    }

    static RemoteServerOptions Options() {
        RemoteServerOptions options;
        options.idleCheckMs = 50;
        options.requestDeadlineMs = 400;
        options.audioInput = [] { return std::unique_ptr<IPcmSource>(); };
        return options;
    }

    void StartServer(const RemoteServerOptions& options) {
        StartRemote(options);
        port_ = remote_->SettingsPort();
        ASSERT_GT(port_, 0);
    }

    // A blob for camera 2 named `name`, made by a camera of its own; each mail recipient adds
    // about 214 bytes, with settings the setup screens take as they are.
    Bytes GateBlob(const std::string& name = "Gate", int mailRecipients = 0) {
        CCamera scratch(2);
        scratch.SetEnabled(1);
        scratch.SetName(name);
        MailAlertSettings mail{"smtp.example.org", "gate@example.org", {}};
        for (int i = 0; i < mailRecipients; ++i)
            mail.recipients.push_back(std::string(198, static_cast<char>('a' + i % 26)) + "@example.org");
        EXPECT_TRUE(scratch.GetMailJob().SetSettings(mail));
        scratch.GetMailJob().SetEnabled(mailRecipients > 0);
        return SaveCamera(scratch);
    }

    Bytes SetRequest(const Bytes& blob, int slot = 2, const std::string& user = "admin",
                     const std::string& password = "secret") {
        return sp::BuildRequest(sp::kSetKind, user, password, slot, blob);
    }

    // Sends a set and waits for the server to close the connection.
    void SendSet(const Bytes& request) {
        LoopbackClient c(port_);
        c.Send(request.data(), request.size());
        EXPECT_TRUE(c.SeesEnd());
    }

    Bytes Get(LoopbackClient& c, int slot, const std::string& user = "admin", const std::string& password = "secret") {
        const Bytes request = sp::BuildRequest(sp::kGetKind, user, password, slot);
        c.Send(request.data(), request.size());
        Bytes reply;
        EXPECT_TRUE(c.ReadReply(&reply)) << user << " slot " << slot;
        return reply;
    }

    static int32_t Field(const Bytes& reply, size_t offset) {
        return static_cast<int32_t>(plat::LoadLe32(reply.data() + offset));
    }

    int port_ = 0;
};

}  // namespace

TEST_F(RemoteSettingsTest, AGetReturnsTheCameraBlobThenTheVoiceModemNames) {
    bank_->GetCamera(1)->SetName("Yard");
    settings_->SetVoiceDevices([] { return std::vector<std::string>{"Modem A", "Modem B"}; });
    const Bytes blob = SaveCamera(*bank_->GetCamera(1));
    LoopbackClient c(port_);
    const Bytes reply = Get(c, 1);
    ASSERT_GE(reply.size(), sp::kGetRequestBytes + blob.size());
    EXPECT_EQ(Field(reply, 0), 1);
    EXPECT_EQ(Field(reply, 252), 1);
    const Bytes tail = BlobBytes().Int(2).Str("Modem A").Str("Modem B");
    EXPECT_EQ(static_cast<size_t>(Field(reply, 256)), blob.size() + tail.size());
    EXPECT_EQ(reply.size(), 263 + blob.size() + tail.size());
    EXPECT_TRUE(std::equal(blob.begin(), blob.end(), reply.begin() + 260));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), reply.begin() + 260 + static_cast<long>(blob.size())));

    // The connection stays for the next request.
    settings_->SetVoiceDevices({});
    const Bytes again = Get(c, 1);
    EXPECT_EQ(again.size(), 263 + blob.size() + 4);
}

TEST_F(RemoteSettingsTest, ASetSentInSevenPiecesIsAppliedWholeOnOneCoreStep) {
    const Bytes blob = GateBlob("Gate", 25);
    const Bytes request = SetRequest(blob);
    ASSERT_GT(request.size(), 6 * 1024u);
    ASSERT_LE(request.size(), 7 * 1024u);
    LoopbackClient c(port_);
    for (size_t at = 0; at < request.size(); at += 1024) {
        c.Send(request.data() + at, std::min<size_t>(1024, request.size() - at));
        kova_test::PumpFor(20);
    }
    ASSERT_TRUE(c.SeesEnd());
    EXPECT_EQ(remote_->PendingSettings(), 1u);
    EXPECT_EQ(bank_->GetCamera(2)->GetName(), "CH3");  // nothing changes before the core step

    remote_->ProcessPendingSettings();
    EXPECT_EQ(remote_->PendingSettings(), 0u);
    EXPECT_EQ(SaveCamera(*bank_->GetCamera(2)), blob);
    EXPECT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("Remote Setting - Name :admin, IP Address: 127.0.0.1, Camera Index:2") != std::string::npos; }));
}

TEST_F(RemoteSettingsTest, TwoSetsAreAppliedInTheirOrderOnePerStep) {
    SendSet(SetRequest(GateBlob("First")));
    SendSet(SetRequest(GateBlob("Second")));
    ASSERT_EQ(remote_->PendingSettings(), 2u);
    remote_->ProcessPendingSettings();
    EXPECT_EQ(bank_->GetCamera(2)->GetName(), "First");
    remote_->ProcessPendingSettings();
    EXPECT_EQ(bank_->GetCamera(2)->GetName(), "Second");
}

TEST_F(RemoteSettingsTest, RefusalsByLoginRightAndSlotKeepTheConnection) {
    // Slot 3 is disabled here so that the disabled-camera case is refused; its reply still echoes
    // slot 3 back.
    bank_->EnableChannel(3, 0);
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        int slot;
        int32_t replySlot;
    } cases[] = {
        {"bad password", "admin", "wrong", 1, -1},
        {"view right only", "viewer", "pw", 1, -1},
        {"guest", "lookonly", "anything", 1, -1},
        {"slot 18", "admin", "secret", 18, 18},
        {"slot -1", "admin", "secret", -1, -1},
        {"huge slot", "admin", "secret", INT_MAX, INT_MAX},
        {"disabled camera", "admin", "secret", 3, 3},
    };
    // One connection carries all fourteen requests, a get and a set for each of the seven cases,
    // so each refusal must be answered with a 263-byte reply that leaves the socket open for the
    // next request.
    LoopbackClient c(port_);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (int32_t kind : {sp::kGetKind, sp::kSetKind}) {
            // Sets carry a real blob, so only the login, the right or the slot can be the reason
            // for the refusal.
            const Bytes request = sp::BuildRequest(kind, k.user, k.password, k.slot, kind == sp::kSetKind ? GateBlob() : Bytes());
            c.Send(request.data(), request.size());
            Bytes reply;
            ASSERT_TRUE(c.ReadReply(&reply));
            EXPECT_EQ(reply.size(), 263u);
            EXPECT_EQ(Field(reply, 0), 0);
            // Login and right refusals, and slot -1, answer -1 in the slot field. A slot that
            // passes the login but is out of range or disabled, such as 18, INT_MAX or 3, is
            // echoed back.
            EXPECT_EQ(Field(reply, 252), k.replySlot);
            EXPECT_EQ(Field(reply, 256), 0);
        }
    }
    EXPECT_EQ(remote_->PendingSettings(), 0u);
    // After every refusal camera 1 still has its default name CH2 and nothing is queued.
    EXPECT_EQ(bank_->GetCamera(1)->GetName(), "CH2");
}

TEST_F(RemoteSettingsTest, ASetWithoutSettingsHasItsLoginAnsweredAndIsClosedWithoutAReplyWhenAccepted) {
    // Passing &zero makes the request declare a settings length of 0, with no blob bytes
    // following.
    const int32_t zero = 0;
    LoopbackClient c(port_);
    // Two refused logins in a row on one socket: each gets a 263-byte reply with slot -1, and the
    // connection stays open for the accepted request that follows.
    for (const char* password : {"wrong", "again"}) {
        const Bytes refused = sp::BuildRequest(sp::kSetKind, "admin", password, 2, {}, &zero);
        c.Send(refused.data(), refused.size());
        Bytes reply;
        ASSERT_TRUE(c.ReadReply(&reply)) << password;
        EXPECT_EQ(reply.size(), 263u);
        EXPECT_EQ(Field(reply, 252), -1);
    }
    const Bytes accepted = sp::BuildRequest(sp::kSetKind, "admin", "secret", 2, {}, &zero);
    c.Send(accepted.data(), accepted.size());
    // An accepted set with nothing to apply ends in a close with no reply, and it queues nothing.
    EXPECT_TRUE(c.SeesEnd());
    EXPECT_EQ(remote_->PendingSettings(), 0u);
}

TEST_F(RemoteSettingsTest, AFloodOfDamagedRequestsWritesOneLineWithACountWhileLoginsAreAllLogged) {
    // Restarts the server with a 1000 ms log interval, so that repeated lines from one address
    // inside an interval are counted instead of written.
    RemoteServerOptions options = Options();
    options.logIntervalMs = 1000;
    StartServer(options);
    const int32_t negative = -1;
    const Bytes damaged = sp::BuildRequest(sp::kSetKind, "x", "y", 2, {}, &negative);
    constexpr int kFlood = 60;
    for (int i = 0; i < kFlood; ++i) {
        LoopbackClient c(port_, "127.0.0.2");
        c.Send(damaged.data(), damaged.size());
        EXPECT_TRUE(c.SeesEnd());
    }
    // Logins are logged line by line, refused or not.
    LoopbackClient login(port_, "127.0.0.2");
    // Three wrong passwords and then a good login on one connection from the flooded address. Each
    // is still answered, and each of the three refusals must get its own log line, as checked at
    // the end.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Field(Get(login, 1, "admin", "wrong"), 252), -1);
    EXPECT_EQ(Field(Get(login, 1), 0), 1);
    // Another address's line is not held back by the first one's.
    {
        LoopbackClient other(port_, "127.0.0.3");
        other.Send(damaged.data(), damaged.size());
        EXPECT_TRUE(other.SeesEnd());
    }
    // Every damaged request of the flood is in the log: as its own line, or counted in a line
    // written when its interval was over.
    const std::string refused = "Remote Setting refused - IP Address: 127.0.0.2,";
    const std::string leftOut = "Remote requests without a login - IP Address: 127.0.0.2, ";
    std::string log;
    int written = 0;
    auto count = [&](const std::string& text) {
        int n = 0;
        // Steps one byte past each hit, so every repeated line is counted.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    auto counted = [&] {
        int n = 0;
        // Sums the numbers that follow each count-line prefix; atoi stops at the first character
        // that is not a digit.
        for (size_t at = log.find(leftOut); at != std::string::npos; at = log.find(leftOut, at + 1))
            n += std::atoi(log.c_str() + at + leftOut.size());
        return n;
    };
    // Polls until the lines written plus the requests counted add up to all 60, for example 3
    // lines and counts totalling 57.
    EXPECT_TRUE(PumpUntil([&] {
        log = SettingsRemoteLog();
        written = count(refused);
        return written + counted() == kFlood;
    })) << log;
    EXPECT_GE(written, 1);
    // The first request gets a line of its own, and fewer than 30 lines show that the rest were
    // folded into counts.
    EXPECT_LT(written, kFlood / 2) << log;
    EXPECT_EQ(count("Remote Setting refused - IP Address: 127.0.0.3,"), 1) << log;
    EXPECT_EQ(count("Remote login refused - Name :admin, IP Address: 127.0.0.2"), 3) << log;
}

// Refused rights and guest logins are no guesses, so nothing slows them down: a flood of them
// from one address writes a line of each kind and counts the rest, and another address's
// first lines are still written.
TEST_F(RemoteSettingsTest, RefusedRightsAndGuestLoginsWriteALineAndACountPerAddress) {
    RemoteServerOptions options = Options();
    // Uses the same 1000 ms log interval as the flood of damaged requests.
    options.logIntervalMs = 1000;
    StartServer(options);
    constexpr int kRefusals = 40, kGuests = 12;
    LoopbackClient settings(port_, "127.0.0.2");
    // Twenty rounds of two gets give the 40 refusals. The view-only account lacks the setup right,
    // and the guest is refused whatever password it sends.
    for (int i = 0; i < kRefusals / 2; ++i) {
        EXPECT_EQ(Field(Get(settings, 1, "viewer", "pw"), 252), -1);   // a view-only account's get
        EXPECT_EQ(Field(Get(settings, 1, "lookonly", "x"), 252), -1);  // the guest's, with any password
    }
    // The guest on new video connections, one after another.
    auto guestWatches = [&](const std::string& from) {
        // Each call opens a new video connection as the guest and succeeds when the first reply
        // frame is for channel 0.
        LoopbackClient video(remote_->VideoPort(), from);
        video.SendRequest("LOOKONLY", "anything", 0);
        Bytes frame;
        return video.ReadReply(&frame) && LoopbackClient::Head(frame).channel == 0;
    };
    for (int i = 0; i < kGuests; ++i) EXPECT_TRUE(guestWatches("127.0.0.2")) << i;
    // A second address gets one right refusal and one guest watch. Each must appear as its own
    // line at the end.
    LoopbackClient other(port_, "127.0.0.3");
    EXPECT_EQ(Field(Get(other, 1, "viewer", "pw"), 252), -1);
    EXPECT_TRUE(guestWatches("127.0.0.3"));

    // For each kind: the lines written one by one, the prefix of its count line, and how many
    // events were sent.
    struct Kind {
        std::vector<std::string> lines;
        std::string leftOut;
        int sent;
    } kinds[] = {
        {{"Remote login refused - Name :viewer, IP Address: 127.0.0.2",
          "Remote login refused - Name :lookonly, IP Address: 127.0.0.2"},
         "Remote logins refused for a right or a share - IP Address: 127.0.0.2, ", kRefusals},
        {{"Remote connection - Name :LOOKONLY, IP Address: 127.0.0.2"}, "Remote guest logins - IP Address: 127.0.0.2, ",
         kGuests},
    };
    std::string log;
    auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    auto counted = [&](const std::string& leftOut) {
        int n = 0;
        for (size_t at = log.find(leftOut); at != std::string::npos; at = log.find(leftOut, at + 1))
            n += std::atoi(log.c_str() + at + leftOut.size());
        return n;
    };
    for (const Kind& k : kinds) {
        int written = 0;
        // Every one is in the log: as its own line, or counted once its interval was over.
        EXPECT_TRUE(PumpUntil([&] {
            log = SettingsRemoteLog();
            written = 0;
            // The viewer and guest refusals share one count prefix, so the lines of both are added
            // to written before the sum is compared with 40.
            for (const std::string& line : k.lines) written += count(line);
            return written + counted(k.leftOut) == k.sent;
        })) << log;
        EXPECT_GE(written, 1) << k.leftOut;
        // Fewer than 20 lines for the 40 refusals and fewer than 6 for the 12 guest logins.
        EXPECT_LT(written, k.sent / 2) << log;
    }
    EXPECT_EQ(count("Remote login refused - Name :viewer, IP Address: 127.0.0.3"), 1) << log;
    EXPECT_EQ(count("Remote connection - Name :LOOKONLY, IP Address: 127.0.0.3"), 1) << log;
}

TEST_F(RemoteSettingsTest, RefusedRightsAndUnknownNamesAreNotGuessesButWrongPasswordsAre) {
    StartServer(Options());  // the throttle as it stands: five guesses
    LoopbackClient c(port_, "127.0.0.5");
    // Eighteen refusals of three kinds, none of them a wrong password of a known account. If any
    // counted as a guess, the fifth would block the address before the good login below.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Field(Get(c, 1, "viewer", "pw"), 252), -1) << i;              // no setting right
        EXPECT_EQ(Field(Get(c, 1, "hunter2", ""), 252), -1) << i;               // a password as the name
        // The explicit length of 2 keeps both bytes, including the high one, in the name.
        EXPECT_EQ(Field(Get(c, 1, std::string("\x01\xff", 2), "??"), 252), -1) << i;  // garbage
    }
    // None of those counted: the address still logs in, here and on the video port.
    EXPECT_EQ(Field(Get(c, 1), 0), 1);
    LoopbackClient video(remote_->VideoPort(), "127.0.0.5");
    // The video port gives the same verdict: viewer, which lacks only the setup right, still gets
    // channel 0 frames from this address.
    video.SendRequest("viewer", "pw", 0);
    Bytes frame;
    ASSERT_TRUE(video.ReadReply(&frame));
    EXPECT_EQ(LoopbackClient::Head(frame).channel, 0);
    // Wrong passwords of an account are guesses: five block that account at this address.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Field(Get(c, 1, "admin", "guess" + std::to_string(i)), 252), -1);
    // After the five guesses even admin's correct password is refused at this address, with reply
    // slot -1.
    EXPECT_EQ(Field(Get(c, 1), 252), -1);
    ASSERT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("refused for a while") != std::string::npos; }));
    const std::string log = SettingsRemoteLog();
    // Unknown and garbage names are logged as (unknown), and neither the name hunter2 nor any
    // password that was tried appears in the log.
    EXPECT_NE(log.find("Remote login refused - Name :(unknown), IP Address: 127.0.0.5"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find("guess"), std::string::npos) << log;
    // The log is its owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(plat::JoinPath(plat::DataFolder(), "Remote.log").c_str(), &st), 0);
    // Masking with 077 keeps only the group and other permission bits, which must all be clear.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(RemoteSettingsTest, DamagedSetsAreRefusedAndNoCameraChanges) {
    // good is a complete camera-2 blob named Gate; each case below alters either its declared
    // length or its bytes.
    const Bytes good = GateBlob();
    const size_t motion = DefaultMemberOffset(5);  // the alarm motion detector
    // Recorder of an enabled camera by its layout: enabled, continuous, storage mode, frame
    // rate, reserve, keep days, folder count, folders.
    auto withRecorder = [&](const BlobBytes& recorder) {
        // Builds a blob with the enabled flag set to 1, then the given recorder bytes, then the
        // rest of good after its first 8 bytes.
        Bytes b = BlobBytes().Int(1);
        const Bytes r = recorder;
        b.insert(b.end(), r.begin(), r.end());
        b.insert(b.end(), good.begin() + 8, good.end());  // the default recorder is one int (off)
        return b;
    };
    struct Case {
        const char* what;
        Bytes blob;
        int32_t length;  // N as sent
    } cases[] = {
        {"negative N", good, -1},
        {"N beyond the buffer", good, static_cast<int32_t>(sp::kMaxBlobBytes + 1)},
        {"N of 2^31 - 1", good, INT32_MAX},
        {"N of zero", Bytes(), 0},
        {"folder text of 2^31 bytes", withRecorder(BlobBytes().Int(1).Int(1).Int(0).Int(2).Int(10).Int(3).Int(1).Int(0x80000000u)), 0},
        {"a billion folders", withRecorder(BlobBytes().Int(1).Int(1).Int(0).Int(2).Int(10).Int(3).Int(1000000000)), 0},
        {"truncated", Bytes(good.begin(), good.end() - 5), 0},
        {"more bytes than the blob", [&] { Bytes b = good; b.push_back(0); return b; }(), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Worked: "negative N" sends -1 with good's bytes. "truncated" has length 0 and a
        // non-empty blob, so n becomes its shortened size. "N of zero" has an empty blob, so n
        // stays 0.
        const int32_t n = k.length != 0 || k.blob.empty() ? k.length : static_cast<int32_t>(k.blob.size());
        const Bytes request = sp::BuildRequest(sp::kSetKind, "admin", "secret", 2, k.blob, &n);
        SendSet(request);
        // Every case must be refused before it reaches the queue, so nothing is waiting after any
        // of them.
        EXPECT_EQ(remote_->PendingSettings(), 0u);
    }
    // Camera 2 keeps its default name CH3 through all the damaged sets.
    EXPECT_EQ(bank_->GetCamera(2)->GetName(), "CH3");

    // A motion cell beyond the 20x20 grid is brought onto it, as a stored file's would be.
    Bytes cell(good.begin(), good.begin() + static_cast<long>(motion));
    const Bytes region = BlobBytes().Int(1).Int(0).Int(1).Int(20).Int(1).Int(25).Int(3).Int(0);
    cell.insert(cell.end(), region.begin(), region.end());
    cell.insert(cell.end(), good.begin() + static_cast<long>(motion) + 8, good.end());
    SendSet(SetRequest(cell));
    ASSERT_EQ(remote_->PendingSettings(), 1u);
    remote_->ProcessPendingSettings();
    CCamera& camera = *bank_->GetCamera(2);
    std::lock_guard<std::recursive_mutex> hold(camera.SettingsLock());
    ASSERT_EQ(camera.GetAlarmMotion().Regions().size(), 1u);
    // The cell that lay past the grid ends up in column 19, the last column of a 20-wide grid.
    EXPECT_EQ(camera.GetAlarmMotion().Regions()[0]->cells.at(0).column, 19);
}

TEST_F(RemoteSettingsTest, UnsafeNamesPathsAndFilesNeverReachACamera) {
    kova_test::TempDir dir;
    // The temporary folder holds alarm.wav, a file of a few bytes, so the cases can name an
    // existing file, an existing folder and missing paths inside it.
    ASSERT_TRUE(kova_test::WriteWholeFile(dir.file("alarm.wav"), "RIFF"));
    // Each helper builds a blob on a scratch camera 2 with one setting changed: the sound file
    // with the alarm sound on, the recorder folder list, or a voice dial entry with a clip.
    auto withSound = [&](const std::string& path) {
        CCamera scratch(2);
        scratch.SetEnabled(1);
        scratch.SetAlarmSound(1);
        scratch.SetSoundFile(path);
        return SaveCamera(scratch);
    };
    auto withFolder = [&](const std::string& folder) {
        CCamera scratch(2);
        scratch.SetEnabled(1);
        RecorderSettings s;
        s.enabled = 1;
        s.folders = {folder};
        EXPECT_TRUE(scratch.GetRecorder().SetSettings(s));
        return SaveCamera(scratch);
    };
    auto withClip = [&](const std::string& clip) {
        CCamera scratch(2);
        scratch.SetEnabled(1);
        VoiceDialSettings v;
        v.entries = {{"555", clip}};
        EXPECT_TRUE(scratch.GetVoiceCallJob().SetSettings(v));
        scratch.GetVoiceCallJob().SetEnabled(true);
        return SaveCamera(scratch);
    };
    struct Case {
        const char* what;
        Bytes blob;
        bool applied;
    } cases[] = {
        {"name with a slash", GateBlob("../../etc/x"), false},
        {"name with a backslash", GateBlob("a\\b"), false},
        {"name ..", GateBlob(".."), false},
        {"name with a line feed", GateBlob("a\nb"), false},
        {"relative folder", withFolder("recordings"), false},
        {"missing folder", withFolder(dir.file("none")), false},
        {"folder that is a file", withFolder(dir.file("alarm.wav")), false},
        {"missing sound", withSound(dir.file("none.wav")), false},
        {"sound that is a folder", withSound(dir.path()), false},
        {"missing clip", withClip(dir.file("none.wav")), false},
        {"existing folder, sound and name", withFolder(dir.path()), true},
        {"existing sound", withSound(dir.file("alarm.wav")), true},
        {"existing clip", withClip(dir.file("alarm.wav")), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SendSet(SetRequest(k.blob));
        EXPECT_EQ(remote_->PendingSettings(), k.applied ? 1u : 0u);
        // Processing after every case empties the queue, so each case's expectation of 1 or 0
        // pending reflects that set alone.
        remote_->ProcessPendingSettings();
    }
    // The name refusals leave this reason in the log.
    EXPECT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("the camera name is not a plain name") != std::string::npos; }));
}

// Camera names set remotely follow the rule of the local screens: two cameras of one name
// would write one day file, their frames interleaved. A day file keeps the first 240 bytes
// of a name, so names alike in those are one name. Names are UTF-8.
TEST_F(RemoteSettingsTest, ARemoteNameIsACameraNameOfItsOwnAndNotEmpty) {
    // Camera 1 gets a 241-byte name whose first 240 bytes are all A.
    const std::string other = std::string(240, 'A') + "1";
    ASSERT_TRUE(bank_->GetCamera(1)->SetName(other));
    const std::string own = bank_->GetCamera(2)->GetName();
    struct Case {
        std::string name;
        bool applied;
    };
    // Traced in order: other, and 240 A's followed by 2, share their first 240 bytes with camera
    // 1's name; the empty name and the Latin-1 caf\xE9 are refused. The UTF-8 café is then
    // applied, then own is taken back, then 239 A's and a 2, which differs from camera 1's name at
    // byte 239, then Yard, then own again.
    const std::vector<Case> cases = {
        {other, false}, {std::string(240, 'A') + "2", false}, {"", false}, {"caf\xE9", false},
        {"caf\xC3\xA9", true}, {own, true}, {std::string(239, 'A') + "2", true}, {"Yard", true}, {own, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE("name \"" + k.name + "\"");
        SendSet(SetRequest(GateBlob(k.name)));
        EXPECT_EQ(remote_->PendingSettings(), k.applied ? 1u : 0u);
        remote_->ProcessPendingSettings();
        // Every refused case comes before the first applied one, so own is still camera 2's name
        // whenever a refusal is checked.
        EXPECT_EQ(bank_->GetCamera(2)->GetName(), k.applied ? k.name : own);
        EXPECT_EQ(bank_->GetCamera(1)->GetName(), other);
    }
    // Two sets waiting together cannot give two cameras one name: the later is not applied.
    SendSet(SetRequest(GateBlob("Drive"), 2));
    SendSet(SetRequest(GateBlob("Drive"), 3));
    ASSERT_EQ(remote_->PendingSettings(), 2u);
    remote_->ProcessPendingSettings();
    remote_->ProcessPendingSettings();
    EXPECT_EQ(bank_->GetCamera(2)->GetName(), "Drive");
    // Camera 3's set is dropped on its step and logged as not applied.
    EXPECT_NE(bank_->GetCamera(3)->GetName(), "Drive");
    EXPECT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("Remote Setting not applied - Camera Index:3") != std::string::npos; }));
}

// Each set is judged by itself: a job that is off brings only its flag, and nothing of a
// refused set's jobs is held against a later set of another camera with its jobs off.
TEST_F(RemoteSettingsTest, ARefusedSetLeavesNothingBehindForTheNextSet) {
    // A CR LF followed by a mail command, appended to the mail server, the sender or the notice
    // host.
    const std::string crlf = "\r\nRCPT TO:<all@example.org>";
    using Change = std::function<void(CCamera&)>;
    // Each entry makes camera 2's set refused through a single job field.
    const std::pair<const char*, Change> refused[] = {
        {"mail server", [&](CCamera& c) {
             EXPECT_TRUE(c.GetMailJob().SetSettings(MailAlertSettings{"smtp.example.org" + crlf, "a@example.org", {"b@example.org"}}));
             c.GetMailJob().SetEnabled(true);
         }},
        {"mail sender", [&](CCamera& c) {
             EXPECT_TRUE(c.GetMailJob().SetSettings(MailAlertSettings{"smtp.example.org", "a@example.org" + crlf, {"b@example.org"}}));
             c.GetMailJob().SetEnabled(true);
         }},
        {"notice host", [&](CCamera& c) {
             EXPECT_TRUE(c.GetAlarmNotifyJob().SetSettings(AlarmNotifySettings{{{"desk.example.org" + crlf, 2}}}));
             c.GetAlarmNotifyJob().SetEnabled(true);
         }},
    };
    int round = 0;
    for (const auto& [what, change] : refused) {
        SCOPED_TRACE(what);
        CCamera scratch(2);
        scratch.SetEnabled(1);
        change(scratch);
        SendSet(SetRequest(SaveCamera(scratch), 2));
        // The refused set never reaches the queue.
        ASSERT_EQ(remote_->PendingSettings(), 0u);
        // A clean rename of another camera whose mail and notice jobs are off.
        const std::string name = "Yard " + std::to_string(++round);
        // Right after each refusal, a camera-3 rename built with default jobs must be queued and
        // applied. The round number keeps each name new.
        SendSet(SetRequest(GateBlob(name), 3));
        ASSERT_EQ(remote_->PendingSettings(), 1u);
        remote_->ProcessPendingSettings();
        EXPECT_EQ(bank_->GetCamera(3)->GetName(), name);
    }
}

// A set that would push the configuration file past its bound is refused with the refusal
// reply, counting the sets still waiting, so every later change can still be written.
TEST_F(RemoteSettingsTest, ASetThatWouldOverfillTheConfigurationIsRefused) {
    const Bytes blob = GateBlob("Gate", 3);
    // Worked: three recipients keep the blob small, and room is 2 × size + 1, so the sets of two
    // slots fit but three do not.
    const size_t room = 2 * blob.size() + 1;  // two such blobs fit, not three
    std::vector<std::map<int, size_t>> asked;
    // The callback records the blob size of each slot that would be waiting with the new set and
    // allows the set only when their sum fits within room.
    settings_->SetConfigRoom([&](const std::map<int, size_t>& sizes) {
        asked.push_back(sizes);
        size_t total = 0;
        for (const auto& [slot, bytes] : sizes) total += bytes;
        return total <= room;
    });
    // Slots 2 and 3 total 2 × size, within room, so both are queued.
    SendSet(SetRequest(blob, 2));
    SendSet(SetRequest(blob, 3));
    ASSERT_EQ(remote_->PendingSettings(), 2u);
    {
        LoopbackClient c(port_);
        // A set for slot 1 would make 3 × size, past room. It gets a refusal reply of
        // kGetRequestBytes bytes with success 0, slot -1 and length 0.
        const Bytes request = SetRequest(blob, 1);
        c.Send(request.data(), request.size());
        Bytes reply;
        ASSERT_TRUE(c.ReadReply(&reply));
        ASSERT_EQ(reply.size(), sp::kGetRequestBytes);
        EXPECT_EQ(Field(reply, 0), 0);
        EXPECT_EQ(Field(reply, sp::kSlotOffset), -1);
        EXPECT_EQ(Field(reply, 256), 0);
        // A 300 wait with no close shows that the refusal left the connection open.
        EXPECT_FALSE(c.SeesEnd(300)) << "a refusal keeps the connection";
    }
    EXPECT_EQ(remote_->PendingSettings(), 2u);
    ASSERT_EQ(asked.size(), 3u);
    // The third call to the callback lists all three slots, each with the blob's size.
    EXPECT_EQ(asked[2], (std::map<int, size_t>{{1, blob.size()}, {2, blob.size()}, {3, blob.size()}}));
    // A second set of a waiting camera replaces its size rather than adding to it.
    SendSet(SetRequest(blob, 3));
    EXPECT_EQ(remote_->PendingSettings(), 3u);
    EXPECT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("would grow past its bound") != std::string::npos; }));
}

// A remote set gets the checks and clamps of the local setup screens, no more: what a screen
// cannot produce becomes what it would show, what a screen refuses on OK is refused.
TEST_F(RemoteSettingsTest, ARemoteSetGetsTheChecksAndClampsOfTheSetupScreens) {
    using Change = std::function<void(CCamera&)>;
    using Look = std::function<void(CCamera&)>;
    // Builds the blob on a scratch camera 2, enabled, with one change applied to it.
    auto blobOf = [](const Change& change) {
        CCamera scratch(2);
        scratch.SetEnabled(1);
        change(scratch);
        return SaveCamera(scratch);
    };
    auto recorder = [](int continuous, int storageMode) {
        return [=](CCamera& c) {
            RecorderSettings r;
            r.enabled = 1;
            r.continuous = continuous;
            r.storageMode = storageMode;
            EXPECT_TRUE(c.GetRecorder().SetSettings(r));
        };
    };
    auto hours = [](int first, int second) {
        return [=](CCamera& c) {
            c.GetAlarmSchedule().SetHour(0, 0, first);
            c.GetRecordSchedule().SetHour(6, 23, second);
        };
    };
    auto motion = [](int type, int sensitivity) {
        return [=](CCamera& c) {
            // A region with one cell and the given sensitivity must be created first, so that the
            // rule of the given type can name its id.
            MotionRegion* region = c.GetAlarmMotion().AddRegion(3, sensitivity, {{1, 1}});
            ASSERT_NE(region, nullptr);
            c.GetAlarmMotion().AddRule(type, {region->id});
        };
    };
    auto mail = [](const std::string& server, const std::string& sender, const std::string& to) {
        return [=](CCamera& c) {
            EXPECT_TRUE(c.GetMailJob().SetSettings(MailAlertSettings{server, sender, {to}}));
            c.GetMailJob().SetEnabled(true);
        };
    };
    auto notice = [](const std::string& host) {
        return [=](CCamera& c) {
            EXPECT_TRUE(c.GetAlarmNotifyJob().SetSettings(AlarmNotifySettings{{{host, 2}}}));
            c.GetAlarmNotifyJob().SetEnabled(true);
        };
    };
    auto pager = [](const std::string& number) {
        return [=](CCamera& c) {
            PagerAlertSettings p;
            p.modem = "modem";
            p.entries = {{number, "11", "22"}};
            EXPECT_TRUE(c.GetPagerJob().SetSettings(p));
            c.GetPagerJob().SetEnabled(true);
        };
    };
    auto recorderIs = [](int continuous, int storageMode) {
        return [=](CCamera& c) {
            EXPECT_EQ(c.GetRecorder().GetSettings().continuous, continuous);
            EXPECT_EQ(c.GetRecorder().GetSettings().storageMode, storageMode);
        };
    };
    auto hoursAre = [](int first, int second) {
        return [=](CCamera& c) {
            EXPECT_EQ(c.GetAlarmSchedule().GetHour(0, 0), first);
            EXPECT_EQ(c.GetRecordSchedule().GetHour(6, 23), second);
        };
    };
    auto motionIs = [](int type, int sensitivity) {
        return [=](CCamera& c) {
            ASSERT_EQ(c.GetAlarmMotion().Rules().size(), 1u);
            EXPECT_EQ(c.GetAlarmMotion().Rules()[0]->type, type);
            ASSERT_EQ(c.GetAlarmMotion().Regions().size(), 1u);
            EXPECT_EQ(c.GetAlarmMotion().Regions()[0]->sensitivity, sensitivity);
        };
    };
    struct Case {
        const char* what;
        Change change;
        bool applied;
        Look look;
    };
    const std::string crlf = "\r\nRCPT TO:<all@example.org>";
    // Worked from the table: recording mode 7 and storage mode -99 come out as 1 and 1, border -7
    // as 1, hours 99 and -1 as 0 and 0, rule type 99 as kAnd with sensitivity -1 as 0, and
    // sensitivity 150 as 100. Fields with CR LF, a 200-digit pager number, or one with NUL bytes
    // are refused.
    const std::vector<Case> cases = {
        {"storage mode -99, recording mode 7", recorder(7, -99), true, recorderIs(1, 1)},
        {"storage and recording mode as offered", recorder(0, 1), true, recorderIs(0, 1)},
        {"border -7", [](CCamera& c) { c.SetAlarmBorder(-7); }, true, [](CCamera& c) { EXPECT_EQ(c.GetAlarmBorder(), 1); }},
        {"border 0", [](CCamera& c) { c.SetAlarmBorder(0); }, true, [](CCamera& c) { EXPECT_EQ(c.GetAlarmBorder(), 0); }},
        {"schedule hours 99 and -1", hours(99, -1), true, hoursAre(0, 0)},
        {"schedule hours 1 and 0", hours(1, 0), true, hoursAre(1, 0)},
        {"rule type 99, sensitivity -1", motion(99, -1), true, motionIs(MotionRule::kAnd, 0)},
        {"sensitivity 150", motion(MotionRule::kOr, 150), true, motionIs(MotionRule::kOr, 100)},
        {"rule and sensitivity as offered", motion(MotionRule::kOr, 40), true, motionIs(MotionRule::kOr, 40)},
        {"mail server with CR LF", mail("smtp.example.org" + crlf, "a@example.org", "b@example.org"), false, {}},
        {"mail sender with CR LF", mail("smtp.example.org", "a@example.org" + crlf, "b@example.org"), false, {}},
        {"mail recipient with CR LF", mail("smtp.example.org", "a@example.org", "b@example.org" + crlf), false, {}},
        {"plain mail addresses", mail("smtp.example.org", "a@example.org", "b@example.org"), true,
         [](CCamera& c) { EXPECT_EQ(c.GetMailJob().GetSettings().server, "smtp.example.org"); }},
        {"notice host with CR LF", notice("desk.example.org\r\n"), false, {}},
        {"plain notice host", notice("desk.example.org"), true,
         [](CCamera& c) { EXPECT_EQ(c.GetAlarmNotifyJob().GetSettings().hosts.size(), 1u); }},
        {"200-digit pager number", pager(std::string(200, '5')), false, {}},
        {"pager number with NUL bytes", pager(std::string("555\0\0" "123", 8)), false, {}},
        {"pager number as the screen takes it", pager("555 123,*9"), true,
         [](CCamera& c) { EXPECT_EQ(c.GetPagerJob().GetSettings().entries.size(), 1u); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SendSet(SetRequest(blobOf(k.change)));
        ASSERT_EQ(remote_->PendingSettings(), k.applied ? 1u : 0u);
        // Refused cases stop at the queue check; only applied ones are processed and then checked,
        // when a look is given.
        if (!k.applied) continue;
        remote_->ProcessPendingSettings();
        if (k.look) k.look(*bank_->GetCamera(2));
    }
    // The pager refusals leave a reason mentioning the pager number in the log.
    EXPECT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("pager number") != std::string::npos; }));
}

TEST_F(RemoteSettingsTest, TheQueueHoldsThirtyTwoSetsAndRefusesMore) {
    const Bytes request = SetRequest(GateBlob());
    // kMaxPending + 2 sets, each on its own connection; the last two find the queue full and are
    // dropped, leaving exactly kMaxPending waiting.
    for (size_t i = 0; i < CPendingSettings::kMaxPending + 2; ++i) SendSet(request);
    EXPECT_EQ(remote_->PendingSettings(), CPendingSettings::kMaxPending);
    EXPECT_TRUE(PumpUntil([] { return SettingsRemoteLog().find("too many settings waiting") != std::string::npos; }));
}

TEST_F(RemoteSettingsTest, ARequestNotCompleteByItsDeadlineClosesTheConnection) {
    const Bytes request = SetRequest(GateBlob());
    LoopbackClient c(port_);
    // Only the first 100 bytes of the request are sent, so it can never complete. The 400 ms
    // deadline from Options must close the connection within the 3000 wait.
    c.Send(request.data(), 100);
    EXPECT_TRUE(c.SeesEnd(3000));
    // The partial set queues nothing.
    EXPECT_EQ(remote_->PendingSettings(), 0u);
}
