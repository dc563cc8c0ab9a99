// Test main for GUI tests: offscreen unless a display platform is chosen,
// with a runtime folder of its own unless one is given.
// testprogram.h is the program's own set-up (SetUpTestProgram), written by
// korvan_test_dir in tests/CMakeLists.txt.
#include "leakcheck.h"
#include "testguard.h"
#include "testprogram.h"

#include <QApplication>
#include <QFile>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Forms a test handed to deleteLater go when it ends, before the engine
// objects they show are gone, so that nothing they queued (a first refresh)
// runs in the next test.
class DeferredDeletes : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime folder, which a test run (CI, a container)
    // often lacks; it would take one in /tmp with a notice.
    std::unique_ptr<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime = std::make_unique<QTemporaryDir>();
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application object.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    InstallTestGuard();
    SetUpTestProgram();
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes);
    return RUN_ALL_TESTS();
}
