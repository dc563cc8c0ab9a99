// Test main for engine tests: a QCoreApplication only.
#include "leakcheck.h"
#include "testguard.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallTestGuard();
    return RUN_ALL_TESTS();
}
