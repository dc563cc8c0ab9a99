// History samples and the ring buffers that keep every time series of the
// engine, addressed by the step number N of the system.
#pragma once

#include <cfloat>
#include <cstddef>
#include <vector>

// Values read from a sample ring are held inside plus or minus this bound
// (the largest single-precision number, so a held value also survives a
// later conversion to float).
constexpr double HistValueMax = FLT_MAX;

// Whether a history holds the value as it is: a number within the bound.
// One that is not (not finite, or beyond single precision) would be read
// back clamped: whoever stores it marks the sample bad.
inline bool HistHolds(double v) { return v >= -HistValueMax && v <= HistValueMax; }

// One history sample (16 bytes).
struct smpl {
    double value = 0.0;
    // Bit 0: good. Bits 4-11: status of the writer. Other bits: writer flags.
    int status = 0;
    // Carried along unchanged by the ring operations.
    int aux = 0;

    // Value 0 and status 0 (bad); aux unchanged.
    void Clear()
    {
        value = 0.0;
        status = 0;
    }
    // Sets value and status; aux unchanged.
    void Set(double v, int s)
    {
        value = v;
        status = s;
    }
    // Every bit of mask is set; mask 0 asks whether the sample is bad.
    bool Has(int mask) const { return mask == 0 ? !(status & 1) : (status & mask) == mask; }
    // Some bit of mask is missing; mask 0 asks whether the sample is good.
    bool Lacks(int mask) const { return mask == 0 ? (status & 1) != 0 : (status & mask) != mask; }
};
static_assert(sizeof(smpl) == 16, "a history sample is 16 bytes");

// How a ring of 16 KB or more gets its pages: by default an anonymous
// mapping of its own (mmap); null when there is none. A ring whose mapping
// fails comes from the heap. Tests put another in place; SetRingMapper
// returns the one it replaced, and null puts the default back.
using RingMapper = void* (*)(size_t bytes);
RingMapper SetRingMapper(RingMapper mapper);

// Ring of elements: step i lives in slot i mod n; [n1, n2] is the valid
// window. A ring of 16 KB or more is pages mapped for it alone, which the
// system backs with memory only where elements are written; when the process
// can map no more, it comes from the heap (bffr.cpp). The pages it writes
// count against the memory the machine leaves (memroom.h): once that is used
// up, a ring that needs another page keeps the newest steps its written
// pages hold, and n is that length from then on. The two kinds of
// history below are this ring of samples (bffr) and of plain doubles (bddr).
template <class Elem>
class HistRing {
public:
    HistRing() = default;
    ~HistRing();
    HistRing(const HistRing&) = delete;
    HistRing& operator=(const HistRing&) = delete;

    // Stores v at step i and moves the window. A step two or more past the
    // newest is reported, and so is one before the window (a ring of
    // samples whose window is one step restarts it at i instead); one that
    // shares its slot with a newer step is refused, so that the newer
    // elements never drop out of the window.
    void put(int i, const Elem& v);
    bool HasData() const { return data != nullptr; }

    Elem* data = nullptr;
    int n = 0;
    int n1 = 0; // oldest valid step
    int n2 = 0; // newest valid step

protected:
    // Gives the storage back and allocates size cleared slots, with the
    // window restarted at the current step and first stored there. size of
    // 0 or less leaves the ring without storage; so does an allocation that
    // fails, which is logged and posted.
    void Allocate(int size, const Elem& first);
    // The slot of step i clamped into the window; null, posted, when the
    // ring has no storage.
    Elem* Clamped(int i);
    Elem& Slot(long long i);
    // A write past n2 makes it the newest step; the window never holds more
    // than n steps.
    void MoveEnd(int i);
    // The slot to store step i in (a page of a mapped ring counts as it is
    // first written); null when the ring, shortened because the memory the
    // machine leaves is used up, no longer holds step i.
    Elem* Written(long long i);

private:
    // Keeps the newest steps up to i - 1 that the pages written so far can
    // hold, in a ring of that length; false when it cannot be shorter or
    // the new ring cannot be had.
    bool Shrink(long long i);

    bool mapped_ = false;       // data is a mapping of its own (else from the heap)
    std::vector<bool> written_; // the pages of a mapped ring written so far
    long long writtenPages_ = 0;
};

// Ring of samples.
class bffr : public HistRing<smpl> {
public:
    // (Re)allocates size cleared slots, restarts the window at the current
    // step and stores s there (Allocate).
    void Init(int size, const smpl& s) { Allocate(size, s); }
    // The sample at step i, i clamped into the window; an out-of-range value
    // is held at +/-HistValueMax (also in the slot; NaN reads as the lower
    // bound).
    smpl operator()(int i);
    // The sample at the current step, or at n2 while a transition runs (T > 0).
    smpl Now();
    // value(i) - value(i - 1); 0 when flag is 0, outside the window or when
    // either sample is bad.
    double getdv(int i, int flag);
    // Stores s at the current step with the filtered transition of T.
    void putt(const smpl& s);

    // Transition time constant in steps; its sign picks the direction. After
    // putt, n2 may be up to 5|T| steps ahead of N.
    int T = 0;
};

// Ring of plain doubles.
class bddr : public HistRing<double> {
public:
    // Allocates size doubles once (a failure is logged and posted, as for
    // bffr); a second Init is refused.
    void Init(int size, double value);
    // The value at step i, i clamped into the window.
    double operator()(int i);
};
