/*
 * Turns termination signals into a normal quit of the Qt event loop. OnSignal writes a byte to a
 * pipe; a notifier on its read end drains it and calls quit outside the signal handler. The pipe
 * and the notifier must exist before the handlers are installed.
 */
#include "termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeFds[2] = {-1, -1};
const volatile std::sig_atomic_t* endAtOnce = nullptr;

void OnSignal(int sig)
{
    if (endAtOnce && *endAtOnce) {
        // The signal's own default action, once this handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(sig, &fallback, nullptr);
        ::raise(sig);
        // The signal is blocked while its handler runs, so the raised one waits for this return.
        return;
    }
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a wake-up.
    const ssize_t written = ::write(wakeFds[1], &byte, 1);
    (void)written;
}

} // namespace

void QuitOnTerminationSignals(const volatile std::sig_atomic_t* atOnce)
{
    // An open read end marks an earlier successful call.
    if (wakeFds[0] >= 0 || !QCoreApplication::instance())
        return;
    endAtOnce = atOnce;
    if (::pipe(wakeFds) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    // Non-blocking ends let the drain loop stop at an empty pipe and keep the handler from hanging
    // on a full one.
    for (int fd : wakeFds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char drain[16];
        while (::read(wakeFds[0], drain, sizeof drain) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}
