#include "noticedesk/notice_socket.h"

#include <utility>

namespace {

constexpr uint32_t kSweepTimer = 1;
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

CNoticeListener::CNoticeListener(NoticeHandler onNotice)
    : onNotice_(std::move(onNotice)), timer_([this](uint32_t) { CloseExpiredConnections(); }) {}

CNoticeListener::~CNoticeListener() { Stop(); }

bool CNoticeListener::Start(int port) {
    if (!Listen(port, kBacklog)) return false;
    timer_.SetTimer(kSweepTimer, kSweepPeriodMs);
    return true;
}

void CNoticeListener::Stop() {
    timer_.KillAll();
    connections_.clear();
    Close();
}

void CNoticeListener::OnAccept() {
    auto connection = std::make_unique<CNoticeSocket>(*this, plat::TickCount());
    if (!Accept(*connection)) return;
    if (connections_.size() >= kMaxConnections) connections_.front()->Finish();
    connections_.push_back(std::move(connection));
}

void CNoticeListener::CloseExpiredConnections() {
    const plat::Tick now = plat::TickCount();
    // Finish removes the connection from the list, so take the expired ones first.
    std::vector<CNoticeSocket*> expired;
    for (const auto& c : connections_)
        if (plat::TicksSince(now, c->Accepted()) >= kReadLimitMs) expired.push_back(c.get());
    for (CNoticeSocket* c : expired) c->Finish();
}

void CNoticeListener::Deliver(const AlarmNotice& notice) {
    if (onNotice_) onNotice_(notice);
}

void CNoticeListener::Remove(CNoticeSocket* connection) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() == connection) {
            connections_.erase(it);
            return;
        }
    }
}
