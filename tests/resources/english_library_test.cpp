// The English libraries serve each program from its own table and hold every id the programs'
// headers name (the programs give the same numbers other meanings); the server's own table
// holds every skin picture at the size its window needs.
#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"
#include "platform/resources/resource_id_list.h"
#include "resources/server/server_resources.h"

// Loads the English resource libraries through the language loader and checks four things: each
// program number gets its own library file, two programs keep different contents under the same
// ids, and every id in each program's name table resolves to the kind of resource its prefix
// names. The fourth is that pictures in the server's compiled-in data have the byte sizes their
// dimensions imply. English pins the system language to US English for exactly one load.
// ExpectEveryNamedId walks one extern array of name/header/value entries with its count and picks
// the lookup from the name prefix.
extern const plat::ResourceIdEntry kova_server_ids[];
extern const unsigned kova_server_idsCount;
extern const plat::ResourceIdEntry noticedesk_ids[];
extern const unsigned noticedesk_idsCount;
extern const plat::ResourceIdEntry zelt_remote_ids[];
extern const unsigned zelt_remote_idsCount;
extern const plat::ResourceIdEntry kova_viewer_ids[];
extern const unsigned kova_viewer_idsCount;
extern const plat::ResourceIdEntry okarin_ids[];
extern const unsigned okarin_idsCount;

namespace {

// The language hook is installed, used by one load and cleared with an empty function, so later
// tests see the real system language. The result is null when the loader finds no library for the
// program.
const plat::ResourceModule* English(int app) {
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(app, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    return m;
}

// Compares only the first strlen(prefix) characters, so "IDS_HELLO" matches "IDS_". "IDS_" does
// not match "ID_", because the third character differs.
bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// An id counts as present if any control of any dialog in the module's table carries it, so it
// need not belong to a particular dialog.
bool HasControl(const plat::ResourceModule& m, long id) {
    const plat::ResourceTable* t = m.table();
    for (uint32_t d = 0; d < t->dialogCount; ++d)
        for (uint32_t c = 0; c < t->dialogs[d].controlCount; ++c)
            if (t->dialogs[d].controls[c].id == id) return true;
    return false;
}

// Any item of any menu counts. The id is cast to the items' unsigned type, so a negative value
// would wrap to a large number and not match.
bool HasMenuCommand(const plat::ResourceModule& m, long id) {
    const plat::ResourceTable* t = m.table();
    for (uint32_t k = 0; k < t->menuCount; ++k)
        for (uint32_t i = 0; i < t->menus[k].itemCount; ++i)
            if (t->menus[k].items[i].id == static_cast<uint32_t>(id)) return true;
    return false;
}

TEST(EnglishLibrary, ServesEachProgramFromItsOwnTable) {
    const std::pair<int, const char*> programs[] = {
        {plat::kAppServer, "KovaEnglish.so"},
        {plat::kAppMonitor, "ZeltRemoteEnglish.so"},
        {plat::kAppNoticeDesk, "NoticeDeskEnglish.so"},
        {plat::kAppViewer, "KovaViewerEnglish.so"},
        {plat::kAppWebControl, "OkarinEnglish.so"},
    };
    for (const auto& [app, file] : programs) {
        const plat::ResourceModule* m = English(app);
        ASSERT_NE(m, nullptr) << app;
        // Only a substring of the loaded path is checked, so the library may sit anywhere as long
        // as its file name matches.
        EXPECT_NE(m->path().find(file), std::string::npos) << app << ": " << m->path();
    }
    // A program number with no English library must give null rather than another program's
    // library.
    EXPECT_EQ(English(514), nullptr);
}

// String 207 is the server's title but the client's refusal to connect; template 145 is the
// server's user page but the client's connection wait; template 163 the server's account
// dialog but the client's mailbox address lookup.
TEST(EnglishLibrary, TheServerAndTheClientGiveTheSameIdsTheirOwnMeanings) {
    const plat::ResourceModule* server = English(plat::kAppServer);
    const plat::ResourceModule* client = English(plat::kAppMonitor);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    // Two distinct modules: the client's strings and dialogs are not served from the server's
    // table.
    ASSERT_NE(server, client);
    EXPECT_EQ(server->String(207), "KOVA");
    EXPECT_NE(client->String(207), server->String(207));
    EXPECT_NE(client->String(207).find("address"), std::string::npos) << client->String(207);

    // Returns the dialog's control ids in template order, or an empty vector when the template is
    // missing, so a missing dialog fails the has() checks instead of dereferencing null.
    const auto controls = [](const plat::ResourceModule& m, uint32_t dialog) {
        std::vector<long> ids;
        const plat::DialogTemplate* d = m.FindDialog(dialog);
        if (d)
            for (uint32_t c = 0; c < d->controlCount; ++c) ids.push_back(d->controls[c].id);
        return ids;
    };
    const auto has = [](const std::vector<long>& ids, long id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // 145: the user list and its buttons on the server; the wait message and Cancel on the client.
    const auto server145 = controls(*server, 145), client145 = controls(*client, 145);
    EXPECT_TRUE(has(server145, 1017)) << "the user list";
    EXPECT_FALSE(has(client145, 1017));
    EXPECT_TRUE(has(client145, 1001)) << "the wait message";
    EXPECT_TRUE(has(client145, 2)) << "Cancel";
    // The client's wait dialog is smaller than the server's user page, though both live under 145.
    EXPECT_LT(client145.size(), server145.size());
    // 163: name, password, confirmation and the two rights on the server; mail server, mailbox
    // user and password on the client.
    const auto server163 = controls(*server, 163), client163 = controls(*client, 163);
    for (long id : {1004L, 1005L, 1008L, 1009L, 1010L}) EXPECT_TRUE(has(server163, id)) << id;
    // 1010 appears in both lists because each dialog reuses that control id. Only 1004 and 1011
    // tell the two templates apart, hence the two checks below.
    for (long id : {1010L, 1011L, 1002L}) EXPECT_TRUE(has(client163, id)) << id;
    EXPECT_FALSE(has(client163, 1004)) << "the client's mailbox dialog has no rights";
    EXPECT_FALSE(has(server163, 1011)) << "the server's account dialog has no mailbox user";
}

// The name prefix selects the check. Names with none of these prefixes are skipped without
// failing.
void ExpectEveryNamedId(int app, const plat::ResourceIdEntry* ids, unsigned count) {
    SCOPED_TRACE("application " + std::to_string(app));
    const plat::ResourceModule* m = English(app);
    ASSERT_NE(m, nullptr);
    // The server's own module is used for every program, so each program's IDP_ entries must exist
    // in the server's "Origin" data.
    const plat::ResourceModule& program = KovaServerResources();
    // An empty table would otherwise pass without checking anything.
    ASSERT_GT(count, 0u);
    for (unsigned i = 0; i < count; ++i) {
        const plat::ResourceIdEntry& e = ids[i];
        SCOPED_TRACE(std::string(e.header) + ": " + e.name);
        // Lookups by id take the unsigned value, while HasControl and HasMenuCommand take the
        // signed one.
        const auto id = static_cast<uint32_t>(e.value);
        if (StartsWith(e.name, "IDS_")) {
            EXPECT_FALSE(m->String(id).empty());
        } else if (StartsWith(e.name, "IDD_")) {
            EXPECT_NE(m->FindDialog(id), nullptr);
        } else if (StartsWith(e.name, "IDC_")) {
            EXPECT_TRUE(HasControl(*m, e.value));
        } else if (StartsWith(e.name, "IDR_")) {
            EXPECT_NE(m->FindMenu(id), nullptr);
        } else if (StartsWith(e.name, "ID_")) {
            EXPECT_TRUE(HasMenuCommand(*m, e.value));
        } else if (StartsWith(e.name, "IDI_")) {
            const plat::DataResource* d = m->FindData(plat::kIconType, id);
            ASSERT_NE(d, nullptr);
            // Three bytes per pixel with no padding: a 32 by 32 icon must hold 32*32*3 = 3072
            // bytes.
            EXPECT_EQ(d->size, static_cast<size_t>(d->width) * d->height * 3);
        } else if (StartsWith(e.name, "IDB_")) {
            const plat::DataResource* d = m->FindData(plat::kBitmapType, id);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->size, static_cast<size_t>(d->width) * d->height * 3);
        } else if (StartsWith(e.name, "IDP_")) {
            EXPECT_NE(program.FindData("Origin", id), nullptr);
        }
    }
}

TEST(EnglishLibrary, HoldsEveryNamedId) {
    ExpectEveryNamedId(plat::kAppServer, kova_server_ids, kova_server_idsCount);
    ExpectEveryNamedId(plat::kAppNoticeDesk, noticedesk_ids, noticedesk_idsCount);
    ExpectEveryNamedId(plat::kAppMonitor, zelt_remote_ids, zelt_remote_idsCount);
    ExpectEveryNamedId(plat::kAppViewer, kova_viewer_ids, kova_viewer_idsCount);
    ExpectEveryNamedId(plat::kAppWebControl, okarin_ids, okarin_idsCount);
}

TEST(EnglishLibrary, MenuOfTheDisplayCell) {
    const plat::ResourceModule* m = English(plat::kAppServer);
    ASSERT_NE(m, nullptr);
    const plat::MenuTemplate* menu = m->FindMenu(162);
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->itemCount, 5u);
    // At least five items: the first is a popup and every later item sits one level below it, so
    // the whole menu is one popup with its entries.
    EXPECT_TRUE(menu->items[0].flags & plat::kMenuPopup);
    for (uint32_t i = 1; i < menu->itemCount; ++i) EXPECT_EQ(menu->items[i].depth, 1);
}

// Button and slider pictures: size x states x 3 bytes, as the main window creates them.
TEST(ServerSkin, PictureSizes) {
    // w and h are one picture's size; pictures is how many state images are stored together under
    // the id.
    struct Pic {
        int id, w, h, pictures;
    };
    std::vector<Pic> pics = {{512, 800, 600, 1}, {198, 28, 27, 3}, {204, 28, 27, 3}, {206, 80, 22, 3},
                             {201, 88, 64, 3},   {203, 88, 64, 3}, {200, 88, 64, 3}, {202, 28, 26, 3},
                             {238, 28, 28, 3},   {490, 80, 21, 3}, {491, 80, 22, 3}, {501, 36, 26, 3},
                             {502, 36, 33, 3},   {503, 28, 35, 3}, {504, 36, 35, 3}, {505, 36, 27, 3},
                             {506, 36, 35, 3},   {507, 28, 35, 3}, {508, 36, 35, 3}, {509, 44, 42, 3},
                             {492, 40, 52, 3},   {511, 76, 11, 2}, {510, 12, 11, 2}};
    // Eight ids, 230 to 237, each with three 56 by 47 state pictures.
    for (int k = 0; k < 8; ++k) pics.push_back({230 + k, 56, 47, 3});
    // Sixteen ids, 182 to 197, each with three 28 by 20 state pictures.
    for (int c = 0; c < 16; ++c) pics.push_back({182 + c, 28, 20, 3});
    const plat::ResourceModule& program = KovaServerResources();
    for (const Pic& p : pics) {
        const plat::DataResource* d = program.FindData("origin", p.id);
        ASSERT_NE(d, nullptr) << p.id;
        // For {198, 28, 27, 3} that is 28*27*3*3 = 6804 bytes. For the 800 by 600 single picture
        // it is 1,440,000.
        EXPECT_EQ(d->size, static_cast<size_t>(p.w) * p.h * 3 * p.pictures) << p.id;
    }
}

}  // namespace
