// A stopped window sleeps: with the program's simulated OPC server offered
// but no system connected to it, the examples without an OPC client leave
// the event loop waiting until something happens.
#include "opcsim.h"
#include "windowfixture.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

class StoppedWindow : public LoadedWindow {};

// How often the event loop woke during ms milliseconds of waiting.
int WakeUps(int ms)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    int woke = 0;
    const QMetaObject::Connection counting =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&woke] { ++woke; });
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
    QObject::disconnect(counting);
    return woke;
}

} // namespace

TEST_F(StoppedWindow, WakesOnlyForWhatHappens)
{
    CopyExampleFiles(dir);
    for (const char* example : {"column.cfg", "mpc_column.cfg"}) {
        SCOPED_TRACE(example);
        // As the program starts: the server asked to pump, the run timer on.
        OpcSim::Simulation server(OpcSim::DefaultProgId);
        server.StartPumping(100);
        {
            MainForm form;
            form.startRunTimer();
            LoadFile(form, example, ReadTextFile(TestDataPath(std::string("../../examples/") + example)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.setPendingSteps(3);
            for (int i = 0; i < 3; ++i)
                form.run();
            ASSERT_EQ(form.pendingStepCount(), 0) << "stopped";
            EXPECT_FALSE(server.Pumping()) << "no system holds a connection";
            // What the load and the steps posted is done with first; on a
            // busy machine that may take longer than one short wait, so the
            // quietest of three windows counts. A 100 ms timer would wake
            // the loop about 15 times in every window; the status bar's
            // message may end once.
            WakeUps(300);
            int quietest = WakeUps(1500);
            for (int i = 0; i < 2 && quietest > 3; ++i)
                quietest = std::min(quietest, WakeUps(1500));
            EXPECT_LE(quietest, 3);
        }
        DeleteSystems();
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
}
