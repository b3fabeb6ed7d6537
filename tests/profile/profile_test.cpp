/*
 * Exercises plat::Profile, which keeps typed values in an INI-style file at the config root, then
 * the key as a folder, then profile.ini. It checks typed writes and reads, deletes, how names are
 * matched, and how a new object reads the file again. Many tests write once so the folder exists,
 * then plant raw text with the test helpers to check how damaged, hand-edited, oversized or
 * endless files are read and rewritten. Each test points XDG_CONFIG_HOME at a fresh temporary
 * folder, so no two tests share a profile. The last test mixes one shared object with per-thread
 * objects over one key.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "platform/profile/protect.h"
#include "file_size_limit.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

// "T3", "V17": built by appending, since `"T" + std::to_string(t)` trips GCC 12's
// -Wstringop-overflow at -O3.
std::string Numbered(char prefix, int n) {
    std::string s(1, prefix);
    s += std::to_string(n);
    return s;
}

using plat::Profile;

// Each test gets its own config root, also when the whole program runs in one process.
class ProfileTest : public ::testing::Test {
protected:
    kova_test::TempDir dir_;
    // dir_ is declared before env_, so the folder exists before its path is exported, and the
    // variable is restored before the folder is removed.
    ScopedEnv env_{"XDG_CONFIG_HOME", dir_.path().c_str()};

    // Lines of the profile file that start a section.
    static int SectionLines(const std::string& file) {
        int n = 0;
        size_t pos = 0;
        // Only the first character of each line is checked, so a '[' inside a value is not
        // counted: "[A]\nx=str:[B]\n" gives 1.
        while (pos < file.size()) {
            if (file[pos] == '[') ++n;
            const size_t nl = file.find('\n', pos);
            // A last line with no newline has already been checked, so the loop can stop here.
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        return n;
    }
};

TEST_F(ProfileTest, ValuesRoundTripAndMissingOnesGiveDefaults) {
    Profile p("KOVA");
    EXPECT_EQ(p.path(), dir_.path() + "/KOVA/profile.ini");
    // The empty section name means values above any header, as the file text in the case test and
    // the write-behind test shows.
    EXPECT_EQ(p.GetInt("", "RemoteControl", 1), 1);
    EXPECT_EQ(p.GetString("", "ConfigFilePath", "none"), "none");
    // A blob that was never written tests false.
    EXPECT_FALSE(p.GetBinary("Settings", "Blob"));

    // The extremes check that sign and full range survive; each write replaces the previous value
    // under the same name.
    for (int v : {0, 1, -1, 160, INT_MIN, INT_MAX}) {
        ASSERT_TRUE(p.WriteInt("Contrast", "Contrast0", v));
        EXPECT_EQ(p.GetInt("Contrast", "Contrast0", 7), v);
    }
    ASSERT_TRUE(p.WriteString("", "ConfigFilePath", "/srv/kova/20261214.zlc"));
    EXPECT_EQ(p.GetString("", "ConfigFilePath"), "/srv/kova/20261214.zlc");

    // All 256 byte values, so every byte must survive the text encoding.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(p.WriteBinary("Settings", "Blob", all.data(), all.size()));
    EXPECT_EQ(p.GetBinary("Settings", "Blob"), all);
    // A null pointer with size 0 stores an empty blob, which reads back as an empty vector rather
    // than as missing.
    ASSERT_TRUE(p.WriteBinary("Settings", "Empty", nullptr, 0));
    EXPECT_EQ(p.GetBinary("Settings", "Empty"), std::vector<uint8_t>());

    // A value of another type reads as missing, as in the registry.
    EXPECT_EQ(p.GetInt("", "ConfigFilePath", 5), 5);
    EXPECT_EQ(p.GetString("Contrast", "Contrast0", "d"), "d");
    EXPECT_FALSE(p.GetBinary("Contrast", "Contrast0"));

    // Stored passwords lie in the profile: its folder is the user's alone.
    struct stat st{};
    ASSERT_EQ(stat((dir_.path() + "/KOVA").c_str(), &st), 0);
    // The mask drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ProfileTest, HostileTextsStayOneValue) {
    // Texts that could break a line-based file: newlines, a whole fake section with a value,
    // brackets, '=' and backslashes, whitespace at the edges, the empty text, control bytes, UTF-8
    // and a long run of '='.
    const std::string hostile[] = {
        "line\nbreak",
        "\r\n[Settings]\nRemoteControl=int:0\n",
        "[Evil]",
        "]",
        "a=b=c",
        "back\\slash",
        "\\x5b",
        " leading",
        "trailing ",
        " ",
        "",
        std::string("\x01\x1f\x7f\t", 4),
        "caf\xc3\xa9",
        std::string(1000, '='),
    };
    Profile p("KOVA");
    for (size_t i = 0; i < std::size(hostile); ++i) {
        // Numbered('V', i) gives V0, V1 and so on, one value name per hostile text.
        ASSERT_TRUE(p.WriteString("Settings", Numbered('V', i), hostile[i]));
        // The "#name" suffix keeps even the empty and blank texts usable as distinct names.
        ASSERT_TRUE(p.WriteString("Settings", hostile[i] + "#name", "ok"));  // as names too
    }
    // This makes a second section whose name itself holds a line break and a fake header.
    ASSERT_TRUE(p.WriteString(hostile[1], hostile[2], hostile[0]));  // and as a section name

    // A fresh object parses the saved file, so these checks go through the stored text, not
    // through the writer's memory.
    Profile again("KOVA");
    for (size_t i = 0; i < std::size(hostile); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again.GetString("Settings", Numbered('V', i), "missing"), hostile[i]);
        EXPECT_EQ(again.GetString("Settings", hostile[i] + "#name", "missing"), "ok");
    }
    EXPECT_EQ(again.GetString(hostile[1], hostile[2]), hostile[0]);
    // The fake "RemoteControl=int:0" line inside hostile[1] must not have become a real value.
    EXPECT_EQ(again.GetInt("Settings", "RemoteControl", 42), 42);
    EXPECT_EQ(again.GetString("Evil", "x", "none"), "none");

    // Exactly two sections, and one line per value plus the two headers.
    const std::string file = kova_test::ReadWholeFile(p.path());
    // The two headers are Settings and the section named by hostile[1].
    EXPECT_EQ(SectionLines(file), 2);
    // With 14 texts: 14 values and 14 names in Settings, 1 value in the other section and 2
    // headers make 31 newlines, so no text added a line.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'),
              static_cast<long>(2 * std::size(hostile) + 1 + 2));
}

TEST_F(ProfileTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("Settings", "RemoteControl", 1));
    // Different case reaches the same section and value, so this overwrites the earlier 1.
    ASSERT_TRUE(p.WriteInt("SETTINGS", "remotecontrol", 0));
    EXPECT_EQ(p.GetInt("settings", "REMOTECONTROL", 9), 0);
    const std::string file = kova_test::ReadWholeFile(p.path());
    // The file keeps the spelling of the first write and holds the value only once.
    EXPECT_EQ(file, "[Settings]\nRemoteControl=int:0\n");
}

TEST_F(ProfileTest, ObjectsOverOneKeySeeEachOthersWrites) {
    Profile first("KOVA");
    // A key that differs only in more than case is a separate folder and profile.
    Profile second("kova-other");
    ASSERT_TRUE(first.WriteInt("", "UserNumber", 2));
    Profile third("KOVA");
    // An object made after the write reads it from the file.
    EXPECT_EQ(third.GetInt("", "UserNumber", 0), 2);
    ASSERT_TRUE(third.WriteString("User0", "UserName", "anna"));
    // The first object sees a later write by another object, so it does not serve a stale copy.
    EXPECT_EQ(first.GetString("User0", "UserName"), "anna");
    EXPECT_EQ(second.GetInt("", "UserNumber", 0), 0) << "another key is another profile";
}

TEST_F(ProfileTest, DeletesValuesAndSections) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "UserNumber", 2));
    for (int i = 0; i < 2; ++i) {
        const std::string section = "User" + std::to_string(i);
        ASSERT_TRUE(p.WriteString(section, "UserName", "u" + std::to_string(i)));
        ASSERT_TRUE(p.WriteString(section, "Password", "pw"));
        ASSERT_TRUE(p.WriteInt(section, "Flags", 3));
    }
    // The lowercase name still removes "User0" together with all three of its values.
    ASSERT_TRUE(p.DeleteSection("user0"));
    EXPECT_EQ(p.GetString("User0", "UserName", "gone"), "gone");
    EXPECT_EQ(p.GetInt("User0", "Flags", -1), -1);
    EXPECT_EQ(p.GetString("User1", "UserName"), "u1");

    // Removing one value leaves its neighbours and the other sections as they were.
    ASSERT_TRUE(p.DeleteValue("User1", "PASSWORD"));
    EXPECT_EQ(p.GetString("User1", "Password", "gone"), "gone");
    EXPECT_EQ(p.GetInt("User1", "Flags", 0), 3);
    EXPECT_EQ(p.GetInt("", "UserNumber", 0), 2);

    // Deleting what is not there succeeds and changes nothing.
    const std::string before = kova_test::ReadWholeFile(p.path());
    EXPECT_TRUE(p.DeleteSection("User7"));
    EXPECT_TRUE(p.DeleteValue("User1", "Nothing"));
    EXPECT_TRUE(p.DeleteValue("NoSection", "Nothing"));
    // The file is byte for byte unchanged.
    EXPECT_EQ(kova_test::ReadWholeFile(p.path()), before);
}

TEST_F(ProfileTest, DamagedLinesAreSkipped) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));  // makes the folder
    // Each planted line targets one rule: Windows line ends, no '=', an int out of range, trailing
    // junk, bad binary text, an unknown escape, headers that fail to parse, and a duplicate name.
    ASSERT_TRUE(kova_test::WriteWholeFile(p.path(),
                                          "Autorun=int:0\r\n"
                                          "no equals sign\n"
                                          "Big=int:99999999999\n"
                                          "Junk=int:12x\n"
                                          "Odd=bin:abc\n"
                                          "Esc=str:bad\\q\n"
                                          "[Bad\\zz]\n"
                                          "Lost=int:1\n"
                                          "[Settings\n"
                                          "Lost2=int:1\n"
                                          "[Good]\n"
                                          "Kept=str:yes\n"
                                          "Kept=str:later line wins\n"));
    // The "\r\n" line end is accepted, so "int:0\r" reads as 0.
    EXPECT_EQ(p.GetInt("", "Autorun", 5), 0);
    // 99999999999 does not fit an int, so the default comes back.
    EXPECT_EQ(p.GetInt("", "Big", 5), 5);
    EXPECT_EQ(p.GetInt("", "Junk", 5), 5);
    EXPECT_FALSE(p.GetBinary("", "Odd"));
    // An unknown escape rejects the whole value.
    EXPECT_EQ(p.GetString("", "Esc", "d"), "d");
    // Lines under an unparsable header go neither to the top section nor anywhere readable.
    EXPECT_EQ(p.GetInt("", "Lost", 5), 5);
    EXPECT_EQ(p.GetInt("", "Lost2", 5), 5);
    // When a name repeats in one section, the later line wins.
    EXPECT_EQ(p.GetString("Good", "Kept"), "later line wins");
    // The next write keeps what could be read.
    ASSERT_TRUE(p.WriteInt("Good", "New", 1));
    EXPECT_EQ(p.GetString("Good", "Kept"), "later line wins");
    EXPECT_EQ(p.GetInt("", "Autorun", 5), 0);
}

// A file edited by hand with Windows line ends, and values whose raw text itself ends in
// carriage returns: what reads before a write reads the same after it, write after write.
TEST_F(ProfileTest, HandEditedValuesEndingInCarriageReturnsSurviveWrites) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));  // makes the folder
    // Only one '\r' before each '\n' counts as the line end; any earlier ones belong to the value.
    ASSERT_TRUE(kova_test::WriteWholeFile(p.path(),
                                          "C File=str:\r\r\r\r\n"
                                          "[Settings]\r\n"
                                          "Name=str:gate \r\r\n"
                                          "Plain=str:crlf\r\n"));
    const std::string cFile = p.GetString("", "C File"), name = p.GetString("Settings", "Name");
    // "\r\r\r\r\n" reads as three carriage returns, so a rewrite must store them escaped or the
    // next parse would strip one more.
    EXPECT_EQ(cFile, "\r\r\r");
    EXPECT_EQ(name, "gate \r");
    EXPECT_EQ(p.GetString("Settings", "Plain"), "crlf");
    // Three rounds, so the text written by one rewrite is parsed and rewritten again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(p.WriteInt("Fuzz", "Round", i));
        EXPECT_EQ(p.GetString("", "C File"), cFile) << i;
        EXPECT_EQ(p.GetString("Settings", "Name"), name) << i;
        EXPECT_EQ(p.GetString("Settings", "Plain"), "crlf") << i;
    }
}

TEST_F(ProfileTest, FailedWriteLeavesTheOldProfile) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteString("", "ConfigFilePath", "old"));
    const std::string before = kova_test::ReadWholeFile(p.path());

    bool written = false;
    {
        // While this size limit is in scope, writing the 4096-character value fails.
        kova_test::ScopedFileSizeLimit limit(64);
        written = p.WriteString("", "ConfigFilePath", std::string(4096, 'n'));
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(kova_test::ReadWholeFile(p.path()), before);
    EXPECT_EQ(p.GetString("", "ConfigFilePath"), "old");
    // Only the profile and its lock may remain; the failed write must leave no other file in the
    // folder.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/KOVA")) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "profile.ini" || name == "profile.lock") << "left behind: " << name;
    }
}

TEST_F(ProfileTest, KeysAreOneFolderNameAndTheRootFollowsXdg) {
    // A key must be exactly one folder name: empty, dot, dot-dot, a slash or an absolute path all
    // throw.
    for (const char* bad : {"", ".", "..", "a/b", "/KOVA"})
        EXPECT_THROW(Profile{bad}, std::invalid_argument) << bad;

    EXPECT_EQ(Profile::ConfigRoot(), dir_.path());
    {
        // With XDG_CONFIG_HOME unset, the root falls back to HOME plus "/.config".
        ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(Profile::ConfigRoot(), "/home/someone/.config");
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, with the same fallback.
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/path");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(Profile::ConfigRoot(), "/home/someone/.config");
    }
}

// A profile of many values is parsed once; 5,000 values read back in a start's time.
TEST_F(ProfileTest, AProfileOfManyValuesReadsBackWhole) {
    constexpr int kValues = 5000;
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));  // makes the folder
    std::string text;
    // There are 500 sections of ten values each, and the header is repeated before every value;
    // for example i = 77 lands in S7 as V77.
    for (int i = 0; i < kValues; ++i) {
        text += "[";
        text += Numbered('S', i / 10);
        text += "]\n";
        text += Numbered('V', i);
        text += "=int:";
        text += std::to_string(i);
        text += "\n";
    }
    ASSERT_TRUE(kova_test::WriteWholeFile(p.path(), text));
    // The lowercase 's' and 'v' also exercise name matching without case across all 5000 lookups.
    for (int i = 0; i < kValues; ++i) ASSERT_EQ(p.GetInt(Numbered('s', i / 10), Numbered('v', i), -1), i) << i;
    // A change by another writer is seen at once.
    ASSERT_TRUE(Profile("KOVA").WriteInt("S7", "V77", -77));
    EXPECT_EQ(p.GetInt("S7", "V77", 0), -77);
    EXPECT_EQ(p.GetInt("S7", "V78", 0), 78);
}

// Oversized profiles and profiles that are no file are refused whole: defaults are read,
// nothing is written over them, and the refusal is logged.
TEST_F(ProfileTest, AnOversizedOrEndlessProfileIsRefusedAndLeftAsItIs) {
    std::vector<std::string> log;
    plat::SetProtectLogger([&log](const std::string& line) { log.push_back(line); });
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));
    std::string big = "Autorun=int:0\nUserNumber=int:2000000000\n";
    // 10 MiB of '#' pushes the file past the size the store reads, so even the valid lines at the
    // top must not be read.
    big += std::string(10 * 1024 * 1024, '#');
    big += "\n";
    ASSERT_TRUE(kova_test::WriteWholeFile(p.path(), big));
    EXPECT_EQ(p.GetInt("", "Autorun", 5), 5);
    EXPECT_EQ(p.GetInt("", "UserNumber", 0), 0);
    // The write is refused rather than replacing the oversized file.
    EXPECT_FALSE(p.WriteInt("", "Autorun", 1));
    EXPECT_EQ(kova_test::ReadWholeFile(p.path()).size(), big.size()) << "a refused profile is not replaced";
    // Two reads and a write met the same file, yet only one line is logged.
    ASSERT_EQ(log.size(), 1u) << "one line per state of the file";
    EXPECT_NE(log[0].find(p.path()), std::string::npos);
    EXPECT_NE(log[0].find("larger than"), std::string::npos);

    // Linked to an endless device.
    std::filesystem::remove(p.path());
    // /dev/zero never ends, so a read through this link must be refused as well.
    std::filesystem::create_symlink("/dev/zero", p.path());
    EXPECT_EQ(p.GetInt("", "Autorun", 5), 5);
    EXPECT_FALSE(p.WriteInt("", "Autorun", 1));
    EXPECT_TRUE(std::filesystem::is_symlink(p.path()));
    // The file changed state, so one more line is logged.
    EXPECT_EQ(log.size(), 2u);
    // The logger is reset before log goes out of scope.
    plat::SetProtectLogger({});
}

using ProfileConcurrency = ProfileTest;

TEST_F(ProfileConcurrency, EveryWriteOfEveryThreadIsKept) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 20;
    Profile shared("KOVA");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &shared] {
            // Half the threads share one object, the others have their own over the same key.
            Profile own("KOVA");
            // Odd t writes through its own object, even t through the shared one.
            Profile& p = t % 2 ? own : shared;
            for (int i = 0; i < kWrites; ++i) {
                EXPECT_TRUE(p.WriteInt(Numbered('T', t), Numbered('V', i), i));
                EXPECT_EQ(p.GetInt(Numbered('T', t), Numbered('V', i), -1), i);
            }
        });
    }
    for (auto& th : threads) th.join();
    // After the join, a fresh object reads the file, which must hold all 80 values.
    Profile p("KOVA");
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(p.GetInt(Numbered('T', t), Numbered('V', i), -1), i);
}

}  // namespace
