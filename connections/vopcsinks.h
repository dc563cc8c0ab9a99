// The objects an OPC connection gives its server to call back: the
// data-change sink of the asynchronous group, the data-change sink of the
// schedule group (the clock that paces the system's steps) and the sink of
// the server's shutdown notice.
//
// Each counts its references but never deletes itself: the connection owns
// its sinks and deletes them in VopcProc::Disconnect after their connection
// points are unadvised. The server calls them on the GUI thread through its
// message loop, between steps or inside a synchronous call; they only store
// values and set flags.
#pragma once

#include "opcda.h"

class Appl;
class VopcProc;

// The reference count shared by the sinks.
class VopcSinkCount {
public:
    ULONG Up() { return ++refs_; }
    ULONG Down() { return refs_ > 0 ? --refs_ : 0; }
    ULONG Count() const { return refs_; }

private:
    ULONG refs_ = 0;
};

// What the two data-change sinks share: the interface answers (IUnknown and
// IOPCDataCallback), the count, and completion reports that are accepted
// and ignored (no asynchronous read is made; asynchronous writes are not
// awaited).
class VopcDataCallback : public IOPCDataCallback {
public:
    explicit VopcDataCallback(VopcProc* owner = nullptr) : owner_(owner) {}
    virtual ~VopcDataCallback() = default;
    VopcDataCallback(const VopcDataCallback&) = delete;
    VopcDataCallback& operator=(const VopcDataCallback&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return count_.Up(); }
    ULONG Release() override { return count_.Down(); }
    // Hands each reported item to the owner's store of asynchronous items.
    HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                         DWORD dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities,
                         FILETIME* pftTimeStamps, HRESULT* pErrors) override;
    HRESULT OnReadComplete(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD, OPCHANDLE*, VARIANT*, WORD*, FILETIME*,
                           HRESULT*) override
    {
        return S_OK;
    }
    HRESULT OnWriteComplete(DWORD, OPCHANDLE, HRESULT, DWORD, OPCHANDLE*, HRESULT*) override { return S_OK; }
    HRESULT OnCancelComplete(DWORD, OPCHANDLE) override { return S_OK; }

    ULONG References() const { return count_.Count(); }

private:
    VopcProc* owner_;
    VopcSinkCount count_;
};

// The clock of the schedule group: counts the seconds its one item reports
// and sets the system's run-now flag once a step's worth has passed.
//
// A report's second: VT_I2 as it is, VT_R4 truncated, VT_R8 and VT_DATE the
// seconds field (0 to 59) of the OLE date rounded to the millisecond (a date
// not more than about 1.36 s after the last accepted one is a repeat and
// ignored), VT_EMPTY ignored, any other type changed to VT_I2; a report that
// carries no usable second counts as second 0. The first report starts the
// count (at runSec for a 60-second period with runSec above 0); each later
// one adds the seconds since the one before, 60 more when the minute
// wrapped. A clock late by more than a minute loses whole minutes.
class VopcSchedCallback : public VopcDataCallback {
public:
    // period: the system's step in whole seconds; runSec: "RunSec=".
    VopcSchedCallback(int period, int runSec, Appl* system);
    // Takes the first value of the report.
    HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                         DWORD dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities,
                         FILETIME* pftTimeStamps, HRESULT* pErrors) override;
    // One reported value.
    void Take(const VARIANT& value);

    const int period;
    const int runSec;
    int accumulated = 0; // seconds counted toward the next step (below one period after a run-now)
    int lastSecond = 0;  // second of the last accepted report
    unsigned char first = 1;
    double lastTime = 0.0; // date of the last accepted date report
    Appl* const system;
};

// The server's shutdown notice: accepted and ignored (there is no
// reconnection; every later call of the connection fails and is reported).
class VopcShutdownSink : public IOPCShutdown {
public:
    VopcShutdownSink() = default;
    virtual ~VopcShutdownSink() = default;
    VopcShutdownSink(const VopcShutdownSink&) = delete;
    VopcShutdownSink& operator=(const VopcShutdownSink&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return count_.Up(); }
    ULONG Release() override { return count_.Down(); }
    HRESULT ShutdownRequest(LPCWSTR) override { return S_OK; }

    ULONG References() const { return count_.Count(); }

private:
    VopcSinkCount count_;
};
