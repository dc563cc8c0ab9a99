// The work of the link fuzz target, shared with the test that replays the
// inputs kept under tests/data/tcip/fuzz/: the input is read as the payload
// of "CALC", "HIST" and "MODL" by a small system of its own (variables of
// every kind in an application of the MPC kind and one of the PRBS kind, a
// linear model with one element, message boxes tied and free), and then
// arrives as raw bytes at a remote display, a peer engine and a master-side
// connection (without a role, of a read-only display, of a display that
// may write), which read and handle whatever messages it holds; the input
// also goes, as the payload of every kind they take, straight to the
// handlers of the display, the peer engine and the display that may write.
#pragma once

#include <string>

void ExerciseLink(const std::string& input);
