#include "vector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

void Load(Matrix& A, std::initializer_list<std::initializer_list<double>> rows)
{
    A.Resize(int(rows.size()), int(rows.begin()->size()), "A");
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double v : row)
            A.Row(i)[j++] = v;
        ++i;
    }
}

void Load(Vector& v, std::initializer_list<double> values)
{
    v.Resize(int(values.size()));
    int i = 0;
    for (double x : values)
        v[i++] = x;
}

std::vector<double> Values(Vector& v)
{
    return std::vector<double>(v.Data(), v.Data() + v.Size());
}

} // namespace

TEST(Vectors, ResizeAssignSwapFill)
{
    Vector v;
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(v.Data(), nullptr);
    EXPECT_FALSE(v.Owns());
    Load(v, {1, 2, 3});
    // Resizing to the same length drops the contents.
    v.Resize(3);
    EXPECT_EQ(Values(v), (std::vector<double>{0, 0, 0}));
    v.Resize(-2);
    EXPECT_EQ(v.Size(), 0);
    EXPECT_TRUE(v.Owns());

    // Assign keeps the array when the lengths agree, else resizes.
    Vector a, b;
    Load(a, {1, 2, 3});
    Load(b, {7, 8, 9});
    double* kept = a.Data();
    a.Assign(b);
    EXPECT_EQ(a.Data(), kept);
    EXPECT_EQ(Values(a), (std::vector<double>{7, 8, 9}));
    Vector shorter;
    Load(shorter, {5});
    a.Assign(shorter);
    EXPECT_EQ(Values(a), (std::vector<double>{5}));

    // Assigning to a matrix row copies into the matrix.
    Matrix m;
    m.Resize(2, 3, "m");
    m.Fill(0);
    m.Row(1).Assign(b);
    EXPECT_EQ(m.Data()[3], 7);
    EXPECT_EQ(m.Data()[5], 9);
    EXPECT_FALSE(m.Row(1).Owns());

    a.Swap(b);
    EXPECT_EQ(Values(a), (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(Values(b), (std::vector<double>{5}));

    IVector iv(4);
    iv.Fill(-3);
    EXPECT_EQ(iv[3], -3);
    IVector none(0);
    EXPECT_EQ(none.Size(), 0);
    EXPECT_TRUE(none.Owns());
    FVector fv(2);
    fv.Fill(1.5f);
    EXPECT_EQ(fv[1], 1.5f);
}

TEST(Vectors, BadIndicesAreReportedAndTouchNothing)
{
    Vector v;
    Load(v, {1, 2, 3});
    IVector iv(2);
    iv.Fill(4);
    FVector fv(1);
    fv.Fill(6);
    Vector empty;

    CaptureStdout();
    EXPECT_EQ(v[3], 0.0);
    v[-1] = 99;
    v[3] = 99;
    EXPECT_EQ(v[-1], 0.0);
    iv[2] = 99;
    fv[1] = 99;
    empty[0] = 99;
    const std::string out = GetCapturedStdout();

    std::string expected;
    for (int k = 0; k < 7; ++k)
        expected += "** VECTOR ERROR **\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Values(v), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(iv[1], 4);
    EXPECT_EQ(fv[0], 6.0f);
}

TEST(Vectors, LengthInUseWithinTheArray)
{
    // A vector sized for its largest use holds a shorter list in place; the
    // guard follows the length in use, and the array is kept for growing
    // back up to its size.
    IVector v(5);
    for (int i = 0; i < 5; ++i)
        v[i] = 10 + i;
    int* kept = v.Data();
    v.SetLength(2);
    EXPECT_EQ(v.Size(), 2);
    EXPECT_EQ(v.Capacity(), 5);
    EXPECT_EQ(v.Data(), kept);
    CaptureStdout();
    EXPECT_EQ(v[2], 0); // beyond the length in use
    v.SetLength(6);     // beyond the array: refused
    v.SetLength(-1);
    EXPECT_EQ(GetCapturedStdout(), "** VECTOR ERROR **\n** VECTOR ERROR **\n** VECTOR ERROR **\n");
    EXPECT_EQ(v.Size(), 2);
    v.SetLength(5);
    EXPECT_EQ(v[4], 14);

    // Swap carries the array's size along; a resize starts over.
    IVector w(1);
    v.SetLength(3);
    v.Swap(w);
    EXPECT_EQ(w.Size(), 3);
    EXPECT_EQ(w.Capacity(), 5);
    EXPECT_EQ(v.Capacity(), 1);
    w.Resize(2);
    EXPECT_EQ(w.Capacity(), 2);
    // A matrix row view holds exactly its row.
    Matrix m;
    m.Resize(2, 3, "m");
    Vector& row = m.Row(0);
    EXPECT_EQ(row.Capacity(), 3);
}

TEST(Matrices, RowsAndTheirGuard)
{
    Matrix m;
    EXPECT_STREQ(m.Name(), "NoName");
    m.Resize(2, 3, "Amat");
    m.Fill(1.5);
    Vector& r = m.Row(1);
    EXPECT_EQ(r.Size(), 3);
    EXPECT_EQ(r.Data(), m.Data() + 3);
    r[2] = 4;
    EXPECT_EQ(m.Data()[5], 4);

    CaptureStdout();
    m.Row(2)[0] = 7;
    m.Row(-1);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "** MATRIX ERROR: Amat n = 2 N = 2 **\n"
                   "** VECTOR ERROR **\n"
                   "** MATRIX ERROR: Amat n = -1 N = 2 **\n");
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(m.Data()[k], k == 5 ? 4 : 1.5);

    CMatrix names;
    names.Resize(47, 16, "VsimUnitTypes");
    names.Row(46)[15] = 'x';
    EXPECT_EQ(names.Data()[47 * 16 - 1], 'x');
    CaptureStdout();
    names.Row(47);
    EXPECT_EQ(GetCapturedStdout(), "** MATRIX ERROR: VsimUnitTypes n = 47 N = 47 **\n");
}

TEST(LinearSolvers, SmallSystemsWithKnownSolutions)
{
    struct Case {
        std::initializer_list<std::initializer_list<double>> A;
        std::initializer_list<double> b;
        std::vector<double> x;
    };
    const Case cases[] = {
        // Needs a row exchange.
        {{{0, 1}, {1, 0}}, {2, 3}, {3, 2}},
        // 2x + y + z = 5, 4x - 6y = -2, -2x + 7y + 2z = 9.
        {{{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}}, {5, -2, 9}, {1, 1, 2}},
        // A pivot of 1e-14 is still above the limit.
        {{{1e-14, 0}, {0, 1}}, {2e-14, 3}, {2, 3}},
        // Badly scaled but regular.
        {{{1e10, 0}, {0, 1e-6}}, {2e10, 3e-6}, {2, 3}},
    };
    for (int scaled = 0; scaled <= 1; ++scaled) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scaled " << scaled << " b[0] " << *c.b.begin());
            Matrix A;
            Vector b, x;
            Load(A, c.A);
            Load(b, c.b);
            const int n = int(c.b.size());
            x.Resize(n);
            ASSERT_EQ(LuDecompose(A, b, x, n, scaled), 0);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[i], c.x[size_t(i)], 1e-12) << i;
        }
    }
}

TEST(LinearSolvers, SingularMatricesFail)
{
    struct Case {
        std::initializer_list<std::initializer_list<double>> A;
        int scaled;
        int result;
    };
    const Case cases[] = {
        // A zero first row: with scaling it reports n, never 0.
        {{{0, 0}, {1, 2}}, 1, 2},
        {{{0, 0}, {1, 2}}, 0, 1},
        {{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}, 1, 1},
        {{{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}, 1, 2},
        {{{0, 0}, {0, 0}}, 0, 2},
        // Second row twice the first: the last column has no pivot.
        {{{1, 2}, {2, 4}}, 0, 1},
        // A pivot of 1e-16 is below the limit.
        {{{1e-16, 0}, {0, 1}}, 0, 2},
        // Third row the sum of the others; without scaling the rounding
        // leaves exactly ten machine epsilons in the last pivot.
        {{{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}, 0, 1},
        {{{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}, 1, 1},
        // The same dependence with large entries leaves about 8e-10.
        {{{1e6, 2e6, 3e6}, {4e6, 5e6, 6e6}, {7e6, 8e6, 9e6}}, 0, 1},
        {{{1e6, 2e6, 3e6}, {4e6, 5e6, 6e6}, {7e6, 8e6, 9e6}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row 0 " << c.A.begin()->begin()[0] << ", "
                                        << c.A.begin()->begin()[1] << " scaled " << c.scaled);
        Matrix A;
        Vector b, x;
        Load(A, c.A);
        const int n = A.Rows();
        b.Resize(n);
        b.Fill(1);
        x.Resize(n);
        EXPECT_EQ(LuDecompose(A, b, x, n, c.scaled), c.result);
        Load(A, c.A);
        b.Fill(1);
        EXPECT_EQ(LuDecomposeBand(A, b, x, n, c.scaled, n, n), c.result);
    }
}

TEST(LinearSolvers, BandSolverMatchesTheFullSolver)
{
    struct Case {
        std::initializer_list<std::initializer_list<double>> A;
        std::initializer_list<double> b;
        std::vector<double> x;
    };
    const Case cases[] = {
        // Diagonally dominant: no row exchange.
        {{{2, -1, 0, 0}, {-1, 2, -1, 0}, {0, -1, 2, -1}, {0, 0, -1, 2}}, {1, 0, 0, 1}, {1, 1, 1, 1}},
        // Every column exchanges rows, so the upper band widens to 3.
        {{{1, 2, 0, 0}, {3, 1, 2, 0}, {0, 3, 1, 2}, {0, 0, 3, 1}}, {-1, 6, 1, 7}, {1, -1, 2, 1}},
    };
    for (int scaled = 0; scaled <= 1; ++scaled) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scaled " << scaled << " b[0] " << *c.b.begin());
            Matrix A;
            Vector b, band, full;
            band.Resize(4);
            full.Resize(4);
            Load(A, c.A);
            Load(b, c.b);
            ASSERT_EQ(LuDecomposeBand(A, b, band, 4, scaled, 2, 2), 0);
            Load(A, c.A);
            Load(b, c.b);
            ASSERT_EQ(LuDecompose(A, b, full, 4, scaled), 0);
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(band[i], c.x[size_t(i)], 1e-12) << i;
                EXPECT_NEAR(full[i], c.x[size_t(i)], 1e-12) << i;
            }
        }
    }
}

TEST(LinearSolvers, SizeBeyondTheArraysIsGuarded)
{
    Matrix A;
    Vector b, x;
    Load(A, {{2, 0}, {0, 2}});
    Load(b, {2, 4});
    x.Resize(2);
    CaptureStdout();
    const int result = LuDecompose(A, b, x, 3, 0);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("** MATRIX ERROR: A n = 2 N = 2 **"), std::string::npos);
    EXPECT_NE(out.find("** VECTOR ERROR **"), std::string::npos);
    // The missing third row and column read as zeros: no pivot.
    EXPECT_EQ(result, 1);
}
