// OLE automation values: the type change between number types, clearing
// and copying, OLE dates against the calendar, and the clock and Sleep.
#include "comstandin.h"
#include "testsupport.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds a VARIANT of the given type from a number. Types without a case, such as VT_NULL or
// VT_DISPATCH, get only their tag, which is enough for the refused changes below.
VARIANT Of(VARTYPE vt, double x)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_I2: v.iVal = SHORT(x); break;
    case VT_I4: v.lVal = LONG(x); break;
    case VT_UI1: v.bVal = BYTE(x); break;
    case VT_I8: v.llVal = LONGLONG(x); break;
    case VT_R4: v.fltVal = float(x); break;
    case VT_R8: v.dblVal = x; break;
    case VT_DATE: v.date = x; break;
    // VARIANT_TRUE is -1, not 1, which is why the table expects -1.0 for BOOL to R8.
    case VT_BOOL: v.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    // Currency is an integer of ten-thousandths: 2.5 is stored as 25000.
    case VT_CY: v.cyVal.int64 = LONGLONG(x * 10000); break;
    case VT_ERROR: v.scode = SCODE(x); break;
    default: break;
    }
    return v;
}

double AsDouble(const VARIANT& v)
{
    switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    // NaN is near nothing, so an unexpected result type fails the comparison instead of passing as
    // some number.
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

// A counted object, to see VARIANTs release their references.
struct Counted final : IUnknown {
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the object lives on the test's stack.
    ULONG Release() override { return --refs; }
    // Starts at 1 for the test's own reference, so a balanced test ends at 1.
    ULONG refs = 1;
};

} // namespace

TEST(OleAutomation, TypeChangeToRealsAndShortIntegers)
{
    // Halves go to the even neighbour: 2.5 and 3.5 give 2 and 4. The overflow cases lie beyond the
    // target's range: 40000 and 45000.75 exceed 32767, the largest I2, and 1e39 exceeds the
    // largest float, about 3.4e38. Types that hold no number are a mismatch, not a zero.
    const struct {
        const char* name;
        VARIANT source;
        VARTYPE to;
        HRESULT hr;
        double value;
    } cases[] = {
        {"I2 to R8", Of(VT_I2, -7), VT_R8, S_OK, -7.0},
        {"I4 to R4", Of(VT_I4, 123456), VT_R4, S_OK, 123456.0},
        {"UI1 to I2", Of(VT_UI1, 200), VT_I2, S_OK, 200.0},
        {"I8 to R8", Of(VT_I8, 9007199254740993.0), VT_R8, S_OK, 9007199254740992.0},
        {"R8 to I2 rounds half to even", Of(VT_R8, 2.5), VT_I2, S_OK, 2.0},
        {"R8 to I2 rounds half to even (odd)", Of(VT_R8, 3.5), VT_I2, S_OK, 4.0},
        {"R8 to I2 negative", Of(VT_R8, -2.5), VT_I2, S_OK, -2.0},
        {"R8 to I2 nearest", Of(VT_R8, 2.6), VT_I2, S_OK, 3.0},
        {"R8 to I2 too large", Of(VT_R8, 40000), VT_I2, DISP_E_OVERFLOW, 0},
        {"R8 to R4 too large", Of(VT_R8, 1e39), VT_R4, DISP_E_OVERFLOW, 0},
        {"R8 NaN to I2", Of(VT_R8, std::numeric_limits<double>::quiet_NaN()), VT_I2, DISP_E_OVERFLOW, 0},
        {"DATE to R8", Of(VT_DATE, 45000.75), VT_R8, S_OK, 45000.75},
        {"DATE to I2 too large", Of(VT_DATE, 45000.75), VT_I2, DISP_E_OVERFLOW, 0},
        {"CY to R8", Of(VT_CY, 1234.5678), VT_R8, S_OK, 1234.5678},
        {"CY to R4", Of(VT_CY, 2.5), VT_R4, S_OK, 2.5},
        {"BOOL to R8", Of(VT_BOOL, 1), VT_R8, S_OK, -1.0},
        {"BOOL to I2", Of(VT_BOOL, 0), VT_I2, S_OK, 0.0},
        {"EMPTY", Of(VT_EMPTY, 0), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"NULL", Of(VT_NULL, 0), VT_R4, DISP_E_TYPEMISMATCH, 0},
        {"ERROR", Of(VT_ERROR, 5), VT_I2, DISP_E_TYPEMISMATCH, 0},
        {"DISPATCH", Of(VT_DISPATCH, 0), VT_R8, DISP_E_TYPEMISMATCH, 0},
        {"UNKNOWN", Of(VT_UNKNOWN, 0), VT_R8, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT out;
        VariantInit(&out);
        // A recognisable old content, so that the failing cases can show that it was left alone.
        out.vt = VT_I4;
        out.lVal = 99;
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, c.to), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(out.vt, c.to);
            // The tolerance scales with the expected value: about 1.2e-9 for 1234.5678, and exact
            // equality where 0 is expected.
            EXPECT_NEAR(AsDouble(out), c.value, 1e-12 * std::fabs(c.value));
        } else {
            EXPECT_EQ(out.vt, VT_I4) << "a failed change leaves the destination";
            EXPECT_EQ(out.lVal, 99);
        }
    }

    // A text changes to no number; the change may be made in place.
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"12.5");
    EXPECT_EQ(VariantChangeType(&text, &text, 0, VT_R8), DISP_E_TYPEMISMATCH);
    VariantClear(&text);
    // 3.25 has an exact float form, so the result can be compared without a tolerance.
    VARIANT inPlace = Of(VT_R8, 3.25);
    EXPECT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_R4), S_OK);
    EXPECT_EQ(inPlace.vt, VT_R4);
    EXPECT_EQ(inPlace.fltVal, 3.25f);
}

TEST(OleAutomation, ClearAndCopyOwnWhatTheValueHolds)
{
    const int strings = ComStandIn::LiveStrings();
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"abc");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Different pointers: the copy has a string of its own, which makes two more live strings and
    // lets each VARIANT be cleared by itself.
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(ComStandIn::Narrow(b.bstrVal), "abc");
    EXPECT_EQ(ComStandIn::LiveStrings(), strings + 2);
    VariantClear(&a);
    VariantClear(&b);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(ComStandIn::LiveStrings(), strings);

    Counted object;
    VARIANT u;
    VariantInit(&u);
    u.vt = VT_UNKNOWN;
    u.punkVal = &object;
    // Storing the pointer in punkVal takes no reference, so the one that VariantClear will release
    // is added by hand. The count goes 1, 2 here, 3 with the copy, and back to 1 after both are
    // cleared.
    object.AddRef();
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, &u);
    EXPECT_EQ(object.refs, 3u);
    VariantClear(&copy);
    VariantClear(&u);
    EXPECT_EQ(object.refs, 1u);

    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_R8;
    // This array type is refused with an error rather than cleared as if it held nothing.
    EXPECT_EQ(VariantClear(&array), DISP_E_BADVARTYPE);
}

TEST(OleAutomation, OleDatesAreDaysSinceTheEndOf1899)
{
    // The whole part is the day and the fraction the time: 2.5 is two days after 30 December 1899,
    // at noon. In the sum, 13 * 3600 + 14 * 60 + 20 = 47660 seconds stand for 13:14:20. The last
    // two rows are the ends of the accepted range.
    const struct {
        DATE date;
        int y, m, d, h, mi, s;
    } cases[] = {
        {0.0, 1899, 12, 30, 0, 0, 0},
        {1.0, 1899, 12, 31, 0, 0, 0},
        {2.5, 1900, 1, 1, 12, 0, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0}, // before the epoch the time still counts from midnight
        {36526.0, 2000, 1, 1, 0, 0, 0},
        {45000.75, 2023, 3, 15, 18, 0, 0},
        {45000.0 + (13 * 3600 + 14 * 60 + 20) / 86400.0, 2023, 3, 15, 13, 14, 20},
        {2958465.0, 9999, 12, 31, 0, 0, 0},
        {-657434.0, 100, 1, 1, 0, 0, 0},
    };
    const QDate epoch(1899, 12, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        SYSTEMTIME st{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &st));
        EXPECT_EQ(st.wYear, c.y);
        EXPECT_EQ(st.wMonth, c.m);
        EXPECT_EQ(st.wDay, c.d);
        EXPECT_EQ(st.wHour, c.h);
        EXPECT_EQ(st.wMinute, c.mi);
        EXPECT_EQ(st.wSecond, c.s);
        // The calendar's own count of days and its day of the week.
        const QDate date(c.y, c.m, c.d);
        // Truncation goes towards zero, as the day count of negative dates does: -1.25 is day -1,
        // where rounding down would give -2.
        EXPECT_EQ(epoch.daysTo(date), qint64(std::trunc(c.date)));
        // QDate counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0; the remainder
        // turns 7 into 0 and keeps the rest.
        EXPECT_EQ(st.wDayOfWeek, date.dayOfWeek() % 7);
        DATE back = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &back));
        // 1e-8 of a day is a little under a millisecond.
        EXPECT_NEAR(back, c.date, 1e-8);
    }
    SYSTEMTIME st{};
    // One day past either end of the range is refused.
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
    // The third field of SYSTEMTIME is the day of the week, so the 29 in fourth place is the day
    // of the month.
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    DATE d = 0;
    EXPECT_FALSE(SystemTimeToVariantTime(&bad, &d)) << "no 29 February in 2023";

    // A second a little short of the full is the full second.
    ASSERT_TRUE(VariantTimeToSystemTime(45000.0 + 19.9999 / 86400.0, &st));
    EXPECT_EQ(st.wSecond, 20);
}

TEST(OleAutomation, TheClockAndSleepAreReplaceable)
{
    // 2024-06-01 12:34:56.789 UTC
    const long long now = QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56, 789), Qt::UTC).toMSecsSinceEpoch();
    // The lambda holds its own copy of now, so the clock stands still and all the calls below see
    // the same instant.
    ComStandIn::SetClock([now] { return now; });
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wYear, 2024);
    EXPECT_EQ(utc.wMonth, 6);
    EXPECT_EQ(utc.wDay, 1);
    EXPECT_EQ(utc.wHour, 12);
    EXPECT_EQ(utc.wMinute, 34);
    EXPECT_EQ(utc.wSecond, 56);
    EXPECT_EQ(utc.wMilliseconds, 789);
    EXPECT_EQ(utc.wDayOfWeek, 6); // a Saturday
    {
        // One hour ahead of UTC in winter and two in summer, which runs from the last Sunday of
        // March to the last Sunday of October; 12:34 in June thus reads 14:34. The inner block
        // limits the zone to this check.
        ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
        GetLocalTime(&local);
        EXPECT_EQ(local.wHour, 14) << "summer time, two hours ahead";
        EXPECT_EQ(local.wMinute, 34);
    }
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    EXPECT_EQ(ComStandIn::MsecsFromFileTime(ft), now);
    SYSTEMTIME fromFile{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &fromFile));
    EXPECT_EQ(fromFile.wSecond, 56);
    DATE date = ComStandIn::DateFromMsecs(now);
    // Near day 45444 a double resolves less than a microsecond, so the trip through DATE gives
    // back the exact millisecond.
    EXPECT_EQ(ComStandIn::MsecsFromDate(date), now);
    EXPECT_NEAR(date, QDate(1899, 12, 30).daysTo(QDate(2024, 6, 1)) + (12 * 3600 + 34 * 60 + 56.789) / 86400.0, 1e-9);

    std::vector<DWORD> slept;
    // The recorder refers to slept, so it must not be called after the test returns; Reset comes
    // while slept is still in scope.
    ComStandIn::SetSleep([&](DWORD ms) { slept.push_back(ms); });
    Sleep(2000);
    EXPECT_EQ(slept, std::vector<DWORD>{2000});
    ComStandIn::Reset();
}
