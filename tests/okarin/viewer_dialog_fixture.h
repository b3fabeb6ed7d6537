#pragma once
// The viewer dialog run modally as the control runs it, its session's connections scripted
// peers the test answers, and the clicks a person gives it: on its skin buttons, on the
// buttons of the dialogs it opens, and replies that give a channel its picture.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "tests/okarin/dialog_click.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "webcontrol/viewer/session/video_link.h"
#include "webcontrol/viewer/viewer_dlg.h"

extern const plat::ResourceTable okarin_test_resources;

namespace okarin_test {

// The dialog's connections, made by the scripted host.
class ScriptedViewerLinks : public okarin::LinkMaker {
public:
    std::unique_ptr<okarin::Link> MakeLink(okarin::LinkEvents* events) override { return host.MakeLink(events); }
    FakeSessionHost host;
};

class ViewerDialogFixture : public ::testing::Test {
protected:
    explicit ViewerDialogFixture(std::string profileKey) : profileKey_(std::move(profileKey)) {}
    void SetUp() override {
        module_ = std::make_unique<plat::ResourceModule>(&okarin_test_resources);
        plat::SetResourceHandle(module_.get());
    }
    void TearDown() override { plat::SetResourceHandle(nullptr); }

    // Runs the viewer modally; `act` drives it, then its close button ends it. `nested` adds
    // the answers of the modals the viewer opens.
    void RunViewer(plat::ModalScript& script, const std::function<void(okarin::CViewerDlg&)>& act,
                   const std::function<void(plat::ModalScript&)>& nested = {}) {
        script.Dialog(201, [&](plat::Dialog& d) {
            auto& dialog = static_cast<okarin::CViewerDlg&>(d);
            act(dialog);
            Click(dialog, 245);
        });
        if (nested) nested(script);
        okarin::CViewerDlg dialog("127.0.0.1", profileKey_, &links_);
        EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    }
    // A click on a skin button of the viewer or on a template control, and what it posted.
    static void Click(plat::Dialog& dialog, int id) {
        ClickDialogControl(dialog, id);
        Settle();
    }
    // Lets the commands the buttons posted arrive.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // A reply with a grey picture of `level` for channel `ch`, through its video connection.
    void GivePicture(okarin::CViewerDlg& dialog, int ch, uint8_t level = 0x80) {
        okarin::CViewerSession& s = *dialog.session();
        if (!s.GetChannel(ch).video()) s.PollVideo();
        const CodedFrame frame = GreyKeyFrame(level);
        for (auto& peer : links_.host.peers)
            if (peer->alive && peer->events == s.GetChannel(ch).video()) {
                peer->events->OnLinkConnected(0);
                const auto reply = VideoReply(ch, &frame, "Cam" + std::to_string(ch + 1));
                peer->events->OnLinkData(reply.data(), reply.size());
            }
        ASSERT_TRUE(s.GetChannel(ch).HasPicture());
    }

    const std::string profileKey_;
    std::unique_ptr<plat::ResourceModule> module_;
    ScriptedViewerLinks links_;
};

}  // namespace okarin_test
