/*
 * Starts the viewer step by step and tears it down again. InitInstance loads the language library
 * and resources, registers the recording file type and reads the file to open. It then takes the
 * single-instance guard in the profile folder before any window exists, and a second start asks
 * the first to raise its window and stops. The raise and close watches are set up before the main
 * window and look it up through m_pMainWindow each time they fire. ExitInstance, which the
 * destructor also runs, releases everything, with the watches and the guard last.
 */
#include "viewer/app/viewer_app.h"

#include <cstdio>

#include <QtCore/QCoreApplication>

#include "platform/base/folders.h"
#include "platform/base/single_instance.h"
#include "platform/loop/fd_watch.h"
#include "platform/profile/file_association.h"
#include "platform/profile/profile.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/message_box.h"
#include "platform/ui/program_watches.h"
#include "platform/ui/virtual_keys.h"
#include "resources/ids/kova_viewer.h"
#include "resources/viewer/viewer_resources.h"
#include "viewer/window/viewer_wnd.h"

CViewerApp::CViewerApp() = default;

// After a caller's own ExitInstance only empty pointers are left, so this second run does nothing
// more.
CViewerApp::~CViewerApp() { ExitInstance(); }

bool CViewerApp::FileToOpen(const std::vector<std::string>& args, std::string* path) {
    // One plain argument only: {"day.qdr"} gives true, while {}, {""}, {"-x"} or two arguments
    // give false and leave *path untouched.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return false;
    *path = args[0];
    return true;
}

void CViewerApp::RegisterFileType(const std::string& program) {
    plat::FileAssociation a;
    a.mimeType = kMimeType;
    a.extension = "qdr";
    a.description = "Recorded video day file";
    a.entryName = "kova-viewer";
    a.programName = "KOVAViewer";
    a.program = program;
    // The viewer starts as well without it: a failure is only told.
    if (plat::RegisterFileAssociation(a) == plat::AssociationWrite::kFailed)
        std::fprintf(stderr, "KOVAViewer: the file type of recordings could not be registered\n");
}

bool CViewerApp::InitInstance(const std::string& languageFolder, const std::string& program,
                              const std::vector<std::string>& args) {
    if (!plat::LoadLanguageResourceDll(plat::kAppViewer, languageFolder)) return false;
    plat::SetProgramResources(&KovaViewerResources());
    RegisterFileType(program);
    m_settings.openFile = FileToOpen(args, &m_settings.fileToOpen);

    // The viewer keeps no files but its profile: the guard lies there, where it can always
    // be written, rather than in a program folder that may be read only.
    const std::string profileFolder = plat::Profile(ViewerSettings::kProfileKey).folder();
    plat::MakePrivateFolders(profileFolder);
    m_pInstance = std::make_unique<plat::SingleInstance>(kInstanceName, profileFolder);
    // The pointer is reset before returning, so ExitInstance finds no guard to release.
    if (m_pInstance->NoGuard()) {
        std::fprintf(stderr, "KOVAViewer cannot make sure that it runs only once (%s), so it does not start.\n",
                     m_pInstance->Problem().c_str());
        m_pInstance.reset();
        return false;
    }
    if (!m_pInstance->IsFirst()) {
        m_pInstance->AskFirstToRaise();
        plat::MessageBoxById(nullptr, kova_viewer::IDS_ALREADY_RUNNING, 0, plat::MB_OK | plat::MB_ICONSTOP);
        m_pInstance.reset();
        return false;
    }
    // Raise requests can arrive before the main window is made further down, so the handler checks
    // for a missing or destroyed window.
    m_pRaiseWatch = plat::WatchRaiseRequests(*m_pInstance, [this] {
        if (!m_pMainWindow || !m_pMainWindow->IsWindow()) return;
        m_pMainWindow->ShowWindow(plat::SW_RESTORE);
        m_pMainWindow->BringToFront();
    });
    // The handler returns false when there is no window yet or it is already gone, and true once
    // it has destroyed one.
    m_pCloseWatch = std::make_unique<plat::CloseRequestWatch>([this] {
        if (!m_pMainWindow || !m_pMainWindow->IsWindow()) return false;
        m_pMainWindow->DestroyWindow();
        return true;
    });

    m_settings.Load(plat::Profile(ViewerSettings::kProfileKey));
    // The window's callback quits the Qt event loop.
    m_pMainWindow = std::make_unique<CZARViewerWnd>(m_settings, [] { QCoreApplication::quit(); });
    if (!m_pMainWindow->CreateViewer(plat::LoadResString(kova_viewer::IDS_WINDOW_TITLE))) {
        m_pMainWindow.reset();
        return false;
    }
    m_pMainWindow->UpdateWindow();
    m_pMainWindow->ShowWindow(plat::SW_RESTORE);
    // F1 to F7 do nothing in the viewer: their first press is kept from every window.
    m_pKeys = std::make_unique<plat::KeyFilter>([](const plat::KeyEvent& key) {
        return key.pressed && !key.autoRepeat && key.vk >= plat::VK_F1 && key.vk <= plat::VK_F7;
    });
    return true;
}

// The key filter goes first, then the window, then the watches that look for the window, and the
// single-instance guard goes last because the raise watch was made from it.
int CViewerApp::ExitInstance() {
    m_pKeys.reset();
    if (m_pMainWindow && m_pMainWindow->IsWindow()) m_pMainWindow->DestroyWindow();
    m_pMainWindow.reset();
    m_pCloseWatch.reset();
    m_pRaiseWatch.reset();
    m_pInstance.reset();
    return 0;
}
