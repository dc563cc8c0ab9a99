// The QP of a QpInstance solved by CLP (COIN-OR), the benchmark's peer and
// the first stage of the reference optimum. CLP receives the upper triangle
// of C and the rows as -b <= A x (<= +inf, or = -b for equalities).
#pragma once

#include "qp_instance.h"

#include <vector>

class ClpQp {
public:
    explicit ClpQp(const QpInstance& qp);

    // Loads the problem into a fresh CLP model and solves it (a cold start
    // every time). Returns CLP's status (0 optimal); x and the iteration
    // count on return.
    int Solve(std::vector<double>& x, int* iterations) const;

private:
    const QpInstance& qp_;
    // Column-compressed A and the upper triangle of C, built once.
    std::vector<int> aStart_, aIndex_;
    std::vector<double> aValue_;
    std::vector<int> qStart_; // CoinBigIndex is int in this build (checked in the .cpp)
    std::vector<int> qIndex_;
    std::vector<double> qValue_;
    std::vector<double> rowLo_, rowUp_, colLo_, colUp_;
};
