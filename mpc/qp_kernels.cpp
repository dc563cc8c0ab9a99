/*
 * Compiles the kernel source once per instruction set, each time into its own namespace, and
 * gathers each build's functions into a constant table of pointers. The accessors hand out a wider
 * table only after the CPU reports the features it was compiled for; the baseline needs no such
 * test. Off x86 only the baseline exists and the other two accessors return null.
 */
#include "qp_kernels.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QPK_X86 1
#else
#define QPK_X86 0
#endif

// Each build of the kernels names its instruction set per function
// (QPK_TARGET): a target attribute is honoured by GCC and clang alike, where
// a target pragma is GCC's own.
#define QPK_NS qpk_base
#define QPK_W 2
#define QPK_TARGET
#include "qp_kernels_impl.h"
#undef QPK_NS
#undef QPK_W
#undef QPK_TARGET

#if QPK_X86
#define QPK_NS qpk_avx2
// Block sizes follow from this width: a sweep takes 8 * 4 = 32 rows at a time here, against 16 in
// the baseline.
#define QPK_W 4
#define QPK_TARGET __attribute__((target("avx2")))
#include "qp_kernels_impl.h"
#undef QPK_NS
#undef QPK_W
#undef QPK_TARGET

#define QPK_NS qpk_avx512
#define QPK_W 8
#define QPK_TARGET __attribute__((target("avx512f,avx512dq,avx512vl")))
#include "qp_kernels_impl.h"
#undef QPK_NS
#undef QPK_W
#undef QPK_TARGET
#endif

namespace {

// The initialisers are positional, so they must keep the member order of QpKernels; swapping two
// of the same signature, such as GemvT and GemvTSparse, would still compile.
#define QPK_TABLE(ns, label)                                                                    \
    QpKernels{label,          ns::Sweep,           ns::SweepWithSquares, ns::SweepArgMin,     \
              ns::SweepPairsArgMin, ns::SweepPairsFirst, ns::LazySweepArgMin,                    \
              ns::LazySweepPairsArgMin, ns::Dot, ns::GemvT, ns::GemvTSparse,                      \
              ns::Axpy,       ns::RotateChain,     ns::Rotate,           ns::InverseNorms,    \
              ns::CholeskyLower, ns::ArgMinScaledChecked, ns::BoundsArgMin, ns::InvertUpper,  \
              ns::ProductLower, ns::ProductLowerAdd}

const QpKernels Baseline = QPK_TABLE(qpk_base, "sse2");
#if QPK_X86
const QpKernels Avx2 = QPK_TABLE(qpk_avx2, "avx2");
const QpKernels Avx512 = QPK_TABLE(qpk_avx512, "avx512");
#endif

} // namespace

const QpKernels& QpKernelsBaseline() { return Baseline; }

const QpKernels* QpKernelsAvx2()
{
#if QPK_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return &Avx2;
#endif
    return nullptr;
}

const QpKernels* QpKernelsAvx512()
{
#if QPK_X86
    __builtin_cpu_init();
    // All three features in this build's target attribute are needed; a CPU with only avx512f gets
    // null.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl"))
        return &Avx512;
#endif
    return nullptr;
}

const QpKernels& QpKernelsForCpu()
{
    // Widest first; the static is initialised once, so later calls only read the pointer.
    static const QpKernels* const chosen = QpKernelsAvx512() ? QpKernelsAvx512()
                                           : QpKernelsAvx2() ? QpKernelsAvx2()
                                                             : &Baseline;
    return *chosen;
}
