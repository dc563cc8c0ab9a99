/*
 * Lets the tests run the controller's optimisation on hand-made problems and inspect each solver
 * call. The recorder takes the solver's place, copies the problem, runs ql0001 and keeps what the
 * caller gets back. The constructor starts a small configured system and puts it in a neutral
 * state, and the helpers then write free parameters and rows straight into the workspace. FreeMvrs
 * sets its counts outright, while the row and column helpers append at counters that start at
 * zero. RelxCol refers to constraint rows by index, so ConsRow calls come first.
 */
#include "qpstep_fixture.h"

#include "mpcworkspace.h"
#include "ql0001.h"

#include <algorithm>
#include <cmath>

// Static because Solve is installed as a plain function address and has no object to record into;
// the state therefore outlives a test until Reset.
std::vector<QldCall> QldRecorder::calls;
int QldRecorder::failCall = -1;
int QldRecorder::failIfail = 0;
bool QldRecorder::failNan = false;

int QldRecorder::Solve(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
                       double* c, const double* d, const double* a, const double* b, const double* xl,
                       const double* xu, double* x, double* u, const int* iout, int* ifail, const int* iprint,
                       double* war, const int* lwar, int* iwar, const int* liwar, const double* eps, int* iter,
                       QlRowNorms* rows)
{
    // The inputs are copied before the solve because c is not const and may be changed by it.
    // Matrices are stored by columns with their leading dimension, so with nmax 4 the entry C(3,3)
    // is C[3 + 3 * 4].
    QldCall call;
    call.m = *m;
    call.n = *n;
    call.xl.assign(xl, xl + *n);
    call.xu.assign(xu, xu + *n);
    call.d.assign(d, d + *n);
    call.C.assign(c, c + *nmax * *n);
    call.A.assign(a, a + *mmax * *n);
    call.b.assign(b, b + *m);
    // The solver runs even for a call that is to fail, so without failNan the caller gets the
    // genuine x beside the forced IFAIL.
    ql0001KeepingNorms(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, iout, ifail, iprint, war, lwar, iwar, liwar,
                       eps, iter, rows);
    // The current call is not stored yet, so calls.size() is its 0-based number: failCall 1 hits
    // the second call, and -1 matches none.
    if (int(calls.size()) == failCall) {
        *ifail = failIfail;
        if (failNan)
            std::fill(x, x + *n, std::nan(""));
    }
    call.x.assign(x, x + *n);
    call.ifail = *ifail;
    calls.push_back(call);
    return 0;
}

QpStepTest::QpStepTest()
{
    // Registered before Start, whose configuration text uses the QpMpc: keyword.
    QpMpc::Register();
    QldRecorder::Reset();
    Appl* root = h.Start("System: plant\n\nQpMpc: ctrl\nNpred= 5\nNhorz= 5\n"
                         "Mvr: A\nBlocking= 1 5\nMvr: B\nBlocking= 1 5\n"
                         "Cvr: Y1\nCvr: Y2\nCvr: Y3\n");
    // A failure here does not stop the test body, which would run with null pointers; tests
    // therefore begin by asserting one of them.
    if (!root) {
        ADD_FAILURE() << "no system: " << h.Log();
        return;
    }
    CurSystem = root;
    root->N = N;
    a = dynamic_cast<QpMpc*>(root->appls->First());
    A = dynamic_cast<Mvr*>(root->FindXvr("A"));
    B = dynamic_cast<Mvr*>(root->FindXvr("B"));
    Y1 = dynamic_cast<Cvr*>(root->FindXvr("Y1"));
    Y2 = dynamic_cast<Cvr*>(root->FindXvr("Y2"));
    Y3 = dynamic_cast<Cvr*>(root->FindXvr("Y3"));
    if (!a || !A || !B || !Y1 || !Y2 || !Y3) {
        ADD_FAILURE() << "configuration not read: " << h.Log();
        return;
    }
    a->Qld = &QldRecorder::Solve;
    a->Npred = Npred;
    for (Mvr* m : {A, B}) {
        m->Status = XvrStatus::ACTIVE;
        m->Span = 10.0f;
        Put(m->Meas, N, N, 0.0, 1);
        Put(m->Iv, N, N + Npred, 0.0, 0);
        Put(m->High, N, N + Npred, 1e10, 0);
        Put(m->Low, N, N + Npred, -1e10, 0);
    }
    // Measurement and prediction are both 10, so a set point of 12 corresponds to a row deviation
    // of 2.
    for (Cvr* c : {Y1, Y2, Y3}) {
        c->Status = XvrStatus::ACTIVE;
        c->Span = 1.0f;
        c->HighLimit = c->LowLimit = 0.0f;
        c->HighPnlty = c->LowPnlty = 1.0f;
        Put(c->Meas, N, N, 10.0, 1);
        Put(c->PredSeries, N, N + Npred, 10.0);
        Put(c->SetPnt, N, N + Npred, 0.0, 0);
        Put(c->High, N, N + Npred, 100.0, 0);
        Put(c->Low, N, N + Npred, 0.0, 0);
    }
    Ws(a).FreeMvrCount = Ws(a).FreeParCount = 0;
    Ws(a).SetpRowCount = Ws(a).ConsRowCount = Ws(a).ConsCvrCount = Ws(a).RelxColCount = Ws(a).AivRowCount = 0;
}

QpStepTest::~QpStepTest()
{
    // The body runs before the member h is destroyed, so the global does not outlast the harness.
    CurSystem = nullptr;
}

void QpStepTest::Put(bffr& h, int from, int to, double v, int status)
{
    // With the newest sample at 7 and from = 10, steps 8 and 9 repeat sample 7 before the new
    // value starts.
    smpl s;
    s.Set(v, status);
    for (int k = h.n2 + 1; k < from; ++k)
        h.put(k, h(h.n2));
    for (int k = from; k <= to; ++k)
        h.put(k, s);
}

void QpStepTest::Put(bddr& h, int from, int to, double v)
{
    for (int k = h.n2 + 1; k < from; ++k)
        h.put(k, h(h.n2));
    for (int k = from; k <= to; ++k)
        h.put(k, v);
}

void QpStepTest::SetEval(Cvr& c, const std::vector<int>& points)
{
    c.Eval.SetLength(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        c.Eval[int(i)] = points[i];
}

void QpStepTest::FreeMvrs(const std::vector<Mvr*>& mvrs, double rate)
{
    const int n = int(mvrs.size());
    Ws(a).FreeMvrCount = Ws(a).FreeParCount = Ws(a).AivRowCount = n;
    for (int j = 0; j < n; ++j) {
        Ws(a).FreeMvrs[j] = mvrs[j];
        Ws(a).ParMvr[j] = mvrs[j];
        Ws(a).ParBlock[j] = 0;
        Ws(a).ParIndex[j] = j;
        Ws(a).ParCur[j] = 0.0;
        Ws(a).ParUpper[j] = rate;
        Ws(a).ParLower[j] = -rate;
        Ws(a).MvHighDev[j] = 10.0;
        Ws(a).MvLowDev[j] = -10.0;
        Ws(a).AivRowMvr[j] = mvrs[j];
        Ws(a).IvDev[j] = 0.0;
        Ws(a).IvWeight[j] = 0.0f;
        // Each Mvr has a single parameter, so both matrices are identities: rows {1, 0} and {0, 1}
        // for two Mvrs.
        for (int k = 0; k < n; ++k) {
            Ws(a).Aiv.Row(j)[k] = j == k ? 1.0 : 0.0;
            Ws(a).MvrCons.Row(j)[k] = j == k ? 1.0 : 0.0;
        }
    }
}

void QpStepTest::SetpRow(Cvr* c, int eval, const std::vector<double>& gains, double dev, float weight)
{
    // The deviation is taken as given, not computed from the Cvr's SetPnt, so the caller keeps the
    // two consistent.
    const int r = Ws(a).SetpRowCount++;
    for (size_t j = 0; j < gains.size(); ++j)
        Ws(a).Asetp.Row(r)[int(j)] = gains[j];
    Ws(a).SetpRowCvr[r] = c;
    Ws(a).SetpRowEval[r] = eval;
    Ws(a).SetpDev[r] = dev;
    Ws(a).SetpWeight[r] = weight;
}

void QpStepTest::ConsRow(Cvr* c, int eval, const std::vector<double>& gains, double low, double high)
{
    const int r = Ws(a).ConsRowCount++;
    for (size_t j = 0; j < gains.size(); ++j)
        Ws(a).Acons.Row(r)[int(j)] = gains[j];
    Ws(a).ConsRowCvr[r] = c;
    Ws(a).ConsRowEval[r] = eval;
    Ws(a).ConsLowDev[r] = low;
    Ws(a).ConsHighDev[r] = high;
    // A Cvr with several constraint rows is listed once, in the order of first appearance.
    bool listed = false;
    for (int i = 0; i < Ws(a).ConsCvrCount; ++i)
        listed = listed || Ws(a).ConsCvrs[i] == c;
    if (!listed)
        Ws(a).ConsCvrs[Ws(a).ConsCvrCount++] = c;
}

void QpStepTest::RelxCol(Cvr* c, const std::vector<int>& rows)
{
    const int col = Ws(a).RelxColCount++;
    Ws(a).RelxColCvr[col] = c;
    Ws(a).RelxColPoint[col] = 0;
    for (int r : rows)
        Ws(a).AconsCvrRelx.Row(r)[col] = 1.0;
}
