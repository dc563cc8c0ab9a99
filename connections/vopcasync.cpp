// The asynchronous group "KORVAN_ASYNC" of an OPC connection: sampled
// items whose data changes the sink stores between steps (StoreAsyncData in
// vopcproc.cpp) and whose links take each report once, converted in the
// step; items written asynchronously; the ages of reported values.
#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "vopcitems.h"
#include "vopcproc.h"
#include "vopctext.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// An OLE date of now, in UTC or in local time.
DATE DateNow(bool local)
{
    SYSTEMTIME st{};
    if (local)
        GetLocalTime(&st);
    else
        GetSystemTime(&st);
    DATE d = 0.0;
    SystemTimeToVariantTime(&st, &d);
    return d;
}

// The report's own time stamp as an OLE date; 0 when it carries none.
DATE DateOf(const FILETIME& ft)
{
    if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0)
        return 0.0;
    SYSTEMTIME st{};
    DATE d = 0.0;
    if (!FileTimeToSystemTime(&ft, &st) || !SystemTimeToVariantTime(&st, &d))
        return 0.0;
    return d;
}

} // namespace

double VopcAgeSeconds(DATE stamp, bool local)
{
    // Whole seconds; the difference of two dates is rounded to the
    // millisecond first, so that an age of exactly n seconds is not cut to
    // n - 1 by the dates' rounding.
    const double ms = std::round((DateNow(local) - stamp) * 86400000.0);
    return std::trunc(ms / 1000.0);
}

bool VopcProc::StepsIn(double seconds, int* steps)
{
    const double nsecs = CurSystem ? double(CurSystem->Nsecs) : 0.0;
    if (!(nsecs > 0.0) || !std::isfinite(seconds))
        return false;
    const double s = std::trunc(seconds / nsecs);
    if (s > double(INT_MAX) || s < double(INT_MIN))
        return false;
    *steps = int(s);
    return true;
}

// ---------------------------------------------------------------------------
// Adding items

bool VopcProc::AddAsyncSampleItem(const char* name, OPCHANDLE* client)
{
    if (!name)
        name = "";
    if (!AsyncGroupAdded)
        AddAsyncGroup();
    std::string id;
    switch (Site) {
    case VINTERBERG_IP21: id = std::string("\"") + name + "\".ip_value"; break;
    case BREKKVIK_IP21: id = std::string("IP_AnalogDef.") + name + "1 IP_TREND_VALUE"; break;
    default: id = name; break;
    }
    const OPCHANDLE handle = OPCHANDLE(AsyncSampleCount);
    if (AsyncSampleCount < INT_MAX)
        ++AsyncSampleCount;
    OPCHANDLE server = 0;
    VARTYPE canonical = VT_EMPTY;
    // The handle space of sampled items ends where the write items' begins.
    if (handle >= AsyncWriteHandleBase || !AsyncItemMgt || !AddToGroup(AsyncItemMgt, id, handle, &server, &canonical)) {
        Report("\nERROR adding Item: " + id + "\n");
        ExitOnFailedAdd(0);
        return false;
    }
    Report("\t " + id + "\t Datatype=" + ItemTypeText(canonical, true) + "\n");
    AsyncTags[handle] = std::make_unique<VopcAsyncTag>(name);
    *client = handle;
    return true;
}

bool VopcProc::AddAsyncWriteItem(const char* name, OPCHANDLE* server, VARTYPE* canonical)
{
    if (!name)
        name = "";
    if (!AsyncGroupAdded)
        AddAsyncGroup();
    const std::string id = Site == VINTERBERG_IP21 ? std::string("\"") + name + "\"" : std::string(name);
    // Counted from 0 like the sampled items, but in a space of its own: a
    // data change of a write item finds no sampled item to land in.
    const OPCHANDLE client = AsyncWriteHandleBase | OPCHANDLE(AsyncWriteCount);
    if (AsyncWriteCount < INT_MAX)
        ++AsyncWriteCount;
    if (!AsyncItemMgt || !AddToGroup(AsyncItemMgt, id, client, server, canonical)) {
        Report("\nERROR adding Item: " + id + "\n");
        ExitOnFailedAdd(0);
        return false;
    }
    Report("\t " + id + "\t Datatype=" + ItemTypeText(*canonical, true) + "\n");
    return true;
}

// ---------------------------------------------------------------------------
// Conversion in the step

void VopcAsyncTag::Convert(VopcProc& proc, bool withAge)
{
    if (!pending)
        return;
    pending = 0;
    good = (quality & 0xC0) == 0xC0 ? 1 : 0;
    const int n = CurN();
    value = 0.0;
    char why[160];
    why[0] = 0;
    NumberFrom from = NumberFrom::Number;
    if (good || proc.Site != VINTERBERG) {
        double v = 0.0;
        from = VopcNumberOf(data, VT_R4, &v);
        switch (from) {
        case NumberFrom::Number:
            value = v;
            break;
        // A report that holds no number is handed on as bad: a text (-1, as
        // the plant's servers mark one), an error or a type that does not
        // convert (0).
        case NumberFrom::Text:
            std::snprintf(why, sizeof why, "%d Item: %s, is String, expected numerical. Value set to -1, and Quality "
                          "BAD\n", n, name.c_str());
            value = -1.0;
            good = 0;
            break;
        case NumberFrom::Error:
            std::snprintf(why, sizeof why, "%d Item: %s, VT_ERROR, value set to 0, and Quality BAD\n", n,
                          name.c_str());
            good = 0;
            break;
        case NumberFrom::Unconverted:
            std::snprintf(why, sizeof why, "%d Item: %s, unknown datatype, failed to convert\n", n, name.c_str());
            good = 0;
            break;
        case NumberFrom::NotFinite:
            // No number to hand on: 0, and bad.
            std::snprintf(why, sizeof why, "%d Item: %s, not a finite number, value set to 0 and quality BAD\n", n,
                          name.c_str());
            good = 0;
            break;
        }
    }
    // Bad reports are logged once per run of steps that take one.
    if (!good && badReports.Bad(VopcReadFault(from, quality))) {
        if (why[0])
            LogWrite(why);
        LogPrintf("%d - %s: %s: OPC %s, value= %g%s\n", n, VopcTimeText(), name.c_str(), QualityText(quality).c_str(),
                  value, badReports.PassedNote().c_str());
    }
    if (!withAge) {
        newValue = 1;
        return;
    }
    int ok = 0;
    DATE stamp = proc.ReadTimestamp(name.c_str(), &ok);
    if (!ok) {
        // The server's time stamp could not be read (logged): the report's
        // own stamp tells the age as well.
        stamp = DateOf(timeStamp);
        if (stamp <= 0.0) {
            LogPrintf("%d Item: %s, no time stamp, the value is not taken\n", n, name.c_str());
            return;
        }
        LogPrintf("%d Item: %s, age from the time stamp of the data change\n", n, name.c_str());
    }
    if (!VopcProc::StepsIn(VopcAgeSeconds(stamp, false), &ageSteps))
        ageSteps = -1;
    newValue = 1;
}

void VopcAsyncTag::ConvertTime(VopcProc& proc)
{
    if (!pending)
        return;
    pending = 0;
    good = (quality & 0xC0) == 0xC0 ? 1 : 0;
    const int n = CurN();
    if (!good && badReports.Bad(VopcReadFault(NumberFrom::Number, quality)))
        LogPrintf("%d: %s - ASYNCTAG - Reading BAD quality, QualityFlag= %u%s\n", n, name.c_str(), unsigned(quality),
                  badReports.PassedNote().c_str());
    if (!good && proc.Site == VINTERBERG) {
        ageSteps = -1;
        return;
    }
    if (data.vt != VT_R8 && data.vt != VT_DATE) {
        LogPrintf("%d Item: %s, unknown datatype for time\n", n, name.c_str());
        ageSteps = -1;
        return;
    }
    const double date = data.vt == VT_DATE ? data.date : data.dblVal;
    if (!(date > 0.0) || !std::isfinite(date))
        return;
    if (!VopcProc::StepsIn(VopcAgeSeconds(date, true), &ageSteps))
        ageSteps = -1;
    newValue = 1;
}

// ---------------------------------------------------------------------------
// Taking a value once

namespace {

enum class Take { Value, Sample, Age };

// The item's newest report converted the way the take asks, when that
// gives a new value; the value is then handed out (newValue cleared).
VopcAsyncTag* TakeNew(VopcProc& proc, OPCHANDLE client, Take how)
{
    auto it = proc.AsyncTags.find(client);
    if (it == proc.AsyncTags.end())
        return nullptr;
    VopcAsyncTag& tag = *it->second;
    if (how == Take::Age)
        tag.ConvertTime(proc);
    else
        tag.Convert(proc, how == Take::Sample);
    if (!tag.newValue)
        return nullptr;
    tag.newValue = 0;
    return &tag;
}

} // namespace

int VopcProc::TakeAsyncSample(OPCHANDLE client, double* value, int* ageSteps, int* good)
{
    const VopcAsyncTag* tag = TakeNew(*this, client, Take::Sample);
    if (!tag)
        return 0;
    *value = tag->value;
    *ageSteps = tag->ageSteps;
    *good = tag->good;
    return 1;
}

int VopcProc::TakeAsyncValue(OPCHANDLE client, double* value, int* good)
{
    const VopcAsyncTag* tag = TakeNew(*this, client, Take::Value);
    if (!tag)
        return 0;
    *value = tag->value;
    *good = tag->good;
    return 1;
}

int VopcProc::TakeAsyncAge(OPCHANDLE client, int* ageSteps, int* good)
{
    const VopcAsyncTag* tag = TakeNew(*this, client, Take::Age);
    if (!tag)
        return 0;
    *ageSteps = tag->ageSteps;
    *good = tag->good;
    return 1;
}

// ---------------------------------------------------------------------------
// The asynchronous write

bool VopcProc::AsyncWrite(OPCHANDLE server, double value, VARTYPE type)
{
    if (!AsyncIO)
        return false;
    VARIANT v;
    VariantInit(&v);
    // A value the type cannot hold is not sent: it would reach the plant
    // as another number.
    if (!StoreNumber(v, type == VT_I2 || type == VT_I4 || type == VT_R8 ? type : VARTYPE(VT_R4), value,
                     "asynchronous item " + std::to_string(server)))
        return false;
    DWORD cancel = 0;
    HRESULT* errors = nullptr;
    const HRESULT hr = AsyncIO->Write(1, &server, &v, 1, &cancel, &errors);
    VariantClear(&v);
    FreeCom(errors);
    if (hr == S_OK)
        return true;
    LogPrintf("%s: Write error: %s\n", VopcTimeText(), WriteCallText(hr, true).c_str());
    return false;
}
