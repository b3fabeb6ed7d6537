#include "ui_support.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include "platform/resources/language_id.h"
#include "platform/resources/language_loader.h"

namespace kova_test {

void UseEnglishLibrary() {
    plat::SetSystemLanguageForTest([] { return plat::kLangEnglishUS; });
    const plat::ResourceModule* m = plat::LoadLanguageResourceDll(plat::kAppServer, KOVA_PROGRAM_DIR);
    plat::SetSystemLanguageForTest({});
    ASSERT_NE(m, nullptr) << "English library not found in " << KOVA_PROGRAM_DIR;
}

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace kova_test
