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

// The group of the process and the groups above it up to the mount: the
// one whose limit leaves the least room sets limit and used.
void TightestGroup(const std::string& mount, std::string folder, const char* limitFile, const char* usedFile,
                   MemoryLimits& m)
{
    constexpr long long NoLimit = 1LL << 60; // cgroup v1 writes "no limit" as a huge number
    long long bestRoom = -1;
    for (;;) {
        const long long limit = NumberIn(folder + "/" + limitFile);
        if (limit >= 0 && limit < NoLimit) {
            const long long used = std::max(0LL, NumberIn(folder + "/" + usedFile));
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
        std::ifstream groups("/proc/self/cgroup");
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
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        const std::vector<std::string> before = Words(line.substr(0, dash));
        const std::vector<std::string> after = Words(line.substr(dash + 3));
        if (before.size() < 5 || after.size() < 1)
            continue;
        const std::string& root = before[3];
        const std::string& mount = before[4];
        if (haveV1 && after[0] == "cgroup" && after.size() >= 3 && HasWord(after[2], "memory")) {
            TightestGroup(mount, GroupFolder(mount, root, v1Path), "memory.limit_in_bytes", "memory.usage_in_bytes",
                          m);
            return;
        }
        if (haveV2 && !haveV1 && after[0] == "cgroup2") {
            TightestGroup(mount, GroupFolder(mount, root, v2Path), "memory.max", "memory.current", m);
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

MemoryLimitsSource SetMemoryLimitsSource(MemoryLimitsSource source)
{
    const MemoryLimitsSource previous = LimitsSource;
    LimitsSource = source;
    return previous;
}

namespace {
long long Reserved = 0;
} // namespace

long long HistoryReservedBytes()
{
    return Reserved;
}

void HistoryReserved(long long bytes)
{
    Reserved += bytes;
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
