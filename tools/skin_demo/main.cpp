// skin_demo: the server's skinned main window with all its buttons and the speed slider,
// without the rest of the server. With --grab <file.png> it shows a few buttons pressed or
// hovered, saves a picture of the window and ends (works on the offscreen platform).
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/wnd.h"
#include "resources/server/server_resources.h"
#include "server/app/server_skin_layout.h"
#include "lib/skin/skin_button.h"
#include "lib/skin/skin_slider.h"
#include "lib/skin/skin_window.h"

namespace {

class DemoWindow : public CSkinWindow {
public:
    std::vector<std::unique_ptr<CSkinButton>> buttons;
    CSkinSlider slider;

    // Prints every command id and, for the slider's track id, its current position; id 198
    // destroys the window, which through PostNcDestroy also ends the event loop, and every id
    // counts as handled.
    bool OnCommand(int id) override {
        std::printf("command %d", id);
        if (id == server_skin::kSpeedSlider.trackId) std::printf(" (speed %d)", slider.GetPos());
        std::printf("\n");
        std::fflush(stdout);
        if (id == 198) DestroyWindow();
        return true;
    }
    // quit is called first because the base call deletes this object, after which no member may be
    // touched.
    void PostNcDestroy() override {
        QApplication::quit();
        CSkinWindow::PostNcDestroy();  // deletes the window object
    }

    // A button is kept only when Create succeeds; on failure the unique_ptr frees it; s.id is
    // passed both as the control id and as an unsigned value.
    bool AddButton(const server_skin::ButtonSpec& s, const plat::ResourceModule* module) {
        auto b = std::make_unique<CSkinButton>();
        if (!b->Create(s.x, s.y, s.width, s.height, s.id, this, static_cast<uint32_t>(s.id), true, true, "Origin",
                       plat::Rgb(s.keyR, s.keyG, s.keyB), 0, true, module))
            return false;
        buttons.push_back(std::move(b));
        return true;
    }

    // Linear search by control id, returning nullptr when no button has that id.
    CSkinButton* Button(int id) {
        for (auto& b : buttons)
            if (b->GetDlgCtrlID() == id) return b.get();
        return nullptr;
    }
};

// Button-local centre: a 40x20 button gives (20, 10).
plat::Point Centre(const server_skin::ButtonSpec& s) { return {s.width / 2, s.height / 2}; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* grab = argc == 3 && std::strcmp(argv[1], "--grab") == 0 ? argv[2] : nullptr;
    const plat::ResourceModule* program = &KovaServerResources();
    plat::SetProgramResources(program);

    // Ownership passes to the window itself from here on, so every later exit path ends it through
    // DestroyWindow rather than delete.
    auto* window = new DemoWindow;  // deletes itself when its window ends
    if (!window->CreateSkinned(server_skin::kWidth, server_skin::kHeight, server_skin::kBackgroundId, "Origin", 0, 0,
                               "KOVA", plat::WS_POPUP | plat::WS_VISIBLE | plat::WS_SYSMENU,
                               {0, 0, server_skin::kWidth, server_skin::kHeight}, nullptr, false, program)) {
        std::fprintf(stderr, "skin_demo: the background picture is missing\n");
        // A failed creation leaves nothing to destroy, so the object is freed directly.
        delete window;
        return 1;
    }
    bool ok = true;
    // Using &= instead of stopping early means every button is still attempted after a failure; 8
    // layout buttons and 16 camera buttons follow the fixed ones.
    for (const auto& s : server_skin::kFixedButtons) ok &= window->AddButton(s, program);
    for (int k = 0; k < 8; ++k) ok &= window->AddButton(server_skin::LayoutButton(k), program);
    for (int c = 0; c < 16; ++c) ok &= window->AddButton(server_skin::CameraButton(c), program);
    const auto& sl = server_skin::kSpeedSlider;
    ok &= window->slider.Create(sl.x, sl.y, sl.trackWidth, sl.trackHeight, sl.thumbWidth, sl.thumbHeight, window,
                                sl.trackId, sl.thumbId, sl.travelLeft, sl.travelTop, sl.travelRight, sl.travelBottom,
                                sl.orientation, plat::Rgb(sl.keyR, sl.keyG, sl.keyB), program, "Origin");
    if (!ok) {
        std::fprintf(stderr, "skin_demo: a button or slider picture is missing\n");
        window->DestroyWindow();
        return 1;
    }
    // Range and position are set only after the slider was created successfully.
    window->slider.SetRange(sl.maximum);
    window->slider.SetPos(sl.position);
    window->ShowWindow(plat::SW_SHOW);

    // Without --grab, the loop runs until PostNcDestroy calls quit.
    if (!grab) return app.exec();

    // Show the three states side by side: pressed and hovered setup buttons, a pressed
    // camera button, a hovered arrow, the rest normal.
    window->Button(201)->OnLButtonDown(0, Centre(server_skin::kFixedButtons[3]));
    window->Button(203)->OnMouseMove(0, Centre(server_skin::kFixedButtons[4]));
    window->Button(183)->OnLButtonDown(0, {14, 10});
    window->Button(501)->OnMouseMove(0, {18, 13});
    window->Button(232)->OnMouseMove(0, {28, 23});
    window->slider.OnMouseMove(0, {20, 5});
    // Handlers are called directly to set visual states; the points are in each control's own
    // coordinates, and pending repaints must run before the grab or the picture would miss them.
    QApplication::processEvents();
    QImage shot = window->widget()->grab().toImage();
    bool saved = shot.save(QString::fromLocal8Bit(grab));
    window->DestroyWindow();
    // Lets the events queued by the destruction run before main returns.
    QApplication::processEvents();
    if (!saved) {
        std::fprintf(stderr, "skin_demo: cannot write %s\n", grab);
        return 1;
    }
    return 0;
}
