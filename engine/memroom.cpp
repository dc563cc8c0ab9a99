#include "memroom.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

MemoryLimitsSource LimitsSource = nullptr;
// Where the control-group files are looked for ("" is the system's root).
std::string FilesRoot;

long long PageSize()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? page : 4096;
}

// The first number of a file ("max" and anything unreadable: -1).
long long NumberIn(const std::string& file)
{
    std::ifstream in(file);
    long long value = -1;
    if (!(in >> value) || value < 0)
        return -1;
    return value;
}

// The value of key in a file of "key value" lines (memory.stat); 0 when
// the file or the key is not there. At most 2^60, so that values can be
// added.
long long StatValue(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string name;
    long long value = 0;
    while (in >> name >> value)
        if (name == key)
            return std::min(1LL << 60, std::max(0LL, value));
    return 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool HasWord(const std::string& list, const std::string& word)
{
    std::istringstream in(list);
    for (std::string w; std::getline(in, w, ',');)
        if (w == word)
            return true;
    return false;
}

// The folder of the process's group under a control-group mount: the
// group's path is relative to the root the mount shows.
std::string GroupFolder(const std::string& mount, const std::string& root, const std::string& path)
{
    std::string rel = path;
    if (root != "/" && rel.compare(0, root.size(), root) == 0)
        rel.erase(0, root.size());
    const std::string folder = rel.empty() || rel == "/" ? mount : mount + rel;
    return IsFolder(folder) ? folder : mount;
}

// The files of one kind of control group: its limit, its usage, and the
// keys of its memory.stat that give the file cache pages it can give back
// (active and inactive page cache, which the usage counts: a file read
// twice is active, and still given back when memory is asked for).
struct GroupFiles {
    const char* limit;
    const char* usage;
    const char* activeCache;
    const char* inactiveCache;
};
constexpr GroupFiles V2Files{"memory.max", "memory.current", "active_file", "inactive_file"};
constexpr GroupFiles V1Files{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_active_file",
                             "total_inactive_file"};

// The group of the process and the groups above it up to the mount: the
// one whose limit leaves the least room sets limit and used. What a group
// uses is its usage less the file cache it can give back: a
// container that wrote or read large files has its usage at its limit
// while the memory is there to be had.
void TightestGroup(const std::string& mount, std::string folder, const GroupFiles& files, MemoryLimits& m)
{
    constexpr long long NoLimit = 1LL << 60; // cgroup v1 writes "no limit" as a huge number
    long long bestRoom = -1;
    for (;;) {
        const long long limit = NumberIn(folder + "/" + files.limit);
        if (limit >= 0 && limit < NoLimit) {
            const long long usage = std::max(0LL, NumberIn(folder + "/" + files.usage));
            const std::string stat = folder + "/memory.stat";
            const long long cache = StatValue(stat, files.activeCache) + StatValue(stat, files.inactiveCache);
            const long long used = std::max(0LL, usage - cache);
            const long long room = limit - used;
            if (bestRoom < 0 || room < bestRoom) {
                bestRoom = room;
                m.groupLimit = limit;
                m.groupUsed = used;
            }
        }
        if (folder.size() <= mount.size())
            break;
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash < mount.size())
            break;
        folder.erase(slash);
    }
}

void ReadGroupLimit(MemoryLimits& m)
{
    // The process's groups: "0::/path" (v2), "4:memory:/path" (v1).
    std::string v2Path;
    std::string v1Path;
    bool haveV2 = false;
    bool haveV1 = false;
    {
        std::ifstream groups(FilesRoot + "/proc/self/cgroup");
        for (std::string line; std::getline(groups, line);) {
            const size_t a = line.find(':');
            const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos)
                continue;
            const std::string controllers = line.substr(a + 1, b - a - 1);
            const std::string path = line.substr(b + 1);
            if (line.compare(0, a, "0") == 0 && controllers.empty()) {
                v2Path = path;
                haveV2 = true;
            } else if (HasWord(controllers, "memory")) {
                v1Path = path;
                haveV1 = true;
            }
        }
    }
    if (!haveV1 && !haveV2)
        return;
    // Where the hierarchies are mounted, and the group each shows as its
    // root (the fields before " - ": id, parent, device, root, mount point;
    // after it: the file system type, the source, its options).
    std::ifstream mounts(FilesRoot + "/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::vector<std::string> before = Words(line.substr(0, dash));
        const std::vector<std::string> after = Words(line.substr(dash + 3));
        if (before.size() < 5 || after.size() < 1)
            continue;
        const std::string& root = before[3];
        const std::string mount = FilesRoot + before[4];
        if (haveV1 && after[0] == "cgroup" && after.size() >= 3 && HasWord(after[2], "memory")) {
            TightestGroup(mount, GroupFolder(mount, root, v1Path), V1Files, m);
            return;
        }
        if (haveV2 && !haveV1 && after[0] == "cgroup2") {
            TightestGroup(mount, GroupFolder(mount, root, v2Path), V2Files, m);
            return;
        }
    }
}

// A limit's room: what is left of it less its margin, never below 0.
long long RoomOf(long long limit, long long used)
{
    const long long margin = std::max(MemoryRoom::MinMargin, limit / MemoryRoom::MarginShare);
    return std::max(0LL, limit - used - margin);
}

} // namespace

void ProcessMemory(long long& address, long long& resident)
{
    address = 0;
    resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return;
    long long size = 0;
    long long rss = 0;
    if (std::fscanf(statm, "%lld %lld", &size, &rss) == 2) {
        address = size * PageSize();
        resident = rss * PageSize();
    }
    std::fclose(statm);
}

MemoryLimits ReadMemoryLimits()
{
    if (LimitsSource)
        return LimitsSource();
    MemoryLimits m;
    rlimit as {};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
        m.addressLimit = (long long)as.rlim_cur;
    ProcessMemory(m.addressUsed, m.resident);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    if (pages > 0)
        m.physical = (long long)pages * PageSize();
    ReadGroupLimit(m);
    return m;
}

namespace {

// What the histories have written of their mapped pages, and how far that
// may grow before the machine is looked at again.
long long Written = 0;
long long Allowed = 0;
// Refused: the room was used up when last looked at; it is looked at
// again once the histories have given back a step's worth.
bool Refusing = false;
int Refusals = 0;
long long GivenBackSinceRefusal = 0;
std::string RefusedBy;

// Another machine: the histories' next growth looks at it.
void LookAgain()
{
    Allowed = Written;
    Refusing = false;
}

} // namespace

MemoryLimitsSource SetMemoryLimitsSource(MemoryLimitsSource source)
{
    const MemoryLimitsSource previous = LimitsSource;
    LimitsSource = source;
    LookAgain();
    return previous;
}

std::string SetControlGroupFilesRoot(const std::string& root)
{
    std::string previous = FilesRoot;
    FilesRoot = root;
    LookAgain();
    return previous;
}

long long HistoryWrittenBytes()
{
    return Written;
}

bool HistoryTake(long long bytes)
{
    if (Refusing)
        return false;
    if (Written + bytes <= Allowed) {
        Written += bytes;
        return true;
    }
    const MemoryBound bound = BoundFor(ReadMemoryLimits());
    if (bound.resident < MemoryRoom::HistoryStep + bytes) {
        Refusing = true;
        ++Refusals;
        GivenBackSinceRefusal = 0;
        RefusedBy = bound.residentBy;
        return false;
    }
    Allowed = Written + bytes + MemoryRoom::HistoryStep;
    Written += bytes;
    return true;
}

void HistoryTook(long long bytes)
{
    Written += bytes;
    if (Refusing)
        GivenBackSinceRefusal -= bytes;
}

void HistoryGaveBack(long long bytes)
{
    Written -= bytes;
    // What was given back is looked at again before it is taken again
    // beyond a step: others may have taken it meanwhile.
    Allowed = std::min(Allowed, Written + MemoryRoom::HistoryStep);
    if (Refusing && (GivenBackSinceRefusal += bytes) >= MemoryRoom::HistoryStep)
        Refusing = false;
}

int HistoryRefusals()
{
    return Refusals;
}

const std::string& HistoryRefusedBy()
{
    return RefusedBy;
}

std::string MegabytesText(long long bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

MemoryBound BoundFor(const MemoryLimits& m)
{
    MemoryBound b;
    b.resident = MemoryRoom::FixedCap;
    b.residentBy = "the most one configuration may take";
    if (m.physical >= 0) {
        const long long room = RoomOf(m.physical, m.resident);
        if (room < b.resident) {
            b.resident = room;
            b.residentBy = "what the machine's memory (" + MegabytesText(m.physical) + ") leaves it";
        }
    }
    if (m.groupLimit >= 0) {
        const long long room = RoomOf(m.groupLimit, m.groupUsed);
        if (room < b.resident) {
            b.resident = room;
            b.residentBy = "what the memory limit of its control group (" + MegabytesText(m.groupLimit) +
                           ") leaves it";
        }
    }
    if (m.addressLimit >= 0) {
        b.address = RoomOf(m.addressLimit, m.addressUsed);
        b.addressBy = "what the process's address-space limit (" + MegabytesText(m.addressLimit) + ") leaves it";
    }
    return b;
}
