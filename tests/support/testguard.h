// Every test program runs all its tests in one process. So that a test
// that crashes, trips a sanitizer, aborts or hangs is still named, and so
// that a passing run prints only its summary, the test mains install this
// guard after InitGoogleTest:
//
//   - it keeps the name of the running test;
//   - it keeps what the running test writes to stdout and stderr (Qt's
//     notices, the engine's lines written outside a log, what a started
//     program prints, GoogleTest's own failure messages) in a file, and
//     shows it only when the test fails, crashes, overruns or ends the
//     process; a passing test's output is dropped. KORVAN_TEST_OUTPUT=all
//     shows every test's output as it comes (for a run by hand);
//   - on a fatal signal (or a sanitizer's report, through the sanitizer's
//     death callback) it writes the test's output and "[  CRASHED ]
//     Suite.Name" to stderr before the process ends as it would have;
//   - each test gets KORVAN_TEST_TIMEOUT seconds (60 when unset, 0: no
//     limit); a test that takes longer ends the program with its output,
//     "[  TIMEOUT ] Suite.Name" and exit code 124.
#pragma once

void InstallTestGuard();

// The running test may take this many seconds from now, when that is more
// than its limit (a test whose work is bounded but long, and much longer
// on a machine loaded by others); nothing changes without a limit.
void AllowTestSeconds(unsigned seconds);
