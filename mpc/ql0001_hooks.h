// Test hook of the QP solver; not for production callers.
#pragma once

// When non-negative, replaces the iteration limit 40(M+N) of ql0001, so that
// tests can reach the limit on small problems. -1 (the default) keeps it.
extern int Ql0001IterLimitOverride;
