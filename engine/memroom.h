// How much memory one configuration may take: the room the machine and the
// process's limits leave, read when a configuration begins to be read.
//
// What a configuration makes (its objects, their histories, what its start
// sizes) must fit what the process may still use: its address-space limit
// ("ulimit -v"), the memory limit of its control group (a container's, less
// what the group uses without the page cache it can give back at once), the
// machine's memory, each less a margin for the rest of the program (its
// windows, its steps, its files), and never more than a fixed cap, so that
// a configuration that runs away cannot take a large server whole.
#pragma once

#include <string>

// The limits of the process and what it uses of them, in bytes; a limit of
// -1 is none.
struct MemoryLimits {
    long long addressLimit = -1; // the address-space limit (RLIMIT_AS, soft)
    long long addressUsed = 0;   // the process's address space
    long long groupLimit = -1;   // the tightest memory limit of its control group and the groups above it
    long long groupUsed = 0;     // what that group uses, less the file pages it can give back at once
    long long physical = -1;     // the machine's memory
    long long resident = 0;      // the process's resident memory
};

// The most one configuration may add, from the limits when its reading
// began.
struct MemoryBound {
    // Growth of the resident memory together with what histories and
    // containers reserve for later (the most they may come to hold).
    long long resident = 0;
    // Growth of the address space; -1 when the process has no limit of it.
    long long address = -1;
    // Which limit gives each, in the words of the log: "the most one
    // configuration may take", "what the machine's memory (24103 MB)
    // leaves it", ...
    std::string residentBy;
    std::string addressBy;
};

namespace MemoryRoom {
// The fixed cap, whatever the machine.
constexpr long long FixedCap = 16LL << 30;
// The margin kept back from each limit: an eighth of it, at least 64 MB.
constexpr long long MinMargin = 64LL << 20;
constexpr long long MarginShare = 8;
// How much more the histories may write before the room is looked at again.
constexpr long long HistoryStep = 4LL << 20;
} // namespace MemoryRoom

// The limits of this process now (getrlimit, /proc, the control group's
// files of cgroup v2 or v1). Tests may put another source in its place.
MemoryLimits ReadMemoryLimits();
using MemoryLimitsSource = MemoryLimits (*)();
// Replaces what ReadMemoryLimits answers (null: the system again); returns
// the source it replaced.
MemoryLimitsSource SetMemoryLimitsSource(MemoryLimitsSource source);

// The bound the limits give.
MemoryBound BoundFor(const MemoryLimits& limits);

// The process's address space and resident memory now, in bytes (0 when
// the system does not say).
void ProcessMemory(long long& address, long long& resident);

// Where the files of the control groups are read from: the process's
// (/proc/self/cgroup, /proc/self/mountinfo) and the groups' under their
// mounts, all below root ("" is the system's own). Tests put a folder of
// another machine's files in place; returns the root it replaced.
std::string SetControlGroupFilesRoot(const std::string& root);

// The histories whose rings are pages mapped for them alone take memory as
// they write pages for the first time, long after their configuration
// started: what they write counts here, and may grow only while the machine
// leaves room for it (the bound's room, looked at again after every
// MemoryRoom::HistoryStep of growth), so that histories that fill never
// take the memory the rest of the program and the machine need.
//
// What they have written of those pages, in bytes (whole pages).
long long HistoryWrittenBytes();
// Whether the histories may write bytes more; false once the room is used
// up (HistoryRefusedBy says whose), until they give back a step's worth.
bool HistoryTake(long long bytes);
// Counts bytes written whatever the room (a ring's first page, which its
// start counts against its configuration's bound).
void HistoryTook(long long bytes);
// Counts bytes that the histories gave back.
void HistoryGaveBack(long long bytes);
// How often the room has been used up so far (each time is said once).
int HistoryRefusals();
// The limit that refused them last, in the words of MemoryBound
// ("what the memory limit of its control group (1024 MB) leaves it").
const std::string& HistoryRefusedBy();

// Bytes as whole MB for the log.
std::string MegabytesText(long long bytes);
