// The core object: first start, the configuration file, the profile, the core tick's
// throttle and the restart schedule.

#include <cstring>
#include <filesystem>

#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/draw/back_buffer.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "server/core/core_settings.h"
#include "server/core/dvr_core.h"
#include "lib/persistence/blob.h"
#include "core_fixture.h"
#include "file_size_limit.h"

namespace {

using kova_test::ReadWholeFile;
using kova_test::WriteWholeFile;

using kova_test::DvrCoreTest;

// Each case gives a channel count and the live-display mode that a first start is expected to pick
// for it; the same mode must come back when the written file is loaded into a second core.
TEST_F(DvrCoreTest, FirstStartWritesDatedFileEnablesChannelsAndPicksLayout) {
    const struct {
        int channels;
        int mode;
    } cases[] = {{2, 6}, {4, 6}, {8, 4}, {12, 1}, {16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        // Removing both the profile folder and the default configuration file makes the core see a
        // first start; the channel count is set before MakeCore so the new core is built for it.
        std::filesystem::remove_all(std::filesystem::path(plat::Profile::ConfigRoot()) / ServerProfileKey());
        std::filesystem::remove(CConfigFileKeeper::DefaultPath());  // a first start finds no file
        kova_test::SetChannelCount(c.channels);
        auto core = MakeCore();
        core->LoadRegistrySettings();

        // The expected path is the test's data folder joined with today's local date as eight
        // digits of year, month and day, plus ".zlc".
        const std::string expected =
            plat::JoinPath(data_.path(), plat::FormatLocalTime("%Y%m%d", plat::TimeNow()) + ".zlc");
        plat::Profile profile(ServerProfileKey());
        EXPECT_EQ(profile.GetString("", "ConfigFilePath"), expected);
        EXPECT_EQ(profile.GetInt("", "ConfigFile", 0), 1);
        EXPECT_EQ(core->m_bConfigFile, 1);
        EXPECT_EQ(core->GetDvrSystem().GetLiveDisplay().GetMode(), c.mode);
        // A slot is expected on when its index is at most channels + 1: with 4 channels, slots 0
        // through 5 are enabled and shown and the rest are off.
        for (int i = 0; i < CChannelBank::kCameras; ++i) {
            const int want = i <= c.channels + 1 ? 1 : 0;
            EXPECT_EQ(core->GetDvrSystem().GetCamera(i)->IsEnabled(), want) << i;
            EXPECT_EQ(core->GetDvrSystem().GetCamera(i)->IsShown(), want) << i;
        }
        // The file holds what a later start loads.
        const std::string file = ReadWholeFile(expected);
        // The size check guards the substring below: bytes 4 to 11 must hold the eight-character
        // magic, and the first four bytes are not checked here.
        ASSERT_GT(file.size(), 12u);
        EXPECT_EQ(file.substr(4, 8), "ZELT2INF");
        auto later = MakeCore();
        // Load returns the number of bytes it took, so a full, valid file must report its whole
        // length.
        EXPECT_EQ(LoadBytes(*later, file), static_cast<int>(file.size()));
        EXPECT_EQ(later->GetDvrSystem().GetLiveDisplay().GetMode(), c.mode);
    }
}

// Four passes cover each pairing of empty or set password with empty or set public address; every
// field is set to a non-default value so that a lost field shows up.
TEST_F(DvrCoreTest, SettingsBlobRoundTripsWithAndWithoutPasswordAndAddress) {
    kova_test::SetChannelCount(8);
    for (const std::string password : {"", "Adm1n pass"}) {
        for (const std::string address : {"", "203.0.113.9"}) {
            SCOPED_TRACE(password + "/" + address);
            auto core = MakeCore();
            core->m_bAdminPassword = password.empty() ? 0 : 1;
            ASSERT_TRUE(core->SetAdminPassword(password));
            // Eight protection flags, mixed so that a shifted or reordered flag would not compare
            // equal.
            core->m_bProtected = {1, 0, 1, 1, 0, 1, 0, 1};
            core->m_bPublicAddress = address.empty() ? 0 : 1;
            core->m_strPublicAddress = address;
            core->m_bAutorun = 0;
            core->m_bRemoteControl = 0;
            core->m_bPtzEnable = 1;
            core->m_nPtzSpeed = 7;
            core->m_nPtzProtocol = 1;
            core->m_nPtzPort = 2;
            core->m_nPtzPortProtocol = {1, 0, 1, 1};
            core->m_nPtzSelectedPort = 3;
            core->m_bAutoReBoot = 1;
            core->m_bPerHour = 0;
            core->m_bPerDay = 1;
            core->m_nPerHour = 24;
            core->m_dwMixStartTime = 1234567;
            core->GetDvrSystem().GetLiveDisplay().SetMode(2);
            const std::string bytes = Saved(*core);
            // The password is saved only in its protected form, so its plain text must not appear
            // anywhere in the bytes.
            if (!password.empty()) {
                EXPECT_EQ(bytes.find(password), std::string::npos) << "stored in the clear";
            }

            auto back = MakeCore();
            ASSERT_EQ(LoadBytes(*back, bytes), static_cast<int>(bytes.size()));
            EXPECT_EQ(back->m_bAdminPassword, core->m_bAdminPassword);
            EXPECT_TRUE(back->CheckAdminPassword(password));
            EXPECT_FALSE(back->CheckAdminPassword(password + "x"));
            const std::array<int, 8> noFlags{};
            // With no password, the loaded protection flags are expected all zero even though the
            // saved core had some set.
            EXPECT_EQ(back->m_bProtected, password.empty() ? noFlags : core->m_bProtected);
            EXPECT_EQ(back->m_bPublicAddress, core->m_bPublicAddress);
            EXPECT_EQ(back->m_strPublicAddress, address);
            EXPECT_EQ(back->m_bAutorun, 0);
            EXPECT_EQ(back->m_bRemoteControl, 0);
            EXPECT_EQ(back->m_bPtzEnable, 1);
            EXPECT_EQ(back->m_nPtzSpeed, 7);
            EXPECT_EQ(back->m_nPtzProtocol, 1);
            EXPECT_EQ(back->m_nPtzPort, 2);
            EXPECT_EQ(back->m_nPtzPortProtocol, core->m_nPtzPortProtocol);
            EXPECT_EQ(back->m_nPtzSelectedPort, 3);
            EXPECT_EQ(back->m_bAutoReBoot, 1);
            EXPECT_EQ(back->m_bPerHour, 0);
            EXPECT_EQ(back->m_bPerDay, 1);
            EXPECT_EQ(back->m_nPerHour, 24);
            EXPECT_EQ(back->m_dwMixStartTime, 1234567);
            EXPECT_EQ(back->GetDvrSystem().GetLiveDisplay().GetMode(), 2);
            // Saving the loaded core again must give a blob of the same length, so a load and save
            // cycle neither grows nor shrinks it.
            EXPECT_EQ(Saved(*back).size(), bytes.size());
        }
    }
}

// 128 bytes is the longest password accepted, and 129 is refused; the 128-byte one still checks
// true afterwards.
TEST_F(DvrCoreTest, OverlongPasswordAndAddressAreRefused) {
    kova_test::SetChannelCount(4);
    auto core = MakeCore();
    EXPECT_TRUE(core->SetAdminPassword(std::string(128, 'p')));
    EXPECT_FALSE(core->SetAdminPassword(std::string(129, 'p')));
    EXPECT_TRUE(core->CheckAdminPassword(std::string(128, 'p')));
    core->m_bAdminPassword = 1;
    // Saved itself expects a positive byte count, so this line fails the test if the protected
    // 128-byte password does not fit.
    Saved(*core);  // the protected form of 128 bytes fits the file's string
    core->m_bPublicAddress = 1;
    core->m_strPublicAddress = std::string(256, 'a');
    std::vector<uint8_t> bytes(CDvrCore::kMaxConfigBytes);
    // A 256-byte public address makes the whole Save return 0 rather than write a cut value.
    EXPECT_EQ(core->Save(bytes.data(), bytes.size()), 0);
}

// An older file may hold the administrator password in the clear, up to the 255 bytes of its
// text, where new ones are at most 128. One that long cannot be protected: it is written back
// as it was read until a new password is set, rather than refusing every later save.
TEST_F(DvrCoreTest, AnOldClearAdminPasswordTooLongToProtectIsWrittenBackAsRead) {
    kova_test::SetChannelCount(4);
    // 128 can still be protected; 129 and 255 cannot, and 255 is the longest an older file's text
    // can hold.
    for (const size_t length : {size_t{128}, size_t{129}, size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string clear(length, 'p');
        auto writer = MakeCore();
        writer->m_bAdminPassword = 1;
        ASSERT_TRUE(writer->SetAdminPassword("short"));
        writer->m_bProtected[CDvrCore::kProtectExit] = 1;
        // A normal save gives a valid file whose parts are then parsed, so only the stored
        // password needs to change.
        const std::string saved = Saved(*writer);
        ConfigFileParts parts;
        std::string reason;
        ASSERT_TRUE(ParseConfigFile(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), parts, reason))
            << reason;
        CoreFileValues v = parts.core;
        v.adminStored = clear;  // the older, unprotected form
        std::vector<uint8_t> core(4096);
        BlobWriter out(core.data(), core.size());
        ASSERT_EQ(WriteCoreFields(out, v), CoreWrite::kWritten);
        // The new file keeps the original bytes up to the end of the channel set and replaces
        // everything after it with core fields rewritten around the clear password.
        const std::string file =
            saved.substr(0, parts.channelSetAt + parts.channelSetBytes) +
            std::string(reinterpret_cast<const char*>(core.data()), out.offset());

        auto loaded = MakeCore();
        ASSERT_EQ(LoadBytes(*loaded, file), static_cast<int>(file.size()));
        EXPECT_TRUE(loaded->CheckAdminPassword(clear));
        const std::string again = Saved(*loaded);
        ASSERT_FALSE(again.empty()) << "a save must not be refused for it";
        auto storedForm = [&](const std::string& bytes) {
            ConfigFileParts back;
            std::string why;
            EXPECT_TRUE(ParseConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back, why));
            return back.core.adminStored;
        };
        // For 128 the resave must be protected; for 129 and 255 it must equal the clear text
        // exactly as read.
        const bool tooLong = length > CDvrCore::kMaxAdminPassword;
        EXPECT_EQ(storedForm(again) == clear, tooLong) << "kept as read only when it cannot be protected";
        EXPECT_EQ(plat::IsProtected(storedForm(again)), !tooLong);
        auto restarted = MakeCore();
        ASSERT_EQ(LoadBytes(*restarted, again), static_cast<int>(again.size()));
        EXPECT_TRUE(restarted->CheckAdminPassword(clear));
        // The protection flag set before the swap must survive the two loads and the resave.
        EXPECT_TRUE(restarted->IsOperationProtected(CDvrCore::kProtectExit));

        // A new password replaces it, protected.
        ASSERT_TRUE(restarted->SetAdminPassword("new one"));
        // Setting a new password ends the carry-over: the next save holds the protected form.
        EXPECT_TRUE(plat::IsProtected(storedForm(Saved(*restarted))));
    }
}

// Remote sets are weighed against the configuration file's 1 MB before they are taken: the
// whole settings as they would be, with each named camera's blob at its new size.
TEST_F(DvrCoreTest, TheConfigurationRoomCountsEachCameraAtItsNewSize) {
    auto core = MakeCore();
    // whole is the current blob size, and left is the room that remains under kMaxConfigBytes;
    // FitsWith takes each named slot's proposed new blob size in place of its current one.
    const int64_t whole = static_cast<int64_t>(Saved(*core).size());
    std::vector<uint8_t> scratch(CDvrCore::kMaxConfigBytes);
    auto blobSize = [&](int slot) {
        return static_cast<int64_t>(core->GetDvrSystem().GetCamera(slot)->Save(scratch.data(), scratch.size()));
    };
    const int64_t left = static_cast<int64_t>(CDvrCore::kMaxConfigBytes) - whole;
    ASSERT_GT(left, 2);
    auto size = [](int64_t n) { return static_cast<size_t>(n); };
    EXPECT_TRUE(ConfigFileOf(*core).FitsWith({}));
    // Growing camera 2 by exactly left fills the room, and one byte more is refused; for example,
    // with left at 10, a blob of size blobSize(2) + 10 fits and blobSize(2) + 11 does not.
    EXPECT_TRUE(ConfigFileOf(*core).FitsWith({{2, size(blobSize(2) + left)}}));
    EXPECT_FALSE(ConfigFileOf(*core).FitsWith({{2, size(blobSize(2) + left + 1)}}));
    // The room is shared: growth split between cameras 2 and 5 that adds up to left fits, and one
    // extra byte on camera 2 tips it over.
    EXPECT_TRUE(ConfigFileOf(*core).FitsWith({{2, size(blobSize(2) + left / 2)}, {5, size(blobSize(5) + left - left / 2)}}));
    EXPECT_FALSE(ConfigFileOf(*core).FitsWith({{2, size(blobSize(2) + left / 2 + 1)}, {5, size(blobSize(5) + left - left / 2)}}));
    // Shrinking camera 2 to 4 bytes frees blobSize(2) - 4, and camera 5 may take that freed room
    // on top of left.
    EXPECT_TRUE(ConfigFileOf(*core).FitsWith({{2, 4}, {5, size(blobSize(5) + left + blobSize(2) - 4)}}));
}

TEST_F(DvrCoreTest, DamagedFilesLoadNothing) {
    kova_test::SetChannelCount(4);
    auto source = MakeCore();
    source->m_nPtzSpeed = 7;
    source->m_bPublicAddress = 1;
    source->m_strPublicAddress = std::string(255, 'a');
    const std::string good = Saved(*source);
    std::vector<uint8_t> system(CDvrCore::kMaxConfigBytes);
    const size_t systemBytes = static_cast<size_t>(source->GetDvrSystem().Save(system.data(), system.size()));
    // Public address length sits after the magic, the channel set and three flags.
    const size_t lengthAt = 12 + systemBytes + 12;
    std::string overlong = good;
    // One more address byte goes in after the 4-byte length, and the low length bytes become 0x00,
    // 0x01 (256, little-endian), so the length and the text agree and only the 255-byte limit can
    // reject it.
    overlong.insert(lengthAt + 4, "a");
    overlong[lengthAt] = static_cast<char>(256 & 0xFF);
    overlong[lengthAt + 1] = static_cast<char>(256 >> 8);
    std::string wrongMagic = good;
    wrongMagic[4] = 'X';

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"wrong magic", wrongMagic},
                 {"empty", ""},
                 {"cut in the core fields", good.substr(0, good.size() - 6)},
                 {"cut in the channel set", good.substr(0, 40)},
                 {"address over 255 bytes", overlong}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto core = MakeCore();
        // Mode 5 and the saved snapshot show that a refused load changes nothing: the blob must
        // stay identical and m_nPtzSpeed must stay at 3, not the source's 7.
        core->GetDvrSystem().GetLiveDisplay().SetMode(5);
        const std::string before = Saved(*core);
        // Every damaged input, including an empty one, must report 0 bytes taken.
        EXPECT_EQ(LoadBytes(*core, c.bytes), 0);
        EXPECT_EQ(core->m_nPtzSpeed, 3);
        EXPECT_EQ(Saved(*core), before);
    }
}

TEST_F(DvrCoreTest, ConfigFileOverOneMegabyteIsRefused) {
    kova_test::SetChannelCount(4);
    auto source = MakeCore();
    source->m_nPtzSpeed = 7;
    std::string big = Saved(*source);
    // Zero padding pushes a valid file one byte past kMaxConfigBytes, so the size alone decides
    // the refusal.
    big.resize(CDvrCore::kMaxConfigBytes + 1, '\0');
    const std::string path = DataFile("big.zlc");
    ASSERT_TRUE(WriteWholeFile(path, big));
    auto core = MakeCore();
    core->m_bConfigFile = 1;
    core->m_strConfigFilePath = path;
    EXPECT_FALSE(ConfigFileOf(*core).Load());
    EXPECT_EQ(core->m_nPtzSpeed, 3);
    // At exactly 1 MB (zero padding) it loads.
    big.resize(CDvrCore::kMaxConfigBytes);
    ASSERT_TRUE(WriteWholeFile(path, big));
    EXPECT_TRUE(ConfigFileOf(*core).Load());
    EXPECT_EQ(core->m_nPtzSpeed, 7);
}

// Written where it is asked for, or behind (as the program does) on the writer thread.
TEST_F(DvrCoreTest, InterruptedRewriteKeepsTheOldFile) {
    kova_test::SetChannelCount(4);
    const std::string failed = "Configuration file could not be written.";
    auto failures = [&] {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(failed); at != std::string::npos; at = log.find(failed, at + 1)) ++n;
        return n;
    };
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "written behind" : "written at once");
        auto core = MakeCore();
        // Once WriteBehind is on, Rewrite only queues the write for the writer thread and Flush
        // waits for it and reports how it went.
        if (behind) ConfigFileOf(*core).WriteBehind();
        core->m_strConfigFilePath = DataFile(behind ? "behind.zlc" : "keep.zlc");
        // A first good write gives an old file whose bytes the failed rewrite below must leave in
        // place.
        ASSERT_TRUE(ConfigFileOf(*core).Rewrite() && ConfigFileOf(*core).Flush());
        const std::string old = ReadWholeFile(core->m_strConfigFilePath);
        core->m_nPtzSpeed = 6;
        const int failedBefore = failures();

        // The file size limit cuts the temporary file's write short, before any rename.
        bool asked = false, written = true;
        {
            // A 64-byte limit is too small for the temporary file, so the write fails before it
            // can replace the real one.
            kova_test::ScopedFileSizeLimit limit(64);
            asked = ConfigFileOf(*core).Rewrite();
            written = asked && ConfigFileOf(*core).Flush();
        }

        // Written at once, Rewrite itself returns false; behind, it returns true because it only
        // queued the work, and Flush reports the failure.
        EXPECT_EQ(asked, behind) << "behind, the write is only queued when asked";
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadWholeFile(core->m_strConfigFilePath), old);
        // Behind, the failure is logged on the writer thread while the limit still holds, so
        // the line cannot reach the log here (the writer's report is tested on its own).
        if (!behind) {
            EXPECT_EQ(failures(), failedBefore + 1);
        }
        // With the limit lifted, the rewrite succeeds and the file changes, since m_nPtzSpeed is
        // now 6.
        EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
        EXPECT_TRUE(ConfigFileOf(*core).Flush());
        EXPECT_NE(ReadWholeFile(core->m_strConfigFilePath), old);
    }
}

TEST_F(DvrCoreTest, TickRunsOncePerMoreThanTwentyMillisecondsAcrossTheWrap) {
    kova_test::SetChannelCount(4);
    // Two of the start values sit just below the 32-bit wrap, so the later times wrap: 0xFFFFFFF0
    // + 21 becomes 5, and the elapsed time must still come out as 21.
    for (uint32_t t : {1000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(t);
        auto core = MakeCore();
        auto tick = [&](uint32_t v) {
            core->Process(static_cast<int>(v));
            return core->GetTickRuns();
        };
        EXPECT_EQ(tick(t), 0) << "the first call only sets the reference";
        EXPECT_EQ(tick(t + 15), 0);
        EXPECT_EQ(tick(t + 20), 0);
        // A run needs more than 20 ms since the last run: +20 is refused, +21 runs, and the next
        // run is measured from +21, so +41 is refused and +42 runs.
        EXPECT_EQ(tick(t + 21), 1);
        EXPECT_EQ(tick(t + 41), 1);
        EXPECT_EQ(tick(t + 42), 2);
    }
}

// The timer sleeps through the quiet ticks: none of them may be one that runs.
TEST_F(DvrCoreTest, QuietTicksAreThoseTheThrottleRefuses) {
    kova_test::SetChannelCount(4);
    for (uint32_t t : {1000u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(t);
        auto core = MakeCore();
        // With no reference yet, nothing is quiet: the first call must not be slept through.
        EXPECT_EQ(core->QuietMs(static_cast<int>(t)), 0) << "before the first call";
        core->Process(static_cast<int>(t));
        const struct {
            uint32_t at;  // after t
            int quiet;
        } cases[] = {{0, 20}, {5, 15}, {20, 0}, {21, 0}};
        for (const auto& c : cases) EXPECT_EQ(core->QuietMs(static_cast<int>(t + c.at)), c.quiet) << c.at;
        // From a tick in the middle: every quiet tick is refused, the one after runs.
        const uint32_t from = t + 7;
        const int quiet = core->QuietMs(static_cast<int>(from));
        for (int k = 1; k <= quiet; ++k) {
            core->Process(static_cast<int>(from + static_cast<uint32_t>(k)));
            EXPECT_EQ(core->GetTickRuns(), 0) << k;
        }
        core->Process(static_cast<int>(from + static_cast<uint32_t>(quiet) + 1));
        EXPECT_EQ(core->GetTickRuns(), 1);
    }
}

// With m_nPerHour at 6 the cases expect a period of 6 hours from m_dwMixStartTime: due only within
// the first 30 s after each multiple of it, and never when the schedule is off or the period is
// zero or negative.
TEST_F(DvrCoreTest, RestartIsDueInTheThirtySecondsAfterEachPeriod) {
    const int64_t T = 1'700'000'000;
    const struct {
        const char* what;
        int autoReboot, perHour;
        int64_t created, now;
        bool due;
    } cases[] = {
        {"at the start", 1, 6, T - 100, T, false},
        {"before T + 30 s", 1, 6, T - 100, T + 29, false},
        {"just before T + 6 h", 1, 6, T - 100, T + 6 * 3600 - 1, false},
        {"at T + 6 h", 1, 6, T - 100, T + 6 * 3600, true},
        {"at T + 6 h + 29 s", 1, 6, T - 100, T + 6 * 3600 + 29, true},
        {"at T + 6 h + 30 s", 1, 6, T - 100, T + 6 * 3600 + 30, false},
        {"at T + 12 h", 1, 6, T - 100, T + 12 * 3600 + 5, true},
        {"schedule off", 0, 6, T - 100, T + 6 * 3600, false},
        {"period 0", 1, 0, T - 100, T + 6 * 3600, false},
        {"negative period", 1, -6, T - 100, T + 6 * 3600, false},
        {"running only 10 s", 1, 6, T + 6 * 3600 - 10, T + 6 * 3600, false},
        {"clock before the start", 1, 6, T - 7 * 3600, T - 6 * 3600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake clock is set only while the core is built, which fixes its creation time at
        // c.created; IsRestartDue takes the current time as an argument.
        plat::SetClockForTest([&] { return plat::WallTime{c.created, 0}; });
        auto core = MakeCore();
        plat::SetClockForTest({});
        core->m_bAutoReBoot = c.autoReboot;
        core->m_nPerHour = c.perHour;
        core->m_dwMixStartTime = static_cast<int>(T);
        EXPECT_EQ(core->IsRestartDue(c.now), c.due);
    }
}

TEST_F(DvrCoreTest, UsersAreStoredProtectedAndStaleSectionsGo) {
    kova_test::SetChannelCount(4);
    {
        plat::Profile profile(ServerProfileKey());
        profile.WriteInt("", "UserNumber", 4);
        const char* names[] = {"ann", "bob", "cy", "dee"};
        const char* passwords[] = {"pw-a", "", "pw-c", "pw-d"};
        for (int i = 0; i < 4; ++i) {
            const std::string section = "User" + std::to_string(i);
            profile.WriteString(section, "UserName", names[i]);
            // Passwords are written in plain text, the older form, to show that the load still
            // accepts them.
            profile.WriteString(section, "Password", passwords[i]);  // an older, unprotected form
            profile.WriteInt(section, "Flags", i);
        }
    }
    auto core = MakeCore();
    core->LoadRegistrySettings();
    // bob's empty password drops him, so of the four sections only three users load.
    ASSERT_EQ(core->GetUserList().GetCount(), 3) << "an empty password is not loaded";
    EXPECT_EQ(core->GetUserList().FindUser("cy")->password, "pw-c");
    EXPECT_FALSE(core->GetUserList().FindUser("bob").has_value());

    core->GetUserList().RemoveAll();
    core->GetUserList().AddUser("eve", "pw-e", 3);
    // The list now holds only eve, so saving must rewrite the user count and clear the sections
    // left over from the four earlier users.
    core->SaveRegistrySettings();
    const std::string file = ReadWholeFile(ProfilePath());
    EXPECT_EQ(file.find("pw-e"), std::string::npos) << "stored in the clear";
    plat::Profile profile(ServerProfileKey());
    EXPECT_EQ(profile.GetInt("", "UserNumber", -1), 1);
    // eve takes User0; User1 through User3 must come back with empty names.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(profile.GetString("User" + std::to_string(i), "UserName"), "") << i;

    auto later = MakeCore();
    later->LoadRegistrySettings();
    ASSERT_EQ(later->GetUserList().GetCount(), 1);
    // A fresh core reads eve's protected password back as the plain text, together with her flags.
    EXPECT_EQ(later->GetUserList().FindUser("eve")->password, "pw-e");
    EXPECT_EQ(later->GetUserList().FindUser("eve")->flags, 3);
}

}  // namespace
