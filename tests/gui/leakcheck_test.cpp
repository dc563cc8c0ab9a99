// The leak checker's settings of the test programs: Qt's own allocations
// are suppressed, an allocation of our code is reported even when Qt's
// event loop called it (as it calls every step of the engine). The leaks
// are made in child runs of this program, which end with the checker's
// status when it finds one.
#include "testsupport.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace {

int* lost = nullptr;

#if defined(__SANITIZE_ADDRESS__)
// Runs one of the child tests below in a run of its own, with the leak
// checker on as the test programs have it; returns its exit code.
int ChildRun(const char* test)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=%1:print_suppressions=0")
                                                    .arg(QString::fromStdString(TestDataPath("../lsan.supp"))));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LeakCheck.") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!child.waitForFinished(60000))
        return -1;
    const QByteArray output = child.readAll();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}
#endif

} // namespace

// Our allocation, lost inside a timer callback of Qt's event loop.
TEST(LeakCheck, DISABLED_LosesAnAllocationFromQtsTimer)
{
    QTimer::singleShot(0, [] {
        lost = new int[7];
        lost[0] = 1;
        lost = nullptr;
    });
    QTest::qWait(50);
}

// Qt's own allocations only: a widget made, shown and deleted.
TEST(LeakCheck, DISABLED_LosesNothingOfItsOwn)
{
    QTimer::singleShot(0, [] {
        auto* w = new QWidget;
        w->show();
        delete w;
    });
    QTest::qWait(50);
}

TEST(LeakCheck, OurLeakUnderQtsTimerIsReportedAndQtsOwnAreNot)
{
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(ChildRun("DISABLED_LosesAnAllocationFromQtsTimer"), 0);
    EXPECT_EQ(ChildRun("DISABLED_LosesNothingOfItsOwn"), 0);
#else
    GTEST_SKIP() << "no leak checker in this build";
#endif
}
