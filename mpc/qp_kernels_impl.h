// Kernel bodies of qp_kernels.h, compiled once per instruction set by
// qp_kernels.cpp with QPK_NS (namespace), QPK_W (doubles per vector, 2,
// 4 or 8) and QPK_TARGET (the instruction set, as a target attribute that
// every function here carries, so that GCC and clang alike compile the wider
// builds without the rest of the program needing those instructions)
// defined. No include guard on purpose.
//
// Reductions (dot products) always keep four partial sums, lane i mod 4,
// and add them as (s0 + s2) + (s1 + s3); sweeps sum each row over the
// columns in order; the other kernels work element by element. So every
// build gives bitwise identical results, whatever vector widths it uses for
// the main part and the tails.

namespace QPK_NS {

constexpr int W = QPK_W;
// Rows per block of the sweeps: eight vectors, enough independent sums to
// hide the latency of the additions.
constexpr int SB = 8 * W;
// Rows per block of the sweeps that also square (two sums per vector).
constexpr int QB = 4 * W;

// Vectors of L doubles (L = 2, 4 or 8, at most W).
typedef double D2 __attribute__((vector_size(16)));
typedef double D4 __attribute__((vector_size(32)));
typedef double D8 __attribute__((vector_size(64)));
typedef long long M2 __attribute__((vector_size(16)));
typedef long long M4 __attribute__((vector_size(32)));
typedef long long M8 __attribute__((vector_size(64)));
template <int L>
struct VecOf;
template <>
struct VecOf<2> {
    typedef D2 T;
    typedef M2 Mask;
};
template <>
struct VecOf<4> {
    typedef D4 T;
    typedef M4 Mask;
};
template <>
struct VecOf<8> {
    typedef D8 T;
    typedef M8 Mask;
};

template <int L>
struct Lanes {
    typedef typename VecOf<L>::T T;
    typedef typename VecOf<L>::Mask Mask;
    QPK_TARGET static T Load(const double* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    QPK_TARGET static void Store(double* p, T v) { std::memcpy(p, &v, sizeof v); }
    QPK_TARGET static T Splat(double a)
    {
        T v;
        for (int l = 0; l < L; ++l)
            v[l] = a;
        return v;
    }
    // The smallest lane of v, which holds no NaN (halving the vector).
    QPK_TARGET static double Min(T v)
    {
        if constexpr (L == 8) {
            const D4 lo = __builtin_shufflevector(v, v, 0, 1, 2, 3), hi = __builtin_shufflevector(v, v, 4, 5, 6, 7);
            return Lanes<4>::Min(hi < lo ? hi : lo);
        } else if constexpr (L == 4) {
            const D2 lo = __builtin_shufflevector(v, v, 0, 1), hi = __builtin_shufflevector(v, v, 2, 3);
            return Lanes<2>::Min(hi < lo ? hi : lo);
        } else {
            return v[1] < v[0] ? v[1] : v[0];
        }
    }
};

// Runs f.template Block<L>(i) over [i, end) with one vector of L lanes per
// call, for L = Top, Top/2, ..., 2 in turn; returns where the scalar rest
// starts.
template <int Top, class F>
QPK_TARGET inline int Tails(int i, int end, F& f)
{
    if constexpr (Top >= 2) {
        for (; i + Top <= end; i += Top)
            f.template Block<Top>(i);
        return Tails<Top / 2>(i, end, f);
    } else {
        return i;
    }
}

// Four partial sums, added in the fixed order.
struct Sum4 {
    static constexpr int RW = W < 4 ? W : 4;
    typename Lanes<RW>::T v[4 / RW];
    QPK_TARGET Sum4()
    {
        for (int j = 0; j < 4 / RW; ++j)
            v[j] = Lanes<RW>::Splat(0.0);
    }
    // Adds x[i..i+4) * y[i..i+4).
    QPK_TARGET void AddProducts(const double* x, const double* y)
    {
        for (int j = 0; j < 4 / RW; ++j)
            v[j] += Lanes<RW>::Load(x + j * RW) * Lanes<RW>::Load(y + j * RW);
    }
    QPK_TARGET double Total() const
    {
        double s[4];
        std::memcpy(s, v, sizeof s);
        return (s[0] + s[2]) + (s[1] + s[3]);
    }
};

// ---------------------------------------------------------------------------
// Sweeps: rows of a column-major matrix times x.

// The columns whose x is not 0, in order: a column whose x is 0 adds
// nothing to a sweep and is not read (most of a problem's variables sit at
// 0 while only a few of its constraints hold: the relaxations of the
// controller's problems, for example). Listed up to Max columns; beyond,
// count is -1 and the sweeps test x column by column.
struct NonZeroColumns {
    static constexpr int Max = 4096;
    int idx[Max];
    int count = -1;
    QPK_TARGET NonZeroColumns(const double* x, int n)
    {
        if (n > Max)
            return;
        // (Counted in a local: a count kept in the object would go through
        // memory with every index stored.)
        int c = 0;
        for (int k = 0; k < n; ++k) {
            idx[c] = k;
            c += x[k] != 0.0;
        }
        count = c;
    }
};

// Rows [0, NV*L) from a: acc = base + A x (base from b, or 0 when b is
// null), kept in registers over the columns, the columns with x 0 left out.
template <int L, int NV>
QPK_TARGET inline __attribute__((always_inline)) void RowsTimesX(const double* a, long lda, int n,
                                                                 const NonZeroColumns& cols, const double* x,
                                                                 const double* b, typename Lanes<L>::T* acc)
{
    typedef Lanes<L> VL;
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        acc[j] = b ? VL::Load(b + j * L) : VL::Splat(0.0);
    if (cols.count >= 0) {
        for (int t = 0; t < cols.count; ++t) {
            const int k = cols.idx[t];
            const double* p = a + k * lda;
            const typename VL::T xk = VL::Splat(x[k]);
#pragma GCC unroll 8
            for (int j = 0; j < NV; ++j)
                acc[j] += xk * VL::Load(p + j * L);
        }
        return;
    }
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        if (x[k] == 0.0)
            continue;
        const typename VL::T xk = VL::Splat(x[k]);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j)
            acc[j] += xk * VL::Load(p + j * L);
    }
}

QPK_TARGET inline double RowTimesX(const double* a, long lda, int n, const NonZeroColumns& cols, const double* x,
                                   double base)
{
    if (cols.count >= 0) {
        for (int t = 0; t < cols.count; ++t)
            base += x[cols.idx[t]] * a[cols.idx[t] * lda];
        return base;
    }
    for (int k = 0; k < n; ++k, a += lda)
        if (x[k] != 0.0)
            base += x[k] * *a;
    return base;
}

struct SweepTail {
    const double *a, *x, *b;
    long lda;
    int n;
    double* s;
    const NonZeroColumns& cols;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        typename Lanes<L>::T acc[1];
        RowsTimesX<L, 1>(a + i, lda, n, cols, x, b + i, acc);
        Lanes<L>::Store(s + i, acc[0]);
    }
};

QPK_TARGET void Sweep(const double* a, long lda, int rows, int n, const double* x, const double* b, double* s)
{
    constexpr int NV = SB / W;
    const NonZeroColumns cols(x, n);
    int i = 0;
    for (; i + SB <= rows; i += SB) {
        typename Lanes<W>::T acc[NV];
        RowsTimesX<W, NV>(a + i, lda, n, cols, x, b + i, acc);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j)
            Lanes<W>::Store(s + i + j * W, acc[j]);
    }
    SweepTail tail{a, x, b, lda, n, s, cols};
    for (i = Tails<W>(i, rows, tail); i < rows; ++i)
        s[i] = RowTimesX(a + i, lda, n, cols, x, b[i]);
}

// Smallest s[i]*w[i] over [i0, i1) and where (first on ties); NaN skipped.
QPK_TARGET inline void ScanMin(const double* s, const double* w, int i0, int i1, double* best, int* at)
{
    for (int i = i0; i < i1; ++i) {
        const double v = s[i] * w[i];
        if (v < *best) {
            *best = v;
            *at = i;
        }
    }
}

// Sweep, then the first index of the smallest s[i]*w[i]. The minimum is
// tracked per block of rows while the slacks are still at hand; only the
// winning block is searched for the index.
QPK_TARGET int SweepArgMin(const double* a, long lda, int rows, int n, const double* x, const double* b,
                const double* w, double* s, double* best)
{
    typedef Lanes<W> VL;
    constexpr int NV = SB / W;
    const NonZeroColumns cols(x, n);
    double m = __builtin_inf();
    int block = -1;
    int i = 0;
    for (; i + SB <= rows; i += SB) {
        typename VL::T acc[NV];
        RowsTimesX<W, NV>(a + i, lda, n, cols, x, b + i, acc);
        typename VL::T mv = acc[0] * VL::Load(w + i);
        VL::Store(s + i, acc[0]);
#pragma GCC unroll 8
        for (int j = 1; j < NV; ++j) {
            VL::Store(s + i + j * W, acc[j]);
            const typename VL::T pr = acc[j] * VL::Load(w + i + j * W);
            mv = pr < mv ? pr : mv;
        }
        const double bm = VL::Min(mv);
        if (bm < m) {
            m = bm;
            block = i;
        }
    }
    int at = -1;
    if (block >= 0) {
        double bm = __builtin_inf();
        ScanMin(s, w, block, block + SB, &bm, &at);
    }
    const int tail = i;
    SweepTail t{a, x, b, lda, n, s, cols};
    for (i = Tails<W>(i, rows, t); i < rows; ++i)
        s[i] = RowTimesX(a + i, lda, n, cols, x, b[i]);
    ScanMin(s, w, tail, rows, &m, &at);
    *best = m;
    return at;
}

struct SquaresTail {
    const double *a, *x, *b;
    long lda;
    int n;
    double *s, *q;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        typedef Lanes<L> VL;
        typename VL::T acc = VL::Load(b + i), sq = VL::Splat(0.0);
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda) {
            const typename VL::T ak = VL::Load(p);
            acc += VL::Splat(x[k]) * ak;
            sq += ak * ak;
        }
        VL::Store(s + i, acc);
        VL::Store(q + i, sq);
    }
};

QPK_TARGET void SweepWithSquares(const double* a, long lda, int rows, int n, const double* x,
                      const double* b, double* s, double* q)
{
    typedef Lanes<W> VL;
    constexpr int NV = QB / W;
    int i = 0;
    for (; i + QB <= rows; i += QB) {
        typename VL::T acc[NV], sq[NV];
#pragma GCC unroll 4
        for (int j = 0; j < NV; ++j) {
            acc[j] = VL::Load(b + i + j * W);
            sq[j] = VL::Splat(0.0);
        }
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda) {
            const typename VL::T xk = VL::Splat(x[k]);
#pragma GCC unroll 4
            for (int j = 0; j < NV; ++j) {
                const typename VL::T aj = VL::Load(p + j * W);
                acc[j] += xk * aj;
                sq[j] += aj * aj;
            }
        }
#pragma GCC unroll 4
        for (int j = 0; j < NV; ++j) {
            VL::Store(s + i + j * W, acc[j]);
            VL::Store(q + i + j * W, sq[j]);
        }
    }
    SquaresTail t{a, x, b, lda, n, s, q};
    for (i = Tails<W>(i, rows, t); i < rows; ++i) {
        double s0 = b[i], q0 = 0.0;
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda) {
            s0 += x[k] * *p;
            q0 += *p * *p;
        }
        s[i] = s0;
        q[i] = q0;
    }
}

struct PairsTail {
    const double *a, *x, *blo, *bhi;
    long lda;
    int n;
    double *slo, *shi;
    const NonZeroColumns& cols;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        typedef Lanes<L> VL;
        typename VL::T acc[1];
        RowsTimesX<L, 1>(a + i, lda, n, cols, x, nullptr, acc);
        VL::Store(slo + i, VL::Load(blo + i) + acc[0]);
        VL::Store(shi + i, VL::Load(bhi + i) - acc[0]);
    }
};

// Paired sweep (see qp_kernels.h), then the first index in [0, 2h) of the
// smallest s[i]*w[i], with w[h + i] = w[i].
QPK_TARGET int SweepPairsArgMin(const double* a, long lda, int h, int n, const double* x, const double* blo,
                     const double* bhi, const double* w, double* slo, double* shi, double* best)
{
    typedef Lanes<W> VL;
    constexpr int NV = SB / W;
    const NonZeroColumns cols(x, n);
    double m = __builtin_inf();
    int block = -1;
    int i = 0;
    for (; i + SB <= h; i += SB) {
        typename VL::T acc[NV];
        RowsTimesX<W, NV>(a + i, lda, n, cols, x, nullptr, acc);
        typename VL::T mv = VL::Splat(__builtin_inf());
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j) {
            const typename VL::T lo = VL::Load(blo + i + j * W) + acc[j];
            const typename VL::T hi = VL::Load(bhi + i + j * W) - acc[j];
            VL::Store(slo + i + j * W, lo);
            VL::Store(shi + i + j * W, hi);
            const typename VL::T wj = VL::Load(w + i + j * W);
            const typename VL::T plo = lo * wj, phi = hi * wj;
            mv = plo < mv ? plo : mv;
            mv = phi < mv ? phi : mv;
        }
        const double bm = VL::Min(mv);
        if (bm < m) {
            m = bm;
            block = i;
        }
    }
    const int tail = i;
    PairsTail t{a, x, blo, bhi, lda, n, slo, shi, cols};
    for (i = Tails<W>(i, h, t); i < h; ++i) {
        const double v = RowTimesX(a + i, lda, n, cols, x, 0.0);
        slo[i] = blo[i] + v;
        shi[i] = bhi[i] - v;
    }
    // Index order: the first half before the second.
    int at = -1, atHi = -1;
    double bm = __builtin_inf(), bmHi = __builtin_inf();
    if (block >= 0) {
        ScanMin(slo, w, block, block + SB, &bm, &at);
        ScanMin(shi, w, block, block + SB, &bmHi, &atHi);
    }
    ScanMin(slo, w, tail, h, &bm, &at);
    ScanMin(shi, w, tail, h, &bmHi, &atHi);
    if (bmHi < bm) {
        bm = bmHi;
        at = h + atHi;
    }
    *best = bm;
    return bm < __builtin_inf() ? at : -1;
}

// ---------------------------------------------------------------------------
// Lazy sweeps (qp_kernels.h): the rows in vectors of W, a vector recomputed
// when one of its rows may hold the smallest scaled slack, up to SB / W
// such vectors together (their sums independent, as in a block of a full
// sweep). The rows' sums are formed as in the full sweeps, so a
// recomputed slack has the bits the full sweep gives it; which rows are
// passed over depends on the vector width, never the result.

// Whether some lane of v compares with t as P says: AtMost (v <= t, a NaN
// lane never is) or NotAbove (!(v > t), a NaN lane always is). One compare
// into a lane mask, with no reduction across the lanes.
enum class LaneTest { AtMost, NotAbove };

template <LaneTest P, int L>
QPK_TARGET inline bool AnyLane(typename Lanes<L>::T v, double t)
{
#if QPK_X86
#if QPK_W >= 4
    constexpr int imm = P == LaneTest::AtMost ? _CMP_LE_OQ : _CMP_NGT_UQ;
#endif
#if QPK_W == 8
    if constexpr (L == 8)
        return _mm512_cmp_pd_mask((__m512d)v, _mm512_set1_pd(t), imm) != 0;
#endif
#if QPK_W >= 4
    if constexpr (L == 4)
        return _mm256_movemask_pd(_mm256_cmp_pd((__m256d)v, _mm256_set1_pd(t), imm)) != 0;
#endif
    if constexpr (L == 2) {
        const __m128d tv = _mm_set1_pd(t);
        if constexpr (P == LaneTest::AtMost)
            return _mm_movemask_pd(_mm_cmple_pd((__m128d)v, tv)) != 0;
        else
            return _mm_movemask_pd(_mm_cmpngt_pd((__m128d)v, tv)) != 0;
    }
#endif
    for (int l = 0; l < L; ++l)
        if (P == LaneTest::AtMost ? v[l] <= t : !(v[l] > t))
            return true;
    return false;
}

template <bool Paired>
struct LazySweep {
    typedef Lanes<W> VL;
    static constexpr int NV = SB / W;
    const double* a;
    long lda;
    int n;
    const NonZeroColumns& cols;
    const double* x;
    const double* b0; // b, or blo
    const double* b1; // bhi (pairs)
    const double* w;
    double* e0;
    double* e1;
    const QpLazyBound& lb;
    double best[2] = {__builtin_inf(), __builtin_inf()};
    int at[2] = {-1, -1};
    double slack[2] = {0.0, 0.0};
    int recomputed = 0;

    QPK_TARGET double Best() const { return best[0] < best[1] ? best[0] : best[1]; }

    // A row's scaled slack is at least its bound e - drift - (c |e| +
    // margin). A row is passed over when its bound lies above the best so
    // far once that is below -tol, above -tol before. Solved for e: with
    // K = thr + drift + margin, the bound lies above thr when e lies above
    // K / (1 - c) (K >= 0) or K / (1 + c) (K < 0); the value returned lies
    // above that by more than the rounding of its own few operations, so a
    // row is passed over only when e is above it (a NaN e never is).
    QPK_TARGET double PassAbove() const
    {
        const double best = Best(), thr = best < -lb.tol ? best : -lb.tol;
        const double k = thr + lb.drift + lb.margin;
        const double q = k >= 0.0 ? k / (1.0 - lb.c) : k / (1.0 + lb.c);
        return q + 0x1p-48 * ((q < 0.0 ? -q : q) + lb.drift + lb.margin + (thr < 0.0 ? -thr : thr));
    }
    // Whether a row of the W from i may hold the smallest (see PassAbove).
    QPK_TARGET bool NeedsVector(int i, double above) const
    {
        return AnyLane<LaneTest::NotAbove, W>(VL::Load(e0 + i), above)
               || (Paired && AnyLane<LaneTest::NotAbove, W>(VL::Load(e1 + i), above));
    }

    // The recomputed slacks s of the W rows from i in half half (0: the
    // rows, or the first half of the pairs).
    QPK_TARGET void NoteVector(int half, int i, typename VL::T s)
    {
        const typename VL::T v = s * VL::Load(w + i);
        VL::Store((half ? e1 : e0) + i, v + VL::Splat(lb.drift));
        // The lanes are looked at one by one only when one is at most the
        // best (NaN never is): a row ties with the best when it comes
        // after the row that holds it and lies before it.
        if (!AnyLane<LaneTest::AtMost, W>(v, best[half]))
            return;
        double sv[W], vv[W];
        VL::Store(vv, v);
        VL::Store(sv, s);
        for (int l = 0; l < W; ++l)
            if (vv[l] < best[half] || (vv[l] == best[half] && i + l < at[half])) {
                best[half] = vv[l];
                at[half] = i + l;
                slack[half] = sv[l];
            }
    }
    QPK_TARGET void NoteRow(int half, int i, double s)
    {
        const double v = s * w[i];
        (half ? e1 : e0)[i] = v + lb.drift;
        if (v < best[half]) {
            best[half] = v;
            at[half] = i;
            slack[half] = s;
        }
    }

    template <int C>
    QPK_TARGET inline __attribute__((always_inline)) void AddColumn(typename VL::T* acc, int k, const int* offs) const
    {
        const double* p = a + k * lda;
        const typename VL::T xk = VL::Splat(x[k]);
#pragma GCC unroll 8
        for (int j = 0; j < C; ++j)
            acc[j] += xk * VL::Load(p + offs[j]);
    }
    // The C vectors of rows from offs[0..C).
    template <int C>
    QPK_TARGET void Recompute(const int* offs)
    {
        typename VL::T acc[C];
#pragma GCC unroll 8
        for (int j = 0; j < C; ++j)
            acc[j] = Paired ? VL::Splat(0.0) : VL::Load(b0 + offs[j]);
        if (cols.count >= 0) {
            for (int t = 0; t < cols.count; ++t)
                AddColumn<C>(acc, cols.idx[t], offs);
        } else {
            for (int k = 0; k < n; ++k)
                if (x[k] != 0.0)
                    AddColumn<C>(acc, k, offs);
        }
        for (int j = 0; j < C; ++j) {
            const int i = offs[j];
            if (Paired) {
                NoteVector(0, i, VL::Load(b0 + i) + acc[j]);
                NoteVector(1, i, VL::Load(b1 + i) - acc[j]);
            } else {
                NoteVector(0, i, acc[j]);
            }
        }
        recomputed += C * W;
    }
    template <int C>
    QPK_TARGET void RecomputeSome(const int* offs, int count)
    {
        if constexpr (C >= 1) {
            if (count == C)
                Recompute<C>(offs);
            else
                RecomputeSome<C - 1>(offs, count);
        }
    }
    QPK_TARGET void RecomputeRow(int i)
    {
        const double v = RowTimesX(a + i, lda, n, cols, x, Paired ? 0.0 : b0[i]);
        if (Paired) {
            NoteRow(0, i, b0[i] + v);
            NoteRow(1, i, b1[i] - v);
        } else {
            NoteRow(0, i, v);
        }
        ++recomputed;
    }

    QPK_TARGET void Scale(double* e, int rows) const
    {
        int i = 0;
        for (; i + W <= rows; i += W)
            VL::Store(e + i, VL::Load(e + i) * VL::Load(w + i));
        for (; i < rows; ++i)
            e[i] *= w[i];
    }

    QPK_TARGET int Run(int rows, double* bestOut, double* slackOut, int* recomputedOut)
    {
        if (lb.scale) {
            Scale(e0, rows);
            if (Paired)
                Scale(e1, rows);
        }
        double above = PassAbove();
        int offs[NV];
        int count = 0;
        // Vectors of W rows; the last one ends with the last row (it may
        // share rows with the one before: they come out the same). Taken
        // backwards when lb says so.
        const int vectors = rows >= W ? (rows + W - 1) / W : 0;
        const int step = lb.backward ? vectors - 1 : 1; // (added modulo vectors)
        int vi = lb.start >= 0 && lb.start < rows ? lb.start / W : 0;
        for (int v = 0; v < vectors; ++v, vi = vi + step < vectors ? vi + step : vi + step - vectors) {
            const int i = vi * W;
            const int at0 = i + W <= rows ? i : rows - W;
            if (!NeedsVector(at0, above))
                continue;
            offs[count++] = at0;
            if (count == NV) {
                Recompute<NV>(offs);
                count = 0;
                above = PassAbove();
            }
        }
        RecomputeSome<NV - 1>(offs, count);
        for (int i = 0; i < rows && rows < W; ++i)
            RecomputeRow(i);
        *recomputedOut = recomputed;
        // The first half before the second on ties.
        const int half = best[1] < best[0] ? 1 : 0;
        *bestOut = best[half];
        *slackOut = slack[half];
        if (!(best[half] < -lb.tol))
            return -1;
        return half ? rows + at[1] : at[0];
    }
};

QPK_TARGET int LazySweepArgMin(const double* a, long lda, int rows, int n, const double* x, const double* b,
                               const double* w, double* e, const QpLazyBound& lb, double* best, double* slack,
                               int* recomputed)
{
    const NonZeroColumns cols(x, n);
    LazySweep<false> ls{a, lda, n, cols, x, b, nullptr, w, e, nullptr, lb};
    return ls.Run(rows, best, slack, recomputed);
}

QPK_TARGET int LazySweepPairsArgMin(const double* a, long lda, int h, int n, const double* x, const double* blo,
                                    const double* bhi, const double* w, double* elo, double* ehi,
                                    const QpLazyBound& lb, double* best, double* slack, int* recomputed)
{
    const NonZeroColumns cols(x, n);
    LazySweep<true> ls{a, lda, n, cols, x, blo, bhi, w, elo, ehi, lb};
    return ls.Run(h, best, slack, recomputed);
}

// Rows [0, NV*L) of the first sweep over candidate pairs; false when a
// mirrored row differs (NaN included).
template <int L, int NV>
QPK_TARGET inline bool PairFirstBlock(const double* a, long lda, int h, int n, const double* x,
                           const double* blo, const double* bhi, double* slo, double* shi,
                           double* q)
{
    typedef Lanes<L> VL;
    const typename VL::T zero = VL::Splat(0.0);
    typename VL::T acc[NV], sq[NV];
    typename VL::Mask bad;
    for (int l = 0; l < L; ++l)
        bad[l] = 0;
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j)
        acc[j] = sq[j] = zero;
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        const typename VL::T xk = VL::Splat(x[k]);
#pragma GCC unroll 4
        for (int j = 0; j < NV; ++j) {
            const typename VL::T aj = VL::Load(p + j * L);
            bad |= (typename VL::Mask)((aj + VL::Load(p + h + j * L)) != zero);
            acc[j] += xk * aj;
            sq[j] += aj * aj;
        }
    }
    long long any = 0;
    for (int l = 0; l < L; ++l)
        any |= bad[l];
    if (any)
        return false;
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j) {
        VL::Store(slo + j * L, VL::Load(blo + j * L) + acc[j]);
        VL::Store(shi + j * L, VL::Load(bhi + j * L) - acc[j]);
        VL::Store(q + j * L, sq[j]);
    }
    return true;
}

struct PairFirstTail {
    const double *a, *x, *blo, *bhi;
    long lda;
    int h, n;
    double *slo, *shi, *q;
    bool ok = true;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        ok = ok && PairFirstBlock<L, 1>(a + i, lda, h, n, x, blo + i, bhi + i, slo + i, shi + i,
                                        q + i);
    }
};

QPK_TARGET bool SweepPairsFirst(const double* a, long lda, int h, int n, const double* x, const double* blo,
                     const double* bhi, double* slo, double* shi, double* q)
{
    int i = 0;
    for (; i + QB <= h; i += QB)
        if (!PairFirstBlock<W, QB / W>(a + i, lda, h, n, x, blo + i, bhi + i, slo + i, shi + i,
                                      q + i))
            return false;
    PairFirstTail t{a, x, blo, bhi, lda, h, n, slo, shi, q};
    i = Tails<W>(i, h, t);
    if (!t.ok)
        return false;
    for (; i < h; ++i) {
        double v = 0.0, q0 = 0.0;
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda) {
            if (!(p[0] + p[h] == 0.0))
                return false;
            v += x[k] * *p;
            q0 += *p * *p;
        }
        slo[i] = blo[i] + v;
        shi[i] = bhi[i] - v;
        q[i] = q0;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Dense n x n operations.

QPK_TARGET double Dot(const double* x, const double* y, int len)
{
    Sum4 acc;
    int i = 0;
    for (; i + 4 <= len; i += 4)
        acc.AddProducts(x + i, y + i);
    double s = acc.Total();
    for (; i < len; ++i)
        s += x[i] * y[i];
    return s;
}

// y[j] for C columns at a time: C independent accumulations (each in the
// fixed order of Dot), sharing the loads of x.
template <int C>
QPK_TARGET inline void GemvTColumns(const double* a, long lda, int rows, const double* x, double* y)
{
    Sum4 acc[C];
    int i = 0;
    for (; i + 4 <= rows; i += 4)
#pragma GCC unroll 8
        for (int c = 0; c < C; ++c)
            acc[c].AddProducts(a + c * lda + i, x + i);
    for (int c = 0; c < C; ++c) {
        double r = acc[c].Total();
        for (int t = i; t < rows; ++t)
            r += a[c * lda + t] * x[t];
        y[c] = r;
    }
}

QPK_TARGET void GemvT(const double* a, long lda, int rows, int cols, const double* x, double* y)
{
    int j = 0;
    for (; j + 8 <= cols; j += 8)
        GemvTColumns<8>(a + j * lda, lda, rows, x, y + j);
    for (; j + 4 <= cols; j += 4)
        GemvTColumns<4>(a + j * lda, lda, rows, x, y + j);
    for (; j < cols; ++j)
        y[j] = Dot(a + j * lda, x, rows);
}

// GemvT for an x that is 0 outside a few runs of rows: only the groups of
// four rows (the lanes of the partial sums) in which x has a non-zero
// element are visited, so every y[j] is the sum GemvT forms, without the
// products of zeros. Falls back to GemvT when x is mostly non-zero or its
// runs are many.
template <int C>
QPK_TARGET inline void GemvTSegments(const double* a, long lda, int rows, const double* x, const int* seg,
                                     int segs, double* y)
{
    Sum4 acc[C];
    for (int g = 0; g < segs; ++g)
        for (int i = seg[2 * g]; i < seg[2 * g + 1]; i += 4)
#pragma GCC unroll 8
            for (int c = 0; c < C; ++c)
                acc[c].AddProducts(a + c * lda + i, x + i);
    const int main = rows & ~3;
    for (int c = 0; c < C; ++c) {
        double r = acc[c].Total();
        for (int t = main; t < rows; ++t)
            if (x[t] != 0.0)
                r += a[c * lda + t] * x[t];
        y[c] = r;
    }
}

QPK_TARGET void GemvTSparse(const double* a, long lda, int rows, int cols, const double* x, double* y)
{
    constexpr int MaxSegs = 32;
    int seg[2 * MaxSegs];
    int segs = 0;
    int covered = 0;
    const int main = rows & ~3;
    auto zero = [x](int i) { return x[i] == 0.0 && x[i + 1] == 0.0 && x[i + 2] == 0.0 && x[i + 3] == 0.0; };
    for (int i = 0; i < main;) {
        while (i < main && zero(i))
            i += 4;
        if (i >= main)
            break;
        if (segs == MaxSegs)
            return GemvT(a, lda, rows, cols, x, y);
        const int s0 = i;
        while (i < main && !zero(i))
            i += 4;
        seg[2 * segs] = s0;
        seg[2 * segs + 1] = i;
        ++segs;
        covered += i - s0;
    }
    if (2 * covered > main)
        return GemvT(a, lda, rows, cols, x, y);
    int j = 0;
    for (; j + 8 <= cols; j += 8)
        GemvTSegments<8>(a + j * lda, lda, rows, x, seg, segs, y + j);
    for (; j < cols; ++j)
        GemvTSegments<1>(a + j * lda, lda, rows, x, seg, segs, y + j);
}

struct AxpyTail {
    double* y;
    double f;
    const double* x;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        typedef Lanes<L> VL;
        VL::Store(y + i, VL::Load(y + i) + VL::Splat(f) * VL::Load(x + i));
    }
};

QPK_TARGET inline void AxpyInline(double* __restrict y, double f, const double* __restrict x, int len)
{
    AxpyTail t{y, f, x};
    for (int i = Tails<W>(0, len, t); i < len; ++i)
        y[i] += f * x[i];
}

QPK_TARGET void Axpy(double* __restrict y, double f, const double* __restrict x, int len)
{
    AxpyInline(y, f, x, len);
}

struct ScaleTail {
    double* y;
    double f;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        typedef Lanes<L> VL;
        VL::Store(y + i, VL::Load(y + i) * VL::Splat(f));
    }
};

// y *= f.
QPK_TARGET inline void ScaleInline(double* y, double f, int len)
{
    ScaleTail t{y, f};
    for (int i = Tails<W>(0, len, t); i < len; ++i)
        y[i] *= f;
}

// Whether a[0, len) is all zeros.
QPK_TARGET inline bool AllZero(const double* p, int len)
{
    typedef Lanes<W> VL;
    const typename VL::T zero = VL::Splat(0.0);
    int i = 0;
    for (; i + 4 * W <= len; i += 4 * W) {
        typename VL::Mask nz = (typename VL::Mask)(VL::Load(p + i) != zero);
#pragma GCC unroll 4
        for (int v = 1; v < 4; ++v)
            nz |= (typename VL::Mask)(VL::Load(p + i + v * W) != zero);
        for (int l = 0; l < W; ++l)
            if (nz[l])
                return false;
    }
    for (; i < len; ++i)
        if (p[i] != 0.0)
            return false;
    return true;
}


// Rows [0, T4 + T2 + T1) of the rotation chain (fewer than a vector) in one
// pass over the rotations: tails of 4 and 2 lanes and one scalar row (T4,
// T2, T1 are 0 or 4, 2, 1). All the chains advance together, so their
// latencies overlap.
template <int T4, int T2, int T1>
QPK_TARGET inline void RotateChainGroup(double* a, long lda, int first, int last, const double* cs,
                             const double* sn)
{
    constexpr int L4 = T4 ? 4 : 2, L2 = 2; // lane counts (unused when the tail is absent)
    typedef Lanes<L4> V4;
    typedef Lanes<L2> V2;
    constexpr int o4 = 0, o2 = o4 + T4, o1 = o2 + T2;
    typename V4::T v4;
    typename V2::T v2;
    double v1 = 0.0;
    const double* pl = a + last * lda;
    if constexpr (T4 != 0)
        v4 = V4::Load(pl + o4);
    if constexpr (T2 != 0)
        v2 = V2::Load(pl + o2);
    if constexpr (T1 != 0)
        v1 = pl[o1];
    for (int c = last; c > first; --c) {
        double* pj = a + (c - 1) * lda;
        const double cc = cs[c], ss = sn[c];
        if constexpr (T4 != 0) {
            const typename V4::T t = V4::Load(pj + o4);
            V4::Store(pj + lda + o4, V4::Splat(cc) * v4 - V4::Splat(ss) * t);
            v4 = V4::Splat(cc) * t + V4::Splat(ss) * v4;
        }
        if constexpr (T2 != 0) {
            const typename V2::T t = V2::Load(pj + o2);
            V2::Store(pj + lda + o2, V2::Splat(cc) * v2 - V2::Splat(ss) * t);
            v2 = V2::Splat(cc) * t + V2::Splat(ss) * v2;
        }
        if constexpr (T1 != 0) {
            const double t = pj[o1];
            pj[lda + o1] = cc * v1 - ss * t;
            v1 = cc * t + ss * v1;
        }
    }
    double* pf = a + first * lda;
    if constexpr (T4 != 0)
        V4::Store(pf + o4, v4);
    if constexpr (T2 != 0)
        V2::Store(pf + o2, v2);
    if constexpr (T1 != 0)
        pf[o1] = v1;
}

// Fewer rows than a vector: the tails.
QPK_TARGET inline void RotateChainRest(double* a, long lda, int rest, int first, int last, const double* cs,
                            const double* sn)
{
    // rest < W: split into 4, 2, 1 (only the parts that fit below W exist).
    const bool t4 = W > 4 && (rest & 4), t2 = W > 2 && (rest & 2), t1 = rest & 1;
    if constexpr (W > 4) {
        if (t4 && t2 && t1)
            return RotateChainGroup<4, 2, 1>(a, lda, first, last, cs, sn);
        if (t4 && t2)
            return RotateChainGroup<4, 2, 0>(a, lda, first, last, cs, sn);
        if (t4 && t1)
            return RotateChainGroup<4, 0, 1>(a, lda, first, last, cs, sn);
        if (t4)
            return RotateChainGroup<4, 0, 0>(a, lda, first, last, cs, sn);
    }
    if constexpr (W > 2) {
        if (t2 && t1)
            return RotateChainGroup<0, 2, 1>(a, lda, first, last, cs, sn);
        if (t2)
            return RotateChainGroup<0, 2, 0>(a, lda, first, last, cs, sn);
    }
    if (t1)
        RotateChainGroup<0, 0, 1>(a, lda, first, last, cs, sn);
}

// FV full vectors and one more at row o (o + W ends the rows; it may share
// rows with the last full vector). Shared rows are rotated by both vectors
// from the same values into the same values, as a column c is stored only
// after both have read column c - 1. All the chains advance together, so
// their latencies overlap.
template <int FV>
QPK_TARGET inline void RotateChainVectors(double* a, long lda, int o, int first, int last, const double* cs,
                                          const double* sn)
{
    typedef Lanes<W> VL;
    typename VL::T v[FV + 1];
    const double* pl = a + last * lda;
#pragma GCC unroll 8
    for (int j = 0; j < FV; ++j)
        v[j] = VL::Load(pl + j * W);
    v[FV] = VL::Load(pl + o);
    for (int c = last; c > first; --c) {
        double* pj = a + (c - 1) * lda;
        const typename VL::T cv = VL::Splat(cs[c]), sv = VL::Splat(sn[c]);
        typename VL::T t[FV + 1];
#pragma GCC unroll 8
        for (int j = 0; j < FV; ++j)
            t[j] = VL::Load(pj + j * W);
        t[FV] = VL::Load(pj + o);
#pragma GCC unroll 8
        for (int j = 0; j < FV; ++j)
            VL::Store(pj + lda + j * W, cv * v[j] - sv * t[j]);
        VL::Store(pj + lda + o, cv * v[FV] - sv * t[FV]);
#pragma GCC unroll 8
        for (int j = 0; j <= FV; ++j)
            v[j] = cv * t[j] + sv * v[j];
    }
    double* pf = a + first * lda;
#pragma GCC unroll 8
    for (int j = 0; j < FV; ++j)
        VL::Store(pf + j * W, v[j]);
    VL::Store(pf + o, v[FV]);
}

QPK_TARGET void RotateChain(double* a, long lda, int rows, int first, int last, const double* cs,
                 const double* sn)
{
    // Rows per group: eight vectors (a column's rows of a group are then
    // whole cache lines side by side, and J is walked fewer times).
    constexpr int G = 8 * W;
    int i = 0;
    for (; i + G <= rows; i += G)
        RotateChainVectors<7>(a + i, lda, G - W, first, last, cs, sn);
    const int r = rows - i;
    if (r < W)
        return RotateChainRest(a + i, lda, r, first, last, cs, sn);
    // Whole vectors, the last one ending with the last row.
    switch ((r + W - 1) / W) { // 1 to 8
    case 1: return RotateChainVectors<0>(a + i, lda, r - W, first, last, cs, sn);
    case 2: return RotateChainVectors<1>(a + i, lda, r - W, first, last, cs, sn);
    case 3: return RotateChainVectors<2>(a + i, lda, r - W, first, last, cs, sn);
    case 4: return RotateChainVectors<3>(a + i, lda, r - W, first, last, cs, sn);
    case 5: return RotateChainVectors<4>(a + i, lda, r - W, first, last, cs, sn);
    case 6: return RotateChainVectors<5>(a + i, lda, r - W, first, last, cs, sn);
    case 7: return RotateChainVectors<6>(a + i, lda, r - W, first, last, cs, sn);
    default: return RotateChainVectors<7>(a + i, lda, r - W, first, last, cs, sn);
    }
}

struct RotateTail {
    double *c0, *c1;
    double cs, sn;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        typedef Lanes<L> VL;
        const typename VL::T t0 = VL::Load(c0 + i), t1 = VL::Load(c1 + i);
        const typename VL::T c = VL::Splat(cs), s = VL::Splat(sn);
        VL::Store(c0 + i, c * t0 + s * t1);
        VL::Store(c1 + i, c * t1 - s * t0);
    }
};

QPK_TARGET void Rotate(double* __restrict c0, double* __restrict c1, double cs, double sn, int len)
{
    RotateTail t{c0, c1, cs, sn};
    for (int i = Tails<W>(0, len, t); i < len; ++i) {
        const double t0 = c0[i], t1 = c1[i];
        c0[i] = cs * t0 + sn * t1;
        c1[i] = cs * t1 - sn * t0;
    }
}

QPK_TARGET void InverseNorms(const double* q, double* w, int len)
{
    int i = 0;
#if QPK_X86
    // Square root and division are correctly rounded in every width.
#if QPK_W == 8
    const __m512d zero8 = _mm512_setzero_pd(), one8 = _mm512_set1_pd(1.0);
    for (; i + 8 <= len; i += 8) {
        const __m512d qv = _mm512_loadu_pd(q + i);
        const __mmask8 pos = _mm512_cmp_pd_mask(qv, zero8, _CMP_GT_OQ);
        // sqrt where positive, 1 elsewhere
        const __m512d root = _mm512_mask_sqrt_pd(one8, pos, qv);
        _mm512_storeu_pd(w + i, _mm512_div_pd(one8, root));
    }
#elif QPK_W == 4
    const __m256d zero4 = _mm256_setzero_pd(), one4 = _mm256_set1_pd(1.0);
    for (; i + 4 <= len; i += 4) {
        const __m256d qv = _mm256_loadu_pd(q + i);
        const __m256d pos = _mm256_cmp_pd(qv, zero4, _CMP_GT_OQ);
        const __m256d safe = _mm256_blendv_pd(one4, qv, pos);
        _mm256_storeu_pd(w + i, _mm256_div_pd(one4, _mm256_sqrt_pd(safe)));
    }
#endif
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    for (; i + 2 <= len; i += 2) {
        const __m128d qv = _mm_loadu_pd(q + i);
        const __m128d pos = _mm_cmpgt_pd(qv, zero);
        const __m128d safe = _mm_or_pd(_mm_and_pd(pos, qv), _mm_andnot_pd(pos, one));
        _mm_storeu_pd(w + i, _mm_div_pd(one, _mm_sqrt_pd(safe)));
    }
#endif
    for (; i < len; ++i)
        w[i] = q[i] > 0.0 ? 1.0 / __builtin_sqrt(q[i]) : 1.0;
}

// ---------------------------------------------------------------------------
// Lower triangle of a matrix product.
//
// By panels of PN columns and blocks of PK rows of B: the block of a panel
// is copied out (PK x PN doubles, contiguous), and every row of A below the
// panel's first column takes its products with it, four rows at a time,
// into accumulators that go to C between the blocks and come back. Each
// element still sums its products over k in order, so the result is that
// of the plain loop bit for bit.

constexpr int PN = 4 * W; // columns of a panel: four vectors
constexpr int PK = 128;   // rows of B per block

// Rows [i, i + R) of the panel's columns [j, j + cols) over the block's kc
// rows (B's block packed by rows at p, PN per row; A's rows from column
// k0): acc = C (or 0 for the first block) + the block's products.
template <int R>
QPK_TARGET inline void ProductPanelRows(const double* a, long lda, int k0, int kc, const double* p, int i, int j,
                                        int cols, bool first, double* c, long ldc)
{
    typedef Lanes<W> VL;
    constexpr int NV = PN / W;
    typename VL::T acc[R][NV];
    double t[PN];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
        if (first) {
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v)
                acc[r][v] = VL::Splat(0.0);
            continue;
        }
        const double* row = c + (i + r) * ldc + j;
        for (int e = 0; e < PN; ++e)
            t[e] = e < cols && j + e <= i + r ? row[e] : 0.0;
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
            acc[r][v] = VL::Load(t + v * W);
    }
    const double* ar = a + i * lda + k0;
    for (int k = 0; k < kc; ++k) {
        typename VL::T bv[NV];
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
            bv[v] = VL::Load(p + k * PN + v * W);
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r) {
            const typename VL::T av = VL::Splat(ar[r * lda + k]);
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v)
                acc[r][v] += av * bv[v];
        }
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
        double* row = c + (i + r) * ldc + j;
        if (cols == PN && j + PN - 1 <= i + r) {
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v)
                VL::Store(row + v * W, acc[r][v]);
            continue;
        }
#pragma GCC unroll 4
        for (int v = 0; v < NV; ++v)
            VL::Store(t + v * W, acc[r][v]);
        for (int e = 0; e < cols && j + e <= i + r; ++e)
            row[e] = t[e];
    }
}

// The lower triangle of A B into C (add: onto C's elements).
QPK_TARGET inline void ProductLowerInto(const double* a, long lda, const double* b, long ldb, int n, int m,
                                        double* c, long ldc, bool add)
{
    double packed[PK * PN];
    for (int j = 0; j < n; j += PN) {
        const int cols = n - j < PN ? n - j : PN;
        // Rows of the lower triangle that meet the panel: from j on.
        if (m == 0) {
            for (int i = j; i < n && !add; ++i)
                for (int e = 0; e < cols && j + e <= i; ++e)
                    c[i * ldc + j + e] = 0.0;
            continue;
        }
        for (int k0 = 0; k0 < m; k0 += PK) {
            const int kc = m - k0 < PK ? m - k0 : PK;
            for (int k = 0; k < kc; ++k) {
                const double* bk = b + (k0 + k) * ldb + j;
                double* pk = packed + k * PN;
                for (int e = 0; e < PN; ++e)
                    pk[e] = e < cols ? bk[e] : 0.0;
            }
            const bool first = k0 == 0 && !add;
            int i = j;
            for (; i + 4 <= n; i += 4)
                ProductPanelRows<4>(a, lda, k0, kc, packed, i, j, cols, first, c, ldc);
            for (; i < n; ++i)
                ProductPanelRows<1>(a, lda, k0, kc, packed, i, j, cols, first, c, ldc);
        }
    }
}

QPK_TARGET void ProductLower(const double* a, long lda, const double* b, long ldb, int n, int m, double* c,
                  long ldc)
{
    ProductLowerInto(a, lda, b, ldb, n, m, c, ldc, false);
}

QPK_TARGET void ProductLowerAdd(const double* a, long lda, const double* b, long ldb, int n, int m, double* c,
                     long ldc)
{
    ProductLowerInto(a, lda, b, ldb, n, m, c, ldc, true);
}

// ---------------------------------------------------------------------------
// Cholesky factorisation and triangular inverse, blocked.
//
// Both update every element by a chain of products added one after another,
// c = c + (-f) x, with f and x from other columns, in a fixed order. The
// blocked forms apply each element's chain in that same order and only
// change which elements are worked on together (a few columns at a time,
// from a block of columns that stays in the cache), so their results equal
// those of the column-by-column forms, element for element. Products with a
// zero factor may be added or left out either way (the column-by-column
// forms leave out some, the blocked ones others): that can change the sign
// of a zero, never a value.

// Columns of a Cholesky panel, rows of a block of the triangular inverse.
constexpr int TB = 64;
// Columns worked on together (TC column accumulators of two vectors each).
constexpr int TC = W == 8 ? 8 : 6;

// The accumulators of rows [i, i + RV*L) of the columns cols[0..NC) take
// (-F) * a[r + s*ld] for s = s0, s0 + ds, ... (count of them) in that
// order, where F = a[s + col*ld] (Inv: row s of the column) or
// a[col + s*ld] (row col of column s).
template <int L, int RV, int NC, bool Inv>
QPK_TARGET inline __attribute__((always_inline)) void TileChain(typename Lanes<L>::T (*acc)[RV], const double* a,
                                                                long ld, int i, const int* cols, int s0, int ds,
                                                                int count)
{
    typedef Lanes<L> VL;
    for (int q = 0, s = s0; q < count; ++q, s += ds) {
        const double* xs = a + i + s * ld;
        typename VL::T x[RV];
#pragma GCC unroll 4
        for (int v = 0; v < RV; ++v)
            x[v] = VL::Load(xs + v * L);
#pragma GCC unroll 8
        for (int t = 0; t < NC; ++t) {
            const double f = Inv ? a[s + cols[t] * ld] : a[cols[t] + s * ld];
            const typename VL::T fv = VL::Splat(-f);
#pragma GCC unroll 4
            for (int v = 0; v < RV; ++v)
                acc[t][v] += fv * x[v];
        }
    }
}

// The accumulators from the columns, each times scale[t] when scale is
// given.
template <int L, int RV, int NC>
QPK_TARGET inline __attribute__((always_inline)) void TileLoad(typename Lanes<L>::T (*acc)[RV], const double* a,
                                                               long ld, int i, const int* cols, const double* scale)
{
#pragma GCC unroll 8
    for (int t = 0; t < NC; ++t)
#pragma GCC unroll 4
        for (int v = 0; v < RV; ++v) {
            acc[t][v] = Lanes<L>::Load(a + i + v * L + cols[t] * ld);
            if (scale)
                acc[t][v] *= Lanes<L>::Splat(scale[t]);
        }
}

// The tile's accumulators back into the columns.
template <int L, int RV, int NC>
QPK_TARGET inline __attribute__((always_inline)) void TileStore(const typename Lanes<L>::T (*acc)[RV], double* a,
                                                                long ld, int i, const int* cols)
{
#pragma GCC unroll 8
    for (int t = 0; t < NC; ++t)
#pragma GCC unroll 4
        for (int v = 0; v < RV; ++v)
            Lanes<L>::Store(a + i + v * L + cols[t] * ld, acc[t][v]);
}

// Rows [i, i + RV*L) of the columns cols[0..NC): element (r, col) :=
// element + the products of TileChain, in its order. With Lower, only the
// rows on and below each column's diagonal are stored (the tile's rows
// above it are worked out like the others and dropped).
template <int L, int RV, int NC, bool Inv, bool Lower = false>
QPK_TARGET inline void UpdateTile(double* a, long ld, int i, const int* cols, int s0, int ds, int count)
{
    typedef Lanes<L> VL;
    typename VL::T acc[NC][RV];
    TileLoad<L, RV, NC>(acc, a, ld, i, cols, nullptr);
    TileChain<L, RV, NC, Inv>(acc, a, ld, i, cols, s0, ds, count);
    if constexpr (Lower) {
        for (int t = 0; t < NC; ++t)
            for (int v = 0; v < RV; ++v)
                for (int l = 0; l < L; ++l)
                    if (i + v * L + l >= cols[t])
                        a[i + v * L + l + cols[t] * ld] = acc[t][v][l];
    } else {
        TileStore<L, RV, NC>(acc, a, ld, i, cols);
    }
}

// The chain of UpdateTile for one element.
template <bool Inv>
QPK_TARGET inline void UpdateElement(double* a, long ld, int r, int col, int s0, int ds, int count)
{
    double v = a[r + col * ld];
    for (int q = 0, s = s0; q < count; ++q, s += ds) {
        const double f = Inv ? a[s + col * ld] : a[col + s * ld];
        v += -f * a[r + s * ld];
    }
    a[r + col * ld] = v;
}

template <int NC, bool Inv>
struct UpdateRows {
    double* a;
    long ld;
    const int* cols;
    int s0, ds, count;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        UpdateTile<L, 1, NC, Inv>(a, ld, i, cols, s0, ds, count);
    }
};

// The updates of rows [r0, r1) of NC columns.
template <int NC, bool Inv>
QPK_TARGET inline void UpdateColumns(double* a, long ld, int r0, int r1, const int* cols, int s0, int ds,
                                     int count)
{
    int i = r0;
    for (; i + 2 * W <= r1; i += 2 * W)
        UpdateTile<W, 2, NC, Inv>(a, ld, i, cols, s0, ds, count);
    UpdateRows<NC, Inv> rest{a, ld, cols, s0, ds, count};
    for (i = Tails<W>(i, r1, rest); i < r1; ++i)
        for (int t = 0; t < NC; ++t)
            UpdateElement<Inv>(a, ld, i, cols[t], s0, ds, count);
}

// UpdateColumns for nc (1 .. TC) columns.
template <bool Inv>
QPK_TARGET inline void UpdateSomeColumns(int nc, double* a, long ld, int r0, int r1, const int* cols, int s0,
                                         int ds, int count)
{
    switch (nc) {
    case 1: return UpdateColumns<1, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    case 2: return UpdateColumns<2, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    case 3: return UpdateColumns<3, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    case 4: return UpdateColumns<4, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    case 5: return UpdateColumns<5, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    case 6: return UpdateColumns<6, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    case 7: return UpdateColumns<(TC > 7 ? 7 : 1), Inv>(a, ld, r0, r1, cols, s0, ds, count);
    default: return UpdateColumns<TC, Inv>(a, ld, r0, r1, cols, s0, ds, count);
    }
}

// Tiles of rows [i, i + 2W) that reach above the diagonal of some of the
// nc columns: UpdateTile storing only on and below the diagonals.
QPK_TARGET inline void UpdateLowerTile(int nc, double* a, long ld, int i, const int* cols, int s0, int count)
{
    switch (nc) {
    case 1: return UpdateTile<W, 2, 1, false, true>(a, ld, i, cols, s0, 1, count);
    case 2: return UpdateTile<W, 2, 2, false, true>(a, ld, i, cols, s0, 1, count);
    case 3: return UpdateTile<W, 2, 3, false, true>(a, ld, i, cols, s0, 1, count);
    case 4: return UpdateTile<W, 2, 4, false, true>(a, ld, i, cols, s0, 1, count);
    case 5: return UpdateTile<W, 2, 5, false, true>(a, ld, i, cols, s0, 1, count);
    case 6: return UpdateTile<W, 2, 6, false, true>(a, ld, i, cols, s0, 1, count);
    case 7: return UpdateTile<W, 2, (TC > 7 ? 7 : 1), false, true>(a, ld, i, cols, s0, 1, count);
    default: return UpdateTile<W, 2, TC, false, true>(a, ld, i, cols, s0, 1, count);
    }
}

// The trailing update of a Cholesky panel for the columns cols[0..nc)
// (ascending): rows from each column's diagonal to end, by the panel's
// columns [j0, j1) in order.
QPK_TARGET inline void CholeskyTrailing(double* c, long ldc, const int* cols, int nc, int j0, int j1, int end)
{
    // Rows above the last column's diagonal in whole tiles that store only
    // on and below each diagonal (nothing above a diagonal is touched),
    // where a tile fits, else one element at a time; the rest together.
    const int below = cols[nc - 1] + 1;
    int r = cols[0];
    for (; r < below && r + 2 * W <= end; r += 2 * W)
        UpdateLowerTile(nc, c, ldc, r, cols, j0, j1 - j0);
    if (r < below) {
        for (int t = 0; t < nc; ++t)
            for (int i = r > cols[t] ? r : cols[t]; i < below && i < end; ++i)
                UpdateElement<false>(c, ldc, i, cols[t], j0, 1, j1 - j0);
        r = below;
    }
    if (r < end)
        UpdateSomeColumns<false>(nc, c, ldc, r, end, cols, j0, 1, j1 - j0);
}

// The trailing update for the columns [k0, k1) that the panel's columns
// [j0, j1) touch (a column none of them holds a row of is left alone),
// TC columns at a time, rows to end.
QPK_TARGET inline void CholeskyUpdateFrom(double* c, long ldc, int j0, int j1, int k0, int k1, int end)
{
    int cols[TC];
    int nc = 0;
    for (int k = k0; k < k1; ++k) {
        bool any = false;
        for (int j = j0; j < j1 && !any; ++j)
            any = c[k + j * ldc] != 0.0;
        if (!any)
            continue;
        cols[nc++] = k;
        if (nc == TC) {
            CholeskyTrailing(c, ldc, cols, nc, j0, j1, end);
            nc = 0;
        }
    }
    if (nc > 0)
        CholeskyTrailing(c, ldc, cols, nc, j0, j1, end);
}

// Right-looking by panels of TB columns, and within a panel by strips of TS
// columns: within a strip column by column (each pivot updates the strip's
// later columns), then the panel's columns to the right of the strip from
// all of the strip's columns at once; after the panel, the columns to the
// right of it from all of its columns at once. Rows from end on that are
// zero in a column (the uncoupled variables at the end of a problem) take
// no update from it, and columns that every column of a strip or panel
// leaves alone are skipped.
QPK_TARGET int CholeskyLower(double* c, long ldc, int n, const double* diagScale, double shift,
                  double* pivot)
{
    constexpr int TS = 16;
    for (int j0 = 0; j0 < n; j0 += TB) {
        const int j1 = n - j0 < TB ? n : j0 + TB;
        int panelEnd = j1;
        for (int s0 = j0; s0 < j1; s0 += TS) {
            const int s1 = j1 - s0 < TS ? j1 : s0 + TS;
            int stripEnd = s1;
            for (int j = s0; j < s1; ++j) {
                double* cj = c + j + j * ldc;
                const int len = n - j;
                const double p = cj[0];
                // A pivot that lost all but a few digits to cancellation counts
                // as zero: the matrix is singular to working accuracy.
                if (!(p > 1e-12 * (__builtin_fabs(diagScale[j]) + shift)) || !(p > 0.0)) {
                    *pivot = p;
                    return j;
                }
                const double l = __builtin_sqrt(p);
                cj[0] = l;
                ScaleInline(cj + 1, 1.0 / l, len - 1);
                // The rows from end on are zero: whole runs of 4W, then one
                // at a time.
                int end = n;
                while (end - 4 * W > j + 1 && AllZero(cj + (end - 4 * W - j), 4 * W))
                    end -= 4 * W;
                while (end > j + 1 && cj[end - 1 - j] == 0.0)
                    --end;
                stripEnd = end > stripEnd ? end : stripEnd;
                const int last = end < s1 ? end : s1;
                for (int k = j + 1; k < last; ++k) {
                    const double f = c[k + j * ldc];
                    if (f != 0.0)
                        AxpyInline(c + k + k * ldc, -f, c + k + j * ldc, end - k);
                }
            }
            panelEnd = stripEnd > panelEnd ? stripEnd : panelEnd;
            if (s1 < j1)
                CholeskyUpdateFrom(c, ldc, s0, s1, s1, j1, stripEnd);
        }
        CholeskyUpdateFrom(c, ldc, j0, j1, j1, panelEnd, panelEnd);
    }
    return -1;
}

// The rows [k0, k0 + rows) of eight columns held side by side in t, from
// the last row up: each row scaled by its pivot's reciprocal xk, then its
// product with the matrix's column of that row taken off the rows above
// (the order of InvertUpper's sums).
QPK_TARGET inline void InvertBufferRows(double (*t)[8], const double* a, long lda, int k0, int rows, const double* xk)
{
    constexpr int V = W < 8 ? W : 8; // lanes per vector over the eight columns
    typedef Lanes<V> VL;
    for (int k = rows - 1; k >= 0; --k) {
        typename VL::T f[8 / V];
#pragma GCC unroll 4
        for (int v = 0; v < 8 / V; ++v) {
            f[v] = VL::Load(&t[k][v * V]) * VL::Splat(xk[k]);
            VL::Store(&t[k][v * V], f[v]);
            f[v] = -f[v];
        }
        const double* u = a + (k0 + k) * lda + k0; // column k0 + k, rows from k0
        for (int i = 0; i < k; ++i) {
            const typename VL::T ui = VL::Splat(u[i]);
#pragma GCC unroll 4
            for (int v = 0; v < 8 / V; ++v)
                VL::Store(&t[i][v * V], VL::Load(&t[i][v * V]) + f[v] * ui);
        }
    }
}

// The rows [k0, k1) of the eight columns cols[0..8) (all right of row
// k1 - 1) in the triangular inverse: for k from k1 - 1 down, row k is scaled
// by xk[k - k0] and its multiple (-x) u_ik added to every row i above it in
// the block, as the column-by-column form does, the eight columns side by
// side in a block copied out by rows.
QPK_TARGET inline void InvertBlockRows(double* a, long lda, int k0, int k1, const int* cols, const double* xk)
{
    double t[TB][8];
    const int rows = k1 - k0;
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 8; ++j)
            t[k][j] = a[k0 + k + cols[j] * lda];
    InvertBufferRows(t, a, lda, k0, rows, xk);
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 8; ++j)
            a[k0 + k + cols[j] * lda] = t[k][j];
}

// The block's own columns cols[0..8) (descending, each with something
// above its diagonal, which is already set) of InvertUpper, eight at a
// time: element (i, c) for i in [k0, c) as there, the columns side by side
// in a buffer; rows at or below a column's diagonal go along as zeros
// (their products add nothing) and are not stored. The columns read from
// the matrix are those left of the columns taken, as given.
QPK_TARGET inline void InvertOwnColumns(double* a, long lda, int k0, const int* cols, const double* xk)
{
    double t[TB][8];
    const int rows = cols[0] - k0;
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 8; ++j)
            t[k][j] = k0 + k < cols[j] ? a[k0 + k + cols[j] * lda] * -xk[cols[j] - k0] : 0.0;
    InvertBufferRows(t, a, lda, k0, rows, xk);
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 8; ++j)
            if (k0 + k < cols[j])
                a[k0 + k + cols[j] * lda] = t[k][j];
}

// Rows [i, i + RV*L) above a block [k0, k1) of the triangular inverse for
// NC of the block's own columns cols[0..NC) (descending), whose rows in the
// block are finished: element (r, col) := element * nx[t] (nx the negated
// reciprocal of the column's pivot), then + (-F) * a[r + s*ld] for s from
// col - 1 down to k0 in that order, F = a[s + col*ld]. Column s's rows
// above the block are read as given: the tile's own columns are stored only
// at its end.
template <int L, int RV, int NC>
QPK_TARGET inline void InvertAboveTile(double* a, long ld, int i, const int* cols, const double* nx, int k0)
{
    typedef Lanes<L> VL;
    typename VL::T acc[NC][RV];
    TileLoad<L, RV, NC>(acc, a, ld, i, cols, nx);
    // While s is at or right of the last column, only the columns right of
    // s take its product.
    int s = cols[0] - 1;
    for (; s >= cols[NC - 1]; --s) {
        typename VL::T x[RV];
#pragma GCC unroll 4
        for (int v = 0; v < RV; ++v)
            x[v] = VL::Load(a + i + v * L + s * ld);
        for (int t = 0; t < NC && cols[t] > s; ++t) {
            const typename VL::T fv = VL::Splat(-a[s + cols[t] * ld]);
#pragma GCC unroll 4
            for (int v = 0; v < RV; ++v)
                acc[t][v] += fv * x[v];
        }
    }
    TileChain<L, RV, NC, true>(acc, a, ld, i, cols, s, -1, s - k0 + 1);
    TileStore<L, RV, NC>(acc, a, ld, i, cols);
}

template <int NC>
struct InvertAboveRows {
    double* a;
    long ld;
    const int* cols;
    const double* nx;
    int k0;
    template <int L>
    QPK_TARGET void Block(int i)
    {
        InvertAboveTile<L, 1, NC>(a, ld, i, cols, nx, k0);
    }
};

// InvertAboveTile over the rows [0, k0), one column's rows at a time past
// the vectors.
template <int NC>
QPK_TARGET inline void InvertAboveColumns(double* a, long ld, const int* cols, const double* nx, int k0)
{
    int i = 0;
    for (; i + 2 * W <= k0; i += 2 * W)
        InvertAboveTile<W, 2, NC>(a, ld, i, cols, nx, k0);
    InvertAboveRows<NC> rest{a, ld, cols, nx, k0};
    // One row: each column after the ones right of it, which it does not
    // read.
    for (i = Tails<W>(i, k0, rest); i < k0; ++i)
        for (int t = 0; t < NC; ++t) {
            const double* col = a + cols[t] * ld;
            double v = col[i] * nx[t];
            for (int s = cols[t] - 1; s >= k0; --s)
                v += -col[s] * a[i + s * ld];
            a[i + cols[t] * ld] = v;
        }
}

// InvertAboveColumns for nc (1 .. TC) columns.
QPK_TARGET inline void InvertAboveSomeColumns(int nc, double* a, long ld, const int* cols, const double* nx,
                                              int k0)
{
    switch (nc) {
    case 1: return InvertAboveColumns<1>(a, ld, cols, nx, k0);
    case 2: return InvertAboveColumns<2>(a, ld, cols, nx, k0);
    case 3: return InvertAboveColumns<3>(a, ld, cols, nx, k0);
    case 4: return InvertAboveColumns<4>(a, ld, cols, nx, k0);
    case 5: return InvertAboveColumns<5>(a, ld, cols, nx, k0);
    case 6: return InvertAboveColumns<6>(a, ld, cols, nx, k0);
    case 7: return InvertAboveColumns<(TC > 7 ? 7 : 1)>(a, ld, cols, nx, k0);
    default: return InvertAboveColumns<TC>(a, ld, cols, nx, k0);
    }
}

// In-place inverse of the upper triangle (U X = I, rows from the last), by
// blocks of TB rows from the bottom. Column c's element in row i ends as
// ((u_ic (-x_cc) + sum over k from c-1 down to i+1 of (-x_kc) u_ik) x_ii,
// x_kk = 1 / u_kk, the sum in that order; a column's own elements serve the
// columns to its right before it is scaled. Within a block the block's rows
// are finished column by column. The rows above the block
// then take the block's part of their sums: the columns to the right of the
// block several at a time, while the block's columns are still as given,
// then the block's own columns from the right.
QPK_TARGET void InvertUpper(double* a, long lda, int n)
{
    // Columns with nothing above the diagonal (uncoupled variables) only
    // take their reciprocal: every other element stays 0 and they add
    // nothing to the others. Marked up to a limit of columns.
    constexpr int MaxMarked = 1 << 16;
    unsigned long long diagonalOnly[MaxMarked / 64];
    const int marked = n < MaxMarked ? n : MaxMarked;
    for (int w = 0; w < (marked + 63) / 64; ++w)
        diagonalOnly[w] = 0;
    for (int c = 0; c < marked; ++c)
        if (AllZero(a + c * lda, c))
            diagonalOnly[c / 64] |= 1ull << (c % 64);
    auto coupled = [&](int c) { return c >= marked || !(diagonalOnly[c / 64] >> (c % 64) & 1); };
    // Whether coupled column c holds anything in the rows k0 to k1 - 1.
    auto blockRowsHold = [&](int c, int k0, int k1) {
        if (!coupled(c))
            return false;
        const double* col = a + c * lda;
        for (int k = k0; k < k1; ++k)
            if (col[k] != 0.0)
                return true;
        return false;
    };

    for (int k1 = n; k1 > 0; k1 -= TB) {
        const int k0 = k1 > TB ? k1 - TB : 0;
        double xk[TB];
        for (int k = k0; k < k1; ++k)
            xk[k - k0] = 1.0 / a[k + k * lda];
        // Columns to the right of the block (each on its own: they use the
        // block's columns only), eight at a time where their rows in the
        // block hold anything.
        int cols[TC > 8 ? TC : 8];
        int nc = 0;
        for (int c = n - 1; c >= k1; --c) {
            if (!blockRowsHold(c, k0, k1))
                continue;
            cols[nc++] = c;
            if (nc == 8) {
                InvertBlockRows(a, lda, k0, k1, cols, xk);
                nc = 0;
            }
        }
        for (int t = 0; t < nc; ++t) {
            double* col = a + cols[t] * lda;
            for (int k = k1 - 1; k >= k0; --k) {
                col[k] *= xk[k - k0];
                if (col[k] != 0.0)
                    AxpyInline(col + k0, -col[k], a + k * lda + k0, k - k0);
            }
        }
        // The block's own columns, from the right, eight at a time: a
        // column reads only the columns left of it, as given, and the
        // eight go back to the matrix when they are done. A last group of
        // fewer repeats its last column in the lanes left over.
        nc = 0;
        for (int c = k1 - 1; c >= k0; --c) {
            a[c + c * lda] = xk[c - k0];
            if (!coupled(c))
                continue;
            cols[nc++] = c;
            if (nc == 8) {
                InvertOwnColumns(a, lda, k0, cols, xk);
                nc = 0;
            }
        }
        if (nc > 0) {
            for (int t = nc; t < 8; ++t)
                cols[t] = cols[nc - 1];
            InvertOwnColumns(a, lda, k0, cols, xk);
        }
        if (k0 == 0)
            continue;
        // Rows above the block: the columns to its right several at a time
        // while the block's columns are still as given, then the block's
        // own columns from the right.
        nc = 0;
        for (int c = k1; c < n; ++c) {
            if (!blockRowsHold(c, k0, k1))
                continue;
            cols[nc++] = c;
            if (nc == TC) {
                UpdateSomeColumns<true>(nc, a, lda, 0, k0, cols, k1 - 1, -1, k1 - k0);
                nc = 0;
            }
        }
        if (nc > 0)
            UpdateSomeColumns<true>(nc, a, lda, 0, k0, cols, k1 - 1, -1, k1 - k0);
        // (Several columns at a time, each column's rows above the block
        // read as given until the tile that holds it is stored.)
        double nx[TC];
        nc = 0;
        for (int c = k1 - 1; c >= k0; --c) {
            if (!coupled(c))
                continue;
            nx[nc] = -xk[c - k0];
            cols[nc++] = c;
            if (nc == TC) {
                InvertAboveSomeColumns(nc, a, lda, cols, nx, k0);
                nc = 0;
            }
        }
        if (nc > 0)
            InvertAboveSomeColumns(nc, a, lda, cols, nx, k0);
    }
}

// Smallest s[i]*w[i] (first index on ties, NaN skipped) and whether every
// s[i] is finite.
QPK_TARGET int ArgMinScaledChecked(const double* s, const double* w, int len, double* best, bool* finite)
{
    typedef Lanes<W> VL;
    const typename VL::T zero = VL::Splat(0.0);
    typename VL::Mask bad;
    for (int l = 0; l < W; ++l)
        bad[l] = 0;
    double m = __builtin_inf();
    int chunk = -1;
    int i = 0;
    for (; i + 16 <= len; i += 16) {
        typename VL::T mv = VL::Splat(__builtin_inf());
#pragma GCC unroll 8
        for (int j = 0; j < 16 / W; ++j) {
            const typename VL::T sv = VL::Load(s + i + j * W);
            bad |= (typename VL::Mask)((sv - sv) != zero);
            const typename VL::T pr = sv * VL::Load(w + i + j * W);
            mv = pr < mv ? pr : mv;
        }
        const double cm = VL::Min(mv);
        if (cm < m) {
            m = cm;
            chunk = i;
        }
    }
    long long any = 0;
    for (int l = 0; l < W; ++l)
        any |= bad[l];
    int at = -1;
    if (chunk >= 0) {
        double cm = __builtin_inf();
        ScanMin(s, w, chunk, chunk + 16, &cm, &at);
    }
    for (int t = i; t < len; ++t)
        any |= !(s[t] - s[t] == 0.0);
    ScanMin(s, w, i, len, &m, &at);
    *finite = any == 0;
    *best = m;
    return at;
}

// The smallest bound slack: x[i] - xl[i] (index i) or xu[i] - x[i] (index
// n + i), the lower one first on ties and earlier i first; -1 when none is
// below +inf.
QPK_TARGET int BoundsArgMin(const double* x, const double* xl, const double* xu, int n, double* best)
{
    typedef Lanes<W> VL;
    typename VL::T mv = VL::Splat(__builtin_inf());
    int i = 0;
    for (; i + W <= n; i += W) {
        const typename VL::T xv = VL::Load(x + i);
        const typename VL::T lo = xv - VL::Load(xl + i), hi = VL::Load(xu + i) - xv;
        mv = lo < mv ? lo : mv;
        mv = hi < mv ? hi : mv;
    }
    double m = VL::Min(mv);
    for (int t = i; t < n; ++t) {
        const double lo = x[t] - xl[t], hi = xu[t] - x[t];
        m = lo < m ? lo : m;
        m = hi < m ? hi : m;
    }
    int at = -1;
    if (m < __builtin_inf())
        for (int t = 0; t < n && at < 0; ++t) {
            if (x[t] - xl[t] == m)
                at = t;
            else if (xu[t] - x[t] == m)
                at = n + t;
        }
    *best = m;
    return at;
}

} // namespace QPK_NS
