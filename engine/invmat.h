// Inversion of a small dense matrix by Gauss-Jordan elimination in place,
// the pivots taken in order along the diagonal (no pivot search). Used for
// matrices that are positive definite by construction: the Hessian of the
// unconstrained move problem and the normal equations of identification.
#pragma once

// src and dst are n x n arrays of doubles, row-major; det receives the
// determinant. Returns true with dst the inverse of src. n < 1 leaves dst
// unchanged with det 1. A zero or non-finite pivot, or a non-finite result
// (a singular matrix, for example from a zero span or a zero move
// penalty), is logged and returns false with dst unchanged and det 0.
bool InvMat(const double* src, double* dst, double& det, int n);
