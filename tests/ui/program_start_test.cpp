// The start-up the programs share: the guard a second start meets, a guard that cannot be
// had and the retry elsewhere, the raise and close requests reaching the loop, and the end.
#include <signal.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/signals.h"
#include "platform/base/single_instance.h"
#include "platform/ui/program_start.h"
#include "temp_dir.h"
#include "ui_support.h"

namespace {

using Guard = plat::ProgramStart::Guard;

std::unique_ptr<plat::SingleInstance> Instance(const std::string& dataFolder) {
    return std::make_unique<plat::SingleInstance>("kova-start-test", dataFolder);
}

TEST(ProgramStart, ASecondStartRaisesTheFirstAndHoldsNothing) {
    kova_test::TempDir data;
    plat::ProgramStart first;
    int raised = 0;
    ASSERT_EQ(first.TakeGuard(Instance(data.path()), [&] { ++raised; }), Guard::kFirst);

    {
        plat::ProgramStart second;
        int secondRaised = 0;
        EXPECT_EQ(second.TakeGuard(Instance(data.path()), [&] { ++secondRaised; }), Guard::kSecond);
        EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return raised == 1; }));
        EXPECT_EQ(secondRaised, 0);
    }
    // The refused start kept no lock: once the first ends, a start is first again.
    EXPECT_EQ(plat::ProgramStart().TakeGuard(Instance(data.path()), {}), Guard::kSecond);
    first.End();
    plat::ProgramStart later;
    EXPECT_EQ(later.TakeGuard(Instance(data.path()), {}), Guard::kFirst);
}

TEST(ProgramStart, AGuardThatCannotBeHadSaysWhyAndAnotherFolderCanBeTried) {
    kova_test::TempDir data;
    plat::ProgramStart start;
    const std::string missing = data.file("no/such/folder");
    EXPECT_EQ(start.TakeGuard(Instance(missing), {}), Guard::kNone);
    EXPECT_NE(start.Problem().find("no/such/folder"), std::string::npos) << start.Problem();

    int raised = 0;
    ASSERT_EQ(start.TakeGuard(Instance(data.path()), [&] { ++raised; }), Guard::kFirst);
    EXPECT_TRUE(start.Problem().empty());
    EXPECT_EQ(plat::ProgramStart().TakeGuard(Instance(data.path()), {}), Guard::kSecond);
    EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return raised == 1; }));
}

TEST(ProgramStart, ATerminationSignalClosesTheMainWindowUntilTheEnd) {
    plat::InitProcessSignals();
    plat::ProgramStart start;
    int closed = 0;
    start.WatchCloseRequests([&] {
        ++closed;
        return true;
    });
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return closed == 1; }));

    // A second watch replaces the first rather than adding to it.
    int replaced = 0;
    start.WatchCloseRequests([&] {
        ++replaced;
        return true;
    });
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_TRUE(kova_test::ProcessEventsUntil([&] { return replaced == 1; }));
    EXPECT_EQ(closed, 1);

    start.End();
    plat::RequestClose();
    EXPECT_TRUE(plat::DispatchCloseRequest());  // taken, but nobody is closed any more
    EXPECT_EQ(replaced, 1);
}

}  // namespace
