#include "vector.h"

#include "logfile.h"

#include <cmath>
#include <cstdio>

void VectorIndexError()
{
    std::printf("** VECTOR ERROR **\n");
    std::fflush(stdout);
}

// Allocation failures also go to the log, where a program without a console
// shows them.
void VectorAllocationError(long long n)
{
    std::printf("** Vector Allocation Error: Tried n = %lld **\n", n);
    std::fflush(stdout);
    LogPrintf("** Vector Allocation Error: Tried n = %lld **\n", n);
}

void MatrixRowError(const char* name, int i, int n)
{
    std::printf("** MATRIX ERROR: %s n = %d N = %d **\n", name, i, n);
    std::fflush(stdout);
}

void MatrixAllocationError(const char* name)
{
    std::printf("** Matrix Allocation Error: %s **\n", name);
    std::fflush(stdout);
    LogPrintf("** Matrix Allocation Error: %s **\n", name);
}

namespace {

// Ten times the machine epsilon: e is halved from 0.5 until 1 + e is 1.
double PivotThreshold()
{
    static const double threshold = [] {
        volatile double e = 0.5;
        while (1.0 + e != 1.0)
            e = e / 2;
        return 10 * e;
    }();
    return threshold;
}

// Every element access goes through the checked row view and index.
double& At(Matrix& A, int i, int j)
{
    return A.Row(i)[j];
}

int Min(long long a, long long b)
{
    return static_cast<int>(a < b ? a : b);
}

// Elimination limited to a band: pivot candidates and eliminated rows reach
// L rows down from the diagonal, the updated columns U columns right of it
// (L + U - 1 once a row exchange has brought a lower row up). The full
// solver is the band of width n in both directions.
int Solve(Matrix& A, Vector& b, Vector& x, int n, int scaled, int L, int U)
{
    const double small = PivotThreshold();

    // x holds one factor per row until the back substitution, exchanged
    // with its row. With scaling it is 1 / (largest entry of the row): the
    // pivot candidates are compared relative to their rows. Without scaling
    // it is the largest entry of the row, but at least 1: the pivot limit
    // grows with the row, so that the rounding left of a dependent row of
    // large entries is not taken for a pivot. Rows of entries up to 1 keep
    // the plain limit.
    for (int i = 0; i < n; ++i) {
        double g = 0.0;
        for (int j = 0; j < n; ++j) {
            const double a = std::fabs(At(A, i, j));
            if (a > g)
                g = a;
        }
        if (scaled) {
            if (g == 0.0) {
                // The index of the zero row; row 0 would read as success,
                // so it reports n, as a first column without a pivot does.
                return i > 0 ? i : n;
            }
            x[i] = 1.0 / g;
        } else {
            x[i] = g > 1.0 ? g : 1.0;
        }
    }

    long long width = U;
    for (int i = 0; i < n; ++i) {
        const int rowEnd = Min(n, static_cast<long long>(i) + L);
        int p = i;
        double best = -1.0;
        for (int j = i; j < rowEnd; ++j) {
            double a = std::fabs(At(A, j, i));
            if (scaled)
                a *= x[j];
            if (a > best) {
                best = a;
                p = j;
            }
        }
        // Also fails when no row is a candidate or every entry is NaN.
        const double rowMax = x[p]; // at least 1, unless x is too short
        const double limit = scaled ? small : small * (rowMax > 1.0 ? rowMax : 1.0);
        if (!(best >= limit))
            return n - i;

        if (p != i) {
            const int swapEnd = Min(n, static_cast<long long>(i) + L + U - 1);
            for (int k = i; k < swapEnd; ++k) {
                const double t = At(A, i, k);
                At(A, i, k) = At(A, p, k);
                At(A, p, k) = t;
            }
            std::swap(b[i], b[p]);
            std::swap(x[i], x[p]);
            width = static_cast<long long>(L) + U - 1;
        }

        const int colEnd = Min(n, i + width);
        const double pivot = At(A, i, i);
        for (int k = i + 1; k < rowEnd; ++k) {
            const double f = At(A, k, i) / pivot;
            for (int l = i + 1; l < colEnd; ++l) {
                const double a = At(A, i, l);
                At(A, k, l) -= f * a;
            }
            const double bi = b[i];
            b[k] -= f * bi;
        }
    }

    for (int i = n - 1; i >= 0; --i) {
        const int colEnd = Min(n, i + width);
        double sum = 0.0;
        for (int j = i + 1; j < colEnd; ++j) {
            const double xj = x[j];
            sum += xj * At(A, i, j);
        }
        const double bi = b[i];
        x[i] = (bi - sum) / At(A, i, i);
    }
    return 0;
}

} // namespace

int LuDecompose(Matrix& A, Vector& b, Vector& x, int n, int scaled)
{
    return Solve(A, b, x, n, scaled, n, n);
}

int LuDecomposeBand(Matrix& A, Vector& b, Vector& x, int n, int scaled, int L, int U)
{
    return Solve(A, b, x, n, scaled, L, U);
}
