// The host's readers of outside input: the server's viewer page, laid out byte for byte as
// the server sends it, against hostile pages; the server's reply head; host names; and the
// type library text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/com/guid.h"
#include "platform/com/type_library.h"
#include "webcontrol/host/page_reply.h"
#include "webcontrol/host/viewer_page.h"

using namespace okarin;

namespace {

// The server's page: five pieces, the address twice.
std::string ServerPage(const std::string& a) {
    // The address is spliced into two places, the CODEBASE URL before its port and the quoted
    // VBScript assignment. No space separates the classid attribute's closing quote from CODEBASE,
    // so the parser must accept attributes run together exactly as the server sends them.
    return "<html><head><title>KOVA Okarin 3.5</title>\n </head>\n <BODY><object ID=\"Connection1\"  width=\"0\" "
           "height=\"0\" classid=\"clsid:3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35\"CODEBASE=\"http://" +
           a + ":7741/Okarin.cab\" ></OBJECT> \n </BODY> \n <script language=\"VBScript\">\n Connection1.RemoteIPAddr = \"" +
           a + "\"  \n </script> </html>\n";
}

// Replaces only the first occurrence of `from`. When `from` is absent, the test records a failure
// naming it and returns the text unchanged, so a mistyped piece shows up as its own failure.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(ViewerPage, ReadsTheServersPage) {
    // A dotted IPv4 address, a dotted host name and a single-label name with a hyphen; each must
    // come back exactly as written.
    for (const std::string address : {"192.168.1.20", "recorder.example.org", "cam-01"}) {
        const ViewerPageResult r = ParseViewerPage(ServerPage(address));
        ASSERT_TRUE(r.ok) << address << ": " << r.problem;
        EXPECT_EQ(plat::com::GuidToString(r.page.classId), "{3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35}");
        EXPECT_EQ(r.page.objectId, "Connection1");
        EXPECT_EQ(r.page.address, address);
    }
}

TEST(ViewerPage, RefusesHostilePages) {
    const std::string page = ServerPage("10.0.0.5");
    // The assignment line must be written exactly as ServerPage writes it, with its leading space,
    // two trailing spaces and newline, or Replace will not find it; any change to ServerPage's
    // spacing must be made here too.
    const std::string assignment = " Connection1.RemoteIPAddr = \"10.0.0.5\"  \n";
    struct Case {
        const char* what;
        std::string page;
    };
    // Most cases change one thing in the accepted page, so a refusal points at that change; the
    // address cases rebuild the page around a bad address instead. The unclosed tag cuts the page
    // 20 characters into "<object", and the huge page adds kMaxViewerPageBytes spaces, so the
    // whole page is larger than that limit.
    const Case cases[] = {
        {"a second statement", Replace(page, assignment, assignment + " CreateObject(\"WScript.Shell\").Run \"sh\"\n")},
        {"a statement instead", Replace(page, assignment, " Window.Navigate \"http://evil/\"\n")},
        {"another object's property", Replace(page, assignment, " Other.RemoteIPAddr = \"10.0.0.5\"\n")},
        {"another property", Replace(page, assignment, " Connection1.Codebase = \"10.0.0.5\"\n")},
        {"a second script", Replace(page, "</html>", "<script>x=1</script></html>")},
        {"a second object", Replace(page, "</BODY>", "<object ID=\"B\" classid=\"clsid:3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35\"></object></BODY>")},
        {"no object", Replace(page, "<object", "<embed")},
        {"no script", Replace(Replace(page, "<script", "<div"), "</script>", "</div>")},
        {"shell characters", ServerPage("10.0.0.5;rm -rf ~")},
        {"command substitution", ServerPage("$(reboot)")},
        {"a path", ServerPage("../../etc/passwd")},
        {"a slash", ServerPage("host/path")},
        {"an empty address", ServerPage("")},
        {"a quote inside", Replace(page, "= \"10.0.0.5\"", "= \"10.0\"\"0.5\"")},
        {"an unclosed string", Replace(page, "= \"10.0.0.5\"  \n", "= \"10.0.0.5  \n")},
        {"a damaged class id", Replace(page, "clsid:3A6E91C2", "clsid:3A6E91CZ")},
        {"no clsid scheme", Replace(page, "clsid:", "")},
        {"an ID that is not a name", Replace(Replace(page, "ID=\"Connection1\"", "ID=\"a b\""), "Connection1.", "a b.")},
        {"the class id twice", Replace(page, "width=", "classid=\"clsid:00000000-0000-0000-0000-000000000000\" width=")},
        {"an unclosed tag", page.substr(0, page.find("<object") + 20)},
        {"a huge page", page + std::string(kMaxViewerPageBytes, ' ')},
    };
    // A refusal needs a non-empty problem text as well as ok false, so every rejection carries its
    // reason.
    for (const Case& c : cases) {
        const ViewerPageResult r = ParseViewerPage(c.page);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.problem.empty()) << c.what;
    }
}

TEST(ViewerPage, TellsHostNamesAndAddresses) {
    struct Case {
        std::string text;
        bool ok;
    };
    // A 63-character label followed by another label passes, while a 64-character name and a
    // 254-character name are refused; the trailing ":80" shows a port is not part of a host.
    const Case cases[] = {
        {"127.0.0.1", true},       {"255.255.255.255", true}, {"a", true},
        {"my-recorder.lan", true}, {std::string(63, 'a') + ".b", true},
        {"", false},               {"256.1.1.1", true /* a name of digit labels, which resolves to nothing */},
        {"-a.b", false},           {"a-.b", false},         {"a..b", false},
        {".a", false},             {"a b", false},          {"a_b", false},
        {std::string(64, 'a'), false}, {std::string(254, 'a'), false},
        {"\xc3\xa9t\xc3\xa9", false}, {"a\nb", false},      {"1.2.3.4:80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsHostNameOrAddress(c.text), c.ok) << c.text;
}

TEST(PageReply, ReadsTheServersAnswers) {
    const std::string page = ServerPage("10.1.2.3");
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        bool basic;
        std::string body;
    };
    // The first head ends in bare line feeds and its body is the whole server page; the second
    // uses CR LF. asksBasic is true only when WWW-Authenticate offers Basic, so a Digest challenge
    // keeps status 401 but leaves it false.
    const Case cases[] = {
        {"200 with line feeds", "HTTP/1.0 200 OK\nServer: KOVA\nConnection: close\nLast-Modified: Tue, 15 Dec 2026 10:00:00 GMT\n\n" + page, 200, false, page},
        {"200 with CR LF", "HTTP/1.1 200 OK\r\nServer: KOVA\r\n\r\nbody", 200, false, "body"},
        {"401 with its realm", "HTTP/1.0 401 Unauthorized\nServer: KOVA\nWWW-Authenticate: Basic realm=\"KOVA\"\nConnection: close\n\n", 401, true, ""},
        {"401 without Basic", "HTTP/1.0 401 Unauthorized\nWWW-Authenticate: Digest x\n\n", 401, false, ""},
        {"501", "HTTP/1.1 501 Not Implemented\nServer: KOVA\n\n", 501, false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<PageReply> r = ParsePageReply(c.bytes);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
        EXPECT_EQ(r->asksBasic, c.basic) << c.what;
        EXPECT_EQ(r->body, c.body) << c.what;
    }
    // The refused replies are: empty input; a status line without a protocol name; a head with no
    // blank line ending it; a status with a non-digit; a four-digit status; a head padded past
    // kMaxReplyHeadBytes; and a body one byte over kMaxViewerPageBytes.
    const std::string refused[] = {
        "",
        " 400 Bad Request\nServer: KOVA\n\n",  // the server's answer to a damaged request
        "HTTP/1.0 200 OK\nServer: KOVA\n",     // no end of head
        "HTTP/1.0 2x0 OK\n\n",
        "HTTP/1.0 2000 OK\n\n",
        "HTTP/1.0 200 OK\n" + std::string(kMaxReplyHeadBytes, 'h') + "\n\n",
        "HTTP/1.0 200 OK\n\n" + std::string(kMaxViewerPageBytes + 1, 'b'),
    };
    // Only the first 40 bytes are printed, because two of the replies are built to exceed the size
    // limits.
    for (const std::string& bytes : refused) EXPECT_FALSE(ParsePageReply(bytes)) << bytes.substr(0, 40);
}

TEST(PageReply, SendsBasicCredentialsOnlyWhenAsked) {
    // When no credentials are asked for, the request is an HTTP/1.0 GET of / with just a Host
    // header, CR LF line ends and a closing blank line.
    EXPECT_EQ(BuildPageRequest("10.0.0.1", {}, {}, false), "GET / HTTP/1.0\r\nHost: 10.0.0.1\r\n\r\n");
    // With the last argument true, an Authorization: Basic line holding the encoded user and
    // password goes between Host and the blank line.
    EXPECT_EQ(BuildPageRequest("10.0.0.1", "alice", "secret", true),
              "GET / HTTP/1.0\r\nHost: 10.0.0.1\r\nAuthorization: Basic YWxpY2U6c2VjcmV0\r\n\r\n");
}

TEST(TypeLibrary, ReadsTheModulesLibraryAndRefusesDamage) {
    // If the file cannot be read, text stays empty; the empty text is among the refused ones
    // below, so ASSERT_TRUE then stops the test.
    std::ifstream in(KOVA_TYPELIB_TEXT);
    std::stringstream text;
    text << in.rdbuf();
    const std::optional<plat::com::TypeLibrary> lib = plat::com::ParseTypeLibrary(text.str());
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->name, "OKARINLib");
    EXPECT_EQ(plat::com::GuidToString(lib->libid), "{9D2B47F1-0C6A-4B39-8E52-71A4C3E9D0B8}");
    EXPECT_EQ(lib->major, 1);
    EXPECT_EQ(lib->minor, 0);
    EXPECT_EQ(lib->lcid, 0x0409u);
    EXPECT_EQ(lib->helpString, "Okarin ActiveX Control module");
    EXPECT_EQ(lib->helpFile, "Okarin.hlp");
    // The first item holds AboutBox with id -552 and the RemoteIPAddr property with id 1, the
    // property the server page's script assigns; the third item is the coclass.
    ASSERT_EQ(lib->items.size(), 3u);
    ASSERT_EQ(lib->items[0].members.size(), 2u);
    EXPECT_EQ(lib->items[0].members[0].name, "AboutBox");
    EXPECT_EQ(lib->items[0].members[0].id, -552);
    EXPECT_EQ(lib->items[0].members[1].name, "RemoteIPAddr");
    EXPECT_EQ(lib->items[0].members[1].id, 1);
    EXPECT_TRUE(lib->items[0].members[1].property);
    EXPECT_TRUE(lib->items[2].coclass);

    // Each damaged text alters the good one in one way: an item cut before its last "end", a
    // version with no minor part or a five-digit one, a non-hex libid digit, an unclosed help
    // string, an extra word after a method, an lcid past 0xFFFF, an unknown statement, or padding
    // past kMaxTypeLibraryText.
    const std::string good = text.str();
    const std::string damaged[] = {
        "",
        good.substr(0, good.rfind("end")),                          // an item left open
        Replace(good, "version 1.0", "version 1"),
        Replace(good, "version 1.0", "version 1.70000"),
        Replace(good, "libid {9D2B47F1", "libid {9D2B47FX"),
        Replace(good, "helpstring \"Okarin ActiveX Control module\"", "helpstring \"Okarin"),
        Replace(good, "method AboutBox -552", "method AboutBox -552 extra"),
        Replace(good, "lcid 0x0409", "lcid 0x10000"),
        good + "unknown statement\n",
        good + std::string(plat::com::kMaxTypeLibraryText, '#'),
    };
    // Only the size is printed, because these texts are as long as the whole library.
    for (const std::string& t : damaged) EXPECT_FALSE(plat::com::ParseTypeLibrary(t)) << t.size();
}
