// The resource compiler refuses scripts it cannot compile exactly, naming file and line.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace {

// Runs the resource compiler named by KOVA_RESCOMP as a child process on a script written into a
// temporary folder, then checks its exit status, its merged output and the generated file. Compile
// puts a fixed ids header and two pictures beside each script, so scripts can use IDS_HELLO and
// IDD_BOX and name pic.ppm or short.ppm. Result's status stays -1 when the process cannot be
// started or does not exit normally. Damaged scripts must exit with 1, print the expected message
// and name "test.rc:".
struct Result {
    int status = -1;
    std::string output;
};

Result Compile(const kova_test::TempDir& dir, const std::string& script) {
    kova_test::WriteWholeFile(dir.file("ids.h"), "constexpr int IDS_HELLO = 7;\nconstexpr int IDD_BOX = 9;\n");
    std::string pixels(6, '\x7f');
    // A P6 picture of 2 by 1 pixels needs 2*1*3 = 6 bytes, exactly the six written. short.ppm
    // declares 2 by 2, needing 12, so half its data is missing.
    kova_test::WriteWholeFile(dir.file("pic.ppm"), "P6\n2 1\n255\n" + pixels);
    kova_test::WriteWholeFile(dir.file("short.ppm"), "P6\n2 2\n255\n" + pixels);
    kova_test::WriteWholeFile(dir.file("test.rc"), script);
    std::string cmd = KOVA_RESCOMP;
    cmd += " " + dir.file("test.rc");
    cmd += " -o " + dir.file("out.cpp");
    // 2>&1 merges error messages into the captured output, where the tests look for them.
    cmd += " --symbol t 2>&1";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    int st = pclose(p);
    // A child killed by a signal has no exit code and is reported as -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(Rescomp, AcceptsAWellFormedScript) {
    kova_test::TempDir dir;
    Result r = Compile(dir,
                       "ids \"ids.h\"\n"
                       "string IDS_HELLO \"Hello \\\"world\\\"\"  # comment\n"
                       "dialog IDD_BOX 0 0 100 50 \"Box\" font \"DejaVu Sans\" 9\n"
                       "  edit 1000 \"\" 5 5 90 12 password border\n"
                       "  combobox 1001 \"One|Two\" 5 20 90 40\n"
                       "  defbutton IDOK \"OK\" 5 35 40 14\n"
                       "end\n"
                       "menu 5\n  popup \"P\"\n    item 10 \"&Ten\" grayed\n    separator\n  end\nend\n"
                       "bitmap 3 \"pic.ppm\"\nraw \"Origin\" 4 \"pic.ppm\"\n");
    EXPECT_EQ(r.status, 0) << r.output;
    std::string out = kova_test::ReadWholeFile(dir.file("out.cpp"));
    // The name IDS_HELLO was resolved to 7 through ids.h, and the escaped quotes survive into the
    // generated literal.
    EXPECT_NE(out.find("{7, \"Hello \\\"world\\\"\"}"), std::string::npos);
    EXPECT_NE(out.find("plat::ControlKind::ComboBox"), std::string::npos);
    // The bitmap and raw entries lead to an .incbin directive in the generated file.
    EXPECT_NE(out.find(".incbin"), std::string::npos);
}

TEST(Rescomp, RefusesDamagedScripts) {
    const std::pair<const char*, const char*> cases[] = {
        {"dialog 1 0 0 10 10 \"x\"\n  spinner 5 \"\" 0 0 5 5\nend\n", "unknown control kind 'spinner'"},
        {"dialog 1 0 0 10 10 \"x\"\n  edit 5 \"\" 0 0 5 5 shiny\nend\n", "unknown control style 'shiny'"},
        {"dialog 1 0 0 10 10 \"x\"\n  edit 5 \"\" 0 0 5 5\n", "has no end"},
        {"dialog 1 0 0 10 10 \"x\"\n  edit 5 \"\" 0 0 5 5\n  edit 5 \"\" 0 9 5 5\nend\n", "used twice"},
        {"string 1 \"a\"\nstring 1 \"b\"\n", "defined twice"},
        {"string 1 \"open\n", "closing quote"},
        {"string NOPE \"a\"\n", "unknown name or bad number 'NOPE'"},
        {"string 70000 \"a\"\n", "out of range"},
        {"#include \"x.h\"\nwidget 1\n", "unknown statement 'widget'"},
        {"bitmap 1 \"missing.ppm\"\n", "file not found"},
        {"bitmap 1 \"short.ppm\"\n", "picture data is short"},
        {"menu 1\n  item 2 \"a\" bold\nend\n", "unknown menu item style"},
        {"library 0x409 serves\n", "too few fields"},
        {"library 0x409 default 512\n", "'serves' expected"},
    };
    // Each case gets its own folder, so no output or script from an earlier case remains.
    for (const auto& [script, message] : cases) {
        kova_test::TempDir dir;
        Result r = Compile(dir, script);
        EXPECT_EQ(r.status, 1) << script;
        EXPECT_NE(r.output.find(message), std::string::npos) << script << "\n" << r.output;
        EXPECT_NE(r.output.find("test.rc:"), std::string::npos) << r.output;
    }
}

// Programs share dialog templates by including another program's script: names, files and
// duplicate checks work across the files, and an include that cannot end is refused.
TEST(Rescomp, IncludedScriptsJoinTheTable) {
    kova_test::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("other").c_str(), 0700), 0);
    std::string pixels(6, '\x7f');
    // The included script names own.ppm and other_ids.h relative to its own folder. Compiling
    // succeeds, so those paths resolve against the included file, not against test.rc.
    kova_test::WriteWholeFile(dir.file("other/own.ppm"), "P6\n2 1\n255\n" + pixels);
    kova_test::WriteWholeFile(dir.file("other/other_ids.h"), "constexpr int IDD_SHARED = 11;\n");
    kova_test::WriteWholeFile(dir.file("other/shared.rc"),
                              "ids \"other_ids.h\"\n"
                              "dialog IDD_SHARED 0 0 50 20 \"Shared\"\n  defbutton IDOK \"OK\" 5 5 40 14\nend\n"
                              "bitmap 12 \"own.ppm\"\n");
    // Strings from the including script and the dialog from the included one must both reach the
    // one output file.
    Result r = Compile(dir, "ids \"ids.h\"\ninclude \"other/shared.rc\"\nstring IDS_HELLO \"Hi\"\nbitmap 3 \"pic.ppm\"\n");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string out = kova_test::ReadWholeFile(dir.file("out.cpp"));
    EXPECT_NE(out.find("\"Shared\""), std::string::npos);
    EXPECT_NE(out.find("{7, \"Hi\"}"), std::string::npos);

    // test.rc including itself loops. A dialog left open in open.rc cannot be closed by the
    // includer's end. twice.rc's string 1 collides with the includer's string 1 across files.
    const std::pair<const char*, const char*> refused[] = {
        {"include \"test.rc\"\n", "include loop"},
        {"include \"other/open.rc\"\nend\n", "ends inside a block"},
        {"include \"other/twice.rc\"\nstring 1 \"b\"\n", "defined twice"},
        {"include \"other/missing.rc\"\n", "file not found"},
    };
    kova_test::WriteWholeFile(dir.file("other/open.rc"), "dialog 2 0 0 10 10 \"x\"\n");
    kova_test::WriteWholeFile(dir.file("other/twice.rc"), "string 1 \"a\"\n");
    // The folder is reused, so each Compile overwrites test.rc while the files under other stay in
    // place.
    for (const auto& [script, message] : refused) {
        Result bad = Compile(dir, script);
        EXPECT_EQ(bad.status, 1) << script;
        EXPECT_NE(bad.output.find(message), std::string::npos) << script << "\n" << bad.output;
    }
}

}  // namespace
