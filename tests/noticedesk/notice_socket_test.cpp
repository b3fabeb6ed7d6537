// The listener over loopback: how a connection's bytes become at most one notice, when the
// receiver ends a connection, and the bound on connections.
#include <QtCore/QCoreApplication>

#include "noticedesk/notice_socket.h"
#include "notice_record_bytes.h"
#include "notice_sender.h"
#include "platform/base/tick.h"
#include "ui_support.h"

namespace {

using kova_test::NoticeRecordBytes;
using kova_test::NoticeRecordWithField;
using kova_test::NoticeSender;
using kova_test::ProcessEventsUntil;

// Minute 5 is what every case that yields a notice checks.
constexpr kova_test::NoticeTime kTime{2026, 3, 6, 7, 9, 5, 3, 0};

class NoticeListenerTest : public ::testing::Test {
protected:
    // Time comes from `now_`, so tests move the clock for the read limit by hand. Port 0 lets the
    // system pick a free port, which is then read back.
    void SetUp() override {
        plat::SetTickSourceForTest([this] { return now_; });
        ASSERT_TRUE(listener_.Start(0)) << listener_.LastError();
        port_ = listener_.LocalPort();
    }
    // An empty function gives the tick source back to its default after each test.
    void TearDown() override { plat::SetTickSourceForTest({}); }

    bool NoConnections() {
        return ProcessEventsUntil([&] { return listener_.ConnectionCount() == 0; }, std::chrono::seconds(5));
    }

    plat::Tick now_ = 5000;
    std::vector<AlarmNotice> notices_;
    // Collects every notice the listener delivers, in delivery order.
    CNoticeListener listener_{[this](const AlarmNotice& n) { notices_.push_back(n); }};
    int port_ = 0;
};

// A connection yields a notice once it has the whole time part, from whatever text arrived by the
// end. The receiver closes the connection after a full record even if the sender keeps it open.
// Bytes past the first record are ignored.
TEST_F(NoticeListenerTest, EachWayOfSendingGivesAtMostOneNotice) {
    const std::vector<uint8_t> record = NoticeRecordBytes(kTime, "Alarm : Gate");
    std::vector<uint8_t> longer = record;
    longer.insert(longer.end(), record.begin(), record.end());
    struct Case {
        const char* what;
        std::vector<size_t> pieces;  // bytes sent, the loop running between pieces
        bool closeAfter;             // the sender shuts its side after the pieces
        std::vector<uint8_t> bytes;
        int notices;
        std::string text;
    };
    const Case cases[] = {
        {"whole, the sender keeps the connection open", {144}, false, record, 1, "Alarm : Gate"},
        {"whole, then closed", {144}, true, record, 1, "Alarm : Gate"},
        {"split in three", {7, 60, 77}, false, record, 1, "Alarm : Gate"},
        {"short, then closed", {21}, true, record, 1, "Alarm"},
        {"time cut, then closed", {10}, true, record, 0, ""},
        {"empty", {}, true, record, 0, ""},
        {"two records: the second is not read", {288}, false, longer, 1, "Alarm : Gate"},
        {"no NUL in the text", {144}, true, NoticeRecordWithField(kTime, std::string(128, 'N')), 1,
         std::string(128, 'N')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notices_.clear();
        NoticeSender sender(port_);
        ASSERT_TRUE(sender.connected());
        size_t sent = 0;
        for (size_t piece : c.pieces) {
            ASSERT_TRUE(sender.Send(c.bytes, sent, piece));
            sent += piece;
            // Running the loop between pieces lets the listener read each piece separately, so a
            // record split across reads must be joined.
            QCoreApplication::processEvents();
        }
        if (c.closeAfter) sender.Shutdown();
        EXPECT_TRUE(sender.SeesEnd()) << "the receiver ends every connection it has read";
        EXPECT_TRUE(NoConnections());
        ASSERT_EQ(notices_.size(), static_cast<size_t>(c.notices));
        if (c.notices) {
            EXPECT_EQ(notices_[0].text, c.text);
            EXPECT_EQ(notices_[0].time.wMinute, 5);
        }
    }
}

TEST_F(NoticeListenerTest, AConnectionIsReadForTenSecondsAtMost) {
    const std::vector<uint8_t> record = NoticeRecordBytes(kTime, "Alarm : Slow");
    NoticeSender idle(port_);
    NoticeSender slow(port_);
    ASSERT_TRUE(idle.connected() && slow.connected());
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener_.ConnectionCount() == 2; }));
    ASSERT_TRUE(slow.Send(record, 0, 26));

    // One tick short of the limit nothing closes. At exactly kReadLimitMs, both connections are
    // closed.
    now_ += CNoticeListener::kReadLimitMs - 1;
    listener_.CloseExpiredConnections();
    EXPECT_TRUE(idle.StaysOpen());
    EXPECT_TRUE(notices_.empty());

    now_ += 1;
    listener_.CloseExpiredConnections();
    EXPECT_TRUE(idle.SeesEnd());
    EXPECT_TRUE(slow.SeesEnd());
    EXPECT_EQ(listener_.ConnectionCount(), 0u);
    // What the slow sender had sent by then is its notice; the idle one had none.
    ASSERT_EQ(notices_.size(), 1u);
    // 26 bytes were sent: 16 time bytes and 10 text bytes, which give "Alarm : Sl".
    EXPECT_EQ(notices_[0].text, "Alarm : Sl");
}

// The connections are filled to kMaxConnections. A further connection is still served, and the
// oldest one is closed to make room, while the second oldest stays open.
TEST_F(NoticeListenerTest, ANewConnectionPushesOutTheOldestAtTheLimit) {
    std::vector<std::unique_ptr<NoticeSender>> idle;
    for (size_t i = 0; i < CNoticeListener::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<NoticeSender>(port_));
        ASSERT_TRUE(idle.back()->connected());
        // Accepted one by one: the listener's backlog is short.
        ASSERT_TRUE(ProcessEventsUntil([&] { return listener_.ConnectionCount() == i + 1; }));
    }

    NoticeSender recorder(port_);
    ASSERT_TRUE(recorder.Send(NoticeRecordBytes(kTime, "Alarm : Door")));
    EXPECT_TRUE(recorder.SeesEnd());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].text, "Alarm : Door");

    EXPECT_TRUE(idle.front()->SeesEnd()) << "the oldest made room";
    EXPECT_TRUE(idle[1]->StaysOpen());
    EXPECT_LE(listener_.ConnectionCount(), CNoticeListener::kMaxConnections);
}

// Stop closes open connections without giving a notice for one that sent nothing, and new
// connections are then refused. A second listener on a port in use fails to start and sets
// LastError.
TEST(NoticeListener, StopEndsOpenConnectionsAndTheListener) {
    int notices = 0;
    CNoticeListener listener([&](const AlarmNotice&) { ++notices; });
    ASSERT_TRUE(listener.Start(0));
    const int port = listener.LocalPort();
    NoticeSender sender(port);
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.ConnectionCount() == 1; }));
    listener.Stop();
    EXPECT_TRUE(sender.SeesEnd());
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(NoticeSender(port).connected());

    // A port in use cannot be listened on.
    CNoticeListener first({}), second({});
    ASSERT_TRUE(first.Start(0));
    EXPECT_FALSE(second.Start(first.LocalPort()));
    EXPECT_FALSE(second.LastError().empty());
}

}  // namespace
