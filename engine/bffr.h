// History samples and the ring buffers that keep every time series of the
// engine, addressed by the step number N of the system.
#pragma once

#include <cfloat>
#include <cstddef>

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

// Ring of samples: step i lives in slot i mod n; [n1, n2] is the valid window.
// A ring of 16 KB or more is pages mapped for it alone, which the system
// backs with memory only where samples are written; when the process can
// map no more, it comes from the heap (bffr.cpp).
class bffr {
public:
    bffr() = default;
    ~bffr();
    bffr(const bffr&) = delete;
    bffr& operator=(const bffr&) = delete;

    // (Re)allocates n cleared slots, restarts the window at the current step
    // and stores s there. n of 0 or less leaves the buffer without storage;
    // so does an allocation that fails, which is logged and posted.
    void Init(int n, const smpl& s);
    // The sample at step i, i clamped into the window; an out-of-range value
    // is held at +/-HistValueMax (also in the slot; NaN reads as the lower
    // bound).
    smpl operator()(int i);
    // The sample at the current step, or at n2 while a transition runs (T > 0).
    smpl Now();
    // value(i) - value(i - 1); 0 when flag is 0, outside the window or when
    // either sample is bad.
    double getdv(int i, int flag);
    // Stores s at step i and moves the window.
    void put(int i, const smpl& s);
    // Stores s at the current step with the filtered transition of T.
    void putt(const smpl& s);
    bool HasData() const { return data != nullptr; }

    smpl* data = nullptr;
    int n = 0;
    int T = 0;  // transition time constant in steps; its sign picks the direction
    int n1 = 0; // oldest valid step
    int n2 = 0; // newest valid step (up to 5|T| ahead of N after putt)

private:
    smpl& Slot(long long i);
    void MoveEnd(int i);

    bool mapped_ = false; // data is a mapping of its own (else from the heap)
};

// Ring of plain doubles with the same window rules.
class bddr {
public:
    bddr() = default;
    ~bddr();
    bddr(const bddr&) = delete;
    bddr& operator=(const bddr&) = delete;

    // Allocates n doubles once (a failure is logged and posted, as for
    // bffr); a second Init is refused.
    void Init(int n, double value);
    // The value at step i, i clamped into the window.
    double operator()(int i);
    void put(int i, double value);
    bool HasData() const { return data != nullptr; }

    double* data = nullptr;
    int n = 0;
    int n1 = 0;
    int n2 = 0;

private:
    double& Slot(long long i);

    bool mapped_ = false; // as in bffr
};
