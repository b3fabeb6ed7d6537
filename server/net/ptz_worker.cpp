/*
 * One thread takes commands from a bounded queue and passes each to the sender in order; Post adds
 * under the lock and wakes it.
 */
#include "server/net/ptz_worker.h"

// thread_ is declared last, so the queue and lock exist before Run starts.
CPtzWorker::CPtzWorker(Sender sender) : sender_(std::move(sender)), thread_([this] { Run(); }) {}

CPtzWorker::~CPtzWorker() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool CPtzWorker::Post(const PtzCommand& command) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_ || queue_.size() >= kMaxQueued) return false;
        queue_.push_back(command);
    }
    wake_.notify_one();
    return true;
}

size_t CPtzWorker::Queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.size();
}

void CPtzWorker::Run() {
    for (;;) {
        PtzCommand command;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            // The queue is empty here only when stopping, so queued commands are still sent before
            // the thread ends.
            if (queue_.empty()) return;
            command = queue_.front();
            queue_.pop_front();
        }
        if (sender_) sender_(command);
    }
}
