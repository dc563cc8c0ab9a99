// Kernel bodies of qp_kernels.h, compiled once per instruction set by
// qp_kernels.cpp with QPK_NS (namespace) and QPK_W (doubles per vector, 2,
// 4 or 8) defined. No include guard on purpose.
//
// Reductions (dot products) always keep four partial sums, lane i mod 4,
// and add them as (s0 + s2) + (s1 + s3); sweeps sum each row over the
// columns in order. So every build gives bitwise identical results.

namespace QPK_NS {

constexpr int W = QPK_W;
typedef double V __attribute__((vector_size(W * sizeof(double))));
typedef long long I __attribute__((vector_size(W * sizeof(double))));
// Reductions use at most four lanes.
constexpr int RW = W < 4 ? W : 4;
typedef double VR __attribute__((vector_size(RW * sizeof(double))));

inline V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
inline V Splat(double a)
{
    V v;
    for (int l = 0; l < W; ++l)
        v[l] = a;
    return v;
}
inline VR LoadR(const double* p)
{
    VR v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four partial sums held in 4/W vectors, added in the fixed order.
struct Sum4 {
    VR v[4 / RW];
    Sum4()
    {
        for (int j = 0; j < 4 / RW; ++j)
            for (int l = 0; l < RW; ++l)
                v[j][l] = 0.0;
    }
    // Adds x[i..i+4) * y[i..i+4).
    void AddProducts(const double* x, const double* y)
    {
        for (int j = 0; j < 4 / RW; ++j)
            v[j] += LoadR(x + j * RW) * LoadR(y + j * RW);
    }
    double Total() const
    {
        double s[4];
        std::memcpy(s, v, sizeof s);
        return (s[0] + s[2]) + (s[1] + s[3]);
    }
};

// Rows [i, i + NV*W): s = b + A x, kept in registers over the columns.
template <int NV>
inline void SweepBlock(const double* a, long lda, int n, const double* x, const double* b,
                       double* s)
{
    V acc[NV];
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        acc[j] = Load(b + j * W);
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        const V xk = Splat(x[k]);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j)
            acc[j] += xk * Load(p + j * W);
    }
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        Store(s + j * W, acc[j]);
}

void Sweep(const double* a, long lda, int rows, int n, const double* x, const double* b, double* s)
{
    int i = 0;
    for (; i + 16 <= rows; i += 16)
        SweepBlock<16 / W>(a + i, lda, n, x, b + i, s + i);
    for (; i + W <= rows; i += W)
        SweepBlock<1>(a + i, lda, n, x, b + i, s + i);
    for (; i < rows; ++i) {
        double s0 = b[i];
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda)
            s0 += x[k] * *p;
        s[i] = s0;
    }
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

// Sweep, then the first index of the smallest s[i]*w[i] (-1 if none below
// +inf). The minimum is tracked per block of 16 rows while the slacks are
// still in cache; only the winning block is searched for the index.
int SweepArgMin(const double* a, long lda, int rows, int n, const double* x, const double* b,
                const double* w, double* s, double* best)
{
    constexpr int NV = 16 / W;
    double m = __builtin_inf();
    int block = -1;
    int i = 0;
    for (; i + 16 <= rows; i += 16) {
        SweepBlock<NV>(a + i, lda, n, x, b + i, s + i);
        V mv = Load(s + i) * Load(w + i);
#pragma GCC unroll 8
        for (int j = 1; j < NV; ++j) {
            const V pr = Load(s + i + j * W) * Load(w + i + j * W);
            mv = pr < mv ? pr : mv;
        }
        double bm = mv[0];
        for (int l = 1; l < W; ++l)
            bm = mv[l] < bm ? mv[l] : bm;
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
    for (; i + W <= rows; i += W)
        SweepBlock<1>(a + i, lda, n, x, b + i, s + i);
    for (; i < rows; ++i) {
        double s0 = b[i];
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda)
            s0 += x[k] * *p;
        s[i] = s0;
    }
    ScanMin(s, w, tail, rows, &m, &at);
    *best = m;
    return at;
}

template <int NV>
inline void SquaresBlock(const double* a, long lda, int n, const double* x, const double* b,
                         double* s, double* q)
{
    V acc[NV], sq[NV];
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j) {
        acc[j] = Load(b + j * W);
        sq[j] = Splat(0.0);
    }
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        const V xk = Splat(x[k]);
#pragma GCC unroll 4
        for (int j = 0; j < NV; ++j) {
            const V aj = Load(p + j * W);
            acc[j] += xk * aj;
            sq[j] += aj * aj;
        }
    }
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j) {
        Store(s + j * W, acc[j]);
        Store(q + j * W, sq[j]);
    }
}

void SweepWithSquares(const double* a, long lda, int rows, int n, const double* x,
                      const double* b, double* s, double* q)
{
    int i = 0;
    for (; i + 8 <= rows; i += 8)
        SquaresBlock<8 / W>(a + i, lda, n, x, b + i, s + i, q + i);
    for (; i + W <= rows; i += W)
        SquaresBlock<1>(a + i, lda, n, x, b + i, s + i, q + i);
    for (; i < rows; ++i) {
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

// Rows [i, i + NV*W) of the first half: v = A x from zero; slo = blo + v,
// shi = bhi - v.
template <int NV>
inline void PairBlock(const double* a, long lda, int n, const double* x, const double* blo,
                      const double* bhi, double* slo, double* shi)
{
    V acc[NV];
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        acc[j] = Splat(0.0);
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        const V xk = Splat(x[k]);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j)
            acc[j] += xk * Load(p + j * W);
    }
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j) {
        Store(slo + j * W, Load(blo + j * W) + acc[j]);
        Store(shi + j * W, Load(bhi + j * W) - acc[j]);
    }
}

// Paired sweep (see qp_kernels.h), then the first index in [0, 2h) of the
// smallest s[i]*w[i], with w[h + i] = w[i].
int SweepPairsArgMin(const double* a, long lda, int h, int n, const double* x, const double* blo,
                     const double* bhi, const double* w, double* slo, double* shi, double* best)
{
    constexpr int NV = 16 / W;
    double m = __builtin_inf();
    int block = -1;
    int i = 0;
    for (; i + 16 <= h; i += 16) {
        PairBlock<NV>(a + i, lda, n, x, blo + i, bhi + i, slo + i, shi + i);
        V mlo = Load(slo + i) * Load(w + i), mhi = Load(shi + i) * Load(w + i);
#pragma GCC unroll 8
        for (int j = 1; j < NV; ++j) {
            const V wj = Load(w + i + j * W);
            const V plo = Load(slo + i + j * W) * wj, phi = Load(shi + i + j * W) * wj;
            mlo = plo < mlo ? plo : mlo;
            mhi = phi < mhi ? phi : mhi;
        }
        mlo = mhi < mlo ? mhi : mlo;
        double bm = mlo[0];
        for (int l = 1; l < W; ++l)
            bm = mlo[l] < bm ? mlo[l] : bm;
        if (bm < m) {
            m = bm;
            block = i;
        }
    }
    const int tail = i;
    for (; i + W <= h; i += W)
        PairBlock<1>(a + i, lda, n, x, blo + i, bhi + i, slo + i, shi + i);
    for (; i < h; ++i) {
        double v = 0.0;
        const double* p = a + i;
        for (int k = 0; k < n; ++k, p += lda)
            v += x[k] * *p;
        slo[i] = blo[i] + v;
        shi[i] = bhi[i] - v;
    }
    // Index order: the whole first half before the second.
    int at = -1;
    double bm = __builtin_inf();
    if (block >= 0)
        ScanMin(slo, w, block, block + 16, &bm, &at);
    ScanMin(slo, w, tail, h, &bm, &at);
    int atHi = -1;
    double bmHi = __builtin_inf();
    if (block >= 0)
        ScanMin(shi, w, block, block + 16, &bmHi, &atHi);
    ScanMin(shi, w, tail, h, &bmHi, &atHi);
    // The winning block holds the overall minimum unless a tail row beats it.
    if (bmHi < bm) {
        bm = bmHi;
        at = h + atHi;
    }
    *best = bm;
    return bm < __builtin_inf() ? at : -1;
}

// Rows [i, i + NV*W) of the first sweep over candidate pairs; false when a
// mirrored row differs (NaN included).
template <int NV>
inline bool PairFirstBlock(const double* a, long lda, int h, int n, const double* x,
                           const double* blo, const double* bhi, double* slo, double* shi,
                           double* q)
{
    const V zero = Splat(0.0);
    V acc[NV], sq[NV];
    I bad;
    for (int l = 0; l < W; ++l)
        bad[l] = 0;
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j)
        acc[j] = sq[j] = zero;
    const double* p = a;
    for (int k = 0; k < n; ++k, p += lda) {
        const V xk = Splat(x[k]);
#pragma GCC unroll 4
        for (int j = 0; j < NV; ++j) {
            const V aj = Load(p + j * W);
            bad |= (I)((aj + Load(p + h + j * W)) != zero);
            acc[j] += xk * aj;
            sq[j] += aj * aj;
        }
    }
    long long any = 0;
    for (int l = 0; l < W; ++l)
        any |= bad[l];
    if (any)
        return false;
#pragma GCC unroll 4
    for (int j = 0; j < NV; ++j) {
        Store(slo + j * W, Load(blo + j * W) + acc[j]);
        Store(shi + j * W, Load(bhi + j * W) - acc[j]);
        Store(q + j * W, sq[j]);
    }
    return true;
}

bool SweepPairsFirst(const double* a, long lda, int h, int n, const double* x, const double* blo,
                     const double* bhi, double* slo, double* shi, double* q)
{
    int i = 0;
    for (; i + 8 <= h; i += 8)
        if (!PairFirstBlock<8 / W>(a + i, lda, h, n, x, blo + i, bhi + i, slo + i, shi + i, q + i))
            return false;
    for (; i + W <= h; i += W)
        if (!PairFirstBlock<1>(a + i, lda, h, n, x, blo + i, bhi + i, slo + i, shi + i, q + i))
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

void Axpy(double* __restrict y, double f, const double* __restrict x, int len)
{
    const V fv = Splat(f);
    int i = 0;
    for (; i + W <= len; i += W)
        Store(y + i, Load(y + i) + fv * Load(x + i));
    for (; i < len; ++i)
        y[i] += f * x[i];
}

template <int NV>
inline void RotateChainBlock(double* a, long lda, int first, int last, const double* cs,
                             const double* sn)
{
    V v[NV];
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        v[j] = Load(a + j * W + last * lda);
    for (int c = last; c > first; --c) {
        double* pj = a + (c - 1) * lda;
        const V cv = Splat(cs[c]), sv = Splat(sn[c]);
#pragma GCC unroll 8
        for (int j = 0; j < NV; ++j) {
            const V t = Load(pj + j * W);
            Store(pj + lda + j * W, cv * v[j] - sv * t);
            v[j] = cv * t + sv * v[j];
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < NV; ++j)
        Store(a + j * W + first * lda, v[j]);
}

void RotateChain(double* a, long lda, int rows, int first, int last, const double* cs,
                 const double* sn)
{
    int i = 0;
    for (; i + 16 <= rows; i += 16)
        RotateChainBlock<16 / W>(a + i, lda, first, last, cs, sn);
    for (; i + W <= rows; i += W)
        RotateChainBlock<1>(a + i, lda, first, last, cs, sn);
    for (; i < rows; ++i) {
        double v = a[i + last * lda];
        for (int c = last; c > first; --c) {
            const double t = a[i + (c - 1) * lda];
            a[i + c * lda] = cs[c] * v - sn[c] * t;
            v = cs[c] * t + sn[c] * v;
        }
        a[i + first * lda] = v;
    }
}

void Rotate(double* __restrict c0, double* __restrict c1, double cs, double sn, int len)
{
    const V c = Splat(cs), s = Splat(sn);
    int i = 0;
    for (; i + W <= len; i += W) {
        const V t0 = Load(c0 + i), t1 = Load(c1 + i);
        Store(c0 + i, c * t0 + s * t1);
        Store(c1 + i, c * t1 - s * t0);
    }
    for (; i < len; ++i) {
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

// Inline axpy for the factorisations below.
inline void AxpyInline(double* __restrict y, double f, const double* __restrict x, int len)
{
    const V fv = Splat(f);
    int i = 0;
    for (; i + W <= len; i += W)
        Store(y + i, Load(y + i) + fv * Load(x + i));
    for (; i < len; ++i)
        y[i] += f * x[i];
}

int CholeskyLower(double* c, long ldc, int n, const double* diagScale, double shift,
                  double* pivot)
{
    for (int j = 0; j < n; ++j) {
        double* cj = c + j + j * ldc;
        const int len = n - j;
        for (int k = 0; k < j; ++k) {
            const double* ck = c + j + k * ldc;
            if (ck[0] != 0.0)
                AxpyInline(cj, -ck[0], ck, len);
        }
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
    }
    return -1;
}

void InvertLower(double* c, long ldc, int n)
{
    for (int j = n - 1; j >= 0; --j) {
        double* cj = c + j + j * ldc;
        cj[0] = 1.0 / cj[0];
        // Column j below the diagonal: -X_jj * X(j+1:, j+1:) L(j+1:, j), with
        // X = L^-1 already in place to the right.
        double* v = cj + 1;
        for (int k = n - 1; k > j; --k) {
            const double* xk = c + k + k * ldc;
            const double vk = v[k - j - 1];
            AxpyInline(v + (k - j), vk, xk + 1, n - k - 1);
            v[k - j - 1] = vk * xk[0];
        }
        const double f = -cj[0];
        for (int i = 0; i < n - j - 1; ++i)
            v[i] *= f;
    }
}

} // namespace QPK_NS
