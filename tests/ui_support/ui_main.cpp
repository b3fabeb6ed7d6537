// main() of the test programs that use windows: an offscreen application, and modals that
// fail the running test instead of blocking when nobody answers them.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <csignal>
#include <cstdlib>

#include "platform/ui/modal_hook.h"
#include "platform/ui/modal_script.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    plat::SetUnansweredModalHandler([](const std::string& what) { ADD_FAILURE() << what; });
    plat::ModalScript::SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    return RUN_ALL_TESTS();
}
