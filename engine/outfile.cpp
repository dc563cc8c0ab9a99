#include "outfile.h"

#include "infile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // No FIFO or socket is written on: the open of a FIFO would wait for a
    // reader, and a write into one for it to read. The stream then opens
    // the file checked here. With ownerOnly the file is created (or
    // emptied) owner-only first; an existing file keeps its mode on open,
    // so it is set explicitly.
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(name.c_str(), flags, ownerOnly ? S_IRUSR | S_IWUSR : 0666);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) &&
                        (!ownerOnly || ::fchmod(fd, S_IRUSR | S_IWUSR) == 0);
    if (usable)
        out.open(OpenedFileName(fd, name), append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    ::close(fd);
    return out.is_open();
}

bool IsPlainFileStem(const std::string& stem)
{
    return !stem.empty() && stem.find_first_of("/\\") == std::string::npos;
}

// ---------------------------------------------------------------------------
// WholeFile

// A stream buffer on a file descriptor that keeps the first write error.
class WholeFile::Buffer : public std::streambuf {
public:
    explicit Buffer(int fd) : fd_(fd) { setp(space_, space_ + sizeof space_); }
    ~Buffer() override { Close(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    int Fd() const { return fd_; }
    int Error() const { return error_; }
    // Closes the descriptor; false when the close reports an error.
    bool Close()
    {
        if (fd_ < 0)
            return true;
        const int r = ::close(fd_);
        fd_ = -1;
        if (r != 0 && !error_)
            error_ = errno;
        return r == 0;
    }

protected:
    int overflow(int c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Writes what the buffer holds; after an error nothing more is written.
    bool Drain()
    {
        const char* p = pbase();
        const char* const end = pptr();
        while (p < end && !error_) {
            const ssize_t n = ::write(fd_, p, size_t(end - p));
            if (n > 0)
                p += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                error_ = n < 0 ? errno : EIO;
        }
        setp(space_, space_ + sizeof space_);
        return !error_;
    }

    int fd_;
    int error_ = 0;
    char space_[65536];
};

WholeFile::WholeFile() : std::ostream(nullptr) {}

WholeFile::~WholeFile()
{
    Discard();
}

void WholeFile::Fail(const char* step, int error)
{
    error_ = std::string(step) + ": " + std::strerror(error);
    Discard();
}

void WholeFile::Discard()
{
    if (buf_) {
        buf_->Close();
        rdbuf(nullptr);
        buf_.reset();
    }
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    finished_ = false;
    setstate(std::ios::badbit);
}

std::string WholeFile::Target(const std::string& name)
{
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A link is written through, as an opened file would be; a link
        // that leads nowhere is replaced itself.
        if (char* real = ::realpath(name.c_str(), nullptr)) {
            const std::string target(real);
            std::free(real);
            return target;
        }
    }
    return name;
}

namespace {

// The folder of a path and the name in it.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A number as the writer prints it (digits, no leading zero) at p; where
// it ends, or null.
const char* PrintedNumber(const char* p, long& value)
{
    value = 0;
    if (!(*p >= '0' && *p <= '9') || (*p == '0' && p[1] >= '0' && p[1] <= '9'))
        return nullptr;
    for (; *p >= '0' && *p <= '9'; ++p)
        if ((value = value * 10 + (*p - '0')) > 0x7fffffffL)
            return nullptr;
    return p;
}

// The writer's process of a temporary file's name after "<target>.":
// exactly "<pid>-<n>.tmp", else 0.
long WriterOf(const char* rest)
{
    long pid = 0;
    long serial = 0;
    const char* p = PrintedNumber(rest, pid);
    if (!p || *p != '-' || !(p = PrintedNumber(p + 1, serial)))
        return 0;
    return std::strcmp(p, ".tmp") == 0 ? pid : 0;
}

bool Running(long pid)
{
    if (pid == long(::getpid()))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

std::vector<std::string> WholeFile::LeftBehind(const std::string& name)
{
    std::vector<std::string> left;
    if (name.empty())
        return left;
    const std::string target = Target(name);
    const size_t slash = target.rfind('/');
    const std::string folder = FolderOf(target);
    const std::string stem = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return left;
    while (const dirent* entry = ::readdir(dir)) {
        const char* file = entry->d_name;
        if (std::strncmp(file, stem.c_str(), stem.size()) != 0)
            continue;
        const long pid = WriterOf(file + stem.size());
        if (pid <= 0 || Running(pid))
            continue;
        const std::string path = slash == std::string::npos ? std::string(file) : folder + "/" + file;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            left.push_back(path);
    }
    ::closedir(dir);
    return left;
}

bool WholeFile::PutInPlace(const std::string& whole, const std::string& name)
{
    const std::string target = Target(name);
    if (::rename(whole.c_str(), target.c_str()) != 0)
        return false;
    // The new name lasts only once the folder is on the disk too.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool WholeFile::Open(const std::string& name, bool ownerOnly)
{
    Discard();
    clear();
    name_ = name;
    target_ = name;
    error_.clear();
    if (name.empty()) {
        Fail("open", ENOENT);
        return false;
    }
    target_ = Target(name);
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        Fail("open", EISDIR);
        return false;
    }

    // A name of its own in the folder, so that two writers never share one.
    static std::atomic<unsigned> serial{0};
    mode_t mode = S_IRUSR | S_IWUSR;
    if (!ownerOnly)
        mode = exists && S_ISREG(old.st_mode) ? (old.st_mode & 0777) : 0666;
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp_ = target_ + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp";
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        temp_.clear();
        Fail("open", error);
        return false;
    }
    buf_ = std::make_unique<Buffer>(fd);
    rdbuf(buf_.get());
    clear();
    // The permissions of the file it replaces, whatever the umask made of
    // them at the creation; owner-only stays owner-only.
    if ((ownerOnly || (exists && S_ISREG(old.st_mode))) && ::fchmod(fd, mode) != 0) {
        Fail("open", errno);
        return false;
    }
    return true;
}

bool WholeFile::Finish()
{
    if (finished_)
        return true;
    if (!buf_) {
        if (error_.empty())
            error_ = "not open";
        return false;
    }
    flush();
    if (buf_->Error() || fail()) {
        Fail("write", buf_->Error() ? buf_->Error() : EIO);
        return false;
    }
    int r;
    do
        r = ::fsync(buf_->Fd());
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        Fail("sync", errno);
        return false;
    }
    if (!buf_->Close()) {
        Fail("close", buf_->Error());
        return false;
    }
    rdbuf(nullptr);
    buf_.reset();
    setstate(std::ios::badbit); // nothing more goes in
    finished_ = true;
    return true;
}

bool WholeFile::Replace()
{
    if (!finished_) {
        if (error_.empty())
            error_ = "not written";
        return false;
    }
    if (!PutInPlace(temp_, target_)) {
        Fail("rename", errno);
        return false;
    }
    temp_.clear();
    finished_ = false;
    return true;
}

bool WholeFile::Commit()
{
    return Finish() && Replace();
}

void IgnoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
