#include "noticedesk/notice_socket.h"

#include <utility>

namespace {

constexpr uint32_t kSweepPeriodMs = 1000;

}  // namespace

CNoticeSocket::CNoticeSocket(CNoticeListener& listener, plat::Tick accepted)
    : listener_(listener), accepted_(accepted) {}

void CNoticeSocket::OnReceive() {
    const long n = Receive(record_ + received_, sizeof record_ - received_);
    if (n <= 0) return;  // would block, or the end: OnClose follows the end
    received_ += static_cast<size_t>(n);
    // Whatever the sender adds after the record is not read.
    if (received_ == sizeof record_) Finish();
}

void CNoticeSocket::OnClose() { Finish(); }

void CNoticeSocket::Finish() {
    AlarmNotice notice;
    const bool any = ParseNoticeRecord(record_, received_, notice);
    Close();
    CNoticeListener& listener = listener_;
    listener.Remove(this);
    // The handler may end the program's window; it runs after this connection is gone.
    if (any) listener.Deliver(notice);
}

CNoticeListener::CNoticeListener(NoticeHandler onNotice) : onNotice_(std::move(onNotice)) {}

CNoticeListener::~CNoticeListener() { Stop(); }

bool CNoticeListener::Start(int port) {
    if (!Listen(port, kBacklog)) return false;
    StartSweeps(kSweepPeriodMs);
    return true;
}

std::shared_ptr<CNoticeSocket> CNoticeListener::MakeConnection() {
    return std::make_shared<CNoticeSocket>(*this, plat::TickCount());
}

CNoticeListener::Verdict CNoticeListener::Admit(const CNoticeSocket&) {
    if (ConnectionCount() < kMaxConnections) return {true, nullptr};
    return {true, Connections().front().get()};
}

bool CNoticeListener::Expired(const CNoticeSocket& connection, plat::Tick now) const {
    return plat::TicksSince(now, connection.Accepted()) >= kReadLimitMs;
}

void CNoticeListener::Deliver(const AlarmNotice& notice) {
    if (onNotice_) onNotice_(notice);
}
