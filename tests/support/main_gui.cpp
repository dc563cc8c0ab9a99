// Test main for GUI tests: offscreen unless a display platform is chosen.
#include "leakcheck.h"
#include "testguard.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no application object.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    InstallTestGuard();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
