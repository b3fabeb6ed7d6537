// The window base: lifetimes, timers and commands by id (also from other threads), the
// double-click rule, tooltips by control id, the back buffer, the key filter.
#include <QtGui/QMouseEvent>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>
#include <thread>

#include <unistd.h>

#include "platform/draw/back_buffer.h"
#include "platform/loop/fd_watch.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/wnd.h"
#include "test_dialogs.h"
#include "ui_support.h"

namespace {

class Recorder : public plat::Wnd {
public:
    std::vector<std::string> log;
    std::vector<uint32_t> timers;
    std::vector<int> commands;
    bool* ended = nullptr;

    int OnCreate() override {
        log.push_back("create");
        return 0;
    }
    void OnDestroy() override { log.push_back("destroy"); }
    void PostNcDestroy() override {
        if (ended) *ended = true;
    }
    void OnTimer(uint32_t id) override { timers.push_back(id); }
    bool OnCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    void OnLButtonDown(uint32_t, plat::Point p) override { log.push_back("down " + Str(p)); }
    void OnLButtonDblClk(uint32_t, plat::Point p) override { log.push_back("dbl " + Str(p)); }
    void OnLButtonUp(uint32_t, plat::Point) override { log.push_back("up"); }
    static std::string Str(plat::Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
};

class Refuser : public plat::Wnd {
    int OnCreate() override { return -1; }
};

TEST(Window, CreateAndDestroy) {
    bool ended = false;
    Recorder w;
    w.ended = &ended;
    ASSERT_TRUE(w.CreateWnd("Main", plat::WS_POPUP | plat::WS_VISIBLE, {10, 20, 110, 70}, nullptr, 0));
    Recorder child;
    ASSERT_TRUE(child.CreateWnd("", plat::WS_CHILD | plat::WS_VISIBLE, {5, 5, 25, 15}, &w, 77));
    EXPECT_EQ(w.ChildById(77), &child);
    EXPECT_EQ(w.GetClientRect(), (plat::Rect{0, 0, 100, 50}));
    EXPECT_EQ(child.GetWindowRect(), (plat::Rect{5, 5, 25, 15}));
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.log, (std::vector<std::string>{"create", "destroy"}));
    EXPECT_EQ(child.log, (std::vector<std::string>{"create", "destroy"})) << "children end with their parent";
    EXPECT_TRUE(ended);
    EXPECT_FALSE(w.IsWindow());
    EXPECT_FALSE(w.DestroyWindow());

    Refuser r;
    EXPECT_FALSE(r.CreateWnd("", plat::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    EXPECT_FALSE(r.IsWindow());
}

TEST(Window, ObjectEndingBeforeItsWindow) {
    Recorder child;  // outlives the parent object
    {
        Recorder parent;
        ASSERT_TRUE(parent.CreateWnd("", plat::WS_POPUP, {0, 0, 50, 50}, nullptr, 0));
        ASSERT_TRUE(child.CreateWnd("", plat::WS_CHILD, {0, 0, 10, 10}, &parent, 5));
    }
    EXPECT_FALSE(child.IsWindow()) << "its widget went with the parent's";
    EXPECT_EQ(child.GetParent(), nullptr);
    QCoreApplication::processEvents();
}

TEST(Window, TimersById) {
    Recorder w;
    ASSERT_TRUE(w.CreateWnd("", plat::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    w.SetTimer(1025, 1);
    w.SetTimer(0x4000, 1);
    ASSERT_TRUE(kova_test::ProcessEventsUntil([&] {
        return std::count(w.timers.begin(), w.timers.end(), 1025u) >= 2 &&
               std::count(w.timers.begin(), w.timers.end(), 0x4000u) >= 2;
    }));
    EXPECT_TRUE(w.KillTimer(1025));
    EXPECT_FALSE(w.KillTimer(1025));
    w.timers.clear();
    ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return w.timers.size() >= 3; }));
    EXPECT_EQ(std::count(w.timers.begin(), w.timers.end(), 1025u), 0);
    w.DestroyWindow();
}

TEST(Window, CommandsPostedFromAnotherThread) {
    Recorder w;
    ASSERT_TRUE(w.CreateWnd("", plat::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    plat::CommandPoster poster = w.GetCommandPoster();
    std::thread worker([poster] {
        for (int i = 0; i < 5; ++i) poster.Post(600 + i);
    });
    worker.join();
    ASSERT_TRUE(kova_test::ProcessEventsUntil([&] { return w.commands.size() == 5; }));
    EXPECT_EQ(w.commands, (std::vector<int>{600, 601, 602, 603, 604}));

    // After the window is gone, posts are dropped, also those already on their way.
    poster.Post(700);
    w.DestroyWindow();
    std::thread late([poster] { poster.Post(701); });
    late.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.commands.size(), 5u);
}

// The UI thread keeps handling events while a worker posts: every call arrives, once and in
// the order it was posted, whether the loop finds it on a wake-up or while already awake.
TEST(Loop, CallsPostedWhileTheLoopRunsArriveInOrder) {
    plat::UiPoster poster;
    constexpr int kCalls = 3000;
    std::vector<int> seen;
    std::thread worker([poster, &seen] {
        for (int i = 0; i < kCalls; ++i) poster.Post([i, &seen] { seen.push_back(i); });
    });
    const bool all = kova_test::ProcessEventsUntil([&] { return seen.size() >= kCalls; });
    worker.join();
    ASSERT_TRUE(all) << seen.size() << " calls arrived";
    std::vector<int> expected(kCalls);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(seen, expected);
}

TEST(Loop, DescriptorWatchAndClosedPoster) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int reads = 0;
    plat::FdWatch watch(fds[0], plat::FdWatch::Kind::Read, [&] {
        char c;
        if (read(fds[0], &c, 1) == 1) ++reads;
    });
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return reads == 2; }));

    plat::UiPoster poster;
    int calls = 0;
    poster.Post([&] { ++calls; });
    poster.Close();
    std::thread([poster] { poster.Post([] { ADD_FAILURE() << "posted after close"; }); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "a call on its way when the poster closed is dropped";
    close(fds[0]);
    close(fds[1]);
}

void Press(QWidget* w, QPoint p, ulong time, QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    up.setTimestamp(time + 10);
    QApplication::sendEvent(w, &up);
}

TEST(Window, DoubleClickRule) {
    Recorder w;
    ASSERT_TRUE(w.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0));
    Press(w.widget(), {10, 10}, 1000);
    Press(w.widget(), {12, 8}, 1400, QEvent::MouseButtonDblClick);  // within 500 ms and 2 pixels
    Press(w.widget(), {12, 8}, 1500);                                // a third press starts again
    Press(w.widget(), {15, 8}, 1700);                                // 3 pixels away
    Press(w.widget(), {15, 8}, 2300);                                // 600 ms later
    EXPECT_EQ(w.log, (std::vector<std::string>{"create", "down 10,10", "up", "dbl 12,8", "up", "down 12,8", "up",
                                                "down 15,8", "up", "down 15,8", "up"}));

    Recorder plain;
    ASSERT_TRUE(plain.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0, false));
    Press(plain.widget(), {10, 10}, 1000);
    Press(plain.widget(), {10, 10}, 1100, QEvent::MouseButtonDblClick);
    EXPECT_EQ(plain.log, (std::vector<std::string>{"create", "down 10,10", "up", "down 10,10", "up"}));
    w.DestroyWindow();
    plain.DestroyWindow();
}

TEST(Window, ToolTipsFromStringsById) {
    ScopedTestDialogs strings;  // string 1000 exists, 1001 does not
    Recorder parent, named, unnamed, none;
    ASSERT_TRUE(parent.CreateWnd("", plat::WS_POPUP, {0, 0, 100, 100}, nullptr, 0));
    parent.EnableToolTips();
    ASSERT_TRUE(named.CreateWnd("", plat::WS_CHILD, {0, 0, 10, 10}, &parent, 1000));
    ASSERT_TRUE(unnamed.CreateWnd("", plat::WS_CHILD, {0, 0, 10, 10}, &parent, 1001));
    ASSERT_TRUE(none.CreateWnd("", plat::WS_CHILD, {0, 0, 10, 10}, &parent, 0));
    EXPECT_EQ(named.ToolTipText(), "Name of the camera");
    EXPECT_EQ(unnamed.ToolTipText(), "");
    EXPECT_EQ(none.ToolTipText(), "");
    parent.DestroyWindow();
}

// Workers draw into the back buffer under its lock; the window shows it after a flush.
TEST(BackBuffer, WorkerDrawingReachesTheWindow) {
    plat::BackBuffer buffer;
    Recorder w;
    ASSERT_TRUE(w.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 700, 520}, nullptr, 0));
    w.AttachBackBuffer(&buffer, {12, 11});
    std::thread worker([&buffer] {
        std::lock_guard<std::mutex> guard(buffer.lock());
        plat::Dc dc(buffer.surface());
        dc.FillSolidRect({100, 100, 200, 150}, plat::Rgb(200, 30, 40));
        buffer.MarkDirtyLocked({100, 100, 200, 150});
        buffer.MarkDirtyLocked({600, 400, 700, 500});  // clipped to the buffer
    });
    worker.join();
    {
        std::lock_guard<std::mutex> guard(buffer.lock());
        plat::Rect dirty = buffer.TakeDirtyLocked();
        EXPECT_EQ(dirty, (plat::Rect{100, 100, 640, 480}));
        buffer.MarkDirtyLocked(dirty);
    }
    w.FlushBackBuffer();
    QImage shot = w.widget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(12 + 150, 11 + 120)), QColor(200, 30, 40));
    EXPECT_EQ(QColor(shot.pixel(12 + 50, 11 + 50)), QColor(0, 0, 0));
    // Qt does not erase a window with a back buffer first: the paint erases what the buffer
    // leaves uncovered itself.
    const QColor background = w.widget()->palette().window().color();
    EXPECT_EQ(QColor(shot.pixel(5, 5)), background);
    EXPECT_EQ(QColor(shot.pixel(12 + 650, 11 + 490)), background);
    {
        std::lock_guard<std::mutex> guard(buffer.lock());
        EXPECT_TRUE(buffer.TakeDirtyLocked().IsEmpty()) << "the flush took the dirty area";
    }
    w.AttachBackBuffer(nullptr, {});
    w.DestroyWindow();
}

// A 320x240 bottom-up BGR frame of bytes from a fixed generator; with `extremes` many of them
// are 0 or 255, so every rounding case of an average turns up.
std::vector<uint8_t> NoiseFrame(uint32_t seed, bool extremes) {
    std::vector<uint8_t> dib(320 * 240 * 3);
    for (uint8_t& v : dib) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = (seed >> 16) % 300;
        v = static_cast<uint8_t>(!extremes ? seed >> 24 : r < 20 ? 0 : r < 40 ? 255 : r);
    }
    return dib;
}

// Pixel (x, y) of a 320x240 frame halved: the rounded average of its 2x2 block.
plat::COLORREF HalvedPixel(const std::vector<uint8_t>& dib, int x, int y) {
    int sum[3] = {0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += dib[(static_cast<size_t>(239 - 2 * y - j) * 320 + 2 * x + i) * 3 + c];
    return plat::Rgb((sum[2] + 2) / 4, (sum[1] + 2) / 4, (sum[0] + 2) / 4);
}

TEST(BackBuffer, FramesStretchIntoCellsOfEverySize) {
    // A 320x240 bottom-up BGR frame whose pixel (x, y) (top-down) holds x, y and x ^ y.
    constexpr int W = 320, H = 240;
    std::vector<uint8_t> dib(static_cast<size_t>(W) * H * 3);
    auto at = [&](int x, int y) { return dib.data() + (static_cast<size_t>(H - 1 - y) * W + x) * 3; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = at(x, y);
            p[2] = static_cast<uint8_t>(x);  // red
            p[1] = static_cast<uint8_t>(y);  // green
            p[0] = static_cast<uint8_t>(x ^ y);
        }
    auto source = [&](int x, int y) {
        const uint8_t* p = at(x, y);
        return plat::Rgb(p[2], p[1], p[0]);
    };
    struct Case {
        plat::Rect cell;
        bool halving;
    };
    const Case cases[] = {
        {{160, 120, 320, 240}, true},   // sixteen cells
        {{0, 0, 320, 240}, false},      // four cells: one to one
        {{0, 0, 640, 480}, false},      // one cell: doubled
        {{212, 160, 428, 320}, false},  // nine cells: 216x160
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cell.Width()) + "x" + std::to_string(c.cell.Height()));
        plat::BackBuffer buffer;
        std::lock_guard<std::mutex> guard(buffer.lock());
        plat::Dc dc(buffer.surface());
        dc.FillSolidRect({0, 0, 640, 480}, plat::Rgb(1, 2, 3));
        // Clipped to the cell's top half: nothing below it is drawn.
        const plat::Rect top{c.cell.left, c.cell.top, c.cell.right, c.cell.top + c.cell.Height() / 2};
        dc.SetClipRect(top);
        dc.StretchDib(c.cell, W, H, dib.data());
        const int w = c.cell.Width(), h = c.cell.Height();
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w / 3, h / 2 - 1}, std::pair{w - 1, h / 4}}) {
            const int sx = dx * W / w, sy = dy * H / h;
            EXPECT_EQ(buffer.surface().PixelAt(c.cell.left + dx, c.cell.top + dy),
                      c.halving ? HalvedPixel(dib, dx, dy) : source(sx, sy))
                << dx << "," << dy;
        }
        EXPECT_EQ(buffer.surface().PixelAt(c.cell.left + 1, c.cell.top + h / 2), plat::Rgb(1, 2, 3));
        if (c.cell.right < 640) {
            EXPECT_EQ(buffer.surface().PixelAt(c.cell.right, c.cell.top), plat::Rgb(1, 2, 3));
        }
    }
}

TEST(BackBuffer, HalvingAveragesEveryBlockWhateverTheClip) {
    const std::vector<uint8_t> dib = NoiseFrame(12345, true);
    struct Case {
        plat::Rect cell, clip;
    };
    const Case cases[] = {
        {{480, 360, 640, 480}, {}},                    // the last cell, up to the buffer's edge
        {{0, 0, 160, 120}, {1, 3, 158, 119}},          // odd edges, a width no group divides
        {{160, 120, 320, 240}, {163, 120, 170, 122}},  // fewer pixels than one group
        {{560, 400, 720, 520}, {}},                    // partly outside the buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clip.left) + "," + std::to_string(c.clip.top));
        plat::BackBuffer buffer;
        std::lock_guard<std::mutex> guard(buffer.lock());
        plat::Dc dc(buffer.surface());
        dc.FillSolidRect({0, 0, 640, 480}, plat::Rgb(1, 2, 3));
        dc.SetClipRect(c.clip);
        dc.StretchDib(c.cell, 320, 240, dib.data());
        const plat::Rect drawn = (c.clip.IsEmpty() ? c.cell : c.cell.Intersect(c.clip)).Intersect({0, 0, 640, 480});
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = drawn.Contains({x, y});
                const plat::COLORREF want =
                    inside ? HalvedPixel(dib, x - c.cell.left, y - c.cell.top) : plat::Rgb(1, 2, 3);
                if (buffer.surface().PixelAt(x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << (inside ? " inside" : " outside");
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Draws `draw` over the frame on two buffers: on the first while its context has no painter
// yet, on the second after a fill far from it has begun one. Both end with that fill, so the
// two images must be equal.
std::pair<QImage, QImage> DrawnWithoutAndWithAPainter(const std::vector<uint8_t>& dib,
                                                      const std::function<void(plat::Dc&)>& draw) {
    plat::BackBuffer direct, painted;
    for (bool first : {true, false}) {
        plat::BackBuffer& buffer = first ? direct : painted;
        std::lock_guard<std::mutex> guard(buffer.lock());
        plat::Dc dc(buffer.surface());
        dc.StretchDib({0, 0, 640, 480}, 320, 240, dib.data());
        if (!first) dc.FillSolidRect({0, 470, 10, 480}, plat::Rgb(1, 2, 3));
        draw(dc);
        if (first) dc.FillSolidRect({0, 470, 10, 480}, plat::Rgb(1, 2, 3));
    }
    return {direct.surface().image().copy(), painted.surface().image().copy()};
}

// A text drawn over a picture in a test of texts: where, clipped how, in which colour.
struct TextCase {
    const char* text;
    plat::Rect box, clip;
    uint32_t flags;
    plat::COLORREF colour;
};

// A context over a surface draws pictures and cached texts without a painter until something
// needs one; the pixels must be those the painter gives.
TEST(BackBuffer, TextsOverPicturesAreTheSameWithOrWithoutAPainter) {
    const std::vector<uint8_t> dib = NoiseFrame(777, false);
    const TextCase cases[] = {
        {"CH1 Gate", {4, 4, 160, 120}, {}, plat::DT_LEFT, plat::Rgb(153, 255, 51)},
        {"Full Time Rec   ", {4, 4, 160, 120}, {0, 0, 160, 120}, plat::DT_RIGHT, plat::Rgb(255, 255, 0)},
        {"Dyn Rec   ", {100, 10, 200, 40}, {150, 0, 640, 13}, plat::DT_RIGHT, plat::Rgb(255, 0, 0)},
        {"centred", {300, 200, 400, 260}, {}, plat::DT_CENTER, plat::Rgb(10, 20, 30)},
        {"over the edge", {600, 470, 700, 500}, {}, plat::DT_LEFT, plat::Rgb(255, 255, 255)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [direct, painted] = DrawnWithoutAndWithAPainter(dib, [&](plat::Dc& dc) {
            dc.SetClipRect(c.clip);
            dc.SelectFont(plat::Font{"Microsoft Sans Serif", 13, 0, 400});
            dc.SetTextColor(c.colour);
            dc.DrawOutlinedText(c.text, c.box, c.flags, plat::Rgb(0, 0, 0));
            dc.SetClipRect({});
        });
        EXPECT_TRUE(direct == painted);
        EXPECT_FALSE(painted == DrawnWithoutAndWithAPainter(dib, [](plat::Dc&) {}).second) << "the text was drawn";
    }
}

// Borders drawn while the context has no painter go straight into the image; the pixels must
// be those the painter gives, clip and image edges included.
TEST(BackBuffer, BordersAreTheSameWithOrWithoutAPainter) {
    const std::vector<uint8_t> dib = NoiseFrame(778, false);
    const struct {
        plat::Rect frame, clip;
    } cases[] = {
        {{0, 0, 160, 120}, {}},
        {{161, 121, 319, 239}, {160, 120, 320, 240}},
        {{100, 100, 300, 300}, {150, 0, 640, 200}},  // cut by the clip
        {{600, 400, 700, 520}, {}},                  // past the image's edge
        {{10, 10, 11, 11}, {}},                      // one pixel
        {{50, 50, 50, 80}, {}},                      // no width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.left << "," << c.frame.top);
        const auto [direct, painted] = DrawnWithoutAndWithAPainter(dib, [&](plat::Dc& dc) {
            dc.SetClipRect(c.clip);
            dc.FrameRect(c.frame, plat::Rgb(255, 0, 0));
            dc.FrameRect({c.frame.left + 1, c.frame.top + 1, c.frame.right - 1, c.frame.bottom - 1},
                         plat::Rgb(255, 255, 255));
            dc.SetClipRect({});
        });
        EXPECT_TRUE(direct == painted);
    }
}

// A window of a top-down RGB picture, stretched straight from the picture, gives the pixels
// its copy as a DIB gives: halving, one to one, enlarging and odd sizes, clipped or not, with
// or without a painter.
TEST(BackBuffer, RgbWindowsStretchAsTheirDibCopies) {
    const std::vector<uint8_t> rgb = NoiseFrame(4242, true);  // read as top-down RGB here
    struct Case {
        plat::Rect cell, clip;
        int x, y, width, height;  // the window in the 320x240 picture
    } cases[] = {
        {{160, 120, 320, 240}, {}, 0, 0, 320, 240},                 // halved
        {{0, 0, 160, 120}, {1, 3, 158, 119}, 0, 0, 320, 240},       // halved, odd clip
        {{320, 240, 400, 300}, {}, 160, 120, 160, 120},             // a window halved, to the corner
        {{0, 0, 320, 240}, {}, 0, 0, 320, 240},                     // one to one
        {{0, 0, 640, 480}, {0, 0, 640, 200}, 37, 21, 200, 150},     // a zoom window enlarged
        {{212, 160, 428, 320}, {}, 1, 1, 319, 239},                 // odd sizes
        {{560, 400, 720, 520}, {}, 319, 239, 1, 1},                 // one pixel, past the edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y << " into "
                                        << c.cell.Width() << "x" << c.cell.Height());
        // The window copied out and turned into a bottom-up BGR DIB, as drawing did before.
        std::vector<uint8_t> dib(static_cast<size_t>(c.width) * c.height * 3);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    dib[(static_cast<size_t>(c.height - 1 - y) * c.width + x) * 3 + k] =
                        rgb[(static_cast<size_t>(c.y + y) * 320 + c.x + x) * 3 + 2 - k];
        const uint8_t* window = rgb.data() + (static_cast<size_t>(c.y) * 320 + c.x) * 3;
        for (bool painter : {false, true}) {
            SCOPED_TRACE(painter ? "with a painter" : "without a painter");
            plat::Surface want(640, 480, plat::Rgb(1, 2, 3)), got(640, 480, plat::Rgb(1, 2, 3));
            for (plat::Surface* s : {&want, &got}) {
                plat::Dc dc(*s);
                if (painter) dc.FillSolidRect({0, 470, 10, 480}, plat::Rgb(4, 5, 6));
                dc.SetClipRect(c.clip);
                if (s == &want)
                    dc.StretchDib(c.cell, c.width, c.height, dib.data());
                else
                    dc.StretchRgb(c.cell, c.width, c.height, window, 320 * 3);
            }
            EXPECT_TRUE(want.image() == got.image());
        }
    }
}

// Texts over every frame are rendered once and blended: the pixels must be those the painter
// gives when it draws the text itself, wrapped, aligned and clipped alike, and again from the
// kept rendering the second time.
TEST(BackBuffer, FrameTextsAreThePaintersTexts) {
    const std::vector<uint8_t> dib = NoiseFrame(779, false);
    const TextCase cases[] = {
        {"CH1", {0, 0, 100, 31}, {0, 0, 160, 120}, plat::DT_LEFT, plat::Rgb(0, 0, 255)},
        {"09/06 12:00:59", {-25, 102, 113, 133}, {0, 0, 160, 120}, plat::DT_CENTER, plat::Rgb(0, 0, 255)},
        {"12.34%", {110, 102, 160, 133}, {0, 0, 160, 120}, plat::DT_CENTER, plat::Rgb(255, 0, 0)},
        {"A long camera label that wraps", {160, 120, 260, 151}, {160, 120, 320, 240}, plat::DT_LEFT,
         plat::Rgb(0, 0, 255)},
        {"right", {300, 200, 400, 260}, {}, plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE,
         plat::Rgb(10, 200, 30)},
        {"over the edge", {600, 470, 700, 500}, {}, plat::DT_LEFT, plat::Rgb(255, 255, 255)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [direct, painted] = DrawnWithoutAndWithAPainter(dib, [&](plat::Dc& dc) {
            dc.SetClipRect(c.clip);
            dc.SelectFont(plat::Font{"Microsoft Sans Serif", 13, 5, 600});
            dc.SetBkMode(plat::TRANSPARENT);
            dc.SetTextColor(c.colour);
            dc.DrawFrameText(c.text, c.box, c.flags);
            dc.SetTextColor(plat::Rgb(255, 255, 0));
            dc.DrawFrameText(c.text, {c.box.left + 3, c.box.top + 2, c.box.right + 3, c.box.bottom + 2}, c.flags);
            dc.SetClipRect({});
        });
        EXPECT_TRUE(direct == painted);
        EXPECT_FALSE(painted == DrawnWithoutAndWithAPainter(dib, [](plat::Dc&) {}).second) << "the text was drawn";
    }
}

// A pane's texts tell where they drew, so that the next frame can put the picture back
// there: every pixel a text changed lies inside the rectangle it returns, with or without a
// painter in the context. Asked beforehand, without drawing, the same rectangle comes back.
TEST(BackBuffer, FrameTextsTellWhereTheyDrew) {
    const std::vector<uint8_t> dib = NoiseFrame(779, false);
    const TextCase cases[] = {
        {"CH1", {0, 0, 100, 31}, {0, 0, 160, 120}, plat::DT_LEFT, plat::Rgb(0, 0, 255)},
        {"09/06 12:00:59", {-25, 102, 113, 133}, {0, 0, 160, 120}, plat::DT_CENTER, plat::Rgb(0, 0, 255)},
        {"12.34%", {110, 102, 160, 133}, {0, 0, 160, 120}, plat::DT_CENTER, plat::Rgb(255, 0, 0)},
        {"over the edge", {600, 470, 700, 500}, {}, plat::DT_LEFT, plat::Rgb(255, 255, 255)},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool painter : {false, true}) {
            SCOPED_TRACE(painter ? "with a painter" : "without a painter");
            // The picture alone, then with the text; a fill first makes the context paint
            // through its painter from there on.
            plat::Rect told, asked;
            QImage drawn[3];  // the picture alone, after the question, with the text
            for (int step : {0, 1, 2}) {
                plat::BackBuffer buffer;
                std::lock_guard<std::mutex> guard(buffer.lock());
                {
                    plat::Dc dc(buffer.surface());
                    dc.StretchDib({0, 0, 640, 480}, 320, 240, dib.data());
                    if (painter) dc.FillSolidRect({0, 470, 10, 480}, plat::Rgb(1, 2, 3));
                    dc.SetClipRect(c.clip);
                    dc.SelectFont(plat::Font{"Microsoft Sans Serif", 13, 5, 600});
                    dc.SetBkMode(plat::TRANSPARENT);
                    dc.SetTextColor(c.colour);
                    if (step == 1) asked = dc.FrameTextArea(c.text, c.box, c.flags);
                    if (step == 2) told = dc.DrawFrameText(c.text, c.box, c.flags);
                }
                drawn[step] = buffer.surface().image().copy();
            }
            EXPECT_EQ(asked, told);
            EXPECT_TRUE(drawn[0] == drawn[1]) << "asking drew";
            int changed = 0, outside = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    if (drawn[0].pixel(x, y) == drawn[2].pixel(x, y)) continue;
                    ++changed;
                    outside += !told.Contains({x, y});
                }
            EXPECT_GT(changed, 0);
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST(KeyFilter, SeesPressesAndReleasesOfEveryWindow) {
    Recorder a, b;
    ASSERT_TRUE(a.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, 50, 50}, nullptr, 0));
    ASSERT_TRUE(b.CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {60, 0, 110, 50}, nullptr, 0));
    std::vector<std::pair<uint32_t, bool>> seen;
    plat::KeyFilter filter([&](const plat::KeyEvent& e) {
        seen.emplace_back(e.vk, e.pressed);
        return e.vk == plat::VK_F5;  // eaten
    });
    QTest::keyClick(a.widget()->windowHandle(), Qt::Key_F5);
    QTest::keyClick(b.widget()->windowHandle(), Qt::Key_F10);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, bool>>{
                        {plat::VK_F5, true}, {plat::VK_F5, false}, {plat::VK_F10, true}, {plat::VK_F10, false}}));
    a.DestroyWindow();
    b.DestroyWindow();
}

}  // namespace
