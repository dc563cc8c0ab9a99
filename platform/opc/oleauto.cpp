// OLE automation values of the in-process COM runtime: VARIANT handling,
// the type change between number types, OLE dates and the clock.
#include "comstandin.h"

#include <QDateTime>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// VARIANT

void VariantInit(VARIANT* pvarg)
{
    if (!pvarg)
        return;
    // Clears the whole structure, so no stale pointer is left in the union for a later
    // VariantClear to free.
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    // A by-reference value points at storage that belongs to someone else, so it is forgotten, not
    // freed.
    if (pvarg->vt & VT_BYREF) {
        VariantInit(pvarg);
        return S_OK;
    }
    switch (pvarg->vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
    case VT_BOOL: case VT_ERROR:
        break;
    case VT_BSTR:
        SysFreeString(pvarg->bstrVal);
        break;
    case VT_UNKNOWN: case VT_DISPATCH:
        if (pvarg->punkVal)
            pvarg->punkVal->Release();
        break;
    default:
        // Returns before the reset, so a variant of an unhandled type is left exactly as it was.
        return DISP_E_BADVARTYPE;
    }
    VariantInit(pvarg);
    return S_OK;
}

// Builds the complete copy before touching the destination, so a failure while copying leaves the
// destination's old value in place.
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    VARIANT copy = *pvargSrc;
    if (copy.vt == VT_BSTR && copy.bstrVal) {
        // The length comes from the prefix, so zeros inside the text survive. A null BSTR skips
        // this branch and is copied as null.
        copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
        // Both variants will hold the pointer, and each one's VariantClear releases it once, so
        // the copy needs its own reference.
        copy.punkVal->AddRef();
    } else if (copy.vt & (VT_ARRAY)) {
        return DISP_E_BADVARTYPE;
    }
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        // The destination could not be cleared, so the new string or reference has no owner and
        // must be given back here.
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

namespace {

// The value of a number-type VARIANT; false for any other type. A long
// double holds every 64-bit integer exactly.
bool NumberOf(const VARIANT& v, long double& x)
{
    switch (v.vt) {
    case VT_I1: x = v.cVal; return true;
    case VT_UI1: x = v.bVal; return true;
    case VT_I2: x = v.iVal; return true;
    case VT_UI2: x = v.uiVal; return true;
    case VT_I4: x = v.lVal; return true;
    case VT_UI4: x = v.ulVal; return true;
    case VT_INT: x = v.intVal; return true;
    case VT_UINT: x = v.uintVal; return true;
    case VT_I8: x = v.llVal; return true;
    case VT_UI8: x = v.ullVal; return true;
    case VT_R4: x = v.fltVal; return true;
    case VT_R8: x = v.dblVal; return true;
    case VT_DATE: x = v.date; return true;
    // True counts as -1, the value of VARIANT_TRUE, so converting it to VT_I4 gives -1, not 1.
    case VT_BOOL: x = v.boolVal ? -1 : 0; return true;
    // Currency is an integer scaled by 10000: an int64 of 12345 is 1.2345.
    case VT_CY: x = static_cast<long double>(v.cyVal.int64) / 10000.0L; return true;
    default: return false;
    }
}

// Rounds to the nearest integer (halves to even) and checks the range.
template <typename T>
bool ToInteger(long double x, T& out)
{
    // NaN must be caught here: it compares false with both limits below and would reach the cast,
    // which is undefined for it.
    if (!std::isfinite(x))
        return false;
    // Rounding comes before the range check, so for VT_I1 127.4 becomes 127 and fits, while 127.5
    // becomes 128 and is refused. Halves: 2.5 gives 2, 3.5 gives 4.
    const long double r = std::nearbyintl(x);
    if (r < static_cast<long double>(std::numeric_limits<T>::min()) ||
        r > static_cast<long double>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(r);
    return true;
}

// The OLE date range: 0100-01-01 to 9999-12-31 23:59:59.
constexpr double MinDate = -657434.0;
constexpr double MaxDate = 2958465.99999999;

} // namespace

HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, WORD, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    // Equal types need no conversion, so this path also serves types that hold no number, such as
    // VT_BSTR.
    if (pvarSrc->vt == vt)
        return VariantCopy(pvargDest, pvarSrc);
    long double x = 0;
    if (!ComStandIn::IsNumberType(vt) || !NumberOf(*pvarSrc, x))
        return DISP_E_TYPEMISMATCH;
    // The result is built aside, so the destination keeps its value on a mismatch or overflow, and
    // the source can still be read when both are the same variant.
    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    bool ok = true;
    switch (vt) {
    case VT_I1: ok = ToInteger(x, out.cVal); break;
    case VT_UI1: ok = ToInteger(x, out.bVal); break;
    case VT_I2: ok = ToInteger(x, out.iVal); break;
    case VT_UI2: ok = ToInteger(x, out.uiVal); break;
    case VT_I4: ok = ToInteger(x, out.lVal); break;
    case VT_UI4: ok = ToInteger(x, out.ulVal); break;
    case VT_INT: ok = ToInteger(x, out.intVal); break;
    case VT_UINT: ok = ToInteger(x, out.uintVal); break;
    case VT_I8: ok = ToInteger(x, out.llVal); break;
    case VT_UI8: ok = ToInteger(x, out.ullVal); break;
    case VT_R4:
        // Infinity and NaN pass through, since float can hold them; only a finite value beyond
        // FLT_MAX overflows.
        ok = !std::isfinite(x) || std::fabs(x) <= FLT_MAX;
        out.fltVal = static_cast<float>(x);
        break;
    case VT_R8:
        out.dblVal = static_cast<double>(x);
        break;
    case VT_BOOL:
        // Tests the unrounded value, so 0.5 is true.
        out.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_DATE:
        // NaN fails both comparisons and is reported as overflow.
        ok = x >= MinDate && x <= MaxDate;
        out.date = static_cast<double>(x);
        break;
    case VT_CY:
        // Scaled first, then rounded, so four decimals are kept: 1.23456 becomes 12345.6 and is
        // stored as 12346.
        ok = ToInteger(x * 10000.0L, out.cyVal.int64);
        break;
    }
    if (!ok)
        return DISP_E_OVERFLOW;
    // The source may be the destination: it holds a number, nothing to free.
    if (pvargDest != pvarSrc)
        VariantClear(pvargDest);
    *pvargDest = out;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Dates

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // A floor division into 400-year eras of 146097 days each; the adjustment keeps negative years
    // from rounding toward zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and the same shift; a change to
// one needs the matching change in the other.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365. For doe 135080: (135080 - 92 +
    // 3 - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // Undoes the March start: January and February go back to the following calendar year.
    y += m <= 2;
}

constexpr long long MsPerDay = 86400000LL;
constexpr long long OleEpochDays = -25569; // 1899-12-30 in days since 1970-01-01
constexpr long long FileTimeEpochMs = 11644473600000LL; // 1601-01-01 to 1970-01-01

bool CheckTime(const SYSTEMTIME& st)
{
    // The month must be proved to lie in 1 to 12 before it indexes the table below. wDayOfWeek is
    // not looked at.
    if (st.wYear < 100 || st.wYear > 9999 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1)
        return false;
    static const unsigned mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    const unsigned last = mdays[st.wMonth - 1] + (st.wMonth == 2 && leap ? 1 : 0);
    return st.wDay <= last && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Milliseconds since 1970 of a calendar time (checked by the caller).
long long MsecsOf(const SYSTEMTIME& st)
{
    const long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    return days * MsPerDay + ((st.wHour * 60LL + st.wMinute) * 60LL + st.wSecond) * 1000LL + st.wMilliseconds;
}

bool CalendarOf(long long ms, SYSTEMTIME& st)
{
    long long days = ms / MsPerDay;
    long long rest = ms % MsPerDay;
    // C++ division rounds toward zero, so times before 1970 are moved to the previous midnight: -1
    // ms becomes day -1 with 86399999 ms, which is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += MsPerDay;
        --days;
    }
    long long y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    // Returns before the first write, so st is unchanged when the year falls outside the range.
    if (y < 100 || y > 9999)
        return false;
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    // Sunday is 0. The + 7 keeps the remainder positive for days before 1970: day -1 gives (-1 + 7
    // + 4) % 7 = 3, a Wednesday.
    st.wDayOfWeek = WORD(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    st.wHour = WORD(rest / 3600000);
    st.wMinute = WORD(rest / 60000 % 60);
    st.wSecond = WORD(rest / 1000 % 60);
    st.wMilliseconds = WORD(rest % 1000);
    return true;
}

} // namespace

INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DATE* pvtime)
{
    if (!lpSystemTime || !pvtime || !CheckTime(*lpSystemTime))
        return FALSE;
    *pvtime = ComStandIn::DateFromMsecs(MsecsOf(*lpSystemTime));
    return TRUE;
}

INT VariantTimeToSystemTime(DATE vtime, SYSTEMTIME* lpSystemTime)
{
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!lpSystemTime || !(vtime >= MinDate && vtime <= MaxDate))
        return FALSE;
    return CalendarOf(ComStandIn::MsecsFromDate(vtime), *lpSystemTime) ? TRUE : FALSE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime)
{
    // A FILETIME counts up from 1601 in an unsigned value, so earlier years cannot be expressed.
    if (!lpSystemTime || !lpFileTime || !CheckTime(*lpSystemTime) || lpSystemTime->wYear < 1601)
        return FALSE;
    *lpFileTime = ComStandIn::FileTimeFromMsecs(MsecsOf(*lpSystemTime));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime)
        return FALSE;
    return CalendarOf(ComStandIn::MsecsFromFileTime(*lpFileTime), *lpSystemTime) ? TRUE : FALSE;
}

void GetSystemTime(SYSTEMTIME* lpSystemTime)
{
    if (lpSystemTime)
        CalendarOf(ComStandIn::Now(), *lpSystemTime);
}

void GetLocalTime(SYSTEMTIME* lpSystemTime)
{
    if (!lpSystemTime)
        return;
    const long long now = ComStandIn::Now();
    // The offset is the one in force at this instant, so daylight saving time is included.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now, Qt::LocalTime);
    // The local wall-clock reading as if it were UTC.
    const long long shifted = now + static_cast<long long>(local.offsetFromUtc()) * 1000;
    CalendarOf(shifted, *lpSystemTime);
}

void GetSystemTimeAsFileTime(FILETIME* lpFileTime)
{
    if (lpFileTime)
        *lpFileTime = ComStandIn::FileTimeFromMsecs(ComStandIn::Now());
}

namespace ComStandIn {

// Must list the same types as NumberOf and the switch in VariantChangeType: a type accepted here
// without a case there would convert to zero and report success.
bool IsNumberType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL: case VT_CY:
        return true;
    default:
        return false;
    }
}

DATE DateFromMsecs(long long ms)
{
    // Whole days since the OLE epoch and the time of day; before the epoch
    // the day counts down while the time still counts up from midnight.
    long long days = ms / MsPerDay;
    long long rest = ms % MsPerDay;
    if (rest < 0) {
        rest += MsPerDay;
        --days;
    }
    const long long oleDays = days - OleEpochDays;
    const double frac = double(rest) / double(MsPerDay);
    // In an OLE date the fraction is a magnitude, even when the day is negative: 1899-12-29 06:00
    // has oleDays -1 and frac 0.25 and becomes -1.25, not -0.75.
    return oleDays >= 0 ? double(oleDays) + frac : double(oleDays) - frac;
}

long long MsecsFromDate(DATE date)
{
    // Splits as DateFromMsecs joins: -1.25 gives day -1 and frac 0.25, so the time of day is added
    // forward from midnight.
    const double day = std::trunc(date);
    const double frac = std::fabs(date - day);
    // Rounds to the nearest millisecond, because most times of day have no exact double and
    // cutting off could lose one.
    return (static_cast<long long>(day) + OleEpochDays) * MsPerDay + std::llround(frac * double(MsPerDay));
}

FILETIME FileTimeFromMsecs(long long ms)
{
    // One millisecond is 10000 ticks of 100 ns. The time must not lie before 1601, or the sum is
    // negative and wraps in the unsigned cast.
    const unsigned long long ticks = static_cast<unsigned long long>(ms + FileTimeEpochMs) * 10000ULL;
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

long long MsecsFromFileTime(const FILETIME& ft)
{
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // The division drops any part of a millisecond, so a FILETIME with finer ticks does not
    // survive a round trip unchanged.
    return static_cast<long long>(ticks / 10000ULL) - FileTimeEpochMs;
}

} // namespace ComStandIn
