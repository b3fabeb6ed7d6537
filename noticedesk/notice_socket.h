#pragma once
// The receiving end of the alarm notices: a listener and the connections it accepts, all on
// the UI thread. A connection carries one record; it is read until the whole record is there,
// the peer closes, or it has been open for ten seconds, and whatever came is then handed on
// as one notice (when at least its time came) and the connection is closed. At most 64
// connections are open at once: a new one pushes out the oldest, so peers that connect and
// send nothing cannot keep the recorders' notices out.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "noticedesk/notice_record.h"
#include "platform/base/tick.h"
#include "platform/net/async_socket.h"
#include "platform/net/connection_listener.h"

class CNoticeListener;

// One accepted connection.
class CNoticeSocket : public plat::AsyncSocket {
public:
    CNoticeSocket(CNoticeListener& listener, plat::Tick accepted);

    plat::Tick Accepted() const { return accepted_; }
    // Hands on what came (when it is a notice) and ends the connection; `this` is gone after.
    void Finish();

protected:
    void OnReceive() override;
    void OnClose() override;

private:
    CNoticeListener& listener_;
    plat::Tick accepted_;
    uint8_t record_[kNoticeRecordSize] = {};
    size_t received_ = 0;
};

class CNoticeListener : public plat::ConnectionListener<CNoticeSocket> {
public:
    using NoticeHandler = std::function<void(const AlarmNotice&)>;
    static constexpr size_t kMaxConnections = 64;
    static constexpr uint32_t kReadLimitMs = 10000;
    static constexpr int kBacklog = 5;

    explicit CNoticeListener(NoticeHandler onNotice);
    ~CNoticeListener() override;

    // Listens on `port` of every local IPv4 address (0: a free port, see LocalPort). False,
    // with the reason in LastError, when it cannot.
    bool Start(int port);
    // Ends every connection, unread, and stops listening.
    void Stop() { CloseAll(); }

    // Ends the connections open for the read limit or longer, handing on what they sent
    // (a once-a-second sweep calls it).
    void CloseExpiredConnections() { Sweep(plat::TickCount()); }

protected:
    std::shared_ptr<CNoticeSocket> MakeConnection() override;
    // Always kept: at the limit the oldest is pushed out.
    Verdict Admit(const CNoticeSocket& newcomer) override;
    bool Expired(const CNoticeSocket& connection, plat::Tick now) const override;
    // What an ended connection sent is still handed on.
    void Evict(CNoticeSocket& connection) override { connection.Finish(); }

private:
    friend class CNoticeSocket;
    void Deliver(const AlarmNotice& notice);

    NoticeHandler onNotice_;
};
