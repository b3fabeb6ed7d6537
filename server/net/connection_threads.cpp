#include "server/net/connection_threads.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "server/net/video_connection.h"

namespace {

constexpr int kEvents = 64;

uint32_t EventsFor(CVideoConnection::Wait wait) {
    return wait == CVideoConnection::Wait::Write ? EPOLLOUT : EPOLLIN;
}

}  // namespace

CConnectionThreads::CConnectionThreads(int threads) : count_(threads < 1 ? 1 : threads) {}

CConnectionThreads::~CConnectionThreads() { Stop(); }

bool CConnectionThreads::Start() {
    if (!workers_.empty()) return true;
    for (int i = 0; i < count_; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->epoll = ::epoll_create1(EPOLL_CLOEXEC);
        worker->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = nullptr;  // the wake-up
        const bool ok = worker->epoll >= 0 && worker->wake >= 0 &&
                        ::epoll_ctl(worker->epoll, EPOLL_CTL_ADD, worker->wake, &ev) == 0;
        Worker& w = *worker;
        workers_.push_back(std::move(worker));
        if (!ok) {
            Stop();
            return false;
        }
        w.thread = std::thread([&w] { Run(w); });
    }
    return true;
}

void CConnectionThreads::Stop() {
    for (auto& w : workers_) {
        if (w->thread.joinable()) {
            const uint64_t one = 1;
            // The counter cannot overflow with one write, so this never fails for room.
            (void)!::write(w->wake, &one, sizeof one);
            w->thread.join();
        }
        // What the thread still held: finished here, after the thread, so nothing races it.
        std::unordered_map<CVideoConnection*, std::shared_ptr<CVideoConnection>> held;
        {
            std::lock_guard<std::mutex> hold(w->lock);
            held.swap(w->held);
        }
        for (auto& entry : held) entry.second->Finish();
        if (w->epoll >= 0) ::close(w->epoll);
        if (w->wake >= 0) ::close(w->wake);
    }
    workers_.clear();
    next_ = 0;
}

bool CConnectionThreads::Add(std::shared_ptr<CVideoConnection> connection) {
    if (workers_.empty() || !connection || connection->fd() < 0) return false;
    Worker& w = *workers_[next_++ % workers_.size()];
    CVideoConnection* key = connection.get();
    std::lock_guard<std::mutex> hold(w.lock);
    w.held.emplace(key, std::move(connection));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = key;
    if (::epoll_ctl(w.epoll, EPOLL_CTL_ADD, key->fd(), &ev) == 0) return true;
    w.held.erase(key);
    return false;
}

void CConnectionThreads::Drop(Worker& worker, CVideoConnection* connection) {
    ::epoll_ctl(worker.epoll, EPOLL_CTL_DEL, connection->fd(), nullptr);
    connection->Finish();
    std::shared_ptr<CVideoConnection> last;
    {
        std::lock_guard<std::mutex> hold(worker.lock);
        auto it = worker.held.find(connection);
        if (it == worker.held.end()) return;
        last = std::move(it->second);
        worker.held.erase(it);
    }
    // `last` goes here, outside the lock: its coders are large.
}

void CConnectionThreads::Run(Worker& worker) {
    epoll_event events[kEvents];
    for (;;) {
        const int n = ::epoll_wait(worker.epoll, events, kEvents, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < n; ++i) {
            if (events[i].data.ptr == nullptr) return;  // Stop
            // Only this thread removes a connection from its set, so the pointer is live.
            auto* connection = static_cast<CVideoConnection*>(events[i].data.ptr);
            const uint32_t before = events[i].events & (EPOLLIN | EPOLLOUT);
            const CVideoConnection::Wait wait = connection->OnReady();
            if (wait == CVideoConnection::Wait::End) {
                Drop(worker, connection);
                continue;
            }
            const uint32_t want = EventsFor(wait);
            // Watched for the other kind (or woken by an error alone): watch for this one.
            if ((before & want) == 0) {
                epoll_event ev{};
                ev.events = want;
                ev.data.ptr = connection;
                ::epoll_ctl(worker.epoll, EPOLL_CTL_MOD, connection->fd(), &ev);
            }
        }
    }
}
