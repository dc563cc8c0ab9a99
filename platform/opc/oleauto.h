// OLE automation types of the in-process COM runtime: BSTR texts, VARIANT
// values with the types the OPC client meets, the type change, OLE dates
// and the clock. Names and numeric values follow the published standard.
//
// The clock (GetSystemTime, GetLocalTime, GetSystemTimeAsFileTime) and
// Sleep go through functions that tests replace (ComStandIn::SetClock,
// ComStandIn::SetSleep in comstandin.h).
#pragma once

#include "comtypes.h"

// ---- Texts: 16-bit code units after a 32-bit byte count, zero-terminated.
using BSTR = OLECHAR*;
BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);

// ---- Values.
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DATE = double; // days since 1899-12-30 00:00, the time as the fraction

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

// Currency: a 64-bit integer of ten-thousandths.
union CY {
    LONGLONG int64;
};

// Automation objects are never created here; the type exists for VT_DISPATCH.
struct IDispatch : IUnknown {
protected:
    ~IDispatch() = default;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        BYTE bVal;
        CHAR cVal;
        SHORT iVal;
        USHORT uiVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
    };
};
using VARIANTARG = VARIANT;

// Sets VT_EMPTY.
void VariantInit(VARIANT* pvarg);
// Frees what the value holds (a BSTR, a reference) and sets VT_EMPTY;
// DISP_E_BADVARTYPE (nothing changed) for arrays and references, which
// this runtime never makes.
HRESULT VariantClear(VARIANT* pvarg);
// Clears the destination and copies the source into it (a BSTR is
// duplicated, an interface AddRef'd).
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);

// Type change flags (accepted, not used).
constexpr WORD VARIANT_NOVALUEPROP = 0x1;
constexpr WORD VARIANT_ALPHABOOL = 0x2;

// Changes the source into a value of type vt in the destination (which may
// be the source). Between the number types (the integers, VT_R4, VT_R8,
// VT_BOOL, VT_DATE and VT_CY) it succeeds when the value fits: integers
// are rounded to the nearest (halves to even), a value out of range gives
// DISP_E_OVERFLOW. Any other source or target type gives
// DISP_E_TYPEMISMATCH, except a copy to the same type. On failure the
// destination is left unchanged.
HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, WORD wFlags, VARTYPE vt);

// ---- Dates and times.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00 UTC.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Calendar time to OLE date and back (years 100 to 9999); FALSE when the
// time or the date is outside that range. The date is rounded to the
// nearest millisecond.
INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DATE* pvtime);
INT VariantTimeToSystemTime(DATE vtime, SYSTEMTIME* lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);

// The current time in UTC and in the local time zone.
void GetSystemTime(SYSTEMTIME* lpSystemTime);
void GetLocalTime(SYSTEMTIME* lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpFileTime);
// Waits the given milliseconds.
void Sleep(DWORD dwMilliseconds);
