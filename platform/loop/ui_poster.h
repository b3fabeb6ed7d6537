#pragma once
// Posting work to the UI thread from any thread. The poster is made on the UI thread and may
// be copied to workers; once the object that made it is gone (Close), posts are dropped, so
// a worker never calls into a dead window.
#include <functional>
#include <memory>

namespace plat {

class UiPoster {
public:
    // Call on the UI thread (a QCoreApplication must exist).
    UiPoster();
    // Copies share one target; Close on any copy closes them all.
    UiPoster(const UiPoster&) = default;
    UiPoster& operator=(const UiPoster&) = default;

    // Runs `fn` on the UI thread later, unless the poster was closed by then. Any thread.
    void Post(std::function<void()> fn) const;
    // Stops delivery, including calls already posted. Call on the UI thread.
    void Close();
    bool IsOpen() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The UI thread's loop.
int RunMessageLoop();
void PostQuitMessage(int code);
// Handles the events that are waiting (input, paints, timers, posted calls) and returns, so
// a long job on the UI thread keeps its windows painted and its Cancel button working.
void PumpPendingEvents();

}  // namespace plat
