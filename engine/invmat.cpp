/*
 * The inverse is built in a work copy kept per thread, each column giving way to a column of the
 * inverse as its pivot is used, while the product of the pivots becomes the determinant. dst is
 * written last, so it may be the same array as src.
 */
#include "invmat.h"

#include "logfile.h"

#include <cmath>
#include <vector>

bool InvMat(const double* src, double* dst, double& det, int n)
{
    det = 1.0;
    if (n < 1 || !src || !dst)
        return true;
    // The elimination runs in a work copy, so that a failure leaves the
    // previous result in dst. The copy grows once to the largest size used.
    static thread_local std::vector<double> work;
    const size_t count = size_t(n) * size_t(n);
    if (work.size() < count)
        work.resize(count);
    double* w = work.data();
    for (size_t i = 0; i < count; ++i)
        w[i] = src[i];

    double d = 1.0;
    for (int a = 0; a < n; ++a) {
        double* ra = w + size_t(a) * n;
        const double c = ra[a];
        if (c == 0.0 || !std::isfinite(c)) {
            LogPrintf("** InvMat: singular %dx%d matrix (pivot %d is %g) **\n", n, n, a, c);
            det = 0.0;
            return false;
        }
        d *= c;
        for (int k = 0; k < n; ++k)
            ra[k] /= c;
        // For rows (2, 1) and (1, 1), pivot 2 leaves (0.5, 0.5) and (-0.5, 0.5); pivot 0.5 then
        // gives (1, -1) and (-1, 2), with determinant 1.
        ra[a] = 1.0 / c;
        for (int i = 0; i < n; ++i) {
            if (i == a)
                continue;
            double* ri = w + size_t(i) * n;
            // Kept because the next line overwrites it.
            const double e = ri[a];
            ri[a] = -e / c;
            for (int k = 0; k < n; ++k)
                if (k != a)
                    ri[k] -= e * ra[k];
        }
    }
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(w[i])) {
            LogPrintf("** InvMat: singular %dx%d matrix (the inverse is not finite) **\n", n, n);
            det = 0.0;
            return false;
        }
    for (size_t i = 0; i < count; ++i)
        dst[i] = w[i];
    det = d;
    return true;
}
