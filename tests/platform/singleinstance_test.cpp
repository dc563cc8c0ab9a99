// The single-instance kit: a later start hands its message to the running
// instance, which emits it and raises its window.
#include "singleinstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <QtEndian>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An id no other test (or run) uses.
QString UniqueId(const char* what)
{
    return QStringLiteral("QtKorvan test-%1-%2").arg(QCoreApplication::applicationPid()).arg(what);
}

// A later start in its own thread, as a second process would be: it blocks
// in sendMessage while this thread's event loop serves the running instance.
struct LaterStart {
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> thread;

    LaterStart(const QString& id, const QString& message, int timeoutMs)
    {
        thread.reset(QThread::create([this, id, message, timeoutMs] {
            SingleInstance later(id);
            result = later.sendMessage(message, timeoutMs) ? 1 : 0;
        }));
        thread->start();
    }
    // Waits for the start to finish while serving events here.
    int Finish()
    {
        QElapsedTimer t;
        t.start();
        while (!thread->isFinished() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thread->wait();
        return result;
    }
};

} // namespace

TEST(SingleInstance, WithNoRunningInstanceTheMessageIsNotTakenAndTheStartRuns)
{
    SingleInstance first(UniqueId("alone"));
    EXPECT_FALSE(first.isRunning());
    // Nobody runs, so nothing is waited for: were the call to wait for its
    // timeout, the test guard would end the test long before it runs out.
    EXPECT_FALSE(first.sendMessage(QStringLiteral("test"), 3600 * 1000));
    EXPECT_TRUE(first.initialize(true));
    EXPECT_TRUE(first.isListening());
}

TEST(SingleInstance, ALaterStartHandsItsMessageToTheRunningInstance)
{
    const QString id = UniqueId("second");
    SingleInstance running(id);
    ASSERT_FALSE(running.sendMessage(QStringLiteral("test")));
    ASSERT_TRUE(running.initialize(true));
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    LaterStart later(id, QStringLiteral("test"), 5000);
    EXPECT_EQ(later.Finish(), 1);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("test"));

    // A second object of the same id sees the running one.
    SingleInstance other(id);
    EXPECT_TRUE(other.isRunning());
    EXPECT_FALSE(other.initialize(true));
}

TEST(SingleInstance, AnotherIdIsAnotherInstance)
{
    SingleInstance running(UniqueId("plant-a"));
    ASSERT_TRUE(running.initialize(true));
    SingleInstance other(UniqueId("plant-b"));
    EXPECT_NE(other.serverName(), running.serverName());
    EXPECT_FALSE(other.isRunning());
    EXPECT_FALSE(other.sendMessage(QStringLiteral("test")));
    EXPECT_TRUE(other.initialize(true));
}

TEST(SingleInstance, TheMessageRaisesTheActivationWindow)
{
    const QString id = UniqueId("raise");
    SingleInstance running(id);
    ASSERT_TRUE(running.initialize(true));
    QWidget window;
    window.showMinimized();
    running.setActivationWindow(&window);

    LaterStart later(id, QStringLiteral("test"), 5000);
    EXPECT_EQ(later.Finish(), 1);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
}

TEST(SingleInstance, WithoutActivationTheWindowStaysAsItIs)
{
    const QString id = UniqueId("no-raise");
    SingleInstance running(id);
    ASSERT_TRUE(running.initialize(false));
    QWidget window;
    window.showMinimized();
    running.setActivationWindow(&window);
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    LaterStart later(id, QStringLiteral("hello"), 5000);
    EXPECT_EQ(later.Finish(), 1);
    EXPECT_EQ(received.count(), 1);
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

TEST(SingleInstance, AnInstanceThatDoesNotAnswerIsWaitedForAtMostTheTimeout)
{
    // The id is taken (its lock held) but nobody listens yet.
    const QString id = UniqueId("silent");
    SingleInstance holder(id);
    ASSERT_FALSE(holder.sendMessage(QStringLiteral("test"), 0)); // takes the lock

    SingleInstance later(id);
    // It waits for the answer (a lower bound no load can break) and then
    // gives up: a call that never gave up would be ended by the test guard.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(later.sendMessage(QStringLiteral("test"), 400));
    EXPECT_GE(t.elapsed(), 350);
}

TEST(SingleInstance, WhenTheRunningInstanceEndsTheNextStartTakesOver)
{
    const QString id = UniqueId("take-over");
    {
        SingleInstance running(id);
        ASSERT_TRUE(running.initialize(true));
    }
    SingleInstance next(id);
    EXPECT_FALSE(next.isRunning());
    EXPECT_FALSE(next.sendMessage(QStringLiteral("test")));
    EXPECT_TRUE(next.initialize(true));
}

TEST(SingleInstance, AMalformedSenderIsDroppedAndLaterStartsAreStillServed)
{
    const QString id = UniqueId("hostile");
    SingleInstance running(id);
    ASSERT_TRUE(running.initialize(true));
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    // A sender that announces more than the instance takes.
    std::atomic<bool> dropped{false};
    std::unique_ptr<QThread> hostile(QThread::create([&] {
        QLocalSocket s;
        s.connectToServer(running.serverName());
        if (!s.waitForConnected(2000))
            return;
        char header[4];
        qToBigEndian<quint32>(SingleInstance::MaxMessageBytes + 1, header);
        s.write(header, 4);
        s.waitForBytesWritten(2000);
        dropped = !s.waitForReadyRead(3000) && s.state() != QLocalSocket::ConnectedState;
    }));
    hostile->start();
    QElapsedTimer t;
    t.start();
    while (!hostile->isFinished() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    hostile->wait();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(received.count(), 0);

    LaterStart later(id, QStringLiteral("test"), 5000);
    EXPECT_EQ(later.Finish(), 1);
    EXPECT_EQ(received.count(), 1);
}
