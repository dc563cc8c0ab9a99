// MATLAB dumps of the QPs handed to the solver, for off-line analysis: each
// dump is a script that rebuilds the problem and solves it with QUADPROG.
//
// The application's "LinErrorLim=" switches them (values far above any
// useful linearisation-error limit):
//   2001: "steadyqld.dbg;1" and "dynqld.dbg;1"
//   2002: "steadyqld.dbg"   and "dynqld.dbg"
// The steady-state file gets one block per priority pass appended; the
// dynamic file is rewritten at every call. Files go to the working
// directory.
//
// Use, before the solver call:
//   if (FILE* f = BeginQpDump(LinErrorLim, QpDumpKind::Steady, N, pass)) {
//       WriteQpMatlab(f, m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u,
//                     iout, ifail, iprint, war, lwar, iwar, liwar);
//       std::fclose(f);
//   }
#pragma once

#include <cstdio>

enum class QpDumpKind { Steady, Dynamic };

// The dump file of a kind for a "LinErrorLim=" value; null when the value
// switches no dump. The value is compared exactly, in single precision.
const char* QpDumpFileName(float linErrorLim, QpDumpKind kind);

// Opens the dump file (steady state: appending; dynamic: from the start)
// and writes the block's header with the step N (and, for the steady
// state, the pass number). Null when the limit switches no dump, or when
// the file cannot be opened: the log then gets a line naming the file, and
// the caller goes on with the solver call.
FILE* BeginQpDump(float linErrorLim, QpDumpKind kind, int N, int pass);

// Writes the problem of one solver call as a MATLAB script body. The
// arguments are those of the solver call (ql0001.h), in its order, after
// the open file: C is NMAX x N and A MMAX x N, both by columns. Every
// number is written with 17 significant digits, so that it reads back
// exactly. Writes text only; U, IOUT, IFAIL, IPRINT and the work arrays are
// not written out.
// A line notes an LWAR below 3*NMAX*NMAX/2 + 10*NMAX + 2*MMAX or an LIWAR
// below N.
void WriteQpMatlab(FILE* file, int M, int ME, int MMAX, int N, int NMAX, int MNN, const double* C,
                   const double* d, const double* A, const double* b, const double* XL, const double* XU,
                   const double* X, const double* U, int IOUT, int IFAIL, int IPRINT, const double* WAR,
                   int LWAR, const int* IWAR, int LIWAR);
