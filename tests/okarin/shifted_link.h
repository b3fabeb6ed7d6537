#pragma once
// A connection of the browser control that can reach a second server on this machine: the
// second server listens on the system's ports shifted a further `shift`, and the control
// reaches it by an address of its own (another loopback address), so the first server's
// channels and the second's are told apart as a user's would be by their addresses.
#include <memory>
#include <string>
#include <utility>

#include "webcontrol/viewer/session/link.h"

namespace okarin_test {

class ShiftedLink : public okarin::Link {
public:
    ShiftedLink(std::unique_ptr<okarin::Link> inner, std::string secondAddress, int shift, int& secondConnects)
        : inner_(std::move(inner)), secondAddress_(std::move(secondAddress)), shift_(shift),
          secondConnects_(secondConnects) {}
    bool Connect(const std::string& address, int port) override {
        if (address != secondAddress_) return inner_->Connect(address, port);
        ++secondConnects_;
        return inner_->Connect(address, port + shift_);
    }
    long Send(const void* data, size_t size) override { return inner_->Send(data, size); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<okarin::Link> inner_;
    const std::string secondAddress_;
    const int shift_;
    int& secondConnects_;
};

}  // namespace okarin_test
