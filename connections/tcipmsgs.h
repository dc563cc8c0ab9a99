// Payload writers and readers of the TCP/IP link messages. Every one works
// on the current system (CurSystem). The writers end their payload with the
// NUL; the readers take the payload after the header.
//
// The values of objects travel in link-transfer mode: every parameter
// declaration marked Send (0x400) or Receive (0x800) writes one blank and
// its value, or reads it back, in declaration order. Writer and reader must
// therefore walk the same objects in the same order with the same
// configuration, which "INIT" gives a remote display.
#pragma once

#include <iosfwd>
#include <vector>

class Appl;
class StepModl;

// "INIT": the whole configuration in the positional save dump. The caller
// writes the write flag and a blank before it. No password text goes with
// it: a display that may write gets a salted hash of each password to
// check its own log-ons with, any other only which levels have one (its
// log-on refuses every password for those).
void TcipPutInit(std::ostream& out, bool mayWrite);
// Reloads the current system from the configuration of an "INIT" payload
// (the stream is read after the write flag).
void TcipLoadInit(std::istream& in);

// "CALC": the step, the link values of the root, of each application, its
// variables (with the predictions, planned moves and future values of the
// controlled, manipulated and two-way variables) and its models, and of
// every message box; then the levels of every box's lines, so that a
// display shows each line's category.
void TcipPutCalc(std::ostream& out);
// Takes the state over; message boxes tied to an application keep their
// own lines. A message that ends before the levels (from an older master)
// leaves the lines' levels as they are. False, with a log line, for a
// payload that cannot be read as written (what was read up to there stays).
bool TcipGetCalc(std::istream& in);

// "HIST": the samples of one past step of the root's step time, each
// application's solver iterations and the variables' histories.
void TcipPutHist(std::ostream& out, int step);
// Stores a record at its step and tells the main window which step it was.
bool TcipGetHist(std::istream& in);

// "TCIP"/"TCiP": the step and every variable's measurement at it
// (name, value, status), except the manipulated variables of a blend
// application.
void TcipPutVars(std::ostream& out, int step);

// "MODL": reads the element's name and its model text into the element of
// that name under the chosen linear model of an application; returns the
// element, or null when there is none or its text could not be read.
StepModl* TcipGetModl(std::istream& in);

// The step-response elements of the applications' chosen linear models,
// in the order of the applications, their models and the models' children.
std::vector<StepModl*> TcipLinearElements(Appl* root);
