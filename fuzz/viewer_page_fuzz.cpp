// What the control's host reads from a server's web port: the reply head and the viewer page
// in it, and the type library text a control module carries beside it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/seed_writer.h"
#include "platform/com/type_library.h"
#include "webcontrol/host/page_reply.h"
#include "webcontrol/host/viewer_page.h"

// Three seeds: a 200 reply whose body is a viewer page, a 401 reply with no body, and a type
// library text. The test feeds each input to all three parsers, so every seed reaches each reader.
std::vector<FuzzSeed> FuzzSeeds() {
    // One value spliced into both the codebase link and the script's assignment, so the two places
    // in the page agree.
    const std::string a = "192.168.1.20";
    const std::string page =
        "<html><head><title>KOVA Okarin 3.5</title>\n </head>\n <BODY><object ID=\"Connection1\"  width=\"0\" "
        "height=\"0\" classid=\"clsid:3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35\"CODEBASE=\"http://" +
        a + ":7741/Okarin.cab\" ></OBJECT> \n </BODY> \n <script language=\"VBScript\">\n Connection1.RemoteIPAddr = \"" +
        a + "\"  \n </script> </html>\n";
    // Line-oriented text: a library header, then a dispinterface and a coclass, each closed by
    // "end".
    const std::string typeLibrary =
        "library OKARINLib\nlibid {9D2B47F1-0C6A-4B39-8E52-71A4C3E9D0B8}\nversion 1.0\nlcid 0x0409\n"
        "dispinterface _DOkarin {C58F0E23-7A91-4D6C-B0E4-3F16D92A5C71} \"d\"\n  method AboutBox -552\n"
        "  property RemoteIPAddr 1 BSTR\nend\ncoclass Okarin {3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35} \"c\" control\n"
        "  default _DOkarin\nend\n";
    std::vector<FuzzSeed> seeds;
    // The reply heads end their lines with a bare "\n", and the 401 head is followed by nothing
    // after its blank line.
    for (const std::string& s : {"HTTP/1.0 200 OK\nServer: KOVA\nConnection: close\nLast-Modified: x\n\n" + page,
                                 std::string("HTTP/1.0 401 Unauthorized\nWWW-Authenticate: Basic realm=\"KOVA\"\n\n"),
                                 typeLibrary})
        seeds.emplace_back(s.begin(), s.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A view over the input with no copy and no terminating NUL, so the parsers must stay within
    // size.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Only when the bytes parse as a reply head is its body read as a page. An accepted page whose
    // address is neither a host name nor an address aborts, and the fuzzer reports it.
    if (const std::optional<okarin::PageReply> reply = okarin::ParsePageReply(bytes)) {
        const okarin::ViewerPageResult page = okarin::ParseViewerPage(reply->body);
        if (page.ok && !okarin::IsHostNameOrAddress(page.page.address)) std::abort();
    }
    // The whole input also goes straight to the page and type-library parsers. Their results are
    // dropped, so only crashes and memory errors count.
    okarin::ParseViewerPage(bytes);
    plat::com::ParseTypeLibrary(bytes);
    return 0;
}
