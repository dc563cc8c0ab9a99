#include "outfile.h"

#include "infile.h"
#include "logfile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <set>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string NotRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder, not a regular file";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    return "is not a regular file";
}

// Opens name with access (O_WRONLY or O_RDWR, and O_APPEND or O_TRUNC):
// a regular file or a new one only. The file is emptied only once it is
// known to be one.
int OpenWritable(const std::string& name, int access, bool ownerOnly, std::string* why)
{
    auto refuse = [why](const std::string& text) {
        if (why)
            *why = text;
        return -1;
    };
    if (name.empty())
        return refuse(std::strerror(ENOENT));
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return refuse(NotRegular(info.st_mode));
    // Without O_NONBLOCK the open of a FIFO put there meanwhile would wait
    // for a reader; the check after the open finds it.
    const bool truncate = (access & O_TRUNC) != 0;
    const int fd = ::open(name.c_str(), (access & ~O_TRUNC) | O_CREAT | O_NONBLOCK | O_CLOEXEC,
                          ownerOnly ? S_IRUSR | S_IWUSR : 0666);
    if (fd < 0)
        return refuse(std::strerror(errno));
    std::string problem;
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = NotRegular(info.st_mode);
    // An existing file keeps its mode on open: owner-only is set explicitly.
    else if (ownerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        problem = std::strerror(errno);
    else if (truncate && ::ftruncate(fd, 0) != 0)
        problem = std::strerror(errno);
    if (!problem.empty()) {
        ::close(fd);
        return refuse(problem);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// How files are locked (SetFileLocker).
FileLocker Locker = &::flock;

// Takes a lock on fd without waiting: shared to look, exclusive to hold.
// 0, or the error: EWOULDBLOCK when another holds it, any other when the
// folder takes no locks.
int LockError(int fd, int how)
{
    int r;
    do
        r = Locker(fd, how | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}

// The temporary files this process's writers have open (device and inode):
// in a folder that takes no locks, a file of this process's number that is
// none of them was left by an earlier process of the same number.
std::mutex OwnMutex;
std::set<std::pair<dev_t, ino_t>> OwnFiles;

bool FileKey(int fd, std::pair<dev_t, ino_t>& key)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    key = {info.st_dev, info.st_ino};
    return true;
}

void TakeUp(int fd)
{
    std::pair<dev_t, ino_t> key;
    if (FileKey(fd, key)) {
        const std::lock_guard<std::mutex> guard(OwnMutex);
        OwnFiles.insert(key);
    }
}

// Closes the descriptor that holds a temporary file (its lock goes with it).
void LetGo(int fd)
{
    if (fd < 0)
        return;
    std::pair<dev_t, ino_t> key;
    if (FileKey(fd, key)) {
        const std::lock_guard<std::mutex> guard(OwnMutex);
        OwnFiles.erase(key);
    }
    ::close(fd);
}

bool OwnFile(int fd)
{
    std::pair<dev_t, ino_t> key;
    if (!FileKey(fd, key))
        return false;
    const std::lock_guard<std::mutex> guard(OwnMutex);
    return OwnFiles.count(key) != 0;
}

} // namespace

int OpenOutputDescriptor(const std::string& name, bool append, bool ownerOnly, std::string* why)
{
    return OpenWritable(name, O_WRONLY | (append ? O_APPEND : O_TRUNC), ownerOnly, why);
}

std::FILE* OpenOutputStream(const std::string& name, const char* mode, std::string* why)
{
    const bool append = mode && mode[0] == 'a';
    const bool update = mode && std::strchr(mode, '+');
    const int access = (update ? O_RDWR : O_WRONLY) | (append ? O_APPEND : O_TRUNC);
    const int fd = OpenWritable(name, access, false, why);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, append ? (update ? "a+" : "a") : (update ? "w+" : "w"));
    if (!f) {
        if (why)
            *why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly)
{
    return OpenOutputFile(out, name, ownerOnly, false);
}

bool OpenOutputFile(std::ofstream& out, const std::string& name, bool ownerOnly, bool append)
{
    if (out.is_open())
        out.close();
    out.clear();
    const int fd = OpenOutputDescriptor(name, append, ownerOnly);
    if (fd < 0)
        return false;
    // The stream opens the file checked here.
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
    LetGo(lock_);
    lock_ = -1;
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

// A process's start (clock ticks after the machine's boot) as the writer
// prints it: digits, no leading zero, below 2^62; where it ends, or null.
const char* PrintedStart(const char* p, unsigned long long& value)
{
    value = 0;
    if (!(*p >= '0' && *p <= '9') || (*p == '0' && p[1] >= '0' && p[1] <= '9'))
        return nullptr;
    constexpr unsigned long long Bound = 1ULL << 62;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = unsigned(*p - '0');
        if (value > (Bound - 1 - digit) / 10)
            return nullptr;
        value = value * 10 + digit;
    }
    return p;
}

// The writer of a temporary file: its process number and, where its name
// gives it, the start of that process, which tells one life of the number
// from another.
struct Writer {
    long pid = 0;
    bool hasStart = false;
    unsigned long long start = 0;
};

// The writer of a temporary file's name after "<target>.": exactly
// "<pid>_<start>-<n>.tmp", or "<pid>-<n>.tmp" as writers wrote before
// their start was in the name; pid 0 for any other form.
Writer WriterOf(const char* rest)
{
    Writer writer;
    long pid = 0;
    long serial = 0;
    const char* p = PrintedNumber(rest, pid);
    if (p && *p == '_') {
        p = PrintedStart(p + 1, writer.start);
        writer.hasStart = true;
    }
    if (!p || *p != '-' || !(p = PrintedNumber(p + 1, serial)) || std::strcmp(p, ".tmp") != 0)
        return Writer();
    writer.pid = pid;
    return writer;
}

// The start of process pid (field 22 of /proc/<pid>/stat: clock ticks after
// the boot); false when it cannot be read (the process is gone, or its
// files are hidden).
bool StartOf(long pid, unsigned long long& start)
{
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0 && text.size() < 65536)
            text.append(chunk, size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(fd);
    // The command's name, in parentheses, may hold blanks and parentheses:
    // the fields are counted from the last ')', which ends field 2.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    const char* p = text.c_str() + close + 1;
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (end == p || errno != 0 || (*end != ' ' && *end != '\n' && *end != '\0'))
        return false;
    start = value;
    return true;
}

// What this process writes in the names of its temporary files after the
// target's: "<pid>_<start>", or "<pid>" alone where its start cannot be
// read. Read again in a child made by fork, which has a number and a
// start of its own.
std::string OwnWriterText()
{
    static std::mutex mutex;
    static long readFor = 0;
    static std::string text;
    const long pid = long(::getpid());
    const std::lock_guard<std::mutex> guard(mutex);
    if (readFor != pid) {
        unsigned long long start = 0;
        text = StartOf(pid, start) ? std::to_string(pid) + "_" + std::to_string(start) : std::to_string(pid);
        readFor = pid;
    }
    return text;
}

// Whether path still names the file that fd holds open.
bool Names(const std::string& path, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Opens a file that may be a temporary one, for its lock: a regular file
// only, never through a link; -1 otherwise.
int OpenToLock(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The name a temporary file is written for: "<target>.<pid>_<start>-<n>.tmp"
// (or "<target>.<pid>-<n>.tmp") gives target; "" for a name of any other
// form. With writer, the writer its name gives.
std::string TargetOfTemporary(const std::string& file, Writer* writer = nullptr)
{
    const std::string tmp = ".tmp";
    if (file.size() <= tmp.size() || file.compare(file.size() - tmp.size(), tmp.size(), tmp) != 0)
        return std::string();
    const size_t dot = file.rfind('.', file.size() - tmp.size() - 1);
    const Writer of = dot == std::string::npos || dot == 0 ? Writer() : WriterOf(file.c_str() + dot + 1);
    if (of.pid <= 0)
        return std::string();
    if (writer)
        *writer = of;
    return file.substr(0, dot);
}

// Whether the writer of a temporary file open on fd is gone, in a folder
// that takes no locks: it is this process and none of its writers has the
// file open, or the process its name gives runs no more here, or a process
// of that number runs that started at another time than the writer (the
// number was given again, after the writer ended or the machine was
// started again). A process whose start cannot be read is taken to be the
// writer.
bool WriterGoneUnlocked(const std::string& path, int fd)
{
    Writer writer;
    if (TargetOfTemporary(path, &writer).empty())
        return false;
    if (writer.pid == long(::getpid()))
        return !OwnFile(fd);
    if (::kill(pid_t(writer.pid), 0) != 0 && errno == ESRCH)
        return true;
    unsigned long long start = 0;
    return writer.hasStart && StartOf(writer.pid, start) && start != writer.start;
}

// Whether a temporary file open on fd is free of its writer: a lock can be
// had beside the writer's (how: LOCK_SH to look, LOCK_EX to hold it), or,
// in a folder that takes no locks, its writer is gone.
bool FreeOfItsWriter(const std::string& path, int fd, int how)
{
    const int error = LockError(fd, how);
    if (error == 0)
        return true;
    return error != EWOULDBLOCK && WriterGoneUnlocked(path, fd);
}

// Whether a writer holds the file. A file that cannot be opened is
// nobody's to tidy.
bool HeldByAWriter(const std::string& path)
{
    const int fd = OpenToLock(path);
    if (fd < 0)
        return true;
    const bool free = FreeOfItsWriter(path, fd, LOCK_SH);
    ::close(fd);
    return !free;
}

// The file name at the end of a path.
std::string FileOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary files in folder written for names that match kind (a
// pattern of file names), named with prefix in front.
std::vector<std::string> TemporaryNames(const std::string& folder, const std::string& prefix, const std::string& kind)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        const std::string of = TargetOfTemporary(file);
        if (!of.empty() && ::fnmatch(kind.c_str(), of.c_str(), 0) == 0)
            names.push_back(prefix + file);
    }
    ::closedir(dir);
    return names;
}

// What names the files of folder from here.
std::string PrefixOf(const std::string& folder)
{
    return folder == "." ? std::string() : folder == "/" ? folder : folder + "/";
}

// A pattern that matches exactly one name.
std::string ExactKind(const std::string& name)
{
    std::string kind;
    for (const char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            kind += '\\';
        kind += c;
    }
    return kind;
}

// The folders a writer said once that they take no locks.
std::mutex UnlockedMutex;
std::set<std::string> UnlockedFolders;

void SayUnlocked(const std::string& folder, int error)
{
    char* real = ::realpath(folder.c_str(), nullptr);
    const std::string key = real ? real : folder;
    std::free(real);
    {
        const std::lock_guard<std::mutex> guard(UnlockedMutex);
        if (!UnlockedFolders.insert(key).second)
            return;
    }
    LogPrintf("** Files in %s cannot be locked (%s): files are written whole there without their lock, and what "
              "a cut-off writer left there is known by its process number **\n",
              folder == "." ? "the working folder" : folder.c_str(), std::strerror(error));
}

} // namespace

FileLocker SetFileLocker(FileLocker locker)
{
    const FileLocker previous = Locker;
    Locker = locker ? locker : &::flock;
    return previous;
}

std::vector<std::string> WholeFile::LeftBehind(const std::string& name)
{
    std::vector<std::string> left;
    if (name.empty())
        return left;
    const std::string target = Target(name);
    const std::string folder = FolderOf(target);
    for (const std::string& path : TemporaryNames(folder, PrefixOf(folder), ExactKind(FileOf(target))))
        if (!HeldByAWriter(path))
            left.push_back(path);
    return left;
}

WholeFile::Hold::Hold(const std::string& path)
{
    const int fd = OpenToLock(path);
    if (fd < 0)
        return;
    if (FreeOfItsWriter(path, fd, LOCK_EX) && Names(path, fd))
        fd_ = fd;
    else
        ::close(fd);
}

WholeFile::Hold::~Hold()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int WholeFile::RemoveLeftBehind(const std::string& name)
{
    if (name.empty())
        return 0;
    const std::string target = Target(name);
    const std::string folder = FolderOf(target);
    int removed = 0;
    for (const std::string& path : TemporaryNames(folder, PrefixOf(folder), ExactKind(FileOf(target)))) {
        // Not held when its writer holds it.
        Hold hold(path);
        if (hold.Held() && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

int WholeFile::TidyFolder(const std::string& folder, const std::string& kind)
{
    const std::string dir = folder.empty() ? std::string(".") : folder;
    int removed = 0;
    const std::string saved = "_s.cfg";
    for (const std::string& path : TemporaryNames(dir, PrefixOf(dir), kind)) {
        // A saved configuration's may still complete its pair: its system's
        // start decides (Appl::TidySavedPair).
        const std::string target = TargetOfTemporary(path);
        if (target.size() >= saved.size() && target.compare(target.size() - saved.size(), saved.size(), saved) == 0)
            continue;
        // Not held when its writer holds it.
        Hold hold(path);
        if (hold.Held() && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    if (removed > 0)
        LogPrintf("** Removed %d temporary file%s that writers cut off left in %s **\n", removed,
                  removed > 1 ? "s" : "", dir == "." ? "the working folder" : dir.c_str());
    return removed;
}

void WholeFile::TidyFolderOnce(const std::string& folder, const std::string& kind)
{
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> tidied;
    const std::string dir = folder.empty() ? std::string(".") : folder;
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real)
        return;
    bool first = false;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        first = tidied.insert({real, kind}).second;
    }
    std::free(real);
    if (first)
        TidyFolder(dir, kind);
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

bool WholeFile::Open(const std::string& name, bool ownerOnly, const char* kind)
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
    if (exists && !S_ISREG(old.st_mode)) {
        // Only a regular file is replaced: a FIFO, device or socket of that
        // name is someone else's, a folder holds other files.
        if (S_ISDIR(old.st_mode))
            Fail("open", EISDIR);
        else {
            Discard();
            error_ = "open: " + NotRegular(old.st_mode);
        }
        return false;
    }
    // What writers of its kind that were cut off left in the folder goes
    // first.
    const std::string folder = FolderOf(target_);
    TidyFolderOnce(folder, kind ? std::string(kind) : ExactKind(FileOf(target_)));

    // A name of its own in the folder, so that two writers never share one,
    // held by its lock (flock) until it is renamed or removed. A tidier that
    // took the new file for a left one between its creation and the lock
    // holds it: the file is removed and another name made. A folder that
    // takes no locks is written without (said once).
    static std::atomic<unsigned> serial{0};
    mode_t mode = S_IRUSR | S_IWUSR;
    if (!ownerOnly)
        mode = exists ? (old.st_mode & 0777) : 0666;
    int fd = -1;
    int error = 0;
    // A target whose name leaves no room for the writer's start time gets
    // a temporary of the shorter earlier form (known by the number alone),
    // rather than no save at all.
    std::string writer = OwnWriterText();
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        temp_ = target_ + "." + writer + "-" + std::to_string(serial++) + ".tmp";
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            error = errno;
            if (error == ENAMETOOLONG && writer.find('_') != std::string::npos) {
                writer = std::to_string(long(::getpid()));
                continue;
            }
            if (error != EEXIST)
                break;
            continue;
        }
        const int lockError = LockError(fd, LOCK_EX);
        if (lockError != 0 && lockError != EWOULDBLOCK)
            SayUnlocked(folder, lockError);
        if (lockError != EWOULDBLOCK && Names(temp_, fd))
            break;
        // Held by another, or no longer under its name: never left behind.
        if (lockError == EWOULDBLOCK && Names(temp_, fd))
            ::unlink(temp_.c_str());
        LetGo(fd);
        fd = -1;
        error = lockError == EWOULDBLOCK ? EWOULDBLOCK : EEXIST;
    }
    if (fd < 0) {
        temp_.clear();
        if (error == EWOULDBLOCK) {
            Discard();
            error_ = "open: every temporary file made for it was held by another program";
        } else
            Fail("open", error);
        return false;
    }
    lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock_ < 0) {
        error = errno;
        ::close(fd);
        Fail("open", error); // removes the temporary file
        return false;
    }
    TakeUp(lock_);
    buf_ = std::make_unique<Buffer>(fd);
    rdbuf(buf_.get());
    clear();
    // The permissions of the file it replaces, whatever the umask made of
    // them at the creation; owner-only stays owner-only.
    if ((ownerOnly || exists) && ::fchmod(fd, mode) != 0) {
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
    LetGo(lock_);
    lock_ = -1;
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
