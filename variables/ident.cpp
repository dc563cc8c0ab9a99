// Identification of a step-response element from plant data: capture and
// extension of the input and output histories, the marks and the output
// filter, windows that each begin with an input move, and least-squares FIR
// and ARX fits over all windows into the candidate C.
#include "ident.h"

#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "exprmodl.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "stepmodl.h"
#include "xvr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ARX regressions with more parameters than this are refused: the normal
// matrix is built and inverted in time cubic in its size.
constexpr int MaxArxParams = 1000;

void Report(StepModl* e, const std::string& text)
{
    PostMsg(3, e, text.c_str());
}

// Grows v to size entries, keeping the old ones and filling the new with x.
template <class V, class T>
void Grow(V& v, int size, T x)
{
    V old;
    old.Swap(v);
    v.Resize(size);
    for (int i = 0; i < v.Size(); ++i)
        v[i] = i < old.Size() ? old[i] : x;
}

// Gauss-Jordan inversion of an n x n row-major matrix without pivot search:
// dst receives the inverse and det the product of the pivots. A pivot that
// is not positive beyond tol (the matrices here are normal matrices, positive
// semi-definite) stops the inversion: the result is false and det 0.
bool InvMat(const std::vector<double>& src, std::vector<double>& dst, int n, double& det, double tol)
{
    dst = src;
    det = 1.0;
    for (int a = 0; a < n; ++a) {
        const double c = dst[size_t(a) * n + a];
        if (!std::isfinite(c) || !(c > tol)) {
            det = 0.0;
            return false;
        }
        det *= c;
        double* rowA = &dst[size_t(a) * n];
        for (int k = 0; k < n; ++k)
            rowA[k] /= c;
        rowA[a] = 1.0 / c;
        for (int i = 0; i < n; ++i) {
            if (i == a)
                continue;
            double* rowI = &dst[size_t(i) * n];
            const double e = rowI[a];
            rowI[a] = -e / c;
            for (int k = 0; k < n; ++k)
                if (k != a)
                    rowI[k] -= e * rowA[k];
        }
    }
    return true;
}

// The pivot below which a normal matrix counts as singular: its largest
// diagonal entry times n times the machine precision.
double SingularTol(const std::vector<double>& m, int n)
{
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d = std::max(d, std::fabs(m[size_t(i) * n + i]));
    return double(n) * 2.220446049250313e-16 * d;
}

bool AllFinite(const Vector& v)
{
    for (int i = 0; i < v.Size(); ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Rebuilds the increments of an integrating output when they do not match
// the samples (the Cvr became integrating after the capture): 0 at the first
// sample and at the first sample of each new period.
void EnsureYder(StepModl& e)
{
    const int n = e.Yraw.Size();
    if (e.Yder.Size() == n)
        return;
    e.Yder.Resize(n);
    for (int i = 1; i < n; ++i)
        e.Yder[i] = e.DPraw[i] == e.DPraw[i - 1] ? e.Yraw[i] - e.Yraw[i - 1] : 0.0;
}

// Whether every sample series has the length of Nraw.
bool SeriesConsistent(const StepModl& e)
{
    const int n = e.Nraw.Size();
    return e.Uraw.Size() == n && e.Yraw.Size() == n && e.DPraw.Size() == n && e.DSraw.Size() == n &&
           e.DWraw.Size() == n;
}

// The first step of the data: the newer of the Cvr's oldest recorded step
// and N minus "Nhist=".
long long FirstDataStep(const IdentSetup& s)
{
    return std::max<long long>(s.cvr->Meas.n1, (long long)s.N - s.nhist);
}

// The regression rows of the windows: input and output deviations (the
// output lead samples after the input) and the window of each row.
void FillRows(StepModl& e, int lead, IdentRun& run, int& longest)
{
    const int W = e.WndwStart.Size();
    run.total = 0;
    longest = 0;
    for (int w = 0; w < W; ++w) {
        const int len = std::max(0, e.WndwEnd[w] - e.WndwStart[w] + 1);
        run.total += len;
        longest = std::max(longest, len);
    }
    run.du.Resize(run.total);
    run.dy.Resize(run.total);
    run.win.Resize(run.total);
    int r = 0;
    for (int w = 0; w < W; ++w)
        for (int j = e.WndwStart[w]; j <= e.WndwEnd[w]; ++j, ++r) {
            run.du[r] = e.Uraw[j] - e.U0[w];
            run.dy[r] = e.Yfilt[j + lead] - e.Y0[w];
            run.win[r] = w;
        }
}

// The identification rows laid end to end for the plot form: the point
// before the first window, then every row.
void FillPlotSeries(StepModl& e, const IdentRun& run, const Vector& model)
{
    e.PlotU.Resize(run.total + 1);
    e.PlotY.Resize(run.total + 1);
    e.PlotYmod.Resize(run.total + 1);
    e.PlotU[0] = e.U0[0];
    e.PlotY[0] = e.Y0[0];
    e.PlotYmod[0] = e.Y0[0];
    for (int r = 0; r < run.total; ++r) {
        const int w = run.win[r];
        e.PlotU[r + 1] = e.U0[w] + run.du[r];
        e.PlotY[r + 1] = e.Y0[w] + run.dy[r];
        e.PlotYmod[r + 1] = model[r];
    }
    const int W = e.WndwStart.Size();
    e.WndwLen.Resize(W);
    for (int w = 0; w < W; ++w)
        e.WndwLen[w] = std::max(0, e.WndwEnd[w] - e.WndwStart[w] + 1);
    if (W > 0)
        e.WndwLen[0] += 1;
}

// Normal equations of the rows of a regression matrix (row-major, rows x
// p): hess = X'X, g = X'y.
void Normal(const std::vector<double>& X, const Vector& y, int rows, int p, std::vector<double>& hess,
            std::vector<double>& g)
{
    hess.assign(size_t(p) * p, 0.0);
    g.assign(size_t(p), 0.0);
    for (int r = 0; r < rows; ++r) {
        const double* x = &X[size_t(r) * p];
        for (int i = 0; i < p; ++i) {
            if (x[i] == 0.0)
                continue;
            g[size_t(i)] += x[i] * y[r];
            for (int j = 0; j < p; ++j)
                hess[size_t(i) * p + j] += x[i] * x[j];
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Setup

ElementSystem::ElementSystem(StepModl* e) : saved_(CurSystem), root_(SystemOf(e))
{
    CurSystem = root_;
}

ElementSystem::~ElementSystem()
{
    CurSystem = saved_;
}

bool FindIdentSetup(StepModl& e, IdentSetup& s)
{
    s = IdentSetup();
    s.root = SystemOf(&e);
    auto* link = dynamic_cast<Pvr*>(e.Parent());
    s.cvr = link ? dynamic_cast<Cvr*>(link->Variable()) : nullptr;
    s.input = e.Ivr;
    if (!s.root || !s.cvr || !s.input) {
        Report(&e, std::string("Identification of ") + e.Name() + ": no controlled or input variable");
        return false;
    }
    if (!s.cvr->Meas.HasData() || !s.input->Meas.HasData()) {
        Report(&e, std::string("Identification of ") + e.Name() + ": no recorded history");
        return false;
    }
    s.appl = s.cvr->GetAppl();
    s.N = s.root->N;
    s.nhist = s.appl ? s.appl->Nhist : s.root->Nhist;
    s.nmodl = s.root->Nmodl;
    s.integ = s.cvr->Integ == 1;
    s.span = double(s.input->Span);
    return true;
}

void FinishCandidate(StepModl& e, Appl* root, const char* words)
{
    char text[80];
    std::snprintf(text, sizeof text, "%s%s", root ? root->TimeText(0) : "", words);
    e.Ctext.Set(text);
    e.CLength = StepModl::SettleLength(e.C);
    if (e.IsKind(Kind::StepElement | 0x01)) {
        if (auto* x = dynamic_cast<ExprIvr*>(&e)) {
            float max = 0.0f;
            float min = 0.0f;
            for (int i = 0; i < e.C.Size(); ++i) {
                max = std::max(max, e.C[i]);
                min = std::min(min, e.C[i]);
            }
            x->ampl = -min >= max ? min : max;
            x->lag1 = 0.0f;
        }
    }
}

// ---------------------------------------------------------------------------
// Capture and extension

void StepModl::WriteCaptureData()
{
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return;
    const long long start = FirstDataStep(s);
    const long long count = std::max(0LL, (long long)s.N - start + 1);
    const int n = int(count);
    Nraw.Resize(n);
    Uraw.Resize(n);
    Yraw.Resize(n);
    DPraw.Resize(n);
    DSraw.Resize(n);
    DWraw.Resize(n);
    Yder.Resize(0);
    if (Nraw.Size() != n || Uraw.Size() != n || Yraw.Size() != n || DPraw.Size() != n || DSraw.Size() != n ||
        DWraw.Size() != n) {
        Report(this, std::string("Identification of ") + Name() + ": no room for the data");
        for (IVector* v : {&Nraw, &DPraw, &DSraw, &DWraw})
            v->Resize(0);
        Uraw.Resize(0);
        Yraw.Resize(0);
        return;
    }
    DPraw.Fill(1);
    DSraw.Fill(1);
    DWraw.Fill(1);
    for (int i = 0; i < n; ++i) {
        const int step = int(start + i);
        Uraw[i] = s.input->Meas(step).value;
        Yraw[i] = s.cvr->Transform(s.cvr->Meas(step).value);
        Nraw[i] = step;
    }
    if (s.integ) {
        Yder.Resize(n);
        for (int i = 1; i < n; ++i)
            Yder[i] = Yraw[i] - Yraw[i - 1];
    }
    WriteModelDoc(ModelDocName("CaptureData_", s.cvr->Name(), s.input->Name(), s.N), CaptureScript(*this, s));

    capturing_ = true;
    WriteWindowData(0);
    WriteCmodlSim();
    capturing_ = false;
}

void StepModl::WriteExtendData()
{
    if (Nraw.Size() == 0) {
        WriteCaptureData();
        return;
    }
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return;
    if (!SeriesConsistent(*this)) {
        Report(this, std::string("Identification of ") + Name() + ": data series of unequal length");
        return;
    }
    const int n = Nraw.Size();
    const long long a = FirstDataStep(s);
    const long long b = (long long)Nraw[n - 1] + 1;
    const long long start = std::max(a, b);
    const long long d = (long long)s.N - start + 1;
    const int gap = start != b ? 1 : 0;
    if (s.integ)
        EnsureYder(*this);
    if (d >= 1) {
        const int size = int(std::min<long long>(d + n, 0x7fffffff));
        Grow(Nraw, size, 0);
        Grow(Uraw, size, 0.0);
        Grow(Yraw, size, 0.0);
        Grow(DPraw, size, DPraw[n - 1] + gap);
        Grow(DSraw, size, 1);
        Grow(DWraw, size, DWraw[n - 1] + gap);
        for (int i = n; i < Nraw.Size(); ++i) {
            const int step = int(start + (i - n));
            Uraw[i] = s.input->Meas(step).value;
            Yraw[i] = s.cvr->Transform(s.cvr->Meas(step).value);
            Nraw[i] = step;
        }
        if (s.integ) {
            Grow(Yder, size, 0.0);
            for (int i = n; i < Yraw.Size(); ++i)
                Yder[i] = (i == n && gap) ? 0.0 : Yraw[i] - Yraw[i - 1];
        }
    }
    WriteModelDoc(ModelDocName("ExtendData_", s.cvr->Name(), s.input->Name(), s.N),
                  ExtendScript(*this, s, int(std::max<long long>(std::min<long long>(d, 0x7fffffff), -0x7fffffff)),
                               int(start)));
    WriteWindowData(0);
    WriteCmodlSim();
}

// ---------------------------------------------------------------------------
// Marks, output filter and windows

int StepModl::WriteWindowData(int lead)
{
    if (Nraw.Size() == 0) {
        if (capturing_)
            return 0;
        WriteCaptureData();
        if (Nraw.Size() == 0)
            return 0;
    }
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return 0;
    if (!SeriesConsistent(*this)) {
        Report(this, std::string("Identification of ") + Name() + ": data series of unequal length");
        return 0;
    }
    const int n = Nraw.Size();
    const int L = std::max(0, lead);
    if (s.integ)
        EnsureYder(*this);

    // Marks and the output filter, restarted wherever the mark changes.
    DataWindow.Resize(n);
    for (int i = 0; i < n; ++i)
        DataWindow[i] = DPraw[i] * DSraw[i];
    const double alpha = std::min(1.0, std::max(0.0, double(FiltFactor)));
    const Vector& src = s.integ ? Yder : Yraw;
    Yfilt.Resize(n);
    Yfilt[0] = src[0];
    for (int i = 1; i < n; ++i) {
        const double a = DataWindow[i] == DataWindow[i - 1] ? alpha : 0.0;
        Yfilt[i] = a * Yfilt[i - 1] + (1.0 - a) * src[i];
    }

    // Moves of the input within one mark.
    const double T = 0.001 * s.span;
    std::vector<int> M(size_t(n), 0);
    for (int i = 1; i < n; ++i) {
        const bool move = std::fabs(Uraw[i] - Uraw[i - 1]) >= T && DataWindow[i] > 0 &&
                          DataWindow[i] == DataWindow[i - 1];
        M[size_t(i)] = M[size_t(i - 1)] + (move ? 1 : 0);
    }
    if (n <= 1 || M[size_t(n - 1)] == 0 || s.nmodl < 1)
        return 0;

    // Window numbers: a window opens at a move and holds at most "Nmodl="
    // samples counted from the last move inside it.
    std::vector<int> R(size_t(n), 0);
    int W = 0;
    int c = -1;
    long long since = 200000;
    bool open = false;
    for (int j = 1; j < n - L; ++j) {
        const int dw = DataWindow[j];
        const int ahead = DataWindow[j + L];
        if (M[size_t(j)] > M[size_t(j - 1)] && dw == DataWindow[j - 1] && ahead == DataWindow[j - 1]) {
            const int p = c;
            since = 0;
            c = dw;
            if (c >= p && c > 0) {
                if (c > p || R[size_t(j - 1)] == 0)
                    ++W;
                open = true;
            }
        }
        if (dw == c && ahead == c && open && since < s.nmodl)
            R[size_t(j)] = W;
        else if (dw < c || ahead < c)
            open = false;
        ++since;
    }
    if (W < 1)
        return 0;

    // The window table.
    WndwStart.Resize(W);
    WndwEnd.Resize(W);
    U0.Resize(W);
    Y0.Resize(W);
    int k = 0;
    bool closed = true;
    for (int l = 1; l < n - L; ++l) {
        if (R[size_t(l)] > k && k < W) {
            WndwStart[k] = l;
            U0[k] = Uraw[l - 1];
            Y0[k] = Yfilt[l + L - 1];
            ++k;
            closed = false;
        }
        if (R[size_t(l)] != k && !closed) {
            WndwEnd[k - 1] = l - 1;
            closed = true;
        }
    }
    if (!closed && k > 0)
        WndwEnd[k - 1] = n - L - 1;
    ResWindow.Resize(n);
    for (int i = 0; i < n; ++i)
        ResWindow[i] = R[size_t(i)];

    WriteModelDoc(ModelDocName("WindowData_", s.cvr->Name(), s.input->Name(), s.N), WindowScript(*this, s));
    return W;
}

// ---------------------------------------------------------------------------
// FIR

void StepModl::IdentFir()
{
    const int W = WriteWindowData(0);
    if (W < 1)
        return;
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return;

    IdentRun run;
    int longest = 0;
    FillRows(*this, 0, run, longest);
    const int total = run.total;
    const int m = std::min(longest, s.nmodl);
    if (m < 1)
        return;

    // The regression matrix: column k holds the input deviation k samples
    // back within the window; the last column carries the running sum of
    // every deviation m - 1 or more samples back.
    std::vector<double> X(size_t(total) * m, 0.0);
    for (int r0 = 0; r0 < total;) {
        const int w = run.win[r0];
        int len = 0;
        while (r0 + len < total && run.win[r0 + len] == w)
            ++len;
        for (int k = 0; k < m; ++k)
            for (int i = k; i < len; ++i)
                X[size_t(r0 + i) * m + k] = run.du[r0 + i - k];
        for (int i = m; i < len; ++i)
            X[size_t(r0 + i) * m + (m - 1)] += X[size_t(r0 + i - 1) * m + (m - 1)];
        r0 += len;
    }
    std::vector<double> hess;
    std::vector<double> g;
    Normal(X, run.dy, total, m, hess, g);
    // Smoothing: later impulse coefficients are penalised more and more.
    for (int i = 0; i < m; ++i)
        hess[size_t(i) * m + i] += double(i) * double(FIRsmooth);

    std::vector<double> inv;
    double det = 0.0;
    Vector theta(m);
    bool solved = InvMat(hess, inv, m, det, SingularTol(hess, m));
    if (solved) {
        for (int i = 0; i < m; ++i) {
            double t = 0.0;
            for (int j = 0; j < m; ++j)
                t += inv[size_t(i) * m + j] * g[size_t(j)];
            theta[i] = t;
        }
        solved = AllFinite(theta);
    }
    if (!solved) {
        Report(this, std::string("FIR identification of ") + Name() +
                         ": singular normal matrix (no input change in the windows), candidate kept");
        return;
    }

    // The step response is the running sum of the impulse coefficients.
    C.Resize(m);
    C[0] = float(theta[0]);
    for (int k = 1; k < m; ++k)
        C[k] = float(double(C[k - 1]) + theta[k]);
    FinishCandidate(*this, s.root, " Generert som multi-step FIR modell av Korvan ");

    run.ymod.Resize(total);
    for (int r = 0; r < total; ++r) {
        double y = Y0[run.win[r]];
        for (int k = 0; k < m; ++k)
            y += X[size_t(r) * m + k] * theta[k];
        run.ymod[r] = y;
    }
    FillPlotSeries(*this, run, run.ymod);
    WriteModelDoc(ModelDocName("FIR_", s.cvr->Name(), s.input->Name(), s.N), IdentScript(*this, s, run));
    WriteCmodlSim();
}

// ---------------------------------------------------------------------------
// ARX

void StepModl::IdentArx()
{
    ArxNu = std::max(ArxNu, 1);
    ArxNy = std::max(ArxNy, 1);
    ArxNd = std::max(ArxNd, 0);
    const int nu = ArxNu;
    const int ny = ArxNy;
    const int nd = ArxNd;
    if ((long long)nu + ny > MaxArxParams) {
        ElementSystem current(this);
        Report(this, std::string("ARX identification of ") + Name() + ": ArxNy + ArxNu above " +
                         std::to_string(MaxArxParams) + ", candidate kept");
        return;
    }
    const int p = ny + nu;
    const int W = WriteWindowData(nd);
    if (W < 1)
        return;
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return;

    IdentRun run;
    run.arx = true;
    int longest = 0;
    FillRows(*this, nd, run, longest);
    const int total = run.total;

    // Past outputs (never from before the window), present and past inputs;
    // the oldest input column carries the running sum as in FIR.
    std::vector<double> X(size_t(total) * p, 0.0);
    std::vector<int> first(size_t(total), 0); // each row's position in its window
    for (int r0 = 0; r0 < total;) {
        const int w = run.win[r0];
        int len = 0;
        while (r0 + len < total && run.win[r0 + len] == w)
            ++len;
        for (int i = 0; i < len; ++i) {
            const int R = r0 + i;
            first[size_t(R)] = i;
            for (int k = 0; k < ny; ++k)
                X[size_t(R) * p + k] = k < i ? run.dy[R - 1 - k] : 0.0;
            for (int k = 0; k < nu; ++k)
                X[size_t(R) * p + ny + k] = k <= i ? run.du[R - k] : 0.0;
        }
        for (int i = nu; i < len; ++i)
            X[size_t(r0 + i) * p + (p - 1)] += X[size_t(r0 + i - 1) * p + (p - 1)];
        r0 += len;
    }
    std::vector<double> hess;
    std::vector<double> g;
    Normal(X, run.dy, total, p, hess, g);

    std::vector<double> inv;
    double det = 0.0;
    Vector theta(p);
    bool solved = InvMat(hess, inv, p, det, 0.0) && std::fabs(det) >= 1e-100;
    if (solved) {
        for (int i = 0; i < p; ++i) {
            double t = 0.0;
            for (int j = 0; j < p; ++j)
                t += inv[size_t(i) * p + j] * g[size_t(j)];
            theta[i] = t;
        }
        solved = AllFinite(theta);
    }
    if (!solved) {
        // A singular normal matrix gives the model of zeros.
        theta.Fill(0.0);
        Report(this, std::string("ARX identification of ") + Name() + ": singular normal matrix, model of zeros");
    }
    const double* a = theta.Data();
    const double* b = theta.Data() + ny;

    // The unit-step response of y(t) = sum a_k y(t-1-k) + sum b_k u(t-nd-k).
    const int nm = std::max(0, s.nmodl);
    C.Resize(nm);
    for (int t = 0; t < nm; ++t) {
        for (int k = 0; k < std::min(ny, t); ++k)
            C[t] = float(double(C[t]) + a[k] * double(C[t - 1 - k]));
        for (int k = 0; k < std::min(nu, t - nd + 1); ++k)
            C[t] = float(double(C[t]) + b[k]);
    }
    FinishCandidate(*this, s.root, " Generert som multi-step ARX-modell av Korvan ");

    // One-step and open-loop model outputs.
    run.ymod.Resize(total);
    run.yopen.Resize(total);
    Vector yo(total); // open-loop deviations, 0 to start
    for (int R = 0; R < total; ++R) {
        const double y0 = Y0[run.win[R]];
        double y = y0;
        for (int k = 0; k < p; ++k)
            y += X[size_t(R) * p + k] * theta[k];
        run.ymod[R] = y;
        const int i = first[size_t(R)];
        double o = 0.0;
        for (int k = 0; k < std::min(ny, i); ++k)
            o += a[k] * yo[R - 1 - k];
        for (int k = 0; k < std::min(nu, i + 1); ++k)
            o += b[k] * run.du[R - k];
        yo[R] = o;
        run.yopen[R] = y0 + o;
    }
    FillPlotSeries(*this, run, run.yopen);
    WriteModelDoc(ModelDocName("ARX_", s.cvr->Name(), s.input->Name(), s.N), IdentScript(*this, s, run));
    WriteCmodlSim();
}

// ---------------------------------------------------------------------------
// Simulation of the candidate over the data

void StepModl::WriteCmodlSim()
{
    if (C.Size() == 0) {
        Ysim.Resize(0);
        return;
    }
    if (Nraw.Size() == 0 && WriteWindowData(0) < 1)
        return;
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return;
    const int n = Nraw.Size();
    if (Uraw.Size() != n || Yraw.Size() != n || DataWindow.Size() != n || Yfilt.Size() != n)
        return;
    if (s.integ)
        EnsureYder(*this);

    // Input changes within each section of equal marks.
    std::vector<double> du(size_t(n), 0.0);
    for (int i = 1; i < n; ++i)
        if (DataWindow[i] == DataWindow[i - 1])
            du[size_t(i)] = Uraw[i] - Uraw[i - 1];

    // The candidate's response to those changes, restarted at every change
    // of mark.
    const int nc = C.Size();
    std::vector<double> ys(size_t(n), 0.0);
    long long k = 100000;
    for (int i = 1; i < n; ++i) {
        if (DataWindow[i] != DataWindow[i - 1]) {
            k = 0;
            ys[size_t(i)] = 0.0;
            continue;
        }
        ++k;
        double y = ys[size_t(i - 1)] + double(C[0]) * du[size_t(i)];
        const long long upto = std::min<long long>(std::min<long long>(k, nc), i);
        for (int j = 1; j < upto; ++j)
            y += (double(C[j]) - double(C[j - 1])) * du[size_t(i - j)];
        ys[size_t(i)] = y;
    }

    // Each section starts at its filtered measurement.
    double d = Yfilt[0] - ys[0];
    ys[0] += d;
    for (int i = 1; i < n; ++i) {
        if (DataWindow[i] != DataWindow[i - 1])
            d = Yfilt[i] - ys[size_t(i)];
        ys[size_t(i)] += d;
    }
    Ysim.Resize(n);
    for (int i = 0; i < n; ++i)
        Ysim[i] = ys[size_t(i)];
    WriteModelDoc(ModelDocName("CMODLSIM_", s.cvr->Name(), s.input->Name(), s.N), CmodlSimScript(*this, s));
}
