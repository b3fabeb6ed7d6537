// Choosing the language library: a library in the system language wins at once, otherwise the
// last default one in case-insensitive name order; untrusted files and other shared objects
// are skipped.
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Tests the language loader with fixture libraries whose string 1 is a marker text naming the
// fixture. LoaderTest copies them into a temporary program folder under chosen names, fakes the
// system language through a hook and reads the marker of the module the loader returns. TearDown
// resets the hooks and the process-wide resource handle after each test. The remaining tests cover
// the trust rule on owner and mode, the mapping from locale names to language ids, and which
// environment variable decides the system language.
constexpr uint16_t kGerman = 0x0407, kFrench = 0x040C, kJapanese = 0x0411;

// A program folder holding copies of fixture libraries under chosen names.
class LoaderTest : public ::testing::Test {
protected:
    // The loader sets the global resource handle as a side effect, so a handle left over from one
    // test would answer LoadResString in the next.
    void TearDown() override {
        plat::SetSystemLanguageForTest({});
        plat::SetLibraryTrustCheckForTest({});
        plat::SetResourceHandle(nullptr);
    }

    static void Put(const kova_test::TempDir& dir, const std::string& fixture, const std::string& as) {
        // copy_file without options throws when the target exists, so one folder cannot receive
        // the same file name twice.
        fs::copy_file(fs::path(KOVA_FIXTURE_DIR) / (fixture + ".so"), dir.file(as));
    }
    void Put(const std::string& fixture, const std::string& as) { Put(dir_, fixture, as); }

    // The fixture's marker text (string 1) of what the loader chose, or "" for none.
    static std::string Load(const kova_test::TempDir& dir, uint16_t systemLanguage) {
        // The hook captures the language by value and stays installed until TearDown or the next
        // Load.
        plat::SetSystemLanguageForTest([systemLanguage] { return systemLanguage; });
        const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppServer, dir.path());
        return m ? m->String(1) : std::string();
    }
    std::string Load(uint16_t systemLanguage) { return Load(dir_, systemLanguage); }

    kova_test::TempDir dir_;
};

TEST_F(LoaderTest, SelectionTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;  // fixture, file name
        uint16_t system;
        const char* expected;
    };
    // An expected value of "" means the loader returned null. With B.so sorted after a.so
    // regardless of case, the German default wins even though its name is upper case.
    const Case cases[] = {
        {"match beats an earlier default", {{"german_default", "a.so"}, {"french", "b.so"}}, kFrench, "french"},
        {"match found first", {{"french", "a.so"}, {"german_default", "b.so"}}, kFrench, "french"},
        {"later default wins", {{"german_default", "a.so"}, {"english_default", "b.so"}}, kJapanese,
         "english-default"},
        {"later default wins, other order", {{"english_default", "a.so"}, {"german_default", "b.so"}}, kJapanese,
         "german-default"},
        {"default that also matches", {{"english_default", "a.so"}, {"german_default", "b.so"}}, kGerman,
         "german-default"},
        {"name order ignores case", {{"german_default", "B.so"}, {"english_default", "a.so"}}, kJapanese,
         "german-default"},
        {"extension ignores case", {{"french", "X.SO"}}, kFrench, "french"},
        {"no match, no default", {{"french", "a.so"}}, kJapanese, ""},
        {"library for another program", {{"viewer_only", "a.so"}}, kGerman, ""},
        {"without the export", {{"no_export", "a.so"}, {"french", "b.so"}}, kFrench, "french"},
        {"only a stranger", {{"no_export", "a.so"}}, kFrench, ""},
        {"other extension", {{"french", "a.dll"}, {"french", "b.so.1"}}, kFrench, ""},
        {"empty folder", {}, kFrench, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps files from earlier cases out of the choice.
        kova_test::TempDir folder;
        for (const auto& [fixture, as] : c.files) Put(folder, fixture, as);
        EXPECT_EQ(Load(folder, c.system), c.expected);
    }
}

TEST_F(LoaderTest, ChosenLibraryBecomesTheResourceModule) {
    Put("french", "fr.so");
    plat::SetSystemLanguageForTest([] { return kFrench; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppServer, dir_.path());
    ASSERT_NE(m, nullptr);
    // Loading also makes the chosen module the global handle, which LoadResString reads with no
    // module argument.
    EXPECT_EQ(plat::ResourceHandle(), m);
    EXPECT_EQ(plat::LoadResString(1), "french");
    EXPECT_EQ(m->path(), dir_.file("fr.so"));
}

TEST_F(LoaderTest, UntrustedFilesAreSkipped) {
    Put("german_default", "a.so");
    Put("french", "b.so");
    std::vector<std::string> asked;
    // The hook refuses only b.so. Recording the names shows the French match was rejected by the
    // check, not overlooked, so the German default is chosen.
    plat::SetLibraryTrustCheckForTest([&](const std::string& path, const struct stat&) {
        asked.push_back(fs::path(path).filename());
        return fs::path(path).filename() != "b.so";
    });
    EXPECT_EQ(Load(kFrench), "german-default");
    EXPECT_NE(std::find(asked.begin(), asked.end(), "b.so"), asked.end());
}

// Programs load their library once, but the loader and the resource module may be reached
// from several threads (strings read by worker threads while another load runs).
TEST_F(LoaderTest, ConcurrencyOfLoadsAndLookups) {
    Put("german_default", "a.so");
    Put("french", "b.so");
    plat::SetSystemLanguageForTest([] { return kFrench; });
    std::vector<std::thread> threads;
    std::vector<const plat::ResourceModule*> found(6, nullptr);
    std::atomic<int> strings{0};
    // Six threads each load from the same folder and then read string 1 two hundred times while
    // the other threads may still be loading.
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            found[i] = plat::LoadLanguageResourceDll(plat::kAppServer, dir_.path());
            for (int k = 0; k < 200; ++k)
                if (plat::LoadResString(1) == "french") ++strings;
        });
    for (auto& t : threads) t.join();
    // Repeated loads of one library must return the same module pointer, not a new one per call.
    for (const auto* m : found) EXPECT_EQ(m, found[0]) << "one module for one library";
    // All 1200 reads returned the French marker: no read saw an unset handle or another library.
    EXPECT_EQ(strings.load(), 6 * 200);
}

TEST(LibraryTrust, OwnerAndModeRule) {
    // Only st_mode and st_uid are filled in. The rule accepts root or the effective user as owner
    // and refuses files writable by others.
    struct stat st {};
    st.st_mode = S_IFREG | 0755;
    st.st_uid = 0;
    EXPECT_TRUE(plat::IsTrustedLibraryFile(st));
    st.st_uid = geteuid();
    EXPECT_TRUE(plat::IsTrustedLibraryFile(st));
    st.st_mode = S_IFREG | 0757;
    EXPECT_FALSE(plat::IsTrustedLibraryFile(st)) << "writable by others";
    st.st_mode = S_IFREG | 0775;
    EXPECT_TRUE(plat::IsTrustedLibraryFile(st)) << "group write is the owner's business";
    // The guard matters because geteuid()+1 wraps to uid 0, root, when the effective uid is the
    // largest value.
    st.st_uid = geteuid() + 1;
    if (st.st_uid != 0) {
        EXPECT_FALSE(plat::IsTrustedLibraryFile(st)) << "owned by a stranger";
    }
}

// Codeset and @modifier suffixes are ignored and a bare language code still maps. C, POSIX,
// C.UTF-8, unknown names and the empty string all give the same id as en_US.
TEST(LanguageId, FromLocaleNames) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"en_US.UTF-8", 0x0409}, {"en_GB.UTF-8", 0x0809}, {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07},
        {"fr_FR@euro", 0x040C},  {"fr_CA.UTF-8", 0x0C0C}, {"ja_JP.eucJP", 0x0411}, {"zh_TW.UTF-8", 0x0404},
        {"zh_CN.GB2312", 0x0804}, {"pt_BR", 0x0416},      {"it", 0x0410},          {"C", 0x0409},
        {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},     {"xx_YY", 0x0409},       {"", 0x0409},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(plat::LanguageIdFromLocale(name), id) << name;
}

TEST(LanguageId, EnvironmentOrder) {
    // The values are copied into strings because a later setenv may invalidate the pointer getenv
    // returned.
    const char* saved[3];
    const char* vars[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string keep[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(vars[i]);
        if (saved[i]) keep[i] = saved[i];
    }
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    // LC_ALL comes first, then LC_MESSAGES, then LANG.
    EXPECT_EQ(plat::SystemDefaultLangId(), 0x0411);
    // An empty LC_ALL is treated like an unset one, so LC_MESSAGES decides.
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(plat::SystemDefaultLangId(), 0x040C);
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(plat::SystemDefaultLangId(), 0x0407);
    // Restores each variable, or removes it if it was unset before, so other tests see the
    // original environment.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(vars[i], keep[i].c_str(), 1);
        else
            unsetenv(vars[i]);
    }
}

}  // namespace
