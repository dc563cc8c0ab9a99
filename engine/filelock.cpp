#include "filelock.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// Whether the descriptor is the file the name stands for now: a file
// renamed or removed between its opening and its lock is not.
bool SameFile(int fd, const std::string& name)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
#endif

} // namespace

FileLock::~FileLock() { Release(); }

void FileLock::Release()
{
#ifndef _WIN32
    if (fd_ >= 0)
        ::close(fd_); // the lock goes with the descriptor
#endif
    fd_ = -1;
    name_.clear();
}

bool FileLock::HeldElsewhere(const std::string& name)
{
#ifndef _WIN32
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int r = 0;
    do
        r = ::flock(fd, LOCK_SH | LOCK_NB);
    while (r != 0 && errno == EINTR);
    const bool held = r != 0 && errno == EWOULDBLOCK;
    ::close(fd); // a shared lock taken here goes with it
    return held;
#else
    (void)name;
    return false;
#endif
}

FileLock::Result FileLock::Take(const std::string& name)
{
#ifndef _WIN32
    if (fd_ >= 0 && name == name_ && SameFile(fd_, name))
        return Taken;
    // A file that is replaced while it is being locked is locked again
    // under its name; a few rounds are enough for any honest race.
    for (int round = 0; round < 4; ++round) {
        // Without O_NONBLOCK the open of a FIFO may wait for a peer.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0)
            return Unlocked;
        // Only a regular file is a log to claim (the writer refuses others).
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return Unlocked;
        }
        int r = 0;
        do
            r = ::flock(fd, LOCK_EX | LOCK_NB);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            return busy ? Busy : Unlocked;
        }
        if (SameFile(fd, name)) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            Release();
            fd_ = fd;
            name_ = name;
            return Taken;
        }
        ::close(fd);
    }
    return Unlocked;
#else
    (void)name;
    return Unlocked;
#endif
}
