// Termination signals: while the program starts its systems they end it at
// once, even in an open that waits (a FIFO named as a file); afterwards
// they are left to the event loop, which ends the program the normal way.
#include "termination.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for a child to end; kills it when it has not within 10 s.
int Reap(pid_t child)
{
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the child did not end";
    return status;
}

} // namespace

TEST(Termination, WhileStartingASignalEndsTheProgramAtOnceAfterwardsTheEventLoopDoes)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath(QStringLiteral("plant.cfg")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool starting : {true, false}) {
        SCOPED_TRACE(starting ? "starting" : "started");
        int ready[2];
        int go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            static volatile std::sig_atomic_t startingUp;
            startingUp = starting ? 1 : 0;
            QuitOnTerminationSignals(&startingUp);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(4);
            if (starting) {
                // No writer ever comes: only the signal ends this.
                ::open(fifo.c_str(), O_RDONLY);
                ::_exit(3);
            }
            char got = 0;
            ::_exit(::read(go[0], &got, 1) == 1 ? 0 : 5);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // into the open
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        if (!starting) {
            // The signal waits for the event loop; the program goes on.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(::write(go[1], &byte, 1), 1);
        }
        const int status = Reap(child);
        if (starting) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << std::hex << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
        }
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
    }
}
