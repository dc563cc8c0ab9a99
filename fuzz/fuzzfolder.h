// The working folder of a fuzz target whose runs write files (model files,
// saved state, logs): a fresh folder under /tmp, made current before the
// first run and removed when the fuzzer ends, so that nothing lands beside
// the sources. The file arguments
// of the command line (corpus folders, inputs, artifact prefix,
// dictionary) are made absolute first, since libFuzzer reads and writes
// them after the folder has changed.
#pragma once

#include "logfile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

inline void EnterFuzzFolder(int* argc, char*** argv)
{
    static std::vector<std::string> texts;
    static std::vector<char*> args;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        std::abort();
    auto absolute = [&](const std::string& path) {
        return path.empty() || path[0] == '/' ? path : std::string(cwd) + "/" + path;
    };
    static const char* const pathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                            "-seed_inputs=", "-features_dir=", "-mutation_graph_file="};
    texts.reserve(size_t(*argc));
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        if (i > 0 && !arg.empty() && arg[0] != '-') {
            arg = absolute(arg);
        } else {
            for (const char* flag : pathFlags) {
                const std::string f(flag);
                if (arg.compare(0, f.size(), f) == 0)
                    arg = f + absolute(arg.substr(f.size()));
            }
        }
        texts.push_back(arg);
    }
    for (std::string& t : texts)
        args.push_back(&t[0]);
    args.push_back(nullptr);
    *argv = args.data();

    static char folder[] = "/tmp/korvan_fuzz_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

// The engine's log of a fuzz target: "fuzz.out" in its folder (the program
// writes no log on a device such as /dev/null), emptied before every input
// (EmptyFuzzLog), so that what the runs log costs neither a terminal's time
// nor the disk.
inline void LogInFuzzFolder()
{
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        std::abort();
    LogFileName = std::string(cwd) + "/fuzz.out";
}

inline void EmptyFuzzLog()
{
    if (LogFile)
        std::fflush(LogFile); // written at its end (appending): from 0 again
    if (::truncate(LogFileName.c_str(), 0) != 0) {
        // not there yet
    }
}
