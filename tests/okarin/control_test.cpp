// The control module in process: registration into the user's store, class objects, the
// lock count, the control's members (the viewer's modal run included) and start-up without
// a language library.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/property_page.h"
#include "platform/com/variant.h"
#include "platform/profile/registration_store.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/okarin.h"
#include "webcontrol/control/component_categories.h"
#include "webcontrol/control/okarin_app.h"
#include "webcontrol/control/okarin_ids.h"

using namespace plat::com;
using okarin::COkarinApp;

namespace {

// Module path that is expected under InprocServer32 and under the type library's platform key.
const std::string kModule = std::string(KOVA_PROGRAM_DIR) + "/Okarin.so";

COkarinApp::Options ModuleOptions() {
    COkarinApp::Options o;
    o.modulePath = kModule;
    o.folder = KOVA_PROGRAM_DIR;
    return o;
}

// Builders for the store key paths of the control, the property page, the type library and a
// category.
std::string Ctrl(const std::string& rest = {}) { return "CLSID\\" + GuidToString(okarin::kClsidOkarin) + rest; }
std::string Page(const std::string& rest = {}) { return "CLSID\\" + GuidToString(okarin::kClsidOkarinPropPage) + rest; }
std::string Lib(const std::string& rest = {}) { return "TypeLib\\" + GuidToString(okarin::kLibId) + rest; }
std::string Category(const GUID& g) { return "Component Categories\\" + GuidToString(g); }

// Gets the control's class factory, creates an IDispatch from it and releases the factory. The
// caller owns the one returned reference; the result is nullptr on failure.
IDispatch* CreateControl(COkarinApp& app) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(app.DllGetClassObject(okarin::kClsidOkarin, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IDispatch* control = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)), S_OK);
    factory->Release();
    return control;
}

// Returns 0 when the lookup fails; the failure is reported by EXPECT with the name.
DISPID IdOf(IDispatch* control, const char* name) {
    OLECHAR* names[1] = {const_cast<OLECHAR*>(name)};
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK) << name;
    return id;
}

// VariantClear frees the returned BSTR once it has been copied into the string.
std::string GetAddress(IDispatch* control) {
    VARIANT result;
    DISPPARAMS none{};
    EXPECT_EQ(control->Invoke(okarin::kDispidRemoteIPAddr, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    const std::string text = BstrToString(result.bstrVal);
    VariantClear(&result);
    return text;
}

// A property put needs the named argument DISPID_PROPERTYPUT, or the control refuses it. The BSTR
// is freed after the call.
HRESULT PutAddress(IDispatch* control, const std::string& address) {
    VARIANT arg;
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(address);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    const HRESULT hr = control->Invoke(okarin::kDispidRemoteIPAddr, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    VariantClear(&arg);
    return hr;
}

// StoreTest gives each test its own XDG_CONFIG_HOME, so every test starts with an empty
// registration store.
class ControlModuleTest : public kova_test::StoreTest {};

}  // namespace

TEST_F(ControlModuleTest, RegistersEveryKeyAndUnregistersAllButTheCategories) {
    COkarinApp app(ModuleOptions());
    ASSERT_EQ(app.DllRegisterServer(), S_OK);
    // Reads the same per-user store that DllRegisterServer wrote to.
    plat::RegistrationStore store;
    const std::string folder = KOVA_PROGRAM_DIR;
    struct Value {
        std::string key, name, value;
    };
    const Value expected[] = {
        {Ctrl(), "", "Okarin Control"},
        {Ctrl("\\InprocServer32"), "", kModule},
        {Ctrl("\\InprocServer32"), "ThreadingModel", "Apartment"},
        {Ctrl("\\ProgID"), "", "OKARIN.OkarinCtrl.1"},
        {Ctrl("\\Control"), "", ""},
        {Ctrl("\\MiscStatus\\1"), "", "131473"},
        {Ctrl("\\TypeLib"), "", "{9D2B47F1-0C6A-4B39-8E52-71A4C3E9D0B8}"},
        {Ctrl("\\Version"), "", "1.0"},
        {Ctrl("\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"), "", ""},
        {Ctrl("\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"), "", ""},
        {Page(), "", "Okarin Property Page"},
        {Page("\\InprocServer32"), "", kModule},
        {Page("\\InprocServer32"), "ThreadingModel", "Apartment"},
        {Page("\\ProgID"), "", "OKARIN.OkarinPropPage.1"},
        {"OKARIN.OkarinCtrl.1\\CLSID", "", "{3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35}"},
        {"OKARIN.OkarinPropPage.1\\CLSID", "", "{B1E7C5A0-48D2-4F93-A6C8-5E0B9D74F213}"},
        {Category(okarin::kCatidSafeForScripting), "409", "QDControl that are safely scriptable"},
        {Category(okarin::kCatidSafeForInitializing), "409", "QDControl safely initializable from persistent data"},
        {Lib("\\1.0"), "", "Okarin ActiveX Control module"},
        {Lib("\\1.0\\0\\linux64"), "", kModule},
        {Lib("\\1.0\\HELPDIR"), "", folder},
    };
    // A missing value is reported with its key and name; only a present value is compared.
    for (const Value& v : expected) {
        const std::optional<std::string> got = store.GetValue(v.key, v.name);
        EXPECT_TRUE(got) << v.key << " " << v.name;
        if (got) EXPECT_EQ(*got, v.value) << v.key << " " << v.name;
    }

    // Unregistering with the automation library's function missing still succeeds.
    COkarinApp::Options options = ModuleOptions();
    // Every lookup in the automation library finds nothing.
    options.findAutomationFunction = [](const char*) -> void* { return nullptr; };
    COkarinApp without(options);
    ASSERT_EQ(without.DllUnregisterServer(), S_OK);
    for (const std::string& key : {Ctrl(), Page(), Lib(), std::string("OKARIN.OkarinCtrl.1"), std::string("OKARIN.OkarinPropPage.1")})
        EXPECT_FALSE(store.KeyExists(key)) << key;
    // rfind(prefix, 0) == 0 is a prefix test: every key that remains must belong to the
    // categories.
    for (const std::string& key : store.Keys()) EXPECT_EQ(key.rfind("Component Categories\\", 0), 0u) << key;
    // The category descriptions survive unregistering.
    EXPECT_EQ(store.GetValue(Category(okarin::kCatidSafeForScripting), "409"), "QDControl that are safely scriptable");
}

TEST_F(ControlModuleTest, DamagedTypeLibraryFailsRegistrationWithItsCode) {
    // Three damaged texts: an empty one, one with only the library line, and one with an unusable
    // libid.
    for (const std::string text : {"", "library OKARINLib\n", "libid nonsense\n"}) {
        COkarinApp::Options options = ModuleOptions();
        options.typeLibraryText = text;
        COkarinApp app(options);
        EXPECT_EQ(app.DllRegisterServer(), SELFREG_E_TYPELIB) << text;
        // Pins the numeric value of the code as well as its name.
        EXPECT_EQ(static_cast<uint32_t>(SELFREG_E_TYPELIB), 0x80040200u);
    }
}

TEST_F(ControlModuleTest, CategoryDescriptionsAreCutTo127Bytes) {
    plat::RegistrationStore store;
    const GUID cat = okarin::kCatidSafeForScripting;
    struct Case {
        std::string description, stored;
    };
    const std::string e = "\xc3\xa9";  // two bytes
    const Case cases[] = {
        {std::string(127, 'a'), std::string(127, 'a')},
        {std::string(200, 'b'), std::string(127, 'b')},
        {std::string(126, 'c') + e, std::string(126, 'c')},  // never half a character
        {"short", "short"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(okarin::CreateComponentCategory(store, cat, c.description), S_OK);
        EXPECT_EQ(store.GetValue(Category(cat), "409"), c.stored);
    }
}

TEST_F(ControlModuleTest, ClassObjectsAndTheLockCount) {
    COkarinApp app(ModuleOptions());
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);
    // Preset to non-null, so the test shows that a failed lookup clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    const GUID unknown = *GuidFromString("{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(app.DllGetClassObject(unknown, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    IClassFactory* page = nullptr;
    ASSERT_EQ(app.DllGetClassObject(okarin::kClsidOkarinPropPage, IID_IClassFactory, reinterpret_cast<void**>(&page)), S_OK);
    // S_FALSE means the module cannot be unloaded yet.
    EXPECT_EQ(app.DllCanUnloadNow(), S_FALSE);  // a factory lives
    IPropertyPage* pageObject = nullptr;
    ASSERT_EQ(page->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&pageObject)), S_OK);
    page->Release();
    EXPECT_EQ(app.DllCanUnloadNow(), S_FALSE);  // the page lives
    pageObject->Release();
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);

    IDispatch* control = CreateControl(app);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(app.DllCanUnloadNow(), S_FALSE);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(app.DllGetClassObject(okarin::kClsidOkarin, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The lock keeps the module loaded after both the factory and the control are released;
    // LockServer(0) below lets it go.
    factory->LockServer(1);
    factory->Release();
    control->Release();
    EXPECT_EQ(app.DllCanUnloadNow(), S_FALSE);  // the server lock holds it
    ASSERT_EQ(app.DllGetClassObject(okarin::kClsidOkarin, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    factory->LockServer(0);
    factory->Release();
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);
}

TEST_F(ControlModuleTest, MembersByNameAndAddressReadsEmpty) {
    COkarinApp app(ModuleOptions());
    IDispatch* control = CreateControl(app);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(IdOf(control, "RemoteIPAddr"), 1);
    // Names are matched without regard to case.
    EXPECT_EQ(IdOf(control, "remoteipaddr"), 1);
    // -552 is the standard DISPID_ABOUTBOX.
    EXPECT_EQ(IdOf(control, "AboutBox"), -552);
    OLECHAR* names[1] = {const_cast<OLECHAR*>("Codebase")};
    DISPID id = 0;
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(GetAddress(control), "");

    // A put with a number, or without the property-put argument, is refused unrun.
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 5;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS wrongType{&number, &named, 1, 1};
    // A number where a string is expected is refused with a type mismatch.
    EXPECT_EQ(control->Invoke(1, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &wrongType, nullptr, nullptr, nullptr), DISP_E_TYPEMISMATCH);
    DISPPARAMS unnamed{&number, nullptr, 1, 0};
    // Without the named DISPID_PROPERTYPUT argument, the argument count is refused.
    EXPECT_EQ(control->Invoke(1, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
    DISPPARAMS none{};
    // DISPID 7 is not a member of the control.
    EXPECT_EQ(control->Invoke(7, IID_NULL, 0x409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    control->Release();
}

TEST_F(ControlModuleTest, PutRunsTheViewerUntilTheUserClosesIt) {
    COkarinApp app(ModuleOptions());
    IDispatch* control = CreateControl(app);
    ASSERT_NE(control, nullptr);
    bool returned = false;
    bool sawViewer = false;
    std::string shownText;
    // The zero-delay timer fires once the event loop runs, which happens inside the viewer's modal
    // run started by PutAddress. `returned` is still false there, which proves the put has not yet
    // returned.
    QTimer::singleShot(0, [&] {
        QWidget* viewer = QApplication::activeModalWidget();
        ASSERT_NE(viewer, nullptr);
        sawViewer = viewer->objectName() == "OkarinViewer" && !returned;
        shownText = viewer->findChild<QLabel*>("ServerAddress")->text().toStdString();
        // Closing the viewer ends its modal run and lets PutAddress return.
        QTest::mouseClick(viewer->findChild<QPushButton*>("Close"), Qt::LeftButton);
    });
    EXPECT_EQ(PutAddress(control, "192.168.7.9"), S_OK);
    returned = true;
    EXPECT_TRUE(sawViewer);
    EXPECT_EQ(shownText, "Server: 192.168.7.9");
    EXPECT_EQ(GetAddress(control), "");  // the control keeps nothing of the address
    control->Release();
    // Once the control's last reference is released, the module can unload.
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);
}

TEST_F(ControlModuleTest, AboutBoxAndPropertyPageRunTheirTemplates) {
    COkarinApp app(ModuleOptions());
    IDispatch* control = CreateControl(app);
    ASSERT_NE(control, nullptr);
    plat::ModalScript script;
    // Queues the answer 1 for the about box that DISPID_ABOUTBOX opens.
    script.Dialog(okarin::IDD_ABOUTBOX_OKARIN, 1);
    DISPPARAMS none{};
    EXPECT_EQ(control->Invoke(DISPID_ABOUTBOX, IID_NULL, 0x409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);

    ISpecifyPropertyPages* specify = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)), S_OK);
    CAUUID pages;
    ASSERT_EQ(specify->GetPages(&pages), S_OK);
    specify->Release();
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_TRUE(pages.pElems[0] == okarin::kClsidOkarinPropPage);
    // The caller frees the array with CoTaskMemFree; the page title below is freed the same way.
    CoTaskMemFree(pages.pElems);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(app.DllGetClassObject(okarin::kClsidOkarinPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPropertyPage* page = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
    factory->Release();
    PROPPAGEINFO info;
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, "General");
    CoTaskMemFree(info.pszTitle);
    script.Dialog(okarin::IDD_PROPPAGE_OKARIN, 1);
    IUnknown* objects[1] = {control};
    EXPECT_EQ(page->SetObjects(1, objects), S_OK);
    // Activate runs the page's dialog, answered by the script entry queued at 803.
    EXPECT_EQ(page->Activate(nullptr, nullptr, 1), S_OK);
    page->Release();
    control->Release();
    // Both templates were shown, in the order they were run.
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].id, static_cast<uint32_t>(okarin::IDD_ABOUTBOX_OKARIN));
    EXPECT_EQ(script.shown()[1].id, static_cast<uint32_t>(okarin::IDD_PROPPAGE_OKARIN));
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);
}

TEST_F(ControlModuleTest, WithoutLanguageLibraryTellsOnceAndRefusesToLoad) {
    kova_test::TempDir empty;
    COkarinApp::Options options = ModuleOptions();
    // An empty folder, so the language library is not found.
    options.folder = empty.path();
    COkarinApp app(options);
    plat::ModalScript script;
    // A single answer is queued, though three calls below fail.
    script.MessageBox(0, 1);
    void* object = nullptr;
    EXPECT_EQ(app.DllGetClassObject(okarin::kClsidOkarin, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(app.DllRegisterServer(), E_UNEXPECTED);
    EXPECT_EQ(app.DllGetClassObject(okarin::kClsidOkarinPropPage, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    // The failure is reported only once, across all three calls.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "Load Resource DLL Failed");
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);
    // Nothing was written to the store.
    EXPECT_TRUE(plat::RegistrationStore().Keys().empty());
}

// A caller that knows only the component layout (a table of plain functions taking the
// object first) reaches the same members: the interfaces carry no slots of their own, such
// as a virtual destructor's, in front of them.
TEST_F(ControlModuleTest, InterfaceTablesHaveTheComponentLayout) {
    COkarinApp app(ModuleOptions());
    IDispatch* control = CreateControl(app);
    ASSERT_NE(control, nullptr);
    using QueryInterfaceFn = HRESULT (*)(void*, const IID*, void**);
    using CountFn = ULONG (*)(void*);
    using GetIDsOfNamesFn = HRESULT (*)(void*, const IID*, OLECHAR**, uint32_t, LCID, DISPID*);
    // The first pointer-sized word of the object is the address of its function table.
    void** table = *reinterpret_cast<void***>(control);

    void* unknown = nullptr;
    ASSERT_EQ(reinterpret_cast<QueryInterfaceFn>(table[0])(control, &IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(control));
    // Slot 1 is AddRef. It returns 3: one reference from creation, one from the query and one from
    // this call.
    EXPECT_EQ(reinterpret_cast<CountFn>(table[1])(control), 3u);  // created, queried, this
    // Slot 2 is Release.
    EXPECT_EQ(reinterpret_cast<CountFn>(table[2])(control), 2u);
    EXPECT_EQ(reinterpret_cast<CountFn>(table[2])(control), 1u);
    OLECHAR* names[1] = {const_cast<OLECHAR*>("AboutBox")};
    DISPID id = 0;
    // Slot 5 is GetIDsOfNames: IUnknown fills slots 0–2, then IDispatch's GetTypeInfoCount and
    // GetTypeInfo take 3 and 4.
    EXPECT_EQ(reinterpret_cast<GetIDsOfNamesFn>(table[5])(control, &IID_NULL, names, 1, 0x409, &id), S_OK);
    EXPECT_EQ(id, DISPID_ABOUTBOX);
    // The last Release brings the count to 0, so the module can unload.
    EXPECT_EQ(reinterpret_cast<CountFn>(table[2])(control), 0u);
    EXPECT_EQ(app.DllCanUnloadNow(), S_OK);
}
