// The configuration file's layout as a pure parse: files built here field by field, the
// writer's output read back, and inputs that once made a parsed file unwritable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/persistence/blob.h"
#include "platform/profile/protect.h"
#include "server/core/core_settings.h"
#include "server/channels/camera_members.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"
#include "server/mail/ip_announce_settings.h"

namespace {

// Field-by-field builder of the layout's integers and texts.
class Bytes {
public:
    Bytes& Int(int v) {
        for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
        return *this;
    }
    Bytes& Text(const std::string& s, int key = 0) {
        Int(static_cast<int>(s.size()));
        for (char c : s) data.push_back(static_cast<uint8_t>(c ^ key));
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    std::vector<uint8_t> data;
};

// The eighteen cameras' part, each blob by the camera blob's writer.
std::vector<uint8_t> CameraPart() {
    CameraMembers members;
    std::vector<uint8_t> out, blob(1 << 16);
    for (int i = 0; i < CChannelBank::kCameras; ++i) {
        CameraBlobValues values;
        values.enabled = i < 4;
        values.name = "Camera " + std::to_string(i + 1);
        const int n = CameraSettingsBlob::Write(blob.data(), blob.size(), values, members);
        EXPECT_GT(n, 0);
        out.insert(out.end(), blob.begin(), blob.begin() + n);
    }
    return out;
}

// The core's fields after the announcement flag: no public address, then the switches.
Bytes& Switches(Bytes& b, const std::vector<int>& values) {
    b.Int(0);  // public address flag
    for (int v : values) b.Int(v);
    return b;
}

const std::vector<int> kPlainSwitches = {1, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 6, 1700000000};

std::vector<uint8_t> WriteCore(const CoreFileValues& v, CoreWrite* result = nullptr) {
    std::vector<uint8_t> out(1 << 16);
    BlobWriter w(out.data(), out.size());
    const CoreWrite r = WriteCoreFields(w, v);
    if (result) *result = r;
    out.resize(r == CoreWrite::kWritten ? w.offset() : 0);
    return out;
}

TEST(CoreSettings, AWholeFileParsesIntoItsPartsAndClampsItsValues) {
    const std::vector<uint8_t> cameras = CameraPart();
    Bytes file;
    file.Text(core_settings::kMagic);
    const size_t channelSetAt = file.data.size();
    for (int v : {1, 10, 2, 0, 2, 0}) file.Int(v);  // display layout
    file.Append(cameras);
    file.Int(1).Text("Gate keeper", core_settings::kAdminPasswordKey);  // an old file's clear password
    for (int op = 0; op < 8; ++op) file.Int(op % 3);
    file.Int(0).Int(7).Text("203.0.113.7");
    // Pan/tilt/zoom protocol, port, port protocols and selected port out of range; hourly
    // restarts at 0.
    for (int v : {1, 0, 1, 5, 9, -2, 4, -1, 2, 8, 0, 1, 0, 0, 0, 0, 1234}) file.Int(v);
    const size_t whole = file.data.size();
    file.Int(77);  // what lies past the settings is not theirs

    ConfigFileParts parts;
    std::string reason;
    ASSERT_TRUE(ParseConfigFile(file.data.data(), file.data.size(), parts, reason)) << reason;
    EXPECT_EQ(parts.channelSetAt, channelSetAt);
    EXPECT_EQ(parts.channelSetBytes, core_settings::kDisplayLayoutBytes + cameras.size());
    EXPECT_EQ(parts.used, whole);
    const CoreFileValues& v = parts.core;
    EXPECT_EQ(v.adminFlag, 1);
    EXPECT_EQ(v.adminPassword, "Gate keeper");
    EXPECT_FALSE(v.adminLost);
    EXPECT_EQ(v.protectedOps, (std::array<int, 8>{0, 1, 1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(v.ipAnnounce, 0);
    EXPECT_EQ(v.publicFlag, 1);
    EXPECT_EQ(v.publicAddress, "203.0.113.7");
    EXPECT_EQ(v.ptzSpeed, 5);
    EXPECT_EQ(v.ptzProtocol, 1);
    EXPECT_EQ(v.ptzPort, 0);
    EXPECT_EQ(v.ptzPortProtocol, (std::array<int, 4>{1, 0, 1, 1}));
    EXPECT_EQ(v.ptzSelected, 0);
    EXPECT_EQ(v.nPerHour, 1);
    EXPECT_EQ(v.mixStart, 1234);
}

// The public address goes into the web page: only a host name or an address is taken from a
// file; anything else loads as no public address, and says so.
TEST(CoreSettings, APublicAddressIsTakenOnlyAsAHostNameOrAnAddress) {
    const std::vector<uint8_t> cameras = CameraPart();
    struct Case {
        std::string address;
        bool taken;
    };
    for (const Case& c : std::vector<Case>{{"203.0.113.7", true},
                                           {"cams.example.org", true},
                                           {"gate-1", true},
                                           {"2001:db8::7", true},
                                           {"x\"</script><script>alert(1)</script>", false},
                                           {"a b", false},
                                           {"-gate", false},
                                           {"gate-.example", false},
                                           {"a..b", false},
                                           {"host\r\nX: y", false},
                                           {std::string(64, 'a') + ".example", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.address);
        Bytes file;
        file.Text(core_settings::kMagic);
        for (int v : {1, 10, 2, 0, 2, 0}) file.Int(v);
        file.Append(cameras);
        file.Int(0).Int(0).Int(1).Text(c.address);
        for (int v : {1, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}) file.Int(v);
        ConfigFileParts parts;
        std::string reason;
        ASSERT_TRUE(ParseConfigFile(file.data.data(), file.data.size(), parts, reason)) << reason;
        EXPECT_EQ(parts.core.publicFlag, c.taken ? 1 : 0);
        EXPECT_EQ(parts.core.publicAddress, c.taken ? c.address : std::string());
        EXPECT_EQ(parts.core.publicRefused, !c.taken && !c.address.empty());
    }
}

TEST(CoreSettings, RefusedFilesSayWhy) {
    const std::vector<uint8_t> cameras = CameraPart();
    Bytes head;
    head.Text(core_settings::kMagic);
    for (int i = 0; i < 6; ++i) head.Int(0);
    head.Append(cameras);
    Bytes good = head;
    Switches(good.Int(0).Int(0), kPlainSwitches);
    Bytes damagedText = head;
    damagedText.Int(1).Int(256).Append(std::vector<uint8_t>(300, 'x'));
    std::vector<uint8_t> cut = good.data;
    cut.resize(cut.size() - 3);
    Bytes wrongMagic;
    wrongMagic.Text("ZELT2INX").Append(std::vector<uint8_t>(good.data.begin() + 12, good.data.end()));
    std::vector<uint8_t> insideCameras(head.data.begin(), head.data.end() - 5);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    } cases[] = {
        {"empty", {}, "it is empty"},
        {"over 1 MB", std::vector<uint8_t>(core_settings::kMaxConfigBytes + 1), "it is larger than 1 MB"},
        {"another magic", wrongMagic.data, "it does not begin with ZELT2INF"},
        {"ends inside the cameras", insideCameras,
         "the display layout or a camera's settings cannot be read (damaged, or the file ends inside them; " +
             std::to_string(insideCameras.size()) + " bytes)"},
        {"ends inside the core's fields", cut,
         "the file ends before its settings do (" + std::to_string(cut.size()) + " bytes)"},
        {"a password over 255 bytes", damagedText.data, "a text of the program settings is damaged"},
    };
    for (const auto& c : cases) {
        ConfigFileParts parts;
        std::string reason;
        EXPECT_FALSE(ParseConfigFile(c.bytes.data(), c.bytes.size(), parts, reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
    }
    ConfigFileParts parts;
    std::string reason;
    EXPECT_TRUE(ParseConfigFile(good.data.data(), good.data.size(), parts, reason)) << reason;
}

// A stretch of damage inside the cameras' part costs the cameras it lies in: the blobs after
// it are found where they and the core's fields fill the rest of the file (zero padding
// allowed); where nothing after the damage adds up so, the file is refused.
TEST(CoreSettings, DamageInsideTheCamerasCostsOnlyTheCamerasItLiesIn) {
    const std::vector<uint8_t> cameras = CameraPart();
    // Where each camera's blob begins in the cameras' part.
    std::vector<size_t> starts;
    {
        Bytes file;
        file.Text(core_settings::kMagic);
        for (int v : {1, 10, 2, 0, 2, 0}) file.Int(v);
        file.Append(cameras);
        Switches(file.Int(0).Int(0), kPlainSwitches);
        ConfigFileParts parts;
        std::string reason;
        ASSERT_TRUE(ParseConfigFile(file.data.data(), file.data.size(), parts, reason)) << reason;
        EXPECT_TRUE(parts.damagedCameras.empty());
        for (const auto& blob : parts.cameras) starts.push_back(static_cast<size_t>(blob.data() - file.data.data()));
    }
    const struct {
        const char* what;
        std::vector<size_t> spoilt;  // 40 bytes from each
        std::vector<uint8_t> tail;   // after the settings
        bool parses;
        std::vector<int> damaged;
    } cases[] = {
        {"in camera 3", {starts[2] + 4}, {}, true, {2}},
        {"in camera 1, zero padding after the settings", {starts[0] + 4}, std::vector<uint8_t>(64, 0), true, {0}},
        // The tail of camera 4 is spoilt: no blob this program writes ends there.
        {"in camera 3 and at the end of camera 4", {starts[2] + 4, starts[4] - 40}, {}, true, {2, 3}},
        {"in camera 3, other bytes after the settings", {starts[2] + 4}, {0, 0, 7, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file;
        file.Text(core_settings::kMagic);
        for (int v : {1, 10, 2, 0, 2, 0}) file.Int(v);
        file.Append(cameras);
        Switches(file.Int(0).Int(0), kPlainSwitches);
        const std::vector<uint8_t> good = file.data;
        file.Append(c.tail);
        for (const size_t at : c.spoilt) std::fill_n(file.data.begin() + static_cast<std::ptrdiff_t>(at), 40, 0xFF);
        ConfigFileParts parts;
        std::string reason;
        ASSERT_EQ(ParseConfigFile(file.data.data(), file.data.size(), parts, reason), c.parses) << reason;
        if (!c.parses) continue;
        EXPECT_EQ(parts.damagedCameras, c.damaged);
        EXPECT_EQ(parts.used, good.size());
        EXPECT_EQ(parts.core.ptzSpeed, 3);
        for (int i = 0; i < CChannelBank::kCameras; ++i) {
            const auto& blob = parts.cameras[static_cast<size_t>(i)];
            const bool lost = std::find(c.damaged.begin(), c.damaged.end(), i) != c.damaged.end();
            EXPECT_EQ(blob.empty(), lost) << i;
            if (!lost) {
                EXPECT_EQ(static_cast<size_t>(blob.data() - file.data.data()), starts[static_cast<size_t>(i)]) << i;
            }
        }
    }
}

TEST(CoreSettings, WhatTheWriterWritesParsesBackTheSame) {
    CoreFileValues v;
    v.adminFlag = 1;
    v.adminPassword = "gatehouse";
    v.adminStored = plat::Protect(v.adminPassword).value_or("");
    ASSERT_FALSE(v.adminStored.empty());
    v.protectedOps = {1, 0, 0, 1, 1, 0, 0, 1};
    v.ipAnnounce = 1;
    v.ipAnnounceSettings.mailboxServer = "pop.example";
    v.ipAnnounceSettings.smtpServer = "smtp.example";
    v.ipAnnounceSettings.address = "me@example";
    v.ipAnnounceSettings.mailboxUser = "kova";
    v.ipAnnounceSettings.mailboxPassword = "password";
    v.ipAnnounceSettings.interval = 90;
    v.publicFlag = 1;
    v.publicAddress = "198.51.100.4";
    v.ptzProtocol = 1;
    v.ptzPortProtocol = {1, 0, 0, 1};
    v.ptzSelected = 2;
    v.nPerHour = 4;
    v.mixStart = 99;
    const std::vector<uint8_t> bytes = WriteCore(v);
    ASSERT_FALSE(bytes.empty());

    BlobReader in(bytes.data(), bytes.size());
    CoreFileValues back;
    ASSERT_TRUE(ParseCoreFields(in, back));
    EXPECT_EQ(in.offset(), bytes.size());
    EXPECT_EQ(back.adminPassword, "gatehouse");
    EXPECT_EQ(back.adminStored, v.adminStored);
    EXPECT_EQ(back.protectedOps, v.protectedOps);
    EXPECT_EQ(back.ipAnnounceSettings.mailboxPassword, "password");
    EXPECT_TRUE(plat::IsProtected(back.ipAnnounceSettings.passwordStored));
    EXPECT_EQ(back.ipAnnounceSettings.interval, 90);
    EXPECT_EQ(back.publicAddress, v.publicAddress);
    EXPECT_EQ(back.ptzPortProtocol, v.ptzPortProtocol);
    EXPECT_EQ(back.ptzSelected, 2);
    EXPECT_EQ(back.nPerHour, 4);
    EXPECT_EQ(back.mixStart, 99);

    // Texts the layout cannot hold are refused, not cut.
    CoreWrite result = CoreWrite::kWritten;
    CoreFileValues longAddress = v;
    longAddress.publicAddress.assign(256, 'a');
    EXPECT_TRUE(WriteCore(longAddress, &result).empty());
    EXPECT_EQ(result, CoreWrite::kNoRoom);
    CoreFileValues longMailbox = v;
    longMailbox.ipAnnounceSettings.mailboxServer.assign(256, 'm');
    EXPECT_TRUE(WriteCore(longMailbox, &result).empty());
    EXPECT_EQ(result, CoreWrite::kAnnounceFailed);
}

// An old file may hold the announcement password in the clear at up to 255 bytes, longer than
// one whose protected form fits the field: it was read, so it must be written back, or the
// configuration file could never be saved again.
TEST(CoreSettings, AnOldClearAnnouncementPasswordTooLongToProtectIsWrittenBackAsRead) {
    for (size_t length : {146u, 147u, 160u, 255u}) {
        const std::string password(length, 'k');
        Bytes core;
        core.Int(0).Int(1);
        for (const char* text : {"", "", "", ""}) core.Text(text);
        core.Text(password).Int(60);
        Switches(core, kPlainSwitches);

        BlobReader in(core.data.data(), core.data.size());
        CoreFileValues v;
        ASSERT_TRUE(ParseCoreFields(in, v)) << length;
        EXPECT_EQ(v.ipAnnounceSettings.mailboxPassword, password);
        const std::vector<uint8_t> rewritten = WriteCore(v);
        ASSERT_FALSE(rewritten.empty()) << length;

        BlobReader again(rewritten.data(), rewritten.size());
        CoreFileValues back;
        ASSERT_TRUE(ParseCoreFields(again, back)) << length;
        EXPECT_EQ(again.offset(), rewritten.size());
        EXPECT_EQ(back.ipAnnounceSettings.mailboxPassword, password) << length;
        // What fits protected is protected; only what cannot stays as it was.
        EXPECT_EQ(plat::IsProtected(back.ipAnnounceSettings.passwordStored), length <= 146) << length;
    }
}

}  // namespace
