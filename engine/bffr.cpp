#include "bffr.h"

#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "memroom.h"
#include "mssg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void Post(int level, const char* text)
{
    PostMsg(level, CurRoot(), text);
}

// Slot of step i in a ring of n; also for steps below 0.
long long SlotIndex(long long i, int n)
{
    long long r = i % n;
    return r < 0 ? r + n : r;
}

// A ring that could not be allocated: said in the log and to the system's
// messages, so that a system short of memory does not run on silently
// without its histories.
void ReportNoMemory(int size)
{
    char text[96];
    std::snprintf(text, sizeof text, "** ERROR: out of memory for a history of %d samples **", size);
    LogPrintf("%s\n", text);
    Post(1, text);
}

// Rings of this size and more are pages mapped for them alone, which the
// system backs with memory only where they are written: a long history
// costs what has been stored in it, and one that is never written (a base
// case without playback) or only now and then (a limit) next to nothing.
// What they write counts against the room the machine leaves (HistoryTake,
// page by page as each is first written), so that a start counts only what
// it writes and histories that fill never take the memory the machine
// needs: a ring that needs a page the room no longer has keeps the newest
// steps the pages it has hold (Shrink). Smaller rings come from the heap,
// and so does a large one when the mapping fails: a process has a limit of
// mappings (vm.max_map_count, 65,530 by default) that a plant of many long
// histories may use up while memory is still there. A ring from the heap is
// cleared whole, so it is resident and counts as such.
constexpr size_t MappedRingBytes = 16 * 1024;

void* MapPages(size_t bytes)
{
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

RingMapper Mapper = &MapPages;

long long PageBytes()
{
    static const long long page = [] {
        const long bytes = ::sysconf(_SC_PAGESIZE);
        return bytes > 0 ? (long long)bytes : 4096LL;
    }();
    return page;
}

long long PagesOf(long long bytes)
{
    return (bytes + PageBytes() - 1) / PageBytes();
}

// A ring of n cleared elements; null when the memory is not there. mapped
// tells how it was allocated; minMapped is the least size to map.
template <class T>
T* AllocateRing(int n, bool& mapped, size_t minMapped = MappedRingBytes)
{
    const size_t bytes = size_t(n) * sizeof(T);
    mapped = false;
    if (bytes >= minMapped) {
        if (void* p = Mapper(bytes)) {
            mapped = true;
            return static_cast<T*>(p); // mapped pages read as 0: cleared samples
        }
    }
    return new (std::nothrow) T[size_t(n)]();
}

template <class T>
void ReleaseRing(T* data, int n, bool mapped, long long writtenPages)
{
    if (!data)
        return;
    if (!mapped) {
        delete[] data;
        return;
    }
    ::munmap(data, size_t(n) * sizeof(T));
    HistoryGaveBack(writtenPages * PageBytes());
}

// Says once for each time the room was used up that histories keep what
// they hold from now on.
void SayHistoriesStopped()
{
    static int said = 0;
    if (said == HistoryRefusals())
        return;
    said = HistoryRefusals();
    const std::string text = "** Histories are not lengthened from step " + std::to_string(CurN()) +
                             " on: their memory would take more than " + HistoryRefusedBy() +
                             "; each keeps the newest steps the memory it has holds **";
    LogPrintf("%s\n", text.c_str());
    Post(2, text.c_str());
}

long long Clamp(long long i, int lo, int hi)
{
    return i < lo ? lo : (i > hi ? hi : i);
}

// What tells the two rings apart: the names their messages give them, and
// whether a stale step restarts a window of one step.
template <class Elem>
struct RingKind;

template <>
struct RingKind<smpl> {
    static constexpr const char* NoStorageRead = "*** ERROR bffr(bfr=nb=0) ***";
    static constexpr const char* NoStoragePut = "*** NO bffr constructed (put) ***";
    static constexpr const char* StaleStep = "*** ERROR bffr.put(N<n1) ***";
    static constexpr const char* StepAhead = "*** ERROR bffr.put(N>n2) ***";
    static constexpr bool RestartsOnStaleStep = true;
};

template <>
struct RingKind<double> {
    static constexpr const char* NoStorageRead = "*** ERROR bddr(bdr=nb=0) ***";
    static constexpr const char* NoStoragePut = "*** NO bddr constructed ***";
    static constexpr const char* StaleStep = "*** ERROR bddr.put(N<n1) ***";
    static constexpr const char* StepAhead = "*** ERROR bddr.put(N>n2) ***";
    static constexpr bool RestartsOnStaleStep = false;
};

} // namespace

RingMapper SetRingMapper(RingMapper mapper)
{
    const RingMapper previous = Mapper;
    Mapper = mapper ? mapper : &MapPages;
    return previous;
}

// ---- HistRing ----

template <class Elem>
HistRing<Elem>::~HistRing()
{
    ReleaseRing(data, n, mapped_, writtenPages_);
}

template <class Elem>
Elem& HistRing<Elem>::Slot(long long i)
{
    return data[SlotIndex(i, n)];
}

template <class Elem>
Elem* HistRing<Elem>::Written(long long i)
{
    long long slot = SlotIndex(i, n);
    if (!mapped_)
        return &data[slot];
    const size_t page = size_t(slot * (long long)sizeof(Elem) / PageBytes());
    if (written_[page])
        return &data[slot];
    if (HistoryTake(PageBytes())) {
        written_[page] = true;
        ++writtenPages_;
        return &data[slot];
    }
    if (!Shrink(i)) {
        // Nothing to give back that would hold it: the page is taken.
        HistoryTook(PageBytes());
        written_[page] = true;
        ++writtenPages_;
        return &data[slot];
    }
    // A step older than the ring now holds is not stored.
    if (i <= static_cast<long long>(n2) - n)
        return nullptr;
    return &data[SlotIndex(i, n)];
}

template <class Elem>
bool HistRing<Elem>::Shrink(long long i)
{
    // The slots of the pages it has written.
    const long long perPage = PageBytes() / (long long)sizeof(Elem);
    long long m = 0;
    for (size_t p = 0; p < written_.size(); ++p)
        if (written_[p])
            m += std::min(perPage, n - (long long)p * perPage);
    if (m <= 0 || m >= n)
        return false;
    bool mapped = false;
    Elem* fresh = AllocateRing<Elem>(int(m), mapped, 1);
    if (!fresh)
        return false;
    SayHistoriesStopped();
    // The newest m steps, up to the one before i (a transition under way
    // may have written those past n2 already).
    const long long hi = std::max<long long>(n2, i - 1);
    const long long lo = std::max<long long>(n1, hi - m + 1);
    for (long long k = lo; k <= hi; ++k)
        fresh[SlotIndex(k, int(m))] = data[SlotIndex(k, n)];
    ReleaseRing(data, n, mapped_, writtenPages_);
    data = fresh;
    n = int(m);
    mapped_ = mapped;
    written_.clear();
    writtenPages_ = 0;
    if (mapped) {
        // Counted whole: it never asks for more.
        writtenPages_ = PagesOf(m * (long long)sizeof(Elem));
        written_.assign(size_t(writtenPages_), true);
        HistoryTook(writtenPages_ * PageBytes());
    }
    n1 = int(std::min<long long>(lo, std::max<long long>(n2, hi)));
    n2 = int(std::max<long long>(n2, hi));
    return true;
}

template <class Elem>
void HistRing<Elem>::MoveEnd(int i)
{
    if (i > n2) {
        n2 = i;
        if (static_cast<long long>(i) - n >= n1)
            n1 = i - n + 1;
    }
}

template <class Elem>
void HistRing<Elem>::Allocate(int size, const Elem& first)
{
    ReleaseRing(data, n, mapped_, writtenPages_);
    data = nullptr;
    n = 0;
    mapped_ = false;
    written_.clear();
    writtenPages_ = 0;
    n1 = n2 = CurN();
    if (size <= 0)
        return;
    data = AllocateRing<Elem>(size, mapped_);
    if (!data) {
        ReportNoMemory(size);
        return;
    }
    n = size;
    CnfgAllocated((long long)n * (long long)sizeof(Elem));
    if (mapped_) {
        // Its first page counts whatever the room: its start is bounded.
        written_.assign(size_t(PagesOf((long long)n * (long long)sizeof(Elem))), false);
        written_[size_t(SlotIndex(n2, n) * (long long)sizeof(Elem) / PageBytes())] = true;
        writtenPages_ = 1;
        HistoryTook(PageBytes());
    }
    Slot(n2) = first;
}

template <class Elem>
Elem* HistRing<Elem>::Clamped(int i)
{
    if (!data) {
        Post(1, RingKind<Elem>::NoStorageRead);
        return nullptr;
    }
    return &Slot(Clamp(i, n1, n2));
}

template <class Elem>
void HistRing<Elem>::put(int i, const Elem& v)
{
    using Kind = RingKind<Elem>;
    if (!data) {
        Post(1, Kind::NoStoragePut);
        return;
    }
    const long long step = i;
    if (step <= static_cast<long long>(n2) - n || step < static_cast<long long>(n1) - 1) {
        if (Kind::RestartsOnStaleStep && n1 == n2) {
            n1 = n2 = i; // a window of one step restarts at i
        } else {
            Post(2, Kind::StaleStep);
            // A step older than the ring can hold shares its slot with a
            // newer step and would have to move n2 back: the newer elements
            // would drop out of the window. The element is refused instead.
            if (step <= static_cast<long long>(n2) - n)
                return;
        }
    } else if (step > static_cast<long long>(n2) + 1) {
        if (n1 == n2)
            n1 = n2 = i;
        else
            Post(2, Kind::StepAhead);
    }
    MoveEnd(i);
    if (i < n1)
        n1 = i;
    if (Elem* slot = Written(i))
        *slot = v;
}

template class HistRing<smpl>;
template class HistRing<double>;

// ---- bffr ----

smpl bffr::operator()(int i)
{
    smpl* slot = Clamped(i);
    if (!slot)
        return smpl();
    smpl& s = *slot;
    if (s.value > HistValueMax)
        s.value = HistValueMax;
    else if (!(s.value >= -HistValueMax)) // below the bound, or NaN
        s.value = -HistValueMax;
    return s;
}

smpl bffr::Now()
{
    return (*this)(T <= 0 ? CurN() : n2);
}

double bffr::getdv(int i, int flag)
{
    if (!data) {
        Post(1, "*** NO bffr constructed (getdv) ***");
        return 0.0;
    }
    if (flag == 0 || static_cast<long long>(i) - 1 < n1 || i > n2)
        return 0.0;
    const smpl now = (*this)(i);
    const smpl before = (*this)(i - 1);
    if (now.Lacks(1) || before.Lacks(1))
        return 0.0;
    return now.value - before.value;
}

void bffr::putt(const smpl& s)
{
    if (!data) {
        Post(1, "*** NO bffr constructed (putt) ***");
        return;
    }
    const int N = CurN();
    if (N < n1) {
        Post(2, "*** ERROR bffr.putt(N<n1) ***");
        // As in put: a slot of a newer step is never overwritten.
        if (static_cast<long long>(N) <= static_cast<long long>(n2) - n)
            return;
    }
    const long long a = T < 0 ? -static_cast<long long>(T) : T;

    // Hold the last value over skipped steps (at most one ring's worth).
    if (static_cast<long long>(n2) < static_cast<long long>(N) - 1) {
        const smpl last = (*this)(n2);
        long long from = static_cast<long long>(N) - n + 1;
        if (from < n2)
            from = n2;
        for (long long j = from; j < N; ++j)
            if (smpl* slot = Written(j))
                *slot = last;
    }

    long long i = N;
    if (a != 0 && N > n1) {
        const double atEnd = (*this)(n2).value;
        if (s.value != atEnd) {
            const smpl prev = (*this)(N - 1);
            const bool filtered = (s.value < prev.value && T > 0) || (s.value > prev.value && T < 0);
            const float u = filtered ? 1.0f - 1.0f / static_cast<float>(a) : 0.0f;
            // The transition covers steps N .. N+5a-1; the new value lands
            // at N+5a. Step numbers stay ints.
            long long end = N + 5 * a;
            if (end > INT_MAX)
                end = INT_MAX;
            // Steps more than one ring before the end would be overwritten
            // by later ones: only the last n-1 are written. The value at the
            // first written step follows from the lag in closed form, so an
            // absurd T cannot turn into a long loop.
            long long j = N;
            double v = prev.value;
            if (end - N > n - 1) {
                j = end - (n - 1);
                v = s.value + std::pow(double(u), double(j - N)) * (prev.value - s.value);
            }
            for (; j < end; ++j) {
                v = s.value * (1.0 - u) + u * v;
                if (smpl* slot = Written(j)) {
                    slot->value = v;
                    slot->status = s.status;
                    slot->aux = prev.aux;
                }
            }
            i = end;
        } else if (n2 >= N) {
            i = n2; // the running transition keeps its end
        }
    }
    if (smpl* slot = Written(i))
        *slot = s;
    MoveEnd(static_cast<int>(i));
}

// ---- bddr ----

void bddr::Init(int size, double value)
{
    if (data) {
        Post(1, "*** ILLEGAL to resize bddr ***");
        return;
    }
    Allocate(size, value);
}

double bddr::operator()(int i)
{
    const double* slot = Clamped(i);
    return slot ? *slot : 0.0;
}
