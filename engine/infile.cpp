/*
 * Outside files are opened and read with the checks made on the open descriptor, not on the name,
 * so the file that was tested is the one that is read. ReadInputFile starts with OpenInputFile and
 * applies the size limit again while it reads; both report through the InputFile value and the
 * reason in problem. OpenedFileName gives a name for opening the held file a second time, and
 * WithLfLineEnds works on text already in memory.
 */
#include "infile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISFIFO(mode))
        return "is a FIFO";
    if (S_ISSOCK(mode))
        return "is a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    return "is no regular file";
}

std::string LimitText(long long maxBytes)
{
    // Only whole megabytes are shortened: 67108864 gives "64 MB", while 1572864 stays "1572864
    // bytes".
    if (maxBytes >= 1024 * 1024 && maxBytes % (1024 * 1024) == 0)
        return std::to_string(maxBytes / (1024 * 1024)) + " MB";
    return std::to_string(maxBytes) + " bytes";
}

} // namespace

InputFile OpenInputFile(const std::string& name, std::FILE** file, std::string& problem, long long maxBytes)
{
    *file = nullptr;
    problem.clear();
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return InputFile::Missing;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The reason is taken before close, which may change errno.
        problem = std::strerror(errno);
        ::close(fd);
        return InputFile::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = KindOf(info.st_mode) + ", not a regular file";
        ::close(fd);
        return InputFile::NotRegular;
    }
    if (info.st_size > maxBytes) {
        problem = "is larger than " + LimitText(maxBytes);
        ::close(fd);
        return InputFile::TooLarge;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *file = ::fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor must be closed here; afterwards the stream owns it and
    // fclose closes both.
    if (!*file) {
        problem = std::strerror(errno);
        ::close(fd);
        return InputFile::Failed;
    }
    return InputFile::Read;
}

InputFile ReadInputFile(const std::string& name, std::string& text, std::string& problem, long long maxBytes)
{
    text.clear();
    std::FILE* f = nullptr;
    const InputFile opened = OpenInputFile(name, &f, problem, maxBytes);
    if (opened != InputFile::Read)
        return opened;
    char chunk[65536];
    size_t got;
    InputFile result = InputFile::Read;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // The test comes before the append, so text never holds more than maxBytes; a total equal
        // to the limit is accepted.
        if ((long long)(text.size() + got) > maxBytes) {
            problem = "is larger than " + LimitText(maxBytes);
            result = InputFile::TooLarge;
            break;
        }
        text.append(chunk, got);
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (result == InputFile::Read && std::ferror(f)) {
        problem = std::strerror(errno);
        result = InputFile::Failed;
    }
    std::fclose(f);
    if (result != InputFile::Read)
        text.clear();
    return result;
}

std::string OpenedFileName(std::FILE* file, const std::string& name)
{
    return file ? OpenedFileName(::fileno(file), name) : name;
}

std::string OpenedFileName(int fd, const std::string& name)
{
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    struct stat byName {}, held {};
    // The /proc name is used only when it leads to the same device and inode as the descriptor.
    if (fd >= 0 && ::stat(opened.c_str(), &byName) == 0 && ::fstat(fd, &held) == 0 &&
        byName.st_dev == held.st_dev && byName.st_ino == held.st_ino)
        return opened;
    return name;
}

std::string WithLfLineEnds(const std::string& raw)
{
    std::string text;
    text.reserve(raw.size());
    // A CR goes only when an LF follows directly: "a\r\nb\r" becomes "a\nb\r".
    for (size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text.push_back(raw[i]);
    return text;
}
