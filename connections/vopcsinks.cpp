#include "vopcsinks.h"

#include "appl.h"
#include "vopcproc.h"

#include <climits>
#include <cmath>

namespace {

// The answer of a sink that offers IUnknown and one interface.
template <typename Itf>
HRESULT AnswerQuery(Itf* self, REFIID riid, REFIID offered, void** ppv)
{
    if (!ppv)
        return E_INVALIDARG;
    if (riid == IID_IUnknown || riid == offered) {
        *ppv = self;
        self->AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

} // namespace

// ---------------------------------------------------------------------------
// The asynchronous group's sink

HRESULT VopcDataCallback::QueryInterface(REFIID riid, void** ppv)
{
    return AnswerQuery<IOPCDataCallback>(this, riid, IID_IOPCDataCallback, ppv);
}

HRESULT VopcDataCallback::OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE* phClientItems,
                                       VARIANT* pvValues, WORD* pwQualities, FILETIME* pftTimeStamps, HRESULT*)
{
    if (!owner_ || !phClientItems || !pvValues || !pwQualities)
        return S_OK;
    for (DWORD i = 0; i < dwCount; ++i) {
        const FILETIME stamp = pftTimeStamps ? pftTimeStamps[i] : FILETIME{0, 0};
        owner_->StoreAsyncData(phClientItems[i], pvValues[i], stamp, pwQualities[i]);
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// The schedule clock

VopcSchedCallback::VopcSchedCallback(int period, int runSec, Appl* system)
    : period(period), runSec(runSec), system(system)
{
}

HRESULT VopcSchedCallback::OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE*,
                                        VARIANT* pvValues, WORD*, FILETIME*, HRESULT*)
{
    // The group holds the one clock item.
    if (dwCount > 0 && pvValues)
        Take(pvValues[0]);
    return S_OK;
}

void VopcSchedCallback::Take(const VARIANT& value)
{
    int s = 0;
    switch (value.vt) {
    case VT_EMPTY:
        return;
    case VT_I2:
        s = value.iVal;
        break;
    case VT_R4:
        // Truncated; a value that is no second of any clock counts as 0.
        if (std::isfinite(value.fltVal) && std::fabs(value.fltVal) < 1e9f)
            s = int(value.fltVal);
        break;
    case VT_R8:
    case VT_DATE: {
        const double t = value.vt == VT_DATE ? value.date : value.dblVal;
        // The same time again (a clock that repeats its value) is no tick.
        if (!(t - 0.0000157 > lastTime))
            return;
        lastTime = t;
        // The seconds field of the date rounded to the millisecond.
        SYSTEMTIME st{};
        s = VariantTimeToSystemTime(t, &st) ? int(st.wSecond) : 0;
        break;
    }
    default: {
        VARIANT i2;
        VariantInit(&i2);
        s = SUCCEEDED(VariantChangeType(&i2, &value, 0, VT_I2)) ? i2.iVal : 0;
        break;
    }
    }

    if (first) {
        first = 0;
        lastSecond = period == 60 && runSec > 0 ? runSec : s;
    }
    long long sum = (long long)accumulated + s - lastSecond;
    if (s < lastSecond)
        sum += 60; // the minute wrapped
    // A clock that runs backwards is no reason for a debt of steps.
    accumulated = int(std::max(0LL, std::min(sum, (long long)INT_MAX)));
    if (accumulated >= period) {
        if (system)
            system->VopcSchedBytes[2] = 1;
        // One step pending at most: a clock that reports seldom (or late)
        // carries no backlog of periods into the following reports.
        accumulated = period > 0 ? accumulated % period : 0;
    }
    lastSecond = s;
}

// ---------------------------------------------------------------------------
// The shutdown notice

HRESULT VopcShutdownSink::QueryInterface(REFIID riid, void** ppv)
{
    return AnswerQuery<IOPCShutdown>(this, riid, IID_IOPCShutdown, ppv);
}
