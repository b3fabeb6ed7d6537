// The work of main() in the test programs that use windows: an offscreen application (unless
// the program chose a platform before), and modals that fail the running test instead of
// blocking when nobody answers them.
#include <gtest/gtest.h>

#include "ui_support.h"

#include <QtWidgets/QApplication>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/ui/modal_hook.h"
#include "platform/ui/modal_script.h"

namespace {

// Threads that Qt starts and ends by itself: its pools' and its D-Bus connection's.
bool QtThreadsRunning() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && (name == "Thread (pooled)" || name == "QDBusConnection")) return true;
    }
    return false;
}

// Qt's painter hands large areas to pooled threads, and Qt ends them and its D-Bus thread
// only as the program ends. The leak check runs after every other exit handler, and a
// thread still on its way out then is not looked at: the thread data that only it still
// holds is reported as leaked. Registered before Qt starts such a thread, this handler runs
// after Qt's own clean-up and waits, a second at most, until those threads are gone.
void WaitForQtThreadsToEnd() {
    for (int waits = 0; waits < 1000 && QtThreadsRunning(); ++waits) usleep(1000);
}

}  // namespace

namespace kova_test {

int RunWindowTests(int argc, char** argv) {
    std::atexit(WaitForQtThreadsToEnd);
    std::signal(SIGPIPE, SIG_IGN);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    plat::SetUnansweredModalHandler([](const std::string& what) { ADD_FAILURE() << what; });
    plat::ModalScript::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    return RUN_ALL_TESTS();
}

}  // namespace kova_test
