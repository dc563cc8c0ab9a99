// Small dense vectors and matrices with checked indices, and linear-equation
// solvers by Gaussian elimination with partial pivoting.
//
// A bad index is reported on standard output and the computation goes on:
// the access then yields a spare element (read as 0, writes discarded), so
// nothing outside an array is ever touched.
#pragma once

#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// Messages shared by every element type.
void VectorIndexError();
void VectorAllocationError(long long n);

// Storage of the vectors and matrices, set to 0. Element types whose zero
// is all bits 0 (integers, pointers, IEEE floating point) come from calloc:
// large arrays are then mapped pages that the system zeroes on first touch,
// so an array sized for its worst case costs memory only where it is used.
// Other types are value-initialised by new[].
namespace VectorStorage {

template <class T>
constexpr bool ZeroIsAllBitsZero = std::is_integral<T>::value || std::is_pointer<T>::value
                                   || (std::is_floating_point<T>::value && std::numeric_limits<T>::is_iec559);

// count elements (count > 0); null when the memory is not there.
template <class T>
T* Allocate(std::size_t count)
{
    if constexpr (ZeroIsAllBitsZero<T>)
        return static_cast<T*>(std::calloc(count, sizeof(T)));
    else
        return new (std::nothrow) T[count]();
}

template <class T>
void Release(T* p)
{
    if constexpr (ZeroIsAllBitsZero<T>)
        std::free(p);
    else
        delete[] p;
}

} // namespace VectorStorage

template <class T>
class VectorOf {
public:
    VectorOf() = default;
    // An owning vector of n elements; n of 0 or less gives an empty one.
    explicit VectorOf(int size) { Resize(size); }
    ~VectorOf()
    {
        if (owns)
            VectorStorage::Release(data);
        owns = 0;
        n = 0;
        cap = 0;
        data = nullptr;
    }
    VectorOf(const VectorOf&) = delete;
    VectorOf& operator=(const VectorOf&) = delete;

    // Drops the old contents and owns a new array of n elements (set to 0);
    // also for the same length.
    void Resize(int size)
    {
        if (owns)
            VectorStorage::Release(data);
        owns = 1;
        n = 0;
        cap = 0;
        data = nullptr;
        if (size <= 0)
            return;
        data = VectorStorage::Allocate<T>(static_cast<std::size_t>(size));
        if (!data) {
            VectorAllocationError(size);
            return;
        }
        n = size;
        cap = size;
    }
    // Sets the number of elements in use to k, keeping the array and its
    // contents: a vector sized once for its largest use can then hold a
    // shorter list without a new allocation. k must lie within the array
    // (0 .. Capacity()); any other k is reported and nothing changes.
    void SetLength(int k)
    {
        if (k < 0 || k > cap) {
            VectorIndexError();
            return;
        }
        n = k;
    }
    // Copies other; resizes first only when the lengths differ (so a view,
    // for example a matrix row, is copied into in place).
    void Assign(const VectorOf& other)
    {
        if (&other == this)
            return;
        if (other.n != n)
            Resize(other.n);
        for (int i = 0; i < n && i < other.n; ++i)
            data[i] = other.data[i];
    }
    void Swap(VectorOf& other)
    {
        std::swap(owns, other.owns);
        std::swap(n, other.n);
        std::swap(cap, other.cap);
        std::swap(data, other.data);
    }
    void Fill(T x)
    {
        for (int i = 0; i < n; ++i)
            data[i] = x;
    }
    T& operator[](int i)
    {
        if (i < 0 || i >= n)
            return Spare();
        return data[i];
    }
    const T& operator[](int i) const
    {
        if (i < 0 || i >= n)
            return Spare();
        return data[i];
    }
    int Size() const { return n; }
    // The number of elements the array holds (Size() or more).
    int Capacity() const { return cap; }
    T* Data() const { return data; }
    bool Owns() const { return owns != 0; }

private:
    template <class, class>
    friend class MatrixOf;

    // Makes this vector a view of size elements at p (never owned).
    void View(T* p, int size)
    {
        if (owns)
            VectorStorage::Release(data);
        owns = 0;
        n = p ? size : 0;
        cap = n;
        data = p;
    }
    static T& Spare()
    {
        VectorIndexError();
        static T spare;
        spare = T();
        return spare;
    }

    int owns = 0;
    int n = 0;
    int cap = 0; // elements of the array; n of them are in use
    T* data = nullptr;
};

class Vector : public VectorOf<double> {
public:
    using VectorOf::VectorOf;
};
class IVector : public VectorOf<int> {
public:
    using VectorOf::VectorOf;
};
class FVector : public VectorOf<float> {
public:
    using VectorOf::VectorOf;
};
// The row view of a CMatrix.
class CVector : public VectorOf<char> {
public:
    using VectorOf::VectorOf;
};

void MatrixRowError(const char* name, int i, int n);
void MatrixAllocationError(const char* name);

// Matrix of n rows by m columns, row by row. The name is used in messages;
// it is not copied, so it must outlive the matrix.
template <class T, class RowView>
class MatrixOf {
public:
    MatrixOf() = default;
    ~MatrixOf()
    {
        VectorStorage::Release(data);
        data = nullptr;
        n = m = 0;
        name = "NoName";
    }
    MatrixOf(const MatrixOf&) = delete;
    MatrixOf& operator=(const MatrixOf&) = delete;

    // Drops the old contents; rows x cols elements set to 0.
    void Resize(int rows, int cols, const char* text)
    {
        VectorStorage::Release(data);
        data = nullptr;
        name = text ? text : "NoName";
        n = rows > 0 ? rows : 0;
        m = cols > 0 ? cols : 0;
        const long long count = static_cast<long long>(n) * m;
        if (count == 0)
            return;
        if (count <= 0x7fffffff)
            data = VectorStorage::Allocate<T>(static_cast<std::size_t>(count));
        if (!data) {
            MatrixAllocationError(name);
            n = m = 0;
        }
    }
    // The row view of row i. There is one view per element type: it is valid
    // until the next row request of the same type. A bad index is reported
    // and gives an empty view.
    RowView& Row(int i)
    {
        static RowView view;
        if (i < 0 || i >= n) {
            MatrixRowError(name, i, n);
            view.View(nullptr, 0);
        } else {
            view.View(data + static_cast<long long>(i) * m, m);
        }
        return view;
    }
    void Fill(T x)
    {
        const long long count = static_cast<long long>(n) * m;
        for (long long k = 0; k < count; ++k)
            data[k] = x;
    }
    const char* Name() const { return name; }
    int Rows() const { return n; }
    int Cols() const { return m; }
    T* Data() const { return data; }

private:
    const char* name = "NoName";
    int n = 0;
    int m = 0;
    T* data = nullptr;
};

class Matrix : public MatrixOf<double, Vector> {
};
// Matrix of bytes, for example a table of fixed-width texts.
class CMatrix : public MatrixOf<char, CVector> {
};

// Solves A x = b for the first n rows and columns by Gaussian elimination
// with partial pivoting (with implicit row scaling when scaled is not 0).
// A and b are overwritten; x receives the solution. Returns 0 on success and
// a positive count for a singular matrix: with scaling, the index of the
// first zero row (n when it is row 0); else n - i for the first column i
// whose best pivot is below ten times the machine epsilon (relative to the
// pivot's row with scaling; without, times the row's largest entry when
// that is above 1).
int LuDecompose(Matrix& A, Vector& b, Vector& x, int n, int scaled);

// The same for a band matrix: below the diagonal at most L rows (the diagonal
// row included) and right of it at most U columns (the diagonal included)
// hold entries.
int LuDecomposeBand(Matrix& A, Vector& b, Vector& x, int n, int scaled, int L, int U);
