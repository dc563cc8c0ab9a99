#include "outfile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly)
{
    return OpenOutputFile(out, name, ownerOnly, false);
}

bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly, bool append)
{
    if (out.is_open())
        out.close();
    out.clear();
    if (name.empty())
        return false;
#ifndef _WIN32
    if (ownerOnly) {
        // Create (or empty) the file with owner-only permissions first; an
        // existing file keeps its mode on open, so it is set explicitly.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
        const int fd = ::open(name.c_str(), flags, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;
        const bool restricted = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
        ::close(fd);
        if (!restricted)
            return false;
    }
#else
    (void)ownerOnly;
#endif
    out.open(name, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    return out.is_open();
}

bool IsPlainFileStem(const std::string& stem)
{
    return !stem.empty() && stem.find_first_of("/\\") == std::string::npos;
}
