// main() of the plain (Qt-free) test programs.
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    // As in the programs: a peer that goes away must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
