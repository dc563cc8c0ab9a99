#include "vsimsolver.h"

#include "logfile.h"
#include "outfile.h"

#include <algorithm>
#include <cmath>

VsimSolver* CurVsimSolver = nullptr;

namespace {

// The internal steps of an engine step end where the next would start
// within this fraction of dT of the target or past it, and a last step
// that ends within it of the target ends on the target: dT= 0.1 and the
// like are no binary fractions, and their rounding must neither add a
// whole step nor carry the time off the engine's steps.
constexpr double TimeSlack = 1e-6;

} // namespace

const char* VsimMethodName(int method)
{
    switch (method) {
    case VsimMethod::NONE:
        return "NONE";
    case VsimMethod::EULER:
        return "EULER";
    case VsimMethod::IEULER:
        return "IEULER";
    case VsimMethod::RK4:
        return "RK4";
    case VsimMethod::DOPRI:
        return "DOPRI";
    case VsimMethod::DOPRI5:
        return "DOPRI5";
    case VsimMethod::CVODE:
        return "CVODE";
    default:
        return "?";
    }
}

namespace {

bool Stepping(int method)
{
    return method == VsimMethod::EULER || method == VsimMethod::IEULER || method == VsimMethod::RK4;
}

void LogBadStep(double dT, int method)
{
    LogPrintf("** dT= %g is not positive: method= %s integrates nothing **\n", dT, VsimMethodName(method));
}

} // namespace

void AddState(double* x, double* dx)
{
    if (!CurVsimSolver) {
        LogPrintf("ERROR: AddState without a simulator: state not registered\n");
        return;
    }
    CurVsimSolver->Add(x, dx);
}

VsimSolver::VsimSolver() = default;

VsimSolver::~VsimSolver()
{
    if (out)
        std::fclose(out);
    out = nullptr;
    if (CurVsimSolver == this)
        CurVsimSolver = nullptr;
}

void VsimSolver::Add(double* x, double* dx)
{
    if (nstates >= MAXSTATES) {
        LogPrintf("ERROR: To many dynamic states.( MAXSTATES = %d )\n", MAXSTATES);
        return;
    }
    if (!x || !dx) {
        LogPrintf("ERROR: AddState without a state or derivative: state not registered\n");
        return;
    }
    state[nstates] = x;
    deriv[nstates] = dx;
    ++nstates;
}

void VsimSolver::Reset()
{
    nstates = 0;
    reuse = 0;
    refusalLogged = false;
    coupledBelow = coupledAbove = -1;
    jacobians = 0;
}

void VsimSolver::Init()
{
    if (method == VsimMethod::IEULER)
        jacobian.Resize(nstates, nstates, "Jacobian");
    const char* file = method == VsimMethod::DOPRI5 ? "dopri5_out" : method == VsimMethod::CVODE ? "cvode_out" : nullptr;
    if (file) {
        if (out)
            std::fclose(out);
        out = OpenOutputStream(file, "w");
        if (!out)
            LogPrintf("Cannot open file %s\n", file);
    }
    for (int i = 0; i < nstates; ++i)
        saved[i] = *state[i];
    reuse = 0;
    refusalLogged = false;
    coupledBelow = coupledAbove = -1;
    jacobians = 0;
}

bool VsimSolver::Integrates() const
{
    return Stepping(method) && dT > 0 && std::isfinite(dT);
}

bool VsimSolver::CheckSettings()
{
    if (!Stepping(method)) {
        if (method != VsimMethod::NONE)
            LogPrintf(">>> method= %s integrates nothing: the states keep their values\n", VsimMethodName(method));
        return false;
    }
    if (!Integrates()) {
        LogBadStep(dT, method);
        return false;
    }
    return true;
}

void VsimSolver::SaveState()
{
    for (int i = 0; i < nstates; ++i)
        saved[i] = *state[i];
}

void VsimSolver::RestoreState()
{
    for (int i = 0; i < nstates; ++i)
        *state[i] = saved[i];
    reuse = 0;
}

bool VsimSolver::MayStep(double time, double target)
{
    if (!Integrates()) {
        if (!refusalLogged)
            LogBadStep(dT, method);
        refusalLogged = true;
        return false;
    }
    const double steps = (target - time) / dT;
    if (!(steps <= MaxInternalSteps)) {
        if (!refusalLogged)
            LogPrintf("** %.0f internal steps of dT= %g to reach model time %g: nothing integrated **\n", steps, dT,
                      target);
        refusalLogged = true;
        return false;
    }
    refusalLogged = false;
    return true;
}

void VsimSolver::Step(double& time, double target, VsimDerivs* m)
{
    model = m;
    if (!model)
        return;
    if (method == VsimMethod::NONE) {
        Start();
        return;
    }
    if (!Stepping(method) || !(time < target))
        return;
    if (!MayStep(time, target)) {
        // The states stay; time follows the plant, so that a corrected
        // setting integrates from the present on.
        time = target;
        return;
    }
    // The count is decided once, and each internal step ends at a
    // multiple of dT from the start: a running sum would carry its
    // rounding from step to step.
    const double start = time;
    const long long n = Count(start, target);
    for (long long k = 1; k <= n; ++k) {
        ++steps;
        Internal();
        time = TimeAfter(start, k, n, target);
    }
}

void VsimSolver::Internal()
{
    if (method == VsimMethod::EULER)
        Euler();
    else if (method == VsimMethod::IEULER)
        IEuler();
    else if (method == VsimMethod::RK4)
        RK4();
}

int VsimSolver::Order() const
{
    switch (method) {
    case VsimMethod::EULER:
    case VsimMethod::IEULER:
        return 1;
    case VsimMethod::RK4:
        return 4;
    default:
        return 0;
    }
}

long long VsimSolver::Count(double time, double target) const
{
    // The fewest steps that end no more than TimeSlack dT short of the
    // target; more than MaxInternalSteps count as one more (Step refuses
    // them).
    const double rest = (target - time) / dT - TimeSlack;
    return rest > 0 ? (long long)std::ceil(std::min(rest, MaxInternalSteps + 1)) : 0;
}

double VsimSolver::TimeAfter(double start, long long k, long long n, double target) const
{
    const double t = start + double(k) * dT;
    return k == n && std::fabs(t - target) <= TimeSlack * dT ? target : t;
}

long long VsimSolver::InternalSteps(double time, double target, double* end) const
{
    long long n = 0;
    if (Stepping(method) && time < target && Integrates() && (target - time) / dT <= MaxInternalSteps)
        n = Count(time, target);
    if (end)
        *end = n > 0 ? TimeAfter(time, n, n, target) : time;
    return n;
}

bool VsimSolver::Reached(double time, double target) const
{
    return Integrates() && Count(time, target) == 0;
}

VsimSolver::Idle VsimSolver::Idles(double time, double target, double span) const
{
    if (nstates == 0 || !(time < target))
        return Idle::None;
    if (!Stepping(method))
        return Idle::Method;
    if (!Integrates())
        return Idle::Length;
    if (!((target - time) / dT <= MaxInternalSteps))
        return Idle::Steps;
    if (time < target - TimeSlack * span && Count(time, target) == 0)
        return Idle::Never;
    return Idle::None;
}

void VsimSolver::Follow(const VsimSolver& other, double share)
{
    method = other.method;
    dT = other.dT * share;
    updateJ = other.updateJ;
    dTscaleIEuler = other.dTscaleIEuler;
    leftband = other.leftband;
    rightband = other.rightband;
    if (nstates != other.nstates) {
        nstates = other.nstates;
        coupledBelow = coupledAbove = -1;
        jacobians = 0;
    }
    for (int i = 0; i < nstates; ++i) {
        state[i] = other.state[i];
        deriv[i] = other.deriv[i];
    }
    reuse = 0;
}

void VsimSolver::Start()
{
    starting = true;
    model->CalcDeriv();
    starting = false;
}

void VsimSolver::Euler()
{
    Start();
    for (int i = 0; i < nstates; ++i)
        *state[i] += dT * *deriv[i];
}

void VsimSolver::RK4()
{
    const int n = nstates;
    // The stages combine from the states the first evaluation leaves.
    Start();
    for (int i = 0; i < n; ++i)
        start[i] = *state[i];
    // k1, k2, k3 each move the states to the next evaluation point.
    const double toNext[3] = {0.5, 0.5, 1.0};
    for (int s = 0; s < 3; ++s) {
        if (s > 0)
            model->CalcDeriv();
        for (int i = 0; i < n; ++i) {
            k[s][i] = dT * *deriv[i];
            *state[i] = start[i] + k[s][i] * toNext[s];
        }
    }
    model->CalcDeriv();
    for (int i = 0; i < n; ++i) {
        k[3][i] = dT * *deriv[i];
        *state[i] = start[i] + (k[0][i] + 2 * k[1][i] + 2 * k[2][i] + k[3][i]) * 0.16666666666666666;
    }
}

void VsimSolver::Jacobian()
{
    perturbing = true;
    Perturb();
    perturbing = false;
}

void VsimSolver::Perturb()
{
    const int n = nstates;
    if (jacobian.Rows() != n || jacobian.Cols() != n)
        jacobian.Resize(n, n, "Jacobian");
    // x0 is IEuler's state at the start of the step; its derivatives are
    // evaluated again here.
    if (base.Size() != n) {
        base.Resize(n);
        delta.Resize(n);
    }
    for (int i = 0; i < n; ++i)
        x0[i] = *state[i];
    model->CalcDeriv();
    for (int i = 0; i < n; ++i)
        base[i] = *deriv[i];
    double* J = jacobian.Data();
    const size_t N = size_t(n);

    // With a band, IEuler reads of column j only the rows j - U + 1 ..
    // j + L - 1. Columns far enough apart that no derivative depends on two
    // of them (by the band and by the widest coupling a whole Jacobian has
    // shown) are perturbed together, one evaluation per group of columns:
    // each entry IEuler reads is then what perturbing its column alone
    // gives. Entries outside the band are not computed.
    const bool band = leftband != 0 || rightband != 0;
    const long long L = std::max(leftband, 1);
    const long long U = std::max(rightband, 1);
    const bool whole = !band || coupledBelow < 0 || jacobians % WholeJacobianEvery == 0;
    ++jacobians;
    const long long width =
        std::max<long long>(L, coupledBelow + 1LL) + std::max<long long>(U, coupledAbove + 1LL) - 1;
    if (!whole && width < n) {
        for (long long g = 0; g < width; ++g) {
            for (long long j = g; j < n; j += width) {
                delta[int(j)] = Perturbation(x0[int(j)]);
                *state[j] = x0[int(j)] + delta[int(j)];
            }
            model->CalcDeriv();
            for (long long j = g; j < n; j += width) {
                const long long first = std::max(0LL, j - U + 1);
                const long long last = std::min<long long>(n - 1, j + L - 1);
                for (long long i = first; i <= last; ++i)
                    J[size_t(i) * N + size_t(j)] = (*deriv[i] - base[int(i)]) / delta[int(j)];
                *state[j] = x0[int(j)];
            }
        }
        return;
    }

    // The whole matrix, column by column.
    for (int i = 0; i < n; ++i) {
        const double d = Perturbation(x0[i]);
        *state[i] = x0[i] + d;
        model->CalcDeriv();
        for (int j = 0; j < n; ++j)
            J[size_t(j) * N + size_t(i)] = (*deriv[j] - base[j]) / d;
        *state[i] -= d;
    }
    for (int i = 0; i < n; ++i)
        *state[i] = x0[i];
    if (!band)
        return;
    // The widest coupling seen, below and above the diagonal: a derivative
    // that does not read a state is left exactly as it was.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (J[size_t(i) * N + size_t(j)] != 0.0) {
                if (i > j)
                    coupledBelow = std::max(coupledBelow, i - j);
                else
                    coupledAbove = std::max(coupledAbove, j - i);
            }
    coupledBelow = std::max(coupledBelow, 0);
    coupledAbove = std::max(coupledAbove, 0);
}

void VsimSolver::IEuler()
{
    const int n = nstates;
    const double h = dTscaleIEuler * dT;
    if (x0.Size() != n) {
        x0.Resize(n);
        f0.Resize(n);
        rhs.Resize(n);
        sol.Resize(n);
    }
    // The step solves from the states the first evaluation leaves.
    Start();
    for (int i = 0; i < n; ++i) {
        x0[i] = *state[i];
        sol[i] = x0[i];
        f0[i] = *deriv[i];
    }

    if (updateJ > 1 && reuse != 0 && jacobian.Rows() == n) {
        --reuse;
    } else {
        Jacobian();
        reuse = updateJ - 1;
    }
    if (n == 0)
        return;

    // Row i uses the columns lo..hi-1; a band always holds the diagonal.
    const bool band = leftband != 0 || rightband != 0;
    const int L = band ? std::max(leftband, 1) : n;
    const int U = band ? std::max(rightband, 1) : n;
    // M is allocated (zeroed) once for its size. The elimination of a band
    // writes row i only in the columns i - L + 1 .. i + L + U - 2 (its fill
    // from row exchanges included): those are cleared for each step, and
    // the entries outside them stay 0. The full matrix is written whole.
    if (M.Rows() != n || M.Cols() != n)
        M.Resize(n, n, "IEuler");
    double* m = M.Data();
    const double* J = jacobian.Data();
    for (int i = 0; band && i < n; ++i) {
        const long long from = std::max(0LL, (long long)i - L + 1);
        const long long to = std::min<long long>(n, (long long)i + L + U - 1);
        std::fill(m + size_t(i) * size_t(n) + size_t(from), m + size_t(i) * size_t(n) + size_t(to), 0.0);
    }
    for (int i = 0; i < n; ++i) {
        const int lo = band ? std::max(0, i - L + 1) : 0;
        const int hi = band ? int(std::min<long long>(n, (long long)i + U)) : n;
        double r = f0[i] * h + x0[i];
        for (int j = lo; j < hi; ++j) {
            const double a = J[size_t(i) * size_t(n) + size_t(j)];
            m[size_t(i) * size_t(n) + size_t(j)] = -(a * dTscaleIEuler * dT);
            r -= a * x0[j] * h;
        }
        m[size_t(i) * size_t(n) + size_t(i)] += 1.0;
        rhs[i] = r;
    }
    const int failed = band ? LuDecomposeBand(M, rhs, sol, n, 0, L, U) : LuDecompose(M, rhs, sol, n, 0);
    if (failed) {
        LogPrintf("Routine IEuler: Error gausss  i= %d\n", failed);
        return; // the states stay at x0
    }
    for (int i = 0; i < n; ++i)
        *state[i] = sol[i];
}
