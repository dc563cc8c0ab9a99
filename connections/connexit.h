// The one way the plant and peer connections end the process: a
// configuration or connection error they cannot go on from (no server, no
// task allocator, a wrong identity, a mandatory item that cannot be added
// at some sites). Codes: 0 configuration and identity errors, -1 no server
// (status 255 to the parent), 1 no task allocator.
//
// Tests install a hook that records the code and leaves by throwing, so the
// exit is seen without ending the test program:
//
//   ConnectionsExitScope scope;       // tests/connections/opcfixture.h
//   EXPECT_THROW(tag.Add(1, 0), ConnectionsExitScope::Exited);
//   EXPECT_EQ(scope.code, 0);
#pragma once

#include <functional>

// Called with the code before the process ends; a hook that returns lets
// the process end.
using ConnectionsExitHook = std::function<void(int code)>;

// Installs a hook (an empty one removes it); returns the one before.
ConnectionsExitHook SetConnectionsExitHook(ConnectionsExitHook hook);

// Runs the hook, flushes the report stream and closes the log (so nothing
// written is lost) and ends the process with the code.
[[noreturn]] void ConnectionsExit(int code);
