// Test main for programs without widgets: a QCoreApplication only.
// testprogram.h is the program's own set-up (SetUpTestProgram), written by
// korvan_test_dir in tests/CMakeLists.txt.
#include "leakcheck.h"
#include "testguard.h"
#include "testprogram.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallTestGuard();
    SetUpTestProgram();
    return RUN_ALL_TESTS();
}
