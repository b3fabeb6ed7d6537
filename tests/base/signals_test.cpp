// SIGINT and SIGTERM become close requests that the loop takes from a descriptor.
#include <poll.h>
#include <signal.h>

#include "platform/base/signals.h"

namespace {

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST(Signals, TerminationSignalsBecomeCloseRequests) {
    plat::InitProcessSignals();
    plat::InitProcessSignals();  // a second call changes nothing
    const int fd = plat::CloseRequestFd();
    ASSERT_GE(fd, 0);
    struct sigaction pipe {};
    sigaction(SIGPIPE, nullptr, &pipe);
    EXPECT_EQ(pipe.sa_handler, SIG_IGN);

    int handled = 0;
    plat::SetCloseRequestHandler([&] { ++handled; });
    EXPECT_FALSE(plat::DispatchCloseRequest());
    EXPECT_FALSE(Readable(fd));
    for (int sig : {SIGTERM, SIGINT}) {
        ASSERT_EQ(raise(sig), 0);  // still alive: the signal only asked
        EXPECT_TRUE(Readable(fd));
    }
    EXPECT_TRUE(plat::DispatchCloseRequest());  // both signals, one request
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(Readable(fd));
    EXPECT_FALSE(plat::DispatchCloseRequest());

    plat::RequestClose();
    plat::SetCloseRequestHandler({});
    EXPECT_TRUE(plat::DispatchCloseRequest());  // taken even without a handler
    EXPECT_EQ(handled, 1);
}

}  // namespace
