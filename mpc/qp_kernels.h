// Dense vector kernels of the QP solver: row sweeps of a column-major
// matrix (slacks of many constraints at once), transposed matrix-vector
// products, axpy, dot products, plane rotations, Cholesky factorisation and
// triangular inversion, and the lower triangle of a matrix product.
//
// Three builds of the same source (qp_kernels_impl.h): the x86-64 baseline
// (SSE2), AVX2 and AVX-512, chosen once at run time from the CPU. Sums are
// formed in the same order in all of them, so results do not depend on the
// CPU. Some kernels leave out products with a zero factor (zero columns of
// a sweep, zero stretches of a vector, uncoupled variables), and the
// blocked factorisations may leave out or add different ones than the
// column-by-column forms: that can change the sign of a zero, never a
// value.
#pragma once

// What a lazy sweep may assume of the rows it passes over (see
// lazySweepArgMin).
struct QpLazyBound {
    double drift = 0.0;  // the drift total now
    double margin = 0.0; // rounding allowance common to all rows
    double c = 0.0;      // rounding allowance per unit of a row's |e|
    double tol = 0.0;    // a scaled slack of -tol or more is no violation
    // e holds the slacks of a full sweep (drift total 0): they are scaled
    // (times w) first.
    bool scale = false;
    // The rows from the last to the first (which rows are recomputed may
    // change with the order, the row found does not).
    bool backward = false;
    // The row to start from (going round to it), -1 for the first.
    int start = -1;
};

struct QpKernels {
    const char* name;
    // s[i] = b[i] + sum_k a[i + k*lda] x[k], i in [0, rows).
    void (*sweep)(const double* a, long lda, int rows, int n, const double* x, const double* b,
                  double* s);
    // As sweep, and q[i] = sum_k a[i + k*lda]^2.
    void (*sweepWithSquares)(const double* a, long lda, int rows, int n, const double* x,
                             const double* b, double* s, double* q);
    // As sweep, then the index of the smallest s[i]*w[i] (NaN skipped; -1
    // when there is none; among equals the first) with that value in *best.
    int (*sweepArgMin)(const double* a, long lda, int rows, int n, const double* x,
                       const double* b, const double* w, double* s, double* best);
    // Rows [h, 2h) are rows [0, h) negated: v = A[0,h) x, slo = blo + v,
    // shi = bhi - v; then as sweepArgMin over [0, 2h) with w[h+i] = w[i]
    // (only w[0, h) is read); among equals in different blocks of rows the
    // earlier block wins, within a block the first half.
    int (*sweepPairsArgMin)(const double* a, long lda, int h, int n, const double* x,
                            const double* blo, const double* bhi, const double* w, double* slo,
                            double* shi, double* best);
    // As sweepPairs with q[i] = sum_k a[i + k*lda]^2 (i < h), checking that
    // the rows are mirrored; false (outputs incomplete) when they are not.
    bool (*sweepPairsFirst)(const double* a, long lda, int h, int n, const double* x,
                            const double* blo, const double* bhi, double* slo, double* shi,
                            double* q);
    // A sweep that recomputes only the rows whose scaled slack may be the
    // smallest. e[i] holds row i's scaled slack s[i]*w[i] as last
    // recomputed plus the drift total of that time; the scaled slack can
    // since have fallen by no more than the growth of that total, so row i
    // may be passed over when its bound e[i] - lb.drift - (lb.c |e[i]| +
    // lb.margin) lies above -lb.tol, or above the smallest slack
    // recomputed so far once that is below -lb.tol (the test is made on
    // e, against that bound solved for e with room for its rounding). The
    // others are recomputed as sweepArgMin forms them, and
    // their e set to s*w + lb.drift. Returns the first index of the
    // smallest recomputed scaled slack when it is below -lb.tol, with that
    // value in *best and the row's slack in *slack (else -1, *best and
    // *slack then those of whichever rows were recomputed); *recomputed
    // counts the rows recomputed (the last vector of rows may count some
    // that the one before it had).
    int (*lazySweepArgMin)(const double* a, long lda, int rows, int n, const double* x, const double* b,
                           const double* w, double* e, const QpLazyBound& lb, double* best, double* slack,
                           int* recomputed);
    // The same for rows [h, 2h) that are rows [0, h) negated (see
    // sweepPairsArgMin), elo and ehi for the two halves, w of the first
    // half only; an index in [0, 2h), on ties the smaller. A pair is
    // recomputed as one row (counted once).
    int (*lazySweepPairsArgMin)(const double* a, long lda, int h, int n, const double* x, const double* blo,
                                const double* bhi, const double* w, double* elo, double* ehi,
                                const QpLazyBound& lb, double* best, double* slack, int* recomputed);
    double (*dot)(const double* x, const double* y, int len);
    // y[j] = sum_i a[i + j*lda] x[i], j in [0, cols).
    void (*gemvT)(const double* a, long lda, int rows, int cols, const double* x, double* y);
    // gemvT without the products of the zeros of x: the same sums (the
    // sign of a zero aside) where x is 0 outside a few runs of rows.
    void (*gemvTSparse)(const double* a, long lda, int rows, int cols, const double* x, double* y);
    // y += f x (no overlap).
    void (*axpy)(double* y, double f, const double* x, int len);
    // For c = last down to first+1: columns (c-1, c) of a :=
    // (cs[c] a_c-1 + sn[c] a_c, cs[c] a_c - sn[c] a_c-1).
    void (*rotateChain)(double* a, long lda, int rows, int first, int last, const double* cs,
                        const double* sn);
    // (c0, c1) := (cs c0 + sn c1, cs c1 - sn c0) (no overlap).
    void (*rotate)(double* c0, double* c1, double cs, double sn, int len);
    // w[i] = 1/sqrt(q[i]) where q[i] > 0, else 1 (w may be q).
    void (*inverseNorms)(const double* q, double* w, int len);
    // In-place Cholesky C = L L' of the lower triangle (column-major):
    // -1, or the first column whose pivot is not above
    // 1e-12 (|diagScale[j]| + shift) and 0 (the pivot goes to *pivot).
    int (*choleskyLower)(double* c, long ldc, int n, const double* diagScale, double shift,
                         double* pivot);
    // Smallest s[i]*w[i] (first index, NaN skipped, -1 when none) and
    // whether every s[i] is finite.
    int (*argMinScaledChecked)(const double* s, const double* w, int len, double* best,
                               bool* finite);
    // Smallest bound slack x[i] - xl[i] (index i) or xu[i] - x[i] (n + i);
    // -1 when none is below +inf.
    int (*boundsArgMin)(const double* x, const double* xl, const double* xu, int n,
                        double* best);
    // In-place inverse of the upper triangle (column-major); the part
    // below the diagonal is neither read nor written.
    void (*invertUpper)(double* a, long lda, int n);
    // The lower triangle of A B, A n x m and B m x n, all by rows:
    // c[i*ldc + j] = sum_k a[i*lda + k] b[k*ldb + j] for j <= i, each summed
    // over k in order; the part above the diagonal is not written.
    void (*productLower)(const double* a, long lda, const double* b, long ldb, int n, int m,
                         double* c, long ldc);
    // The same added onto C: c[i*ldc + j] + each product in turn, over k in
    // order.
    void (*productLowerAdd)(const double* a, long lda, const double* b, long ldb, int n, int m,
                            double* c, long ldc);
};

// The kernels for this CPU (chosen on the first call).
const QpKernels& QpKernelsForCpu();
// The baseline build, and the AVX2 and AVX-512 builds or null when the CPU
// lacks them.
const QpKernels& QpKernelsBaseline();
const QpKernels* QpKernelsAvx2();
const QpKernels* QpKernelsAvx512();
