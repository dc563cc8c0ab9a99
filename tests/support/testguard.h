// Every test program runs all its tests in one process. So that a test
// that crashes, trips a sanitizer, aborts or hangs is still named, the test
// mains install this guard after InitGoogleTest:
//
//   - it keeps the name of the running test;
//   - on a fatal signal (or a sanitizer's report, through the sanitizer's
//     death callback) it writes "[  CRASHED ] Suite.Name" to stderr before
//     the process ends as it would have;
//   - each test gets KORVAN_TEST_TIMEOUT seconds (60 when unset, 0: no
//     limit); a test that takes longer ends the program with
//     "[  TIMEOUT ] Suite.Name" and exit code 124.
#pragma once

void InstallTestGuard();
