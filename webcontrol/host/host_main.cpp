// The host of the browser control: it opens a recording server's viewer page (from the
// server's web port, or from a file) and creates the control the page names with the
// server's address, which runs the viewer. It never fetches or runs the page's CODEBASE.
//
//   OkarinHost <server>            the page of <server>'s web port (80 + KOVA_PORT_OFFSET)
//   OkarinHost --page <file>       a saved page
//   OkarinHost --properties        the control's property page
//   OkarinHost --about             the control's About box
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/base/ports.h"
#include "platform/com/guid.h"
#include "platform/profile/registration_store.h"
#include "platform/ui/program_start.h"
#include "webcontrol/host/control_host.h"
#include "webcontrol/host/credentials_dialog.h"
#include "webcontrol/host/host_closer.h"
#include "webcontrol/host/page_fetch.h"
#include "webcontrol/host/viewer_page.h"

namespace {

// The control class the server's page names; the property page and About box open it.
const char kControlClass[] = "{3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35}";

int Fail(const std::string& what) {
    std::fprintf(stderr, "OkarinHost: %s\n", what.c_str());
    return 1;
}

int Usage() {
    std::fprintf(stderr, "usage: OkarinHost <server> | --page <file> | --properties | --about\n");
    return 2;
}

std::optional<std::string> ReadPageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (in && text.size() <= okarin::kMaxViewerPageBytes) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    plat::ProgramMain program(argc, argv);
    // Ctrl-C and SIGTERM close the open windows as their own closes do, so the control ends
    // its connections and files and the host exits as after the close button; a request
    // before any window opens ends the host at the first step it reaches.
    okarin::HostCloser closer;
    plat::ProgramStart start;
    start.WatchCloseRequests([&closer] { return closer.Request(); });
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3) return Usage();
    const std::string first = args[1].toStdString();

    plat::RegistrationStore store;
    okarin::ControlHost host(store);
    std::string problem;

    if (first == "--properties" || first == "--about") {
        if (args.size() != 2) return Usage();
        if (!host.Create(*plat::com::GuidFromString(kControlClass), &problem)) return Fail(problem);
        const plat::com::HRESULT hr = first == "--about" ? host.CallMethod("AboutBox") : host.ShowPropertyPage();
        host.Close();
        return plat::com::SUCCEEDED(hr) ? 0 : Fail("the control refused");
    }

    std::string page;
    if (first == "--page") {
        if (args.size() != 3) return Usage();
        const std::optional<std::string> text = ReadPageFile(args[2].toStdString());
        if (!text) return Fail("cannot read " + args[2].toStdString());
        page = *text;
    } else {
        if (args.size() != 2) return Usage();
        const okarin::FetchOutcome fetched =
            okarin::FetchViewerPage(first, plat::PortNumber(80), okarin::AskForCredentials);
        if (!fetched.ok) return closer.requested() ? 0 : Fail(fetched.problem);
        page = fetched.page;
    }
    if (closer.requested()) return 0;
    const okarin::ViewerPageResult parsed = okarin::ParseViewerPage(page);
    if (!parsed.ok) return Fail("the page is refused: " + parsed.problem);
    if (!host.Create(parsed.page.classId, &problem)) return Fail(problem);
    const plat::com::HRESULT hr = host.PutString("RemoteIPAddr", parsed.page.address);
    host.Close();
    return plat::com::SUCCEEDED(hr) ? 0 : Fail("the control refused the server's address");
}
