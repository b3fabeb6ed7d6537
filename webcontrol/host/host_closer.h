#pragma once
// Ending the host when it is asked to (SIGINT, SIGTERM) as its user would end it: every modal
// window of the host and of the control that is open is closed by its own close (a dialog over
// the viewer and the viewer, whose close finishes its recordings and stores its settings). A
// request that comes while no window is open yet (the page is still being fetched) is kept:
// each window that opens later is closed too.
#include <memory>

class QTimer;

namespace okarin {

class HostCloser {
public:
    HostCloser();
    ~HostCloser();
    HostCloser(const HostCloser&) = delete;
    HostCloser& operator=(const HostCloser&) = delete;

    // Takes the request: closes what is open now and what opens from now on. Always true, so
    // the request is never handed on (nothing else may quit a loop the host still needs).
    bool Request();
    bool requested() const { return requested_; }

private:
    void CloseOpenWindows();

    bool requested_ = false;
    std::unique_ptr<QTimer> watch_;
};

}  // namespace okarin
