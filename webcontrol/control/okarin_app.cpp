/*
 * Holds the module-wide state of an in-process COM server behind its exported entry points.
 * Registration, unregistration and DllGetClassObject first run EnsureInitialised, which loads the
 * language resources once. Registration then writes the type library, both classes and the
 * category marks to the registration store, and DllGetClassObject hands out a ClassFactory for
 * either class. Each ClassFactory raises the lock count in locks_ while it lives, and
 * DllCanUnloadNow answers from that count. TheApp gives the one instance, set up from the module's
 * own path.
 */
#include "webcontrol/control/okarin_app.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>

#include "platform/base/folders.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"
#include "platform/profile/registration_store.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/message_box.h"
#include "resources/ids/okarin.h"
#include "webcontrol/control/class_factory.h"
#include "webcontrol/control/component_categories.h"
#include "webcontrol/control/okarin_ctrl.h"
#include "webcontrol/control/okarin_ids.h"
#include "webcontrol/control/okarin_prop_page.h"

extern const plat::ResourceTable okarin_module_resource_table;

namespace okarin {

using namespace plat::com;

namespace {

using UnRegisterTypeLibFn = HRESULT (*)(const GUID*, uint16_t, uint16_t, LCID, int);
constexpr int kSysKindThisPlatform = 3;

// Returns null when the layer is not loaded or lacks the name. RTLD_NOLOAD adds a reference only
// to a library that is already loaded, and dlclose drops just that reference.
void* FindInComponentLayer(const char* name) {
    // The layer is loaded already (this module links it); look it up without a second load.
    void* layer = dlopen("libkova_com.so", RTLD_LAZY | RTLD_NOLOAD);
    if (!layer) return nullptr;
    void* fn = dlsym(layer, name);
    dlclose(layer);
    return fn;
}

// Example: "/a/mod.so" gives "/a/mod", while "/a/b.c/mod" stays whole because its last dot comes
// before the last slash.
std::string WithoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

}  // namespace

COkarinApp::COkarinApp(Options options) : options_(std::move(options)) {
    // With no lookup given, functions are searched for in the component layer.
    if (!options_.findAutomationFunction) options_.findAutomationFunction = FindInComponentLayer;
}

COkarinApp::~COkarinApp() { ExitInstance(); }

// call_once runs InitInstance at most once even across threads. A false result is kept, so later
// calls fail without trying again.
bool COkarinApp::EnsureInitialised() {
    std::call_once(once_, [this] { initialised_ = InitInstance(); });
    return initialised_;
}

bool COkarinApp::InitInstance() {
    // Without language resources a message box with no parent reports the failure, and
    // initialisation fails.
    language_ = plat::LoadLanguageResourceDll(plat::kAppWebControl, options_.folder);
    if (!language_) {
        plat::MessageBox(nullptr, kLoadResourceFailedText, {}, plat::MB_OK);
        return false;
    }
    return true;
}

void COkarinApp::ExitInstance() {
    // Language libraries stay loaded for the life of the process (the loader's rule), so
    // there is nothing to free; the module's bookkeeping ends with the object.
    language_ = nullptr;
}

// Looks in order at the text set in the options, then the module's embedded resource, and only
// with allowFile at the .tlb file beside the module. An empty file gives an empty string rather
// than nullopt.
std::optional<std::string> COkarinApp::TypeLibraryText(bool allowFile) const {
    if (options_.typeLibraryText) return options_.typeLibraryText;
    const plat::ResourceModule module(&okarin_module_resource_table);
    if (const plat::DataResource* data = module.FindData(kTypeLibraryType, 1))
        return std::string(reinterpret_cast<const char*>(data->data), data->size);
    if (!allowFile) return std::nullopt;
    std::ifstream in(WithoutExtension(options_.modulePath) + ".tlb", std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    // The size is checked before each 4096-byte chunk, so the text can end up to one chunk longer
    // than kMaxTypeLibraryText.
    while (in && text.size() <= kMaxTypeLibraryText) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    return text;
}

// Names come from the language resources and are empty when none are loaded. The && chain stops at
// the first failed write, and writes already made stay in place.
HRESULT COkarinApp::RegisterClasses(plat::RegistrationStore& store) {
    const std::string typeName = language_ ? language_->String(IDS_OKARIN) : std::string();
    const std::string pageName = language_ ? language_->String(IDS_OKARIN_PPG) : std::string();
    const std::string ctrl = "CLSID\\" + GuidToString(kClsidOkarin);
    const std::string page = "CLSID\\" + GuidToString(kClsidOkarinPropPage);
    const bool ok =
        store.SetValue(ctrl, {}, typeName) &&
        store.SetValue(ctrl + "\\InprocServer32", {}, options_.modulePath) &&
        store.SetValue(ctrl + "\\InprocServer32", "ThreadingModel", "Apartment") &&
        store.SetValue(ctrl + "\\ProgID", {}, kProgIdCtrl) &&
        store.CreateKey(ctrl + "\\Control") &&
        store.SetValue(ctrl + "\\ToolboxBitmap32", {}, options_.modulePath + ", " + std::to_string(kToolboxBitmap)) &&
        store.SetValue(ctrl + "\\MiscStatus", {}, "0") &&
        store.SetValue(ctrl + "\\MiscStatus\\1", {}, std::to_string(kMiscStatus)) &&
        store.SetValue(ctrl + "\\TypeLib", {}, GuidToString(kLibId)) &&
        store.SetValue(ctrl + "\\Version", {}, "1.0") &&
        store.SetValue(kProgIdCtrl, {}, typeName) &&
        store.SetValue(std::string(kProgIdCtrl) + "\\CLSID", {}, GuidToString(kClsidOkarin)) &&
        store.SetValue(page, {}, pageName) &&
        store.SetValue(page + "\\InprocServer32", {}, options_.modulePath) &&
        store.SetValue(page + "\\InprocServer32", "ThreadingModel", "Apartment") &&
        store.SetValue(page + "\\ProgID", {}, kProgIdPropPage) &&
        store.SetValue(kProgIdPropPage, {}, pageName) &&
        store.SetValue(std::string(kProgIdPropPage) + "\\CLSID", {}, GuidToString(kClsidOkarinPropPage));
    return ok ? S_OK : E_FAIL;
}

// The first type library comes only from the options or the embedded resource. If it fails,
// SELFREG_E_TYPELIB is returned before any class key is written. A failed class or category step
// returns SELFREG_E_CLASS.
HRESULT COkarinApp::DllRegisterServer() {
    if (!EnsureInitialised()) return E_UNEXPECTED;
    plat::RegistrationStore store;
    const std::string folder = plat::ParentFolder(options_.modulePath);

    const std::optional<std::string> text = TypeLibraryText(false);
    const std::optional<TypeLibrary> library = text ? ParseTypeLibrary(*text) : std::nullopt;
    if (!library || FAILED(RegisterTypeLibrary(store, *library, options_.modulePath, folder)))
        return SELFREG_E_TYPELIB;
    if (FAILED(RegisterClasses(store))) return SELFREG_E_CLASS;
    if (FAILED(CreateComponentCategory(store, kCatidSafeForScripting, kSafeForScriptingText)) ||
        FAILED(CreateComponentCategory(store, kCatidSafeForInitializing, kSafeForInitializingText)))
        return SELFREG_E_CLASS;
    if (FAILED(RegisterCLSIDInCategory(store, kClsidOkarin, kCatidSafeForScripting)) ||
        FAILED(RegisterCLSIDInCategory(store, kClsidOkarin, kCatidSafeForInitializing)))
        return SELFREG_E_CLASS;

    // Once more from the module file itself (or the .tlb beside it), with its folder as help
    // folder: this registration's result is the answer.
    const std::optional<std::string> fileText = TypeLibraryText(true);
    const std::optional<TypeLibrary> fileLibrary = fileText ? ParseTypeLibrary(*fileText) : std::nullopt;
    if (!fileLibrary) return SELFREG_E_TYPELIB;
    return RegisterTypeLibrary(store, *fileLibrary, options_.modulePath, folder);
}

HRESULT COkarinApp::DllUnregisterServer() {
    if (!EnsureInitialised()) return E_UNEXPECTED;
    plat::RegistrationStore store;
    // A failure here returns before any key is deleted.
    if (FAILED(::UnRegisterTypeLib(&kLibId, 1, 0, kCategoryLocale, kSysKindThisPlatform))) return SELFREG_E_TYPELIB;
    if (!store.DeleteTree("CLSID\\" + GuidToString(kClsidOkarin)) ||
        !store.DeleteTree("CLSID\\" + GuidToString(kClsidOkarinPropPage)) || !store.DeleteTree(kProgIdCtrl) ||
        !store.DeleteTree(kProgIdPropPage))
        return SELFREG_E_CLASS;
    // The categories stay: other controls may implement them too.
    if (auto fn = reinterpret_cast<UnRegisterTypeLibFn>(options_.findAutomationFunction("UnRegisterTypeLib")))
        fn(&kLibId, 1, 0, kCategoryLocale, kSysKindThisPlatform);
    return S_OK;
}

// A new factory starts with one reference. QueryInterface adds one on success, and Release drops
// the first, so on failure the factory deletes itself and unlocks. Any other CLSID leaves object
// null.
HRESULT COkarinApp::DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!EnsureInitialised()) return CLASS_E_CLASSNOTAVAILABLE;
    IClassFactory* factory = nullptr;
    if (clsid == kClsidOkarin)
        factory = new ClassFactory<COkarinCtrl>(*this);
    else if (clsid == kClsidOkarinPropPage)
        factory = new ClassFactory<COkarinPropPage>(*this);
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

// The module may be unloaded only while no lock is held.
HRESULT COkarinApp::DllCanUnloadNow() { return locks_.Count() == 0 ? S_OK : S_FALSE; }

// The static is built on the first call, once even across threads. modulePath stays empty when
// dladdr cannot name the file holding TheApp.
COkarinApp& TheApp() {
    // An object of the module itself, not of the heap: unloading the module ends it.
    static COkarinApp app([] {
        COkarinApp::Options options;
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&TheApp), &info) && info.dli_fname)
            options.modulePath = info.dli_fname;
        options.folder = plat::ModuleFolder(reinterpret_cast<const void*>(&TheApp));
        return options;
    }());
    return app;
}

}  // namespace okarin
