// The working folder of a fuzz target whose runs write files (model files,
// saved state, logs): a fresh folder under /tmp, made current once, so that
// nothing lands beside the sources.
#pragma once

#include <cstdlib>
#include <unistd.h>

inline void EnterFuzzFolder()
{
    char folder[] = "/tmp/korvan_fuzz_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        std::abort();
}
