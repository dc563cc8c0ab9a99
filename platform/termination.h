// Ending the program from outside: what closing the window with the exit
// question answered Yes is on the desktop, a termination signal is on a
// plant computer (a service manager stopping the program, an operator's
// kill, Ctrl+C in the console that started it).
#pragma once

#include <csignal>

// Makes SIGTERM, SIGINT and SIGHUP end the running Qt event loop, so that
// the program ends the normal way: main goes on after its event loop
// (systems deleted, log closed) and exits with status 0. The signal handler
// only writes one byte to a pipe; the event loop reads it and quits.
// While *atOnce is non-zero (the program is starting its systems and no
// event loop runs to read the pipe) a termination signal ends the program
// at once instead, as it would without this handling. Call once, after the
// application object exists.
void QuitOnTerminationSignals(const volatile std::sig_atomic_t* atOnce = nullptr);
