#include "qpdump.h"

#include "logfile.h"
#include "outfile.h"

namespace {

// Writes n values from p, stepping by stride, each followed by a blank:
// 17 significant digits, so that the script reads back the very numbers
// the solver got (six digits can turn a singular objective indefinite).
void Values(FILE* f, const double* p, long long n, long long stride)
{
    if (!p)
        return;
    for (long long k = 0; k < n; ++k)
        std::fprintf(f, "%.17g ", p[k * stride]);
}

// "\n <name> = [ v1 v2 ... ]';\n": a column vector of n values.
void Column(FILE* f, const char* name, const double* p, int n)
{
    std::fprintf(f, "\n %s = [ ", name);
    Values(f, p, n, 1);
    std::fprintf(f, "]';\n");
}

// "\n <name> = [ ... \n", one line per row ending in "; ... \n", "];\n": the
// rows x cols matrix stored by columns with leading dimension ld.
void Rows(FILE* f, const char* name, const double* p, int rows, int cols, int ld)
{
    std::fprintf(f, "\n %s = [ ... \n", name);
    for (int i = 0; i < rows; ++i) {
        if (p)
            Values(f, p + i, cols, ld);
        std::fprintf(f, "; ... \n");
    }
    std::fprintf(f, "];\n");
}

} // namespace

const char* QpDumpFileName(float linErrorLim, QpDumpKind kind)
{
    const bool steady = kind == QpDumpKind::Steady;
    if (linErrorLim == 2001.0f)
        return steady ? "steadyqld.dbg;1" : "dynqld.dbg;1";
    if (linErrorLim == 2002.0f)
        return steady ? "steadyqld.dbg" : "dynqld.dbg";
    return nullptr;
}

FILE* BeginQpDump(float linErrorLim, QpDumpKind kind, int N, int pass)
{
    const char* name = QpDumpFileName(linErrorLim, kind);
    if (!name)
        return nullptr;
    const bool steady = kind == QpDumpKind::Steady;
    FILE* f = OpenOutputStream(name, steady ? "a" : "w");
    if (!f) {
        LogPrintf("N = %dLinErrorLim = %g: Could not open file %s\n", N, double(linErrorLim), name);
        return nullptr;
    }
    if (steady)
        std::fprintf(f, "%d: QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr: %d\n\n", N, pass);
    else
        std::fprintf(f, "%d: QLD CALL DEBUG PRINT (MATLAB)\n\n", N);
    return f;
}

void WriteQpMatlab(FILE* file, int M, int ME, int MMAX, int N, int NMAX, int MNN, const double* C,
                   const double* d, const double* A, const double* b, const double* XL, const double* XU,
                   const double* X, const double* U, int IOUT, int IFAIL, int IPRINT, const double* WAR,
                   int LWAR, const int* IWAR, int LIWAR)
{
    if (!file)
        return;
    std::fprintf(file, "Optim dimensions: M = %d ME = %d MMAX = %d N = %d NMAX = %d MNN = %d \n", M, ME, MMAX, N,
                 NMAX, MNN);
    const long long nmax = NMAX;
    const long long lwarNeeded = 3 * nmax * nmax / 2 + 10 * nmax + 2LL * MMAX;
    if (LWAR < lwarNeeded)
        std::fprintf(file, "  Length of WAR (LWAR) = %d < %lld\n", LWAR, lwarNeeded);
    if (LIWAR < N)
        std::fprintf(file, "  Length of IWAR (LIWAR) = %d < %d\n", LIWAR, N);

    Column(file, "x", X, N);
    Column(file, "xl", XL, N);
    Column(file, "xu", XU, N);
    // C(i, j) and A(i, j) are read at i + ld * j with the leading dimension
    // the solver uses.
    Rows(file, "C", C, N, N, NMAX);
    Column(file, "d", d, N);
    Rows(file, "A", A, M, N, MMAX);
    Column(file, "b", b, M);

    std::fprintf(file, "\nAneg = -A;");
    std::fprintf(file, "\n[X,FVAL,EXITFLAG,OUTPUT,LAMBDA] = QUADPROG(C,d,Aneg,b,[],[],xl,xu);\n\n");
}
