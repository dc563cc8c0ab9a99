// Kernel bodies of qp_kernels.h, compiled once per instruction set by
// qp_kernels.cpp with QPK_NS (namespace) and QPK_W (doubles per vector, 2,
// 4 or 8) defined. No include guard on purpose.
//
// Reductions (dot products) always keep four partial sums, lane i mod 4,
// and add them as (s0 + s2) + (s1 + s3); sweeps sum each row over the
// columns in order; the other kernels work element by element. So every
// build gives bitwise identical results, whatever vector widths it uses for
// the main part and the tails.

namespace QPK_NS {

constexpr int W = QPK_W;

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
    static T Load(const double* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void Store(double* p, T v) { std::memcpy(p, &v, sizeof v); }
    static T Splat(double a)
    {
        T v;
        for (int l = 0; l < L; ++l)
            v[l] = a;
        return v;
    }
    static double Min(T v)
    {
        double m = v[0];
        for (int l = 1; l < L; ++l)
            m = v[l] < m ? v[l] : m;
        return m;
    }
};

// Runs f.template Block<L>(i) over [i, end) with one vector of L lanes per
// call, for L = Top, Top/2, ..., 2 in turn; returns where the scalar rest
// starts.
template <int Top, class F>
inline int Tails(int i, int end, F& f)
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
    Sum4()
    {
        for (int j = 0; j < 4 / RW; ++j)
            v[j] = Lanes<RW>::Splat(0.0);
    }
    // Adds x[i..i+4) * y[i..i+4).
    void AddProducts(const double* x, const double* y)
    {
        for (int j = 0; j < 4 / RW; ++j)
            v[j] += Lanes<RW>::Load(x + j * RW) * Lanes<RW>::Load(y + j * RW);
    }
    double Total() const
    {
        double s[4];
        std::memcpy(s, v, sizeof s);
        return (s[0] + s[2]) + (s[1] + s[3]);
    }
};

// ---------------------------------------------------------------------------
// Sweeps: rows of a column-major matrix times x.

// Rows [0, NV*L) from a: acc = base + A x (base from b, or 0 when b is
// null), kept in registers over the columns.
template <int L, int NV>
inline void RowsTimesX(const double* a, long lda, int n, const double* x, const double* b,
                       typename Lanes<L>::T* acc)
{
    typedef Lanes<L> VL;
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        acc[j] = b ? VL::Load(b + j * L) : VL::Splat(0.0);
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        const typename VL::T xk = VL::Splat(x[k]);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j)
            acc[j] += xk * VL::Load(p + j * L);
    }
}

inline double RowTimesX(const double* a, long lda, int n, const double* x, double base)
{
    for (int k = 0; k < n; ++k, a += lda)
        base += x[k] * *a;
    return base;
}

struct SweepTail {
    const double *a, *x, *b;
    long lda;
    int n;
    double* s;
    template <int L>
    void Block(int i)
    {
        typename Lanes<L>::T acc[1];
        RowsTimesX<L, 1>(a + i, lda, n, x, b + i, acc);
        Lanes<L>::Store(s + i, acc[0]);
    }
};

void Sweep(const double* a, long lda, int rows, int n, const double* x, const double* b, double* s)
{
    constexpr int NV = 16 / W;
    int i = 0;
    for (; i + 16 <= rows; i += 16) {
        typename Lanes<W>::T acc[NV];
        RowsTimesX<W, NV>(a + i, lda, n, x, b + i, acc);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j)
            Lanes<W>::Store(s + i + j * W, acc[j]);
    }
    SweepTail tail{a, x, b, lda, n, s};
    for (i = Tails<W>(i, rows, tail); i < rows; ++i)
        s[i] = RowTimesX(a + i, lda, n, x, b[i]);
}

// Smallest s[i]*w[i] over [i0, i1) and where (first on ties); NaN skipped.
inline void ScanMin(const double* s, const double* w, int i0, int i1, double* best, int* at)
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
// tracked per block of 16 rows while the slacks are still at hand; only the
// winning block is searched for the index.
int SweepArgMin(const double* a, long lda, int rows, int n, const double* x, const double* b,
                const double* w, double* s, double* best)
{
    typedef Lanes<W> VL;
    constexpr int NV = 16 / W;
    double m = __builtin_inf();
    int block = -1;
    int i = 0;
    for (; i + 16 <= rows; i += 16) {
        typename VL::T acc[NV];
        RowsTimesX<W, NV>(a + i, lda, n, x, b + i, acc);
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
        ScanMin(s, w, block, block + 16, &bm, &at);
    }
    const int tail = i;
    SweepTail t{a, x, b, lda, n, s};
    for (i = Tails<W>(i, rows, t); i < rows; ++i)
        s[i] = RowTimesX(a + i, lda, n, x, b[i]);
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
    void Block(int i)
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

void SweepWithSquares(const double* a, long lda, int rows, int n, const double* x,
                      const double* b, double* s, double* q)
{
    typedef Lanes<W> VL;
    constexpr int NV = 8 / W;
    int i = 0;
    for (; i + 8 <= rows; i += 8) {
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
    template <int L>
    void Block(int i)
    {
        typedef Lanes<L> VL;
        typename VL::T acc[1];
        RowsTimesX<L, 1>(a + i, lda, n, x, nullptr, acc);
        VL::Store(slo + i, VL::Load(blo + i) + acc[0]);
        VL::Store(shi + i, VL::Load(bhi + i) - acc[0]);
    }
};

// Paired sweep (see qp_kernels.h), then the first index in [0, 2h) of the
// smallest s[i]*w[i], with w[h + i] = w[i].
int SweepPairsArgMin(const double* a, long lda, int h, int n, const double* x, const double* blo,
                     const double* bhi, const double* w, double* slo, double* shi, double* best)
{
    typedef Lanes<W> VL;
    constexpr int NV = 16 / W;
    double m = __builtin_inf();
    int block = -1;
    int i = 0;
    for (; i + 16 <= h; i += 16) {
        typename VL::T acc[NV];
        RowsTimesX<W, NV>(a + i, lda, n, x, nullptr, acc);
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
    PairsTail t{a, x, blo, bhi, lda, n, slo, shi};
    for (i = Tails<W>(i, h, t); i < h; ++i) {
        const double v = RowTimesX(a + i, lda, n, x, 0.0);
        slo[i] = blo[i] + v;
        shi[i] = bhi[i] - v;
    }
    // Index order: the first half before the second.
    int at = -1, atHi = -1;
    double bm = __builtin_inf(), bmHi = __builtin_inf();
    if (block >= 0) {
        ScanMin(slo, w, block, block + 16, &bm, &at);
        ScanMin(shi, w, block, block + 16, &bmHi, &atHi);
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

// Rows [0, NV*L) of the first sweep over candidate pairs; false when a
// mirrored row differs (NaN included).
template <int L, int NV>
inline bool PairFirstBlock(const double* a, long lda, int h, int n, const double* x,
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
    void Block(int i)
    {
        ok = ok && PairFirstBlock<L, 1>(a + i, lda, h, n, x, blo + i, bhi + i, slo + i, shi + i,
                                        q + i);
    }
};

bool SweepPairsFirst(const double* a, long lda, int h, int n, const double* x, const double* blo,
                     const double* bhi, double* slo, double* shi, double* q)
{
    int i = 0;
    for (; i + 8 <= h; i += 8)
        if (!PairFirstBlock<W, 8 / W>(a + i, lda, h, n, x, blo + i, bhi + i, slo + i, shi + i,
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

double Dot(const double* x, const double* y, int len)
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

void GemvT(const double* a, long lda, int rows, int cols, const double* x, double* y)
{
    int j = 0;
    for (; j + 4 <= cols; j += 4) {
        const double* c0 = a + j * lda;
        Sum4 acc[4];
        int i = 0;
        for (; i + 4 <= rows; i += 4)
            for (int c = 0; c < 4; ++c)
                acc[c].AddProducts(c0 + c * lda + i, x + i);
        for (int c = 0; c < 4; ++c) {
            double r = acc[c].Total();
            for (int t = i; t < rows; ++t)
                r += c0[c * lda + t] * x[t];
            y[j + c] = r;
        }
    }
    for (; j < cols; ++j)
        y[j] = Dot(a + j * lda, x, rows);
}

struct AxpyTail {
    double* y;
    double f;
    const double* x;
    template <int L>
    void Block(int i)
    {
        typedef Lanes<L> VL;
        VL::Store(y + i, VL::Load(y + i) + VL::Splat(f) * VL::Load(x + i));
    }
};

inline void AxpyInline(double* __restrict y, double f, const double* __restrict x, int len)
{
    AxpyTail t{y, f, x};
    for (int i = Tails<W>(0, len, t); i < len; ++i)
        y[i] += f * x[i];
}

void Axpy(double* __restrict y, double f, const double* __restrict x, int len)
{
    AxpyInline(y, f, x, len);
}

// Rows [i, i + NV*L) of the rotation chain.
template <int L, int NV>
inline void RotateChainBlock(double* a, long lda, int first, int last, const double* cs,
                             const double* sn)
{
    typedef Lanes<L> VL;
    typename VL::T v[NV];
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        v[j] = VL::Load(a + j * L + last * lda);
    for (int c = last; c > first; --c) {
        double* pj = a + (c - 1) * lda;
        const typename VL::T cv = VL::Splat(cs[c]), sv = VL::Splat(sn[c]);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j) {
            const typename VL::T t = VL::Load(pj + j * L);
            VL::Store(pj + lda + j * L, cv * v[j] - sv * t);
            v[j] = cv * t + sv * v[j];
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        VL::Store(a + j * L + first * lda, v[j]);
}

struct RotateChainTail {
    double* a;
    long lda;
    int first, last;
    const double *cs, *sn;
    template <int L>
    void Block(int i)
    {
        RotateChainBlock<L, 1>(a + i, lda, first, last, cs, sn);
    }
};

void RotateChain(double* a, long lda, int rows, int first, int last, const double* cs,
                 const double* sn)
{
    int i = 0;
    for (; i + 16 <= rows; i += 16)
        RotateChainBlock<W, 16 / W>(a + i, lda, first, last, cs, sn);
    RotateChainTail t{a, lda, first, last, cs, sn};
    for (i = Tails<W>(i, rows, t); i < rows; ++i) {
        double v = a[i + last * lda];
        for (int c = last; c > first; --c) {
            const double s = a[i + (c - 1) * lda];
            a[i + c * lda] = cs[c] * v - sn[c] * s;
            v = cs[c] * s + sn[c] * v;
        }
        a[i + first * lda] = v;
    }
}

struct RotateTail {
    double *c0, *c1;
    double cs, sn;
    template <int L>
    void Block(int i)
    {
        typedef Lanes<L> VL;
        const typename VL::T t0 = VL::Load(c0 + i), t1 = VL::Load(c1 + i);
        const typename VL::T c = VL::Splat(cs), s = VL::Splat(sn);
        VL::Store(c0 + i, c * t0 + s * t1);
        VL::Store(c1 + i, c * t1 - s * t0);
    }
};

void Rotate(double* __restrict c0, double* __restrict c1, double cs, double sn, int len)
{
    RotateTail t{c0, c1, cs, sn};
    for (int i = Tails<W>(0, len, t); i < len; ++i) {
        const double t0 = c0[i], t1 = c1[i];
        c0[i] = cs * t0 + sn * t1;
        c1[i] = cs * t1 - sn * t0;
    }
}

void InverseNorms(const double* q, double* w, int len)
{
    int i = 0;
#if defined(__SSE2__)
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

// Right-looking: after each pivot the trailing columns are updated, each
// independently of the others (no chain of dependent updates).
int CholeskyLower(double* c, long ldc, int n, const double* diagScale, double shift,
                  double* pivot)
{
    for (int j = 0; j < n; ++j) {
        double* cj = c + j + j * ldc;
        const int len = n - j;
        const double p = cj[0];
        // A pivot that lost all but a few digits to cancellation counts as
        // zero: the matrix is singular to working accuracy.
        if (!(p > 1e-12 * (__builtin_fabs(diagScale[j]) + shift)) || !(p > 0.0)) {
            *pivot = p;
            return j;
        }
        const double l = __builtin_sqrt(p);
        cj[0] = l;
        const double inv = 1.0 / l;
        for (int i = 1; i < len; ++i)
            cj[i] *= inv;
        for (int k = j + 1; k < n; ++k) {
            const double f = c[k + j * ldc];
            if (f != 0.0)
                AxpyInline(c + k + k * ldc, -f, c + k + j * ldc, n - k);
        }
    }
    return -1;
}

// In-place inverse of the upper triangle (U X = I, rows from the last):
// after row k of X is known, the columns to its right are updated
// independently of one another.
void InvertUpper(double* a, long lda, int n)
{
    for (int k = n - 1; k >= 0; --k) {
        double* ak = a + k * lda; // column k
        const double xkk = 1.0 / ak[k];
        for (int c = k + 1; c < n; ++c) {
            double* col = a + c * lda;
            col[k] *= xkk;
            if (col[k] != 0.0)
                AxpyInline(col, -col[k], ak, k);
        }
        ak[k] = xkk;
        for (int i = 0; i < k; ++i)
            ak[i] *= -xkk;
    }
}

// Smallest s[i]*w[i] (first index on ties, NaN skipped) and whether every
// s[i] is finite.
int ArgMinScaledChecked(const double* s, const double* w, int len, double* best, bool* finite)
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
int BoundsArgMin(const double* x, const double* xl, const double* xu, int n, double* best)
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
