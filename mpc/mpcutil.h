// Small helpers shared by the controller's operations.
#pragma once

#include "bffr.h"
#include "node.h"
#include "vector.h"

class BaseAppl;

namespace MpcUtil {

// Calls f on every child of list that is a T.
template <class T, class F>
void Each(node* list, F f)
{
    for (node* c = list ? list->First() : nullptr; c; c = c->Next())
        if (auto* v = dynamic_cast<T*>(c))
            f(*v);
}

inline double Sq(double x)
{
    return x * x;
}

// Element (r, c) of a matrix stored by rows; the caller has checked r and c.
inline double& At(Matrix& m, int r, int c)
{
    return m.Data()[static_cast<long long>(r) * m.Cols() + c];
}

// Status bit 0 of a history sample: the value is good.
inline bool Good(const smpl& s)
{
    return (s.status & 1) != 0;
}

// A history sample with its value and status.
inline smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

// Holds the variables of an application within its status: none above
// the application's, an Mvr or Cvr outside every qualified sub-application
// not above TRACKING; then every Mvr's ActiveFlag says whether it is
// ACTIVE. The applications run it after their variables' statuses.
void HoldWithinApplStatus(BaseAppl& appl);

} // namespace MpcUtil
