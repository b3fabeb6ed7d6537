// Every modal goes through one hook: tests answer message boxes, file dialogs, menus and
// dialogs and read back what was shown; a modal nobody answers fails the test.
#include <gtest/gtest-spi.h>

#include <QtWidgets/QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/pictures.h"
#include "temp_dir.h"
#include "test_dialogs.h"
#include "ui_support.h"

namespace {

// A window that counts its end.
class Owner : public plat::Wnd {
public:
    // Counts OnDestroy calls; the tests expect exactly one, or none when Qt deletes the widget
    // itself.
    int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

// While a modal of `owner` runs (here: inside the hook, which runs the loop as the modal
// would), something destroys the owner.
class DestroyOwnerDuringModal : public plat::ModalHook {
public:
    explicit DestroyOwnerDuringModal(plat::Wnd& owner) : owner_(owner) {}
    std::vector<std::string> seen;
    bool ownerStillThere = false;

    // The first request destroys the owner from inside the modal; any later, nested request is
    // answered with IDOK at once.
    std::optional<plat::ModalReply> Answer(plat::ModalRequest& r) override {
        seen.push_back(plat::ModalKindName(r.kind));
        if (seen.size() > 1) return plat::ModalReply{plat::IDOK, {}};  // a nested one: answered
        EXPECT_TRUE(owner_.DestroyWindow());
        // Read right after DestroyWindow: the test expects the owner to still be a window while
        // its modal runs.
        ownerStillThere = owner_.IsWindow();
        // The modal ends as cancelled; the loop it runs keeps going until then.
        if (r.dialog) kova_test::ProcessEventsUntil([&] { return r.dialog->IsEnded(); });
        return plat::ModalReply{plat::IDOK, {}};  // too late to count
    }

private:
    plat::Wnd& owner_;
};

TEST(ModalLifetimes, DestroyingTheOwnerCancelsItsModalAndWaitsForIt) {
    ScopedTestDialogs dialogs;
    for (const char* kind : {"dialog", "message box"}) {
        SCOPED_TRACE(kind);
        Owner owner;
        ASSERT_TRUE(owner.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 200, 100}, nullptr, 0));
        DestroyOwnerDuringModal hook(owner);
        // The hook is installed for this pass only and removed before the "Again?" box.
        plat::SetModalHook(&hook);
        int result;
        if (std::string(kind) == "dialog") {
            plat::Dialog dlg(900, &owner);
            result = dlg.DoModal();
        } else {
            result = plat::MessageBox(&owner, "Sure?", "", plat::MB_YESNO);
        }
        plat::SetModalHook(nullptr);
        // The cancelled outcome is IDCANCEL for a dialog and IDNO for a yes/no box, whatever the
        // hook returned.
        EXPECT_EQ(result, std::string(kind) == "dialog" ? plat::IDCANCEL : plat::IDNO);
        EXPECT_TRUE(hook.ownerStillThere) << "the owner went while its modal ran";
        EXPECT_TRUE(owner.IsWindow());
        // The destruction is deferred: still a window, with the destroy pending.
        EXPECT_TRUE(owner.IsDestroyPending());
        // A modal asked for while the owner is going is not shown at all.
        EXPECT_EQ(plat::MessageBox(&owner, "Again?", "", plat::MB_OKCANCEL), plat::IDCANCEL);
        EXPECT_EQ(hook.seen.size(), 1u);
        // The deferred destroy runs from the event loop, and OnDestroy runs exactly once.
        EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return !owner.IsWindow(); }));
        EXPECT_EQ(owner.destroyed, 1);
    }
}

TEST(ModalLifetimes, WindowLearnsWhenQtDeletesItsWidget) {
    ScopedTestDialogs dialogs;
    Owner parent;
    ASSERT_TRUE(parent.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 200, 100}, nullptr, 0));
    Owner child;
    ASSERT_TRUE(child.CreateWnd("", plat::WS_CHILD | plat::WS_VISIBLE, {0, 0, 50, 20}, &parent, 7));
    plat::Dialog modeless(900);
    ASSERT_TRUE(modeless.Create(&parent));  // a window of its own, owned by the parent's widget
    // The widget is deleted behind the wrappers' backs, and each wrapper must notice.
    delete parent.widget();
    EXPECT_FALSE(parent.IsWindow());
    EXPECT_FALSE(child.IsWindow());
    EXPECT_FALSE(modeless.IsWindow());
    EXPECT_TRUE(modeless.IsEnded());
    EXPECT_EQ(modeless.Result(), plat::IDCANCEL);
    EXPECT_TRUE(parent.children().empty());
    // Nothing runs on the gone windows; calls on them do nothing.
    EXPECT_FALSE(child.DestroyWindow());
    EXPECT_FALSE(modeless.DestroyWindow());
    EXPECT_EQ(modeless.GetDlgItemText(1000), "");
    child.Invalidate();
    // Neither Owner's OnDestroy ran when Qt deleted the widgets.
    EXPECT_EQ(parent.destroyed + child.destroyed, 0);
}

TEST(MessageBoxes, AnsweredThroughTheHook) {
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    // Answers are matched in order: first message box 144, then id 0, the id a box built from
    // plain text carries.
    script.MessageBox(144, plat::IDYES).MessageBox(0, plat::IDOK);
    EXPECT_EQ(plat::MessageBoxById(nullptr, 144, 198, plat::MB_YESNO | plat::MB_ICONQUESTION), plat::IDYES);
    EXPECT_EQ(plat::MessageBox(nullptr, "Winsock error!!", "", plat::MB_OK | plat::MB_ICONSTOP), plat::IDOK);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].text, "Do you want to exit the program?");
    EXPECT_EQ(script.shown()[0].caption, "Exit");
    EXPECT_EQ(script.shown()[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION);
    // An empty caption is replaced by the default caption.
    EXPECT_EQ(script.shown()[1].caption, plat::kDefaultMessageBoxCaption);
}

TEST(SaveFileDialog, ExtensionAndOverwritePrompt) {
    kova_test::TempDir dir;
    kova_test::WriteWholeFile(dir.file("old.bmp"), "x");
    plat::FileDialogOptions o;
    o.defaultName = "2004-09-06 09-05-03(CH1)";
    o.defaultExt = "bmp";
    o.filter = "BMP Files (*.bmp)|*.bmp||";

    plat::ModalScript script;
    // "new" has no extension, so defaultExt is appended to give new.bmp.
    script.File(dir.file("new"));
    EXPECT_EQ(plat::RunFileDialog(nullptr, o), dir.file("new.bmp"));
    EXPECT_EQ(script.shown()[0].text, "2004-09-06 09-05-03(CH1).bmp") << "proposed name with its extension";

    // An existing file: "No" shows the dialog again, "Yes" takes it.
    script.File(dir.file("old.bmp")).MessageBox(0, plat::IDNO).File(dir.file("old")).MessageBox(0, plat::IDYES);
    EXPECT_EQ(plat::RunFileDialog(nullptr, o), dir.file("old.bmp"));
    EXPECT_EQ(script.shown()[2].text, "old.bmp already exists.\nDo you want to replace it?");
    EXPECT_EQ(script.pending(), 0u);

    // An empty reply means cancel and gives nullopt.
    script.File("");
    EXPECT_EQ(plat::RunFileDialog(nullptr, o), std::nullopt);
    EXPECT_EQ(plat::FilterToQt(o.filter), "BMP Files (*.bmp)");
    // Each name|pattern pair becomes "name (patterns)" with ';' turned into spaces, entries are
    // joined by ";;", and the trailing "||" ends the list.
    EXPECT_EQ(plat::FilterToQt("Pictures|*.bmp;*.jpg|All|*.*||"), "Pictures (*.bmp *.jpg);;All (*.*)");
}

TEST(PopupMenus, GrayAppendAndTrack) {
    kova_test::UseEnglishLibrary();
    auto menu = plat::Menu::Load(162);
    ASSERT_NE(menu, nullptr);
    plat::Menu* popup = menu->GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->EnableMenuItem(1094, false));
    // 1097 + 2 is 1099, appended as "CH3"; its id is the one the script picks below.
    popup->AppendMenu(1097 + 2, "CH3");
    EXPECT_EQ(popup->GetItemText(popup->GetItemCount() - 1), "CH3");

    plat::ModalScript script;
    // Both answers are for menu 162: 1099 is returned, while 1094 is grayed, so 0 comes back.
    script.Menu(162, 1099).Menu(162, 1094);
    EXPECT_EQ(popup->TrackPopupMenu({100, 100}, nullptr, true), 1099);
    EXPECT_EQ(popup->TrackPopupMenu({100, 100}, nullptr, true), 0) << "a grayed item cannot be chosen";
    // The first tracked menu's items are recorded with their grayed state.
    const auto& items = script.shown()[0].menuItems;
    auto find = [&](int id) { return std::find_if(items.begin(), items.end(), [id](auto& i) { return i.id == id; }); };
    ASSERT_NE(find(1094), items.end());
    EXPECT_TRUE(find(1094)->grayed);
    EXPECT_FALSE(find(1093)->grayed);
    EXPECT_NE(find(1099), items.end());
    EXPECT_EQ(plat::Menu::Load(4321), nullptr);
}

TEST(Pictures, SplashAndIconOfTheLibrary) {
    kova_test::UseEnglishLibrary();
    auto splash = plat::LoadBitmapResource(101);
    ASSERT_NE(splash, nullptr);
    EXPECT_GT(splash->width(), 200);
    EXPECT_EQ(plat::LoadBitmapResource(128), nullptr) << "128 is an icon, not a bitmap";
    plat::Dialog holder(100);
    ASSERT_TRUE(holder.Create());
    // 128 loads as an icon; 101 is a bitmap, so SetWindowIcon refuses it.
    EXPECT_TRUE(plat::SetWindowIcon(holder, 128));
    EXPECT_FALSE(holder.widget()->windowIcon().isNull());
    EXPECT_FALSE(plat::SetWindowIcon(holder, 101));
    holder.DestroyWindow();
}

// These helpers run under EXPECT_NONFATAL_FAILURE, which catches the failure each one is meant to
// raise.
void ShowUnansweredMessage() { plat::MessageBox(nullptr, "nobody answers", "Test", plat::MB_OK); }

void ShowUnansweredDialog() {
    ScopedTestDialogs dialogs;
    plat::Dialog dlg(900);
    // An unanswered dialog returns IDCANCEL and reports a failure instead of blocking.
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
}

void LeaveDialogOpen() {
    ScopedTestDialogs dialogs;
    plat::ModalScript script;
    // The answer callback does nothing, so the dialog is still open when it returns.
    script.Dialog(900, [](plat::Dialog&) {});
    plat::Dialog dlg(900);
    dlg.DoModal();
}

void QueueForAMessageThatNeverComes() {
    plat::ModalScript script;
    // The queued answer is never used; the failure comes when the script goes out of scope.
    script.MessageBox(7, plat::IDOK);
}

void QueueForADialogThatNeverComes() {
    plat::ModalScript script;
    script.Dialog(900, plat::IDOK);
}

void ShowAnotherMessageThanQueued() {
    plat::ModalScript script;
    // Answer 5 is queued, but the box shown below carries a different id.
    script.MessageBox(5, plat::IDNO);
    // A message box with another id is not the one expected: it stays unanswered.
    EXPECT_NONFATAL_FAILURE(plat::MessageBox(nullptr, "other", "", plat::MB_YESNO), "unanswered message box");
    EXPECT_EQ(script.pending(), 1u);
}

TEST(ModalHook, UnansweredModalsFailInsteadOfBlocking) {
    EXPECT_NONFATAL_FAILURE(ShowUnansweredMessage(), "unanswered message box 0 \"Test\": nobody answers");
    EXPECT_NONFATAL_FAILURE(ShowUnansweredDialog(), "unanswered dialog 900");
    EXPECT_NONFATAL_FAILURE(LeaveDialogOpen(), "dialog 900 still open after its answer");
}

TEST(ModalHook, AnswersAreTakenInOrderAndMustMatch) {
    // The answer for message box 5 is then left over, and its end says so.
    EXPECT_NONFATAL_FAILURE(ShowAnotherMessageThanQueued(), "message box 5, which never opened");
}

TEST(ModalHook, AnAnswerForAModalThatNeverOpensFails) {
    EXPECT_NONFATAL_FAILURE(QueueForAMessageThatNeverComes(), "message box 7, which never opened");
    EXPECT_NONFATAL_FAILURE(QueueForADialogThatNeverComes(), "dialog 900, which never opened");
}

}  // namespace
