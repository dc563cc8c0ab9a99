// A configured MPC application with two Mvrs (A, B; one move block each)
// and three Cvrs (Y1, Y2, Y3), whose controller containers the tests fill by
// hand, and a recording wrapper of the QP solver.
#pragma once

#include "appl.h"
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "logfile.h"
#include "mpcappl.h"
#include "mvr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One solver call as the wrapper saw it.
struct QldCall {
    int m = 0, n = 0;
    std::vector<double> x, xl, xu, d, C, A, b;
    int ifail = 0;
};

// The wrapper: runs ql0001 and records every call; the call with the number
// failCall (0-based) reports failIfail instead of the solver's IFAIL, and
// with failNan an X that is not a number.
struct QldRecorder {
    static std::vector<QldCall> calls;
    static int failCall;
    static int failIfail;
    static bool failNan;
    static void Reset()
    {
        calls.clear();
        failCall = -1;
        failIfail = 0;
        failNan = false;
    }
    static int Solve(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
                     double* c, const double* d, const double* a, const double* b, const double* xl,
                     const double* xu, double* x, double* u, const int* iout, int* ifail, const int* iprint,
                     double* war, const int* lwar, int* iwar, const int* liwar, const double* eps, int* iter,
                     QlRowNorms* rows);
};

class QpMpc : public CnfgClass<QpMpc, MpcAppl> {
public:
    static constexpr const char* Keyword = "QpMpc:";

    QpMpc() { kind |= ApplKind::Mpc; }
    int Keywords() override
    {
        DefKeyword(this);
        return MpcAppl::Keywords();
    }
};

class QpStepTest : public ::testing::Test {
protected:
    static constexpr int N = 10;
    static constexpr int Npred = 5;

    QpStepTest();
    ~QpStepTest() override;

    // Stores (v, status) at the steps from..to of a history (the steps
    // between its newest sample and from hold that sample).
    static void Put(bffr& h, int from, int to, double v, int status);
    static void Put(bddr& h, int from, int to, double v);
    // Evaluation points of a Cvr.
    static void SetEval(Cvr& c, const std::vector<int>& points);

    // Free parameters: one per Mvr listed, block 0, rate limits +-rate,
    // Mvr limits +-10 from the plan, ParCur 0; the Aiv and MvrCons rows of
    // the single blocks.
    void FreeMvrs(const std::vector<Mvr*>& mvrs, double rate = 10.0);
    // Appends a set-point row / a constraint row (gains per free parameter).
    void SetpRow(Cvr* c, int eval, const std::vector<double>& gains, double dev, float weight);
    void ConsRow(Cvr* c, int eval, const std::vector<double>& gains, double low, double high);
    // Appends a relaxation column of c, 1.0 in the constraint rows listed.
    void RelxCol(Cvr* c, const std::vector<int>& rows);

    // Runs f with the log open, as inside an engine call.
    template <class F>
    auto Logged(F f)
    {
        LogOpen();
        auto r = f();
        LogClose();
        return r;
    }
    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("plant")); }
    bool Posted(const std::string& text)
    {
        for (const std::string& m : Messages())
            if (m == text)
                return true;
        return false;
    }

    EngineHarness h;
    QpMpc* a = nullptr;
    Mvr *A = nullptr, *B = nullptr;
    Cvr *Y1 = nullptr, *Y2 = nullptr, *Y3 = nullptr;
};
