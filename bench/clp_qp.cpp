/*
 * Packs the dense column-major matrices of a QP into compressed columns once, in the constructor,
 * and hands those arrays to CLP at each solve. The instance is held by reference and its sizes and
 * linear term are read again in Solve, so it must outlive this object unchanged.
 */
#include "clp_qp.h"

#include <ClpSimplex.hpp>
#include <CoinFinite.hpp>

#include <cmath>
#include <type_traits>

static_assert(std::is_same<CoinBigIndex, int>::value, "CoinBigIndex is expected to be int");

namespace {
double ClpBound(double v)
{
    // Limits of 1e10, as the generator writes, stay below this threshold and reach CLP as finite
    // bounds.
    if (v >= 1e20)
        return COIN_DBL_MAX;
    if (v <= -1e20)
        return -COIN_DBL_MAX;
    return v;
}
} // namespace

ClpQp::ClpQp(const QpInstance& qp) : qp_(qp)
{
    const int n = qp.n, m = qp.m;
    // Column j occupies entries aStart_[j] to aStart_[j+1]-1, so an all-zero column just repeats
    // the offset.
    aStart_.push_back(0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            const double v = qp.A[i + size_t(j) * m];
            if (v != 0.0) {
                aIndex_.push_back(i);
                aValue_.push_back(v);
            }
        }
        aStart_.push_back(static_cast<int>(aIndex_.size()));
    }
    qStart_.push_back(0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i <= j; ++i) {
            const double v = qp.C[i + size_t(j) * n];
            if (v != 0.0) {
                qIndex_.push_back(i);
                qValue_.push_back(v);
            }
        }
        qStart_.push_back(static_cast<int>(qIndex_.size()));
    }
    for (int i = 0; i < m; ++i) {
        // With b = 3 an inequality row gets the range [-3, +inf), an equality row [-3, -3].
        rowLo_.push_back(-qp.b[i]);
        rowUp_.push_back(i < qp.me ? -qp.b[i] : COIN_DBL_MAX);
    }
    for (int j = 0; j < n; ++j) {
        colLo_.push_back(ClpBound(qp.xl[j]));
        colUp_.push_back(ClpBound(qp.xu[j]));
    }
}

int ClpQp::Solve(std::vector<double>& x, int* iterations) const
{
    ClpSimplex model;
    model.setLogLevel(0);
    model.loadProblem(qp_.n, qp_.m, aStart_.data(), aIndex_.data(), aValue_.data(),
                      colLo_.data(), colUp_.data(), qp_.d.data(), rowLo_.data(), rowUp_.data());
    model.loadQuadraticObjective(qp_.n, qStart_.data(), qIndex_.data(), qValue_.data());
    model.primal();
    const double* sol = model.primalColumnSolution();
    // Copied whatever the status, because the array belongs to the local model.
    x.assign(sol, sol + qp_.n);
    if (iterations)
        *iterations = model.numberIterations();
    return model.status();
}
