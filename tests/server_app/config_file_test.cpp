// The configuration file as disks, hands and upgrades damage it: files cut short, refused
// files kept aside before any rewrite, a profile that lost the file's path, values outside
// the setup ranges, and the settings of a service this build does not run.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "lib/alerts/mail_alert_job.h"
#include "lib/persistence/blob.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/profile/profile.h"

namespace {

using kova_test::DvrCoreTest;
using kova_test::ReadWholeFile;
using kova_test::WriteWholeFile;

// Builds configuration files through real cores and patches their bytes. SixteenCameraFile makes a
// reference file, CameraEnds locates each camera's blob in it, and Find and PutInt change values
// in place before a test loads the result.
class ConfigFileTest : public DvrCoreTest {
protected:
    // A file of sixteen enabled cameras with names of their own, written by a core.
    std::string SixteenCameraFile() {
        // The channel count is set before MakeCore, so the core built here, and the file it saves,
        // has sixteen capture cameras.
        kova_test::SetChannelCount(16);
        auto core = MakeCore();
        for (int i = 0; i < CChannelBank::kCaptureCameras; ++i) {
            CCamera* camera = core->GetDvrSystem().GetCamera(i);
            camera->SetEnabled(1);
            EXPECT_TRUE(camera->SetName("Door " + std::to_string(i + 1)));
            // The names and intervals of i + 2 differ from the first-start values (CHn and 1) that
            // the refusal checks expect, so any value taken from a refused file would show.
            EXPECT_TRUE(camera->SetAlarmInterval(i + 2));
        }
        // Speed 5 differs from the default 3, so a loaded file and a refused one can be told
        // apart.
        core->m_nPtzSpeed = 5;
        return Saved(*core);
    }
    // Offsets in `file` where each of the eighteen camera blobs ends.
    std::vector<size_t> CameraEnds(const std::string& file) {
        auto core = MakeCore();
        // The reference file must load, so the blob sizes measured below are those of its own
        // settings.
        EXPECT_GT(LoadBytes(*core, file), 0);
        std::vector<uint8_t> scratch(CDvrCore::kMaxConfigBytes);
        // The file begins with a 12-byte header: a 4-byte length of 8 and eight magic characters,
        // as the wrong-magic case builds it. The live display blob follows. Each blob's size is
        // the count Save returns when writing it again into scratch.
        size_t at = 12 + static_cast<size_t>(
                             core->GetDvrSystem().GetLiveDisplay().Save(scratch.data(), scratch.size()));
        std::vector<size_t> ends;
        // There is one end per camera of kCameras, including cameras beyond the capture ones. Each
        // end is the running sum of the blob sizes.
        for (int i = 0; i < CChannelBank::kCameras; ++i) {
            at += static_cast<size_t>(core->GetDvrSystem().GetCamera(i)->Save(scratch.data(), scratch.size()));
            ends.push_back(at);
        }
        return ends;
    }
    // Sets the file flag and path straight on the core, so Load reads this path without consulting
    // any profile.
    std::unique_ptr<CDvrCore> CoreOnFile(const std::string& path) {
        auto core = MakeCore();
        core->m_bConfigFile = 1;
        core->m_strConfigFilePath = path;
        return core;
    }
    // The files beside `path` whose names begin with its name and ".refused-".
    static std::vector<std::string> RefusedCopies(const std::string& path) {
        std::vector<std::string> out;
        const std::filesystem::path p(path);
        // rfind at position 0 works as a prefix test. Only names beginning with the file's name
        // and ".refused-" count, and other files in the folder are ignored.
        for (const auto& e : std::filesystem::directory_iterator(p.parent_path()))
            if (e.path().filename().string().rfind(p.filename().string() + ".refused-", 0) == 0)
                out.push_back(e.path().string());
        return out;
    }
    static size_t Find(const std::string& file, const std::string& text) {
        const size_t at = file.find(text);
        // A missing text fails the test but still returns npos, which callers then pass on as an
        // offset.
        EXPECT_NE(at, std::string::npos) << text;
        return at;
    }
    static void PutInt(std::string& file, size_t at, int value) {
        // Writes the value as four bytes, low byte first: 33 becomes 21 00 00 00. The caller must
        // leave four bytes of room at the offset.
        for (int b = 0; b < 4; ++b) file[at + b] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * b)) & 0xFF);
    }
};

TEST_F(ConfigFileTest, AFileCutAnywhereIsRefusedWholeAndKeptAside) {
    const std::string good = SixteenCameraFile();
    const std::vector<size_t> ends = CameraEnds(good);
    struct Cut {
        std::string what;
        size_t at;
    };
    std::vector<Cut> cuts;
    // A cut exactly at the end of a camera's blob leaves every earlier camera whole. Even such a
    // file must be refused as a whole.
    for (int i = 0; i < CChannelBank::kCameras; ++i) cuts.push_back({"after camera " + std::to_string(i), ends[i]});
    for (int i : {0, 8, 15}) {
        const std::string name = "Door " + std::to_string(i + 1);
        // Two bytes past the start of "Door N" puts the cut inside the name's characters.
        cuts.push_back({"inside the name of camera " + std::to_string(i), Find(good, name) + 2});
    }
    // Six bytes short of the end falls inside the core's trailing fields, after every camera.
    cuts.push_back({"inside the core's fields", good.size() - 6});
    // Seven bytes is still inside the 12-byte header.
    cuts.push_back({"in the magic", 7});

    const std::string path = DataFile("cut.zlc");
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.at, good.size());
        const std::string cut = good.substr(0, c.at);
        ASSERT_TRUE(WriteWholeFile(path, cut));
        // Copies from the previous cut are removed, so exactly one copy per cut can be expected.
        for (const std::string& old : RefusedCopies(path)) std::filesystem::remove(old);
        // The log is removed, so the "refused" line found belongs to this cut.
        std::filesystem::remove(DataFile("Control.log"));

        auto core = CoreOnFile(path);
        EXPECT_FALSE(ConfigFileOf(*core).Load());
        // Nothing of the file is taken; what runs is what a first start runs.
        for (int i = 0; i < CChannelBank::kCaptureCameras; ++i) {
            EXPECT_EQ(core->GetDvrSystem().GetCamera(i)->GetName(), "CH" + std::to_string(i + 1)) << i;
            EXPECT_EQ(core->GetDvrSystem().GetCamera(i)->IsEnabled(), 1) << i;
            EXPECT_EQ(core->GetDvrSystem().GetCamera(i)->GetAlarmInterval(), 1) << i;
        }
        // 3 is the speed of a core that read no file.
        EXPECT_EQ(core->m_nPtzSpeed, 3);
        EXPECT_NE(Log().find("refused"), std::string::npos);
        const std::vector<std::string> copies = RefusedCopies(path);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadWholeFile(copies[0]), cut) << "the refused bytes are kept as they were";
        // After a refusal the path holds exactly what the core saves now, so the next start loads
        // the running settings instead of failing again.
        EXPECT_EQ(ReadWholeFile(path), Saved(*core)) << "a new file with what runs now takes its place";
    }
    // The whole file, and the same with padding after it, load.
    for (const std::string& bytes : {good, good + std::string(100, '\0')}) {
        ASSERT_TRUE(WriteWholeFile(path, bytes));
        auto core = CoreOnFile(path);
        EXPECT_TRUE(ConfigFileOf(*core).Load());
        EXPECT_EQ(core->GetDvrSystem().GetCamera(15)->GetName(), "Door 16");
        EXPECT_EQ(core->m_nPtzSpeed, 5);
    }
}

// A refused file is said in the window with what runs instead, a new file is written where
// the log says one takes its place, and the next start loads that file instead of waiting for
// the one set aside; it waits neither when the new file could not be written then.
TEST_F(ConfigFileTest, ARefusedFileIsSaidReplacedAndNotAwaitedAtTheNextStart) {
    kova_test::SetChannelCount(4);
    std::string good;
    {
        auto source = MakeCore();
        source->m_nPtzSpeed = 7;
        good = Saved(*source);
    }
    const std::string path = DataFile("site.zlc");
    std::string magic = good;
    // Changing one byte inside the magic keeps the length and all later bytes as they were.
    magic[6] = 'X';
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* reason;
    } cases[] = {
        {"a changed magic byte", [&] { ASSERT_TRUE(WriteWholeFile(path, magic)); }, "does not begin with ZELT2INF"},
        {"cut in half", [&] { ASSERT_TRUE(WriteWholeFile(path, good.substr(0, good.size() / 2))); }, "cannot be read"},
        {"empty", [&] { ASSERT_TRUE(WriteWholeFile(path, "")); }, "it is empty"},
        {"a folder at its name", [&] { ASSERT_TRUE(std::filesystem::create_directory(path)); }, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all is needed because one case leaves a folder, at the path or among the copies.
        for (const std::string& old : RefusedCopies(path)) std::filesystem::remove_all(old);
        std::filesystem::remove_all(path);
        std::filesystem::remove(DataFile("Control.log"));
        // The profile names the path, so LoadRegistrySettings finds it as a normal start would.
        plat::Profile(ServerProfileKey()).WriteString("", "ConfigFilePath", path);
        c.plant();
        {
            auto core = MakeCore();
            core->LoadRegistrySettings();
            EXPECT_FALSE(ConfigFileOf(*core).Load());
            const std::vector<std::string> copies = RefusedCopies(path);
            ASSERT_EQ(copies.size(), 1u);
            const std::string notice = ConfigFileOf(*core).GetSettingsNotice();
            // The notice must name the file, give this case's reason, say nothing is recorded from
            // it, and say where the copy went.
            for (const std::string& part : {"The configuration file " + path + " was refused", std::string(c.reason),
                                            std::string("records nothing"), "kept as " + copies[0]})
                EXPECT_NE(notice.find(part), std::string::npos) << part << "\n" << notice;
            EXPECT_EQ(ReadWholeFile(path), Saved(*core));
            EXPECT_EQ(core->GetDvrSystem().GetCamera(3)->IsEnabled(), 1);
        }
        // A second core stands for the next start and reads the profile again.
        auto next = MakeCore();
        next->LoadRegistrySettings();
        // The replacement exists at the path, so nothing is awaited. This holds even in the folder
        // case, where the folder itself was moved aside.
        EXPECT_FALSE(ConfigFileOf(*next).IsAwaited());
        EXPECT_TRUE(ConfigFileOf(*next).Load());
        EXPECT_TRUE(ConfigFileOf(*next).GetSettingsNotice().empty()) << ConfigFileOf(*next).GetSettingsNotice();
        next->m_nPtzSpeed = 6;
        EXPECT_TRUE(ConfigFileOf(*next).Rewrite());
        // Rewriting a good, loaded file sets nothing aside, so the single copy remains.
        EXPECT_EQ(RefusedCopies(path).size(), 1u);
    }

    // The new file could not be written at the refusal: the next start knows that the file
    // was set aside, makes a new one and says so.
    std::filesystem::remove(path);
    // With the replacement removed too, the next start still finds the earlier copy and names it
    // in its notice, rather than waiting for the path.
    auto core = MakeCore();
    core->LoadRegistrySettings();
    EXPECT_FALSE(ConfigFileOf(*core).IsAwaited());
    EXPECT_NE(ConfigFileOf(*core).GetSettingsNotice().find("kept as " + RefusedCopies(path)[0]), std::string::npos)
        << ConfigFileOf(*core).GetSettingsNotice();
    EXPECT_TRUE(ConfigFileOf(*core).Load());
    EXPECT_EQ(core->GetDvrSystem().GetCamera(3)->IsEnabled(), 1);
    core->m_nPtzSpeed = 6;
    EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
    EXPECT_EQ(ReadWholeFile(path), Saved(*core));
}

// Damage inside cameras' blobs costs those cameras only: the others and the program's own
// settings load, the window names the damaged cameras, and the file is kept aside and
// replaced by one holding what runs now.
TEST_F(ConfigFileTest, DamageInsideCamerasCostsThoseCamerasOnly) {
    const std::string good = SixteenCameraFile();
    const std::vector<size_t> ends = CameraEnds(good);
    const struct {
        const char* what;
        std::vector<size_t> at;  // where 40 bytes are spoilt
        std::vector<int> damaged;
        const char* named;
    } cases[] = {
        {"40 bytes at the head of camera 6", {ends[4] + 4}, {5}, "camera 6"},
        {"40 bytes at the end of camera 6", {ends[5] - 40}, {5}, "camera 6"},
        {"40 bytes in camera 6 and at the end of camera 7", {ends[4] + 4, ends[6] - 40}, {5, 6}, "cameras 6 and 7"},
        {"40 bytes in camera 1", {12 + 24 + 4}, {0}, "camera 1"},
        {"40 bytes in camera 16", {ends[14] + 4}, {15}, "camera 16"},
    };
    const std::string path = DataFile("site.zlc");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& old : RefusedCopies(path)) std::filesystem::remove(old);
        std::string damaged = good;
        // Each spoilt region is overwritten in place with 0xFF, so the file keeps its length and
        // every later offset.
        for (const size_t at : c.at) damaged.replace(at, 40, std::string(40, '\xFF'));
        ASSERT_TRUE(WriteWholeFile(path, damaged));
        auto core = CoreOnFile(path);
        // Load succeeds, because damage confined to camera blobs does not refuse the file.
        EXPECT_TRUE(ConfigFileOf(*core).Load());
        for (int i = 0; i < CChannelBank::kCaptureCameras; ++i) {
            const bool lost = std::find(c.damaged.begin(), c.damaged.end(), i) != c.damaged.end();
            CCamera* camera = core->GetDvrSystem().GetCamera(i);
            // A damaged camera returns to its first-start name and interval, while every other
            // camera keeps the file's values.
            EXPECT_EQ(camera->GetName(), lost ? "CH" + std::to_string(i + 1) : "Door " + std::to_string(i + 1)) << i;
            EXPECT_EQ(camera->GetAlarmInterval(), lost ? 1 : i + 2) << i;
        }
        // The core's own fields after the cameras still load.
        EXPECT_EQ(core->m_nPtzSpeed, 5);
        EXPECT_NE(ConfigFileOf(*core).GetSettingsNotice().find(std::string("The settings of ") + c.named + " in the configuration file"),
                  std::string::npos) << ConfigFileOf(*core).GetSettingsNotice();
        const std::vector<std::string> copies = RefusedCopies(path);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadWholeFile(copies[0]), damaged);
        EXPECT_EQ(ReadWholeFile(path), Saved(*core));
    }
}

TEST_F(ConfigFileTest, ARefusedFileSurvivesTheNextRewriteWithOneLogLineNamingBoth) {
    kova_test::SetChannelCount(4);
    // A date-like name shows that the copy's name is built from this file's own name.
    const std::string path = DataFile("20240101.zlc");
    const std::string damaged = "not a configuration file at all";
    ASSERT_TRUE(WriteWholeFile(path, damaged));
    auto core = CoreOnFile(path);
    EXPECT_FALSE(ConfigFileOf(*core).Load());
    // A layout button or a menu command rewrites the file next.
    core->GetDvrSystem().GetLiveDisplay().SetMode(5);
    EXPECT_TRUE(ConfigFileOf(*core).Rewrite());

    const std::vector<std::string> copies = RefusedCopies(path);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadWholeFile(copies[0]), damaged);
    EXPECT_NE(ReadWholeFile(path), damaged);
    const std::string log = Log();
    const size_t line = log.find(copies[0]);
    ASSERT_NE(line, std::string::npos);
    // Takes the whole log line holding the copy's name, starting after the previous newline or at
    // the log's start.
    const size_t start = log.rfind('\n', line) == std::string::npos ? 0 : log.rfind('\n', line) + 1;
    const std::string keptLine = log.substr(start, log.find('\n', line) - start);
    // Requiring the path followed by a space checks that this one line names the original file as
    // well as its copy.
    EXPECT_NE(keptLine.find(path + " "), std::string::npos) << keptLine;
    EXPECT_NE(log.find("does not begin with ZELT2INF"), std::string::npos) << log;

    // A second refusal in the same second keeps both copies.
    ASSERT_TRUE(WriteWholeFile(path, damaged + "2"));
    // Another refusal must not overwrite the first copy, so two copies exist afterwards.
    EXPECT_FALSE(ConfigFileOf(*CoreOnFile(path)).Load());
    EXPECT_EQ(RefusedCopies(path).size(), 2u);
}

TEST_F(ConfigFileTest, AnUnreadableFileIsRefusedAndKeptAside) {
    kova_test::SetChannelCount(4);
    // A folder at the path opens but cannot be read as a file.
    const std::string path = DataFile("unreadable.zlc");
    std::filesystem::create_directory(path);
    auto core = CoreOnFile(path);
    EXPECT_FALSE(ConfigFileOf(*core).Load());
    EXPECT_NE(Log().find("cannot be read"), std::string::npos) << Log();
    EXPECT_EQ(RefusedCopies(path).size(), 1u);
    EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
    EXPECT_FALSE(ReadWholeFile(path).empty());
}

TEST_F(ConfigFileTest, ARefusedFileThatCannotBeKeptAsideIsNeverOverwritten) {
    kova_test::SetChannelCount(4);
    // The clock is frozen, so every copy name this test makes uses the same second.
    const int64_t second = plat::TimeNow();
    plat::SetClockForTest([second] { return plat::WallTime{second, 0}; });
    const std::string path = DataFile("held.zlc");
    // Every name a copy of this second could take is in use.
    const std::string base = path + ".refused-" + plat::FormatLocalTime("%Y%m%d-%H%M%S", second);
    ASSERT_TRUE(WriteWholeFile(base, "older copy"));
    // The base name and suffixes -2 through -99 are all taken, which leaves no copy name for this
    // second.
    for (int n = 2; n < 100; ++n) ASSERT_TRUE(WriteWholeFile(base + "-" + std::to_string(n), "older copy"));
    const std::string damaged = "damaged settings";
    ASSERT_TRUE(WriteWholeFile(path, damaged));

    auto core = CoreOnFile(path);
    EXPECT_FALSE(ConfigFileOf(*core).Load());
    // The refusal logs that the file cannot be kept aside.
    EXPECT_NE(Log().find("cannot be kept aside"), std::string::npos) << Log();
    // A rewrite would destroy the only copy of the refused bytes, so it fails and they stay.
    EXPECT_FALSE(ConfigFileOf(*core).Rewrite());
    EXPECT_EQ(ReadWholeFile(path), damaged);

    // Once a name is free, the next rewrite keeps the file aside first.
    std::filesystem::remove(base + "-50");
    // Freeing -50 lets the next rewrite move the damaged file there first and only then write the
    // new one.
    EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
    EXPECT_EQ(ReadWholeFile(base + "-50"), damaged);
    EXPECT_NE(ReadWholeFile(path), damaged);
    // The real clock is restored for later tests.
    plat::SetClockForTest({});
}

// The names of the configuration files in the data folder.
std::vector<std::string> ConfigFilesIn(const std::string& folder) {
    // Only names ending in .zlc count, so the log and other files in the data folder are ignored.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".zlc") names.push_back(e.path().filename().string());
    return names;
}

TEST_F(ConfigFileTest, ALostProfilePathLoadsTheExistingFileInsteadOfReplacingIt) {
    kova_test::SetChannelCount(4);
    // The file sits at the dated default path, as if the profile had once named it.
    const std::string dated = CConfigFileKeeper::DefaultPath();
    auto source = MakeCore();
    source->m_nPtzSpeed = 8;
    const std::string bytes = Saved(*source);
    ASSERT_TRUE(WriteWholeFile(dated, bytes));
    // The file is made read-only, its bytes are compared after the start, and its mode is restored
    // at the end.
    ASSERT_EQ(::chmod(dated.c_str(), 0444), 0);

    {
        plat::Profile profile(ServerProfileKey());
        // An empty ConfigFilePath stands for a profile that lost the path.
        profile.WriteString("", "ConfigFilePath", "");
    }
    auto core = MakeCore();
    core->LoadRegistrySettings();
    // The core adopts the file already in the data folder.
    EXPECT_EQ(core->m_strConfigFilePath, dated);
    EXPECT_EQ(ReadWholeFile(dated), bytes) << "replaced by defaults";
    EXPECT_TRUE(ConfigFileOf(*core).Load());
    EXPECT_EQ(core->m_nPtzSpeed, 8);
    // The adopted path is written back into the profile.
    EXPECT_EQ(plat::Profile(ServerProfileKey()).GetString("", "ConfigFilePath"), dated);
    EXPECT_NE(ConfigFileOf(*core).GetSettingsNotice().find("uses the newest one in its data folder, " + dated),
              std::string::npos) << ConfigFileOf(*core).GetSettingsNotice();
    // The same notice text also appears in the log.
    EXPECT_NE(Log().find(ConfigFileOf(*core).GetSettingsNotice()), std::string::npos) << Log();
    ::chmod(dated.c_str(), 0644);
}

// A profile that names no configuration file on a later day than the file's (random bytes,
// emptied, deleted, values without their type tags) takes the newest file of the data folder,
// not a new default one, and says so; a new default is made only where there is none.
TEST_F(ConfigFileTest, AProfileWithoutThePathTakesTheNewestFileOfTheDataFolder) {
    kova_test::SetChannelCount(4);
    // The newest file is dated five days back and the older one thirty days before that, so
    // neither carries today's date.
    const int64_t made = plat::TimeNow() - 5 * 86400;
    const std::string older = DataFile(plat::FormatLocalTime("%Y%m%d", made - 30 * 86400) + ".zlc");
    const std::string newest = DataFile(plat::FormatLocalTime("%Y%m%d", made) + ".zlc");
    std::string newestBytes;
    {
        auto source = MakeCore();
        source->m_nPtzSpeed = 4;
        // The older file holds speed 4 and the newest speed 8, so the speed after loading shows
        // which one was taken.
        ASSERT_TRUE(WriteWholeFile(older, Saved(*source)));
        source->m_nPtzSpeed = 8;
        newestBytes = Saved(*source);
    }
    ASSERT_TRUE(WriteWholeFile(newest, newestBytes));
    // The newer file was written last.
    std::filesystem::last_write_time(older, std::filesystem::last_write_time(newest) - std::chrono::hours(24));
    const struct {
        const char* what;
        std::function<void(const std::string& profile)> spoil;
    } cases[] = {
        {"random bytes", [](const std::string& p) { ASSERT_TRUE(WriteWholeFile(p, "\x93\x07zq\xFF\x01=\x80[\n\x11")); }},
        {"emptied", [](const std::string& p) { ASSERT_TRUE(WriteWholeFile(p, "")); }},
        {"deleted", [](const std::string& p) { std::filesystem::remove(p); }},
        {"values without their type tags",
         [&](const std::string& p) { ASSERT_TRUE(WriteWholeFile(p, "ConfigFilePath=" + newest + "\nConfigFile=1\n")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string profile = ProfilePath();
        std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
        // Each case damages the profile in its own way; in the deleted case no profile is left.
        c.spoil(profile);
        std::filesystem::remove(DataFile("Control.log"));
        auto core = MakeCore();
        core->LoadRegistrySettings();
        // The path chosen is the newest file, not a new default.
        EXPECT_EQ(core->m_strConfigFilePath, newest);
        EXPECT_TRUE(ConfigFileOf(*core).Load());
        EXPECT_EQ(core->m_nPtzSpeed, 8);
        EXPECT_NE(ConfigFileOf(*core).GetSettingsNotice().find(newest), std::string::npos) << ConfigFileOf(*core).GetSettingsNotice();
        EXPECT_NE(Log().find(newest), std::string::npos) << Log();
        // The two planted files are the only configuration files, so no default was created.
        EXPECT_EQ(ConfigFilesIn(data_.path()).size(), 2u) << "no default file is made beside it";
        // The newest file is loaded without being rewritten.
        EXPECT_EQ(ReadWholeFile(newest), newestBytes);
        // The profile is removed so that each case starts from its own damage.
        std::filesystem::remove(profile);
    }

    // No file at all: a new default one, logged; the window is told unless there was no
    // profile either (a first start).
    std::filesystem::remove(older);
    std::filesystem::remove(newest);
    // An empty profile and no profile at all are both tried, with no configuration file present.
    for (const bool profileThere : {true, false}) {
        SCOPED_TRACE(profileThere ? "an emptied profile" : "a first start");
        // Every .zlc file is cleared first, including a default made by the previous pass.
        for (const std::string& name : ConfigFilesIn(data_.path())) std::filesystem::remove(DataFile(name));
        std::filesystem::remove(DataFile("Control.log"));
        const std::string profile = ProfilePath();
        std::filesystem::remove(profile);
        if (profileThere) {
            std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
            ASSERT_TRUE(WriteWholeFile(profile, ""));
        }
        auto core = MakeCore();
        core->LoadRegistrySettings();
        // With no file anywhere, the dated default path is used.
        EXPECT_EQ(core->m_strConfigFilePath, CConfigFileKeeper::DefaultPath());
        EXPECT_NE(Log().find("a new one with default settings, " + CConfigFileKeeper::DefaultPath()), std::string::npos)
            << Log();
        // The notice is empty only without a profile, at a first start. An emptied profile is
        // told.
        EXPECT_EQ(ConfigFileOf(*core).GetSettingsNotice().empty(), !profileThere) << ConfigFileOf(*core).GetSettingsNotice();
    }
}

// A profile the server cannot read names a configuration file nobody knows: the server says
// so, runs on defaults and makes no file in its place.
TEST_F(ConfigFileTest, AnUnusableProfileIsToldAndNoDefaultFileTakesTheSettingsPlace) {
    kova_test::SetChannelCount(4);
    const struct {
        const char* what;
        std::function<void(const std::string& profile)> spoil;
        const char* reason;
    } cases[] = {
        {"in a loop of links", [](const std::string& p) { std::filesystem::create_symlink(p, p); }, "cannot be read"},
        {"larger than 4 MB",
         [](const std::string& p) {
             // The text gives a path followed by five mebibytes of filler, above the 4 MB limit.
             ASSERT_TRUE(WriteWholeFile(p, "ConfigFilePath=str:/srv/kova.zlc\n" + std::string(5 << 20, '#')));
         },
         "larger than 4 MB"},
        {"linked to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string profile = ProfilePath();
        // The whole profile folder is removed, so a link left by the previous case goes too.
        std::filesystem::remove_all(std::filesystem::path(profile).parent_path());
        std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
        c.spoil(profile);
        std::filesystem::remove(DataFile("Control.log"));

        auto core = MakeCore();
        core->LoadRegistrySettings();
        // Loading the settings creates no default file in the data folder.
        EXPECT_TRUE(ConfigFilesIn(data_.path()).empty()) << "a default file was made";
        // A rewrite fails as well, since no path is known.
        EXPECT_FALSE(ConfigFileOf(*core).Rewrite());
        EXPECT_TRUE(ConfigFilesIn(data_.path()).empty());
        // Nothing is awaited, since no path could be read.
        EXPECT_FALSE(ConfigFileOf(*core).IsAwaited());
        const std::string log = Log();
        EXPECT_NE(log.find("The profile " + profile + " cannot be used: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_NE(ConfigFileOf(*core).GetSettingsNotice().find(c.reason), std::string::npos) << ConfigFileOf(*core).GetSettingsNotice();
        // The live picture is that of a first start.
        EXPECT_EQ(core->GetDvrSystem().GetCamera(3)->IsEnabled(), 1);
        // The layout mode is the first-start mode for four channels.
        EXPECT_EQ(core->GetDvrSystem().GetLiveDisplay().GetMode(), FirstStartLayoutMode(4));
        // A link stays a link and the large file keeps its size, so the unusable profile is not
        // rewritten.
        EXPECT_TRUE(std::filesystem::is_symlink(profile) || std::filesystem::file_size(profile) > (4u << 20))
            << "the profile is left as it was";
        std::filesystem::remove(profile);
    }
}

// The configured file is not there (a disk mounted late): the profile keeps its path, nothing
// is written in its place, not even when today's default file exists, and the file is loaded
// once it comes.
TEST_F(ConfigFileTest, AMissingConfiguredFileIsAwaitedNeverReplaced) {
    kova_test::SetChannelCount(4);
    const std::string dated = CConfigFileKeeper::DefaultPath();
    std::string datedBytes, lateBytes;
    {
        auto source = MakeCore();
        source->m_nPtzSpeed = 8;
        datedBytes = Saved(*source);
        source->m_nPtzSpeed = 7;
        source->GetDvrSystem().GetCamera(0)->SetEnabled(1);
        EXPECT_TRUE(source->GetDvrSystem().GetCamera(0)->SetName("Gate"));
        lateBytes = Saved(*source);
    }
    ASSERT_TRUE(WriteWholeFile(dated, datedBytes));
    // The folder is not created yet, so the configured file is missing.
    const std::string disk = DataFile("late-disk");
    const std::string configured = disk + "/site.zlc";
    plat::Profile(ServerProfileKey()).WriteString("", "ConfigFilePath", configured);

    auto core = MakeCore();
    core->LoadRegistrySettings();
    // The configured path is awaited instead of replaced.
    EXPECT_TRUE(ConfigFileOf(*core).IsAwaited());
    EXPECT_EQ(core->m_strConfigFilePath, configured);
    EXPECT_FALSE(ConfigFileOf(*core).Load());
    // Defaults run even though the dated default file, holding speed 8, exists.
    EXPECT_EQ(core->m_nPtzSpeed, 3) << "defaults, not today's default file";
    EXPECT_EQ(core->GetDvrSystem().GetCamera(0)->GetName(), "CH1");
    EXPECT_NE(Log().find("The configuration file " + configured + " is missing"), std::string::npos) << Log();
    EXPECT_NE(ConfigFileOf(*core).GetSettingsNotice().find(configured), std::string::npos);
    // Neither a setup sheet's rewrite nor the profile's save moves anything.
    EXPECT_FALSE(ConfigFileOf(*core).Rewrite());
    core->SaveRegistrySettings();
    // The disk folder still does not exist after the rewrite and the profile save.
    EXPECT_FALSE(std::filesystem::exists(disk));
    EXPECT_EQ(ReadWholeFile(dated), datedBytes);
    EXPECT_EQ(plat::Profile(ServerProfileKey()).GetString("", "ConfigFilePath"), configured);
    // A retry while the file is still absent fails, and the path stays awaited.
    EXPECT_FALSE(ConfigFileOf(*core).RetryAwaited());
    EXPECT_TRUE(ConfigFileOf(*core).IsAwaited());

    // The disk comes.
    std::filesystem::create_directory(disk);
    ASSERT_TRUE(WriteWholeFile(configured, lateBytes));
    // Once the file exists, the retry loads it, so speed 7 and the name Gate come from it.
    EXPECT_TRUE(ConfigFileOf(*core).RetryAwaited());
    EXPECT_FALSE(ConfigFileOf(*core).IsAwaited());
    EXPECT_TRUE(ConfigFileOf(*core).GetSettingsNotice().empty());
    EXPECT_EQ(core->m_nPtzSpeed, 7);
    EXPECT_EQ(core->GetDvrSystem().GetCamera(0)->GetName(), "Gate");
    EXPECT_NE(Log().find("is there now"), std::string::npos) << Log();
    core->m_nPtzSpeed = 6;
    EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
    // Later rewrites go to the configured path.
    EXPECT_EQ(ReadWholeFile(configured), Saved(*core));
    // The dated default file was never touched.
    EXPECT_EQ(ReadWholeFile(dated), datedBytes);
}

// A configuration file that may not be opened for writing is left as it is, with a line in
// the log, by the window's writer as by a direct rewrite; one that may is replaced with its
// mode kept, so a file turned read-only by hand is never turned into one the next start refuses.
TEST_F(ConfigFileTest, AReadOnlyFileIsNotOverwrittenAndARewriteKeepsTheMode) {
    kova_test::SetChannelCount(4);
    const std::string path = DataFile("site.zlc");
    const struct {
        mode_t mode;
        bool replaced;
    } cases[] = {{0444, false}, {0400, false}, {0000, false}, {0640, true}, {0604, true}};
    // Each mode is tried once with a direct rewrite and once with writing behind.
    for (const bool behind : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.mode) + (behind ? " behind" : " direct"));
            std::filesystem::remove(DataFile("Control.log"));
            auto core = CoreOnFile(path);
            // In the writing-behind pass, Flush runs only when Rewrite returned true, and
            // rewritten needs both to succeed.
            if (behind) ConfigFileOf(*core).WriteBehind();
            const std::string old = "settings kept by hand";
            ASSERT_TRUE(WriteWholeFile(path, old));
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            core->m_nPtzSpeed = 6;
            const bool rewritten = ConfigFileOf(*core).Rewrite() && ConfigFileOf(*core).Flush();
            EXPECT_EQ(rewritten, c.replaced);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // The permission bits are the same afterwards, whether or not the file was replaced.
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            // The file is made readable again, so its contents can be read even after mode 0000
            // and the next case can write it.
            ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            // The content is unchanged exactly when the file was not replaced.
            EXPECT_EQ(ReadWholeFile(path) == old, !c.replaced);
            EXPECT_EQ(Log().find(path + " is read-only") != std::string::npos, !c.replaced) << Log();
        }
    }
}

// A kill during a save leaves the writer's temporary file beside the configuration file;
// the next start removes it, and nothing else.
TEST_F(ConfigFileTest, TemporariesOfASaveCutShortAreRemovedAtTheNextStart) {
    kova_test::SetChannelCount(4);
    const std::string path = DataFile("site.zlc");
    ASSERT_TRUE(WriteWholeFile(path, Saved(*MakeCore())));
    // Both temporaries begin with the configuration file's name followed by ".tmp.".
    for (const char* name : {"site.zlc.tmp.31337.0", "site.zlc.tmp.31338.4"})
        ASSERT_TRUE(WriteWholeFile(DataFile(name), "half a save"));
    // A file of another name with the same kind of ending must be left alone.
    ASSERT_TRUE(WriteWholeFile(DataFile("notes.tmp.31337.0"), "someone else's"));

    EXPECT_TRUE(ConfigFileOf(*CoreOnFile(path)).Load());
    EXPECT_FALSE(std::filesystem::exists(DataFile("site.zlc.tmp.31337.0")));
    EXPECT_FALSE(std::filesystem::exists(DataFile("site.zlc.tmp.31338.4")));
    EXPECT_TRUE(std::filesystem::exists(DataFile("notes.tmp.31337.0")));
    // The log names how many temporaries were removed and of which file.
    EXPECT_NE(Log().find("Removed 2 temporary files of " + path), std::string::npos) << Log();
}

TEST_F(ConfigFileTest, ValuesOutsideTheSetupRangesAreClampedNotRefused) {
    kova_test::SetChannelCount(4);
    auto source = MakeCore();
    CCamera* camera = source->GetDvrSystem().GetCamera(0);
    camera->SetEnabled(1);
    ASSERT_TRUE(camera->SetName("Gate"));
    ASSERT_TRUE(camera->SetAlarmInterval(30));
    MailAlertSettings mail;
    mail.server = "smtp.example.org";
    mail.sender = "dvr@example.org";
    // The recipients are r100@x through r131@x, 32 in all.
    for (int i = 0; i < 32; ++i) mail.recipients.push_back("r" + std::to_string(100 + i) + "@x");
    ASSERT_TRUE(camera->GetMailJob().SetSettings(mail));
    camera->GetMailJob().SetEnabled(true);
    // Port 2 is saved, so it differs from the 3 that a clamped 9 gives below.
    source->m_nPtzPort = 2;
    const std::string good = Saved(*source);

    // The alarm interval is the int just before the name's length.
    const size_t interval = Find(good, "Gate") - 8;
    // The recipients' count is just before the first one's length; a 33rd follows the last.
    const size_t count = Find(good, "r100@x") - 8;
    std::string thirtyThree = good;
    // The count becomes 33, and a 33rd recipient is added: a length of 6, then "r132@x".
    PutInt(thirtyThree, count, 33);
    std::string extra(4, '\0');
    PutInt(extra, 0, 6);
    // "r131@x" is six characters long, so +6 lands just after the last recipient.
    thirtyThree.insert(Find(good, "r131@x") + 6, extra + "r132@x");

    struct Case {
        const char* what;
        std::string bytes;
        int interval;
        size_t recipients;
    };
    std::vector<Case> cases;
    // Intervals are held to 1..60: 0 and -5 become 1, 120 becomes 60, and 60 stays.
    for (const auto& [value, want] : std::vector<std::pair<int, int>>{{0, 1}, {120, 60}, {-5, 1}, {60, 60}}) {
        std::string bytes = good;
        PutInt(bytes, interval, value);
        cases.push_back({"alarm interval", bytes, want, 32});
    }
    // 33 recipients load as 33, and the interval of 30 is untouched.
    cases.push_back({"33 recipients", thirtyThree, 30, 33});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.interval));
        auto core = MakeCore();
        ASSERT_GT(LoadBytes(*core, c.bytes), 0);
        CCamera* back = core->GetDvrSystem().GetCamera(0);
        EXPECT_EQ(back->GetName(), "Gate");
        EXPECT_EQ(back->GetAlarmInterval(), c.interval);
        EXPECT_EQ(back->GetMailJob().GetSettings().recipients.size(), c.recipients);
        // What was loaded is written back whole.
        auto again = MakeCore();
        // Saving the loaded core and loading that again keeps the recipient count, so nothing
        // loaded is lost on the way back.
        ASSERT_GT(LoadBytes(*again, Saved(*core)), 0);
        EXPECT_EQ(again->GetDvrSystem().GetCamera(0)->GetMailJob().GetSettings().recipients.size(), c.recipients);
    }

    // The core's own settings out of range: PTZ port 9 and a restart period of 0 hours.
    std::string core = good;
    // Offsets count from the start of the 17 trailing ints: int 5 is the PTZ port and int 15 is
    // nPerHour.
    const size_t tail = core.size() - 4 * 17;  // autorun .. dwMixStartTime: 17 ints
    PutInt(core, tail + 4 * 5, 9);             // PTZ port
    PutInt(core, tail + 4 * 15, 0);            // nPerHour
    auto loaded = MakeCore();
    ASSERT_GT(LoadBytes(*loaded, core), 0);
    // Port 9 becomes 3, and a period of 0 becomes 1.
    EXPECT_EQ(loaded->m_nPtzPort, 3);
    EXPECT_EQ(loaded->m_nPerHour, 1);
}

TEST_F(ConfigFileTest, EveryRefusalLogsItsReason) {
    kova_test::SetChannelCount(4);
    const std::string good = Saved(*MakeCore());
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut in the channel set", good.substr(0, 60), "camera's settings cannot be read"},
        {"cut in the core fields", good.substr(0, good.size() - 3), "ends before its settings do"},
        {"wrong magic", "\x08\0\0\0XELT2INF" + good.substr(12), "does not begin with ZELT2INF"},
        {"empty", "", "it is empty"},
        {"over 1 MB", good + std::string(CDvrCore::kMaxConfigBytes, '\0'), "larger than 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file named after it.
        const std::string path = DataFile(std::string(c.what) + ".zlc");
        ASSERT_TRUE(WriteWholeFile(path, c.bytes));
        std::filesystem::remove(DataFile("Control.log"));
        EXPECT_FALSE(ConfigFileOf(*CoreOnFile(path)).Load());
        const std::string log = Log();
        // Every refusal line names the path followed by " refused: " and then the reason.
        EXPECT_NE(log.find(path + " refused: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }
}

TEST_F(ConfigFileTest, IpAnnouncementSettingsLoadAndGoBackUnchanged) {
    kova_test::SetChannelCount(4);
    const std::string good = Saved(*MakeCore());
    // After the magic and the channel set: admin flag 0, then the announcement flag.
    std::vector<uint8_t> scratch(CDvrCore::kMaxConfigBytes);
    // The 4 skips the admin flag that follows the channel set, reaching the announcement flag.
    const size_t flagAt =
        12 + static_cast<size_t>(MakeCore()->GetDvrSystem().Save(scratch.data(), scratch.size())) + 4;
    // The service blob holds five strings and an interval, written in the blob writer's format.
    std::vector<uint8_t> service(512);
    BlobWriter w(service.data(), service.size());
    for (const char* text : {"pop.example.org", "smtp.example.org", "dvr@example.org", "dvr", "pw1:c2VjcmV0"})
        w.WriteString(text);
    w.WriteInt(600);
    ASSERT_TRUE(w.ok());
    std::string file = good;
    // The flag is set to 1 and the service blob is inserted right after it.
    PutInt(file, flagAt, 1);
    file.insert(flagAt + 4, std::string(reinterpret_cast<const char*>(service.data()), w.offset()));

    auto core = MakeCore();
    // Load consumes every byte of the file, the inserted blob included.
    ASSERT_EQ(LoadBytes(*core, file), static_cast<int>(file.size()));
    EXPECT_EQ(core->m_bIpAnnounce, 1);
    // Saving again gives the same bytes, so the stored password string goes back as it was read.
    EXPECT_EQ(Saved(*core), file);
}

TEST_F(ConfigFileTest, TheAnnouncementFlagStartsTheServiceWhenItsSettingsAllow) {
    kova_test::SetChannelCount(4);
    const std::string good = Saved(*MakeCore());
    std::vector<uint8_t> scratch(CDvrCore::kMaxConfigBytes);
    const size_t flagAt =
        12 + static_cast<size_t>(MakeCore()->GetDvrSystem().Save(scratch.data(), scratch.size())) + 4;
    struct Case {
        const char* what;
        int flag;
        std::string smtpServer;
        int interval;
        bool running;
    } cases[] = {
        {"flag and settings", 1, "smtp.example.org", 600, true},
        {"interval below 10 s", 1, "smtp.example.org", 9, false},
        {"no SMTP server", 1, "", 600, false},
        {"flag clear", 0, "smtp.example.org", 600, false},
    };
    for (const Case& c : cases) {
        std::string file = good;
        // With the flag clear, the file stays as saved and has no service blob.
        if (c.flag) {
            std::vector<uint8_t> service(512);
            BlobWriter w(service.data(), service.size());
            for (const std::string& text : {std::string("pop.example.org"), c.smtpServer,
                                            std::string("dvr@example.org"), std::string("dvr"), std::string("s3cret")})
                w.WriteString(text);
            w.WriteInt(c.interval);
            ASSERT_TRUE(w.ok());
            PutInt(file, flagAt, 1);
            file.insert(flagAt + 4, std::string(reinterpret_cast<const char*>(service.data()), w.offset()));
        }
        std::filesystem::remove(DataFile("Control.log"));
        auto core = MakeCore();
        ASSERT_EQ(LoadBytes(*core, file), static_cast<int>(file.size())) << c.what;
        // Per the cases, only a set flag with a non-empty SMTP server and an interval of at least
        // 10 seconds starts the service.
        EXPECT_EQ(ServerServicesOf(*core).GetIpAnnounceService().IsRunning(), c.running) << c.what;
        // The log says the service did not start only when the flag asked for it.
        EXPECT_EQ(ReadWholeFile(DataFile("Control.log")).find("IP announcement not started") != std::string::npos,
                  c.flag && !c.running)
            << c.what;
        if (c.running) {
            // The password read in clear goes back protected; the other settings as they were.
            const std::string saved = Saved(*core);
            // The plain password must not appear anywhere in the saved file.
            EXPECT_EQ(saved.find("s3cret"), std::string::npos);
            auto reread = MakeCore();
            ASSERT_GT(LoadBytes(*reread, saved), 0);
            std::string pop, smtp, address, user, password;
            int interval = 0;
            ServerServicesOf(*reread).GetIpAnnounceService().GetSettings(pop, smtp, address, user, password, &interval);
            // Reading the saved file back gives the plain password again.
            EXPECT_EQ(password, "s3cret");
            EXPECT_EQ(smtp, c.smtpServer);
            EXPECT_EQ(interval, c.interval);
        }
    }
}

}  // namespace
