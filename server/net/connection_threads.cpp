/*
 * Spreads video connections over worker threads, each with its own ready set and a map from raw
 * pointer to the shared pointer that owns the connection. Add gives a socket to the next worker in
 * turn; that worker's Run calls OnReady when the socket is ready, switches the watch between read
 * and write as asked, and Drops the connection once it reports its end. Stop joins each thread
 * before finishing what it still held.
 */
#include "server/net/connection_threads.h"

#include "server/net/video_connection.h"

namespace {

plat::ReadySet::Want WantFor(CVideoConnection::Wait wait) {
    return wait == CVideoConnection::Wait::Write ? plat::ReadySet::Want::Write : plat::ReadySet::Want::Read;
}

}  // namespace

// A count below one is raised to one, so 0 or -3 threads still start one worker.
CConnectionThreads::CConnectionThreads(int threads) : count_(threads < 1 ? 1 : threads) {}

CConnectionThreads::~CConnectionThreads() { Stop(); }

bool CConnectionThreads::Start() {
    if (!workers_.empty()) return true;
    for (int i = 0; i < count_; ++i) {
        auto worker = std::make_unique<Worker>();
        const bool ok = worker->ready.Open();
        Worker& w = *worker;
        // The worker is stored before the open result is checked, so Stop reaches it too; the
        // reference w stays valid because the Worker lives on the heap, not inside the vector.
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
            w->ready.Wake();
            w->thread.join();
        }
        // What the thread still held: finished here, after the thread, so nothing races it.
        std::unordered_map<CVideoConnection*, std::shared_ptr<CVideoConnection>> held;
        {
            std::lock_guard<std::mutex> hold(w->lock);
            held.swap(w->held);
        }
        for (auto& entry : held) entry.second->Finish();
        w->ready.Close();
    }
    workers_.clear();
    next_ = 0;
}

bool CConnectionThreads::Add(std::shared_ptr<CVideoConnection> connection) {
    if (workers_.empty() || !connection || connection->fd() < 0) return false;
    // Round robin over the workers: with three, successive adds go to 0, 1, 2, 0.
    Worker& w = *workers_[next_++ % workers_.size()];
    CVideoConnection* key = connection.get();
    std::lock_guard<std::mutex> hold(w.lock);
    // The connection is held before its socket is watched, so the worker thread never gets a key
    // that is not in its map; a failed watch removes the entry again.
    w.held.emplace(key, std::move(connection));
    if (w.ready.Add(key->fd(), key)) return true;
    w.held.erase(key);
    return false;
}

void CConnectionThreads::Drop(Worker& worker, CVideoConnection* connection) {
    worker.ready.Remove(connection->fd());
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
    const auto serve = [&worker](const plat::ReadySet::Ready& ready) {
        // Only this thread removes a connection from its set, so the key is live.
        auto* connection = static_cast<CVideoConnection*>(ready.key);
        const CVideoConnection::Wait wait = connection->OnReady();
        if (wait == CVideoConnection::Wait::End) {
            Drop(worker, connection);
            return;
        }
        // Watched for the other kind (or woken by an error alone): watch for this one.
        const bool watched = wait == CVideoConnection::Wait::Write ? ready.writable : ready.readable;
        // Example: a read event after which OnReady asks to write switches the watch to writing,
        // while a wait of the same kind as the event leaves the watch alone.
        if (!watched) worker.ready.Change(connection->fd(), connection, WantFor(wait));
    };
    while (worker.ready.Wait(serve)) {
    }
}
