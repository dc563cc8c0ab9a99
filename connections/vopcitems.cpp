// The main group "KORVAN" of an OPC connection: adding items, the one
// group read per step and the values taken from it, the values collected
// for writing and the one group write per step (item by item at BREKKVIK,
// in batches at VELMAR_CP).
#include "vopcitems.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "vopcproc.h"
#include "vopctext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

const char* VopcTimeText() { return CurSystem ? CurSystem->TimeText(2) : ""; }

NumberFrom VopcNumberOf(const VARIANT& v, VARTYPE changeTo, double* out)
{
    *out = 0.0;
    switch (v.vt) {
    case VT_I2: *out = v.iVal; break;
    case VT_I4: *out = v.lVal; break;
    case VT_R4: *out = v.fltVal; break;
    case VT_R8: *out = v.dblVal; break;
    case VT_BOOL: *out = v.boolVal ? 1.0 : 0.0; break;
    case VT_BSTR: return NumberFrom::Text;
    case VT_ERROR: return NumberFrom::Error;
    default: {
        VARIANT r;
        VariantInit(&r);
        if (FAILED(VariantChangeType(&r, &v, 0, changeTo)))
            return NumberFrom::Unconverted;
        *out = changeTo == VT_R4 ? double(r.fltVal) : r.dblVal;
        break;
    }
    }
    if (!std::isfinite(*out)) {
        *out = 0.0;
        return NumberFrom::NotFinite;
    }
    return NumberFrom::Number;
}

int VopcReadFault(NumberFrom from, WORD quality)
{
    switch (from) {
    case NumberFrom::Text: return FaultText;
    case NumberFrom::Error: return FaultErrorValue;
    case NumberFrom::Unconverted: return FaultUnconverted;
    case NumberFrom::NotFinite: return FaultNotFinite;
    case NumberFrom::Number: break;
    }
    return (quality & OPC_QUALITY_MASK) == OPC_QUALITY_UNCERTAIN ? FaultUncertain : FaultBadQuality;
}

// ---------------------------------------------------------------------------
// Adding items

std::string VopcProc::MainItemId(const char* name) const
{
    switch (Site) {
    case VINTERBERG_IP21: return std::string("\"") + name + "\"";
    case BREKKVIK_IP21: return std::string("IP_AnalogDef.") + name + ".1 IP_TREND_VALUE";
    default: return name;
    }
}

bool VopcProc::AddItem(const char* name, int write, int* index, int optional)
{
    if (!name)
        name = "";
    const std::string id = MainItemId(name);
    if (!ItemMgt || !SyncIO) {
        // Without the main group (or its reads and writes) no item can be
        // served: each is refused rather than half added.
        Report("\nERROR adding Item: " + id + "\n");
        LogPrintf("** OPC item %s not added: the main group of %s is missing **\n", id.c_str(), Name());
        ExitOnFailedAdd(optional);
        return false;
    }
    if ((write ? WriteCount : ReadCount) >= MaxItems) {
        // The tables are full: the item is refused, as a failed add.
        Report("\nERROR adding Item: " + id + " (the group holds at most " + std::to_string(MaxItems) +
               (write ? " write" : " read") + " items)\n");
        LogPrintf("** OPC item %s not added: more than %d %s items **\n", id.c_str(), MaxItems,
                  write ? "write" : "read");
        ExitOnFailedAdd(optional);
        return false;
    }
    const OPCHANDLE client = OPCHANDLE(SyncClientHandles++);
    OPCHANDLE handle = 0;
    VARTYPE canonical = VT_EMPTY;
    const bool added = AddToGroup(ItemMgt, id, client, &handle, &canonical);
    if (added) {
        if (write) {
            *index = WriteCount;
            WriteHandles.push_back(handle);
            VARIANT entry;
            VariantInit(&entry);
            entry.vt = canonical;
            WriteValues.push_back(entry);
            WriteMarks.push_back(Unwritten);
            WriteNames.push_back(name);
            ++WriteCount;
        } else {
            *index = ReadCount;
            ReadHandles.push_back(handle);
            ReadNames.push_back(name);
            ReadEpisodes.emplace_back();
            ++ReadCount;
        }
        Report("\t " + id + "\t Datatype=" + ItemTypeText(canonical) + "\n");
    } else {
        --SyncClientHandles;
        Report("\nERROR adding Item: " + id + "\n");
        ExitOnFailedAdd(optional);
    }
    return added;
}

bool VopcProc::AddToGroup(IOPCItemMgt* group, const std::string& id, OPCHANDLE client, OPCHANDLE* server,
                          VARTYPE* canonical)
{
    LPWSTR itemId = NarrowToWide(id.c_str(), Malloc);
    LPWSTR accessPath = NarrowToWide("", Malloc);
    OPCITEMDEF def{accessPath, itemId, TRUE, client, 0, nullptr, VT_EMPTY, 0};
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    const HRESULT hr = group && itemId && accessPath ? group->AddItems(1, &def, &results, &errors) : E_FAIL;
    const bool added = hr == S_OK && results && errors;
    if (added) {
        *server = results[0].hServer;
        *canonical = results[0].vtCanonicalDataType;
    }
    if (results)
        FreeCom(results[0].pBlob);
    FreeCom(results);
    FreeCom(errors);
    FreeComText(itemId, Malloc);
    FreeComText(accessPath, Malloc);
    return added;
}

// ---------------------------------------------------------------------------
// The group read

HRESULT VopcProc::GroupRead()
{
    if (ReadCount < 1)
        return LastReadResult;
    ReleaseRead();
    OPCITEMSTATE* states = nullptr;
    HRESULT* errors = nullptr;
    LastReadResult = SyncIO ? SyncIO->Read(OPC_DS_CACHE, DWORD(ReadCount), ReadHandles.data(), &states, &errors)
                            : E_NOINTERFACE;
    ReadStates = states;
    ReadErrors = errors;
    readResultCount_ = SUCCEEDED(LastReadResult) && states && errors ? ReadCount : 0;
    return LastReadResult;
}

void VopcProc::ReleaseRead()
{
    if (ReadStates)
        for (int i = 0; i < readResultCount_; ++i)
            VariantClear(&ReadStates[i].vDataValue);
    FreeCom(ReadStates);
    FreeCom(ReadErrors);
    ReadStates = nullptr;
    ReadErrors = nullptr;
    readResultCount_ = 0;
}

namespace {

// The checks GrpRead and GrpReadText share before they look at a value:
// the item exists, the read succeeded and returned it, the item's own
// result is no failure. Each failure is logged; an item's own failure once
// per run of such steps (its episode).
bool ReadResultFor(VopcProc& proc, int index, int readResults, const char* caller)
{
    const int n = CurN();
    if (index < 0 || index >= proc.ReadCount) {
        LogPrintf("%d %s(%d): no such read item\n", n, caller, index);
        return false;
    }
    if (proc.LastReadResult < 0) {
        if (proc.ReadFailureSaid())
            return false;
        LogPrintf("%d Read operation failed, no tags avilable, GrpRead(%s)\n", n,
                  HresultText(proc.LastReadResult).c_str());
        return false;
    }
    if (index >= readResults) {
        LogPrintf("%d Item: %s, no group read result to take\n", n, proc.ReadNames[size_t(index)].c_str());
        return false;
    }
    const HRESULT err = proc.ReadErrors[index];
    if (err < 0) {
        EpisodeLog& episode = proc.ReadEpisodes[size_t(index)];
        if (episode.Bad(FaultReadFailed))
            LogPrintf("%d - %s: %s : OPC Read failed, %s%s\n", n, VopcTimeText(),
                      proc.ReadNames[size_t(index)].c_str(), QualityText(unsigned(err) & 0xFFFF).c_str(),
                      episode.PassedNote().c_str());
        return false;
    }
    return true;
}

} // namespace

bool VopcProc::GrpRead(int index, double* value, int* quality)
{
    *quality = 0;
    if (!ReadResultFor(*this, index, readResultCount_, "GrpRead"))
        return false;
    const int n = CurN();
    const OPCITEMSTATE& state = ReadStates[index];
    const char* name = ReadNames[size_t(index)].c_str();
    *quality = (state.wQuality & OPC_QUALITY_MASK) == OPC_QUALITY_GOOD ? 1 : 0;
    double v = 0.0;
    char why[160];
    why[0] = 0;
    NumberFrom from = NumberFrom::Number;
    if (*quality == 1 || Site != VINTERBERG) {
        from = VopcNumberOf(state.vDataValue, VT_R8, &v);
        switch (from) {
        case NumberFrom::Number:
            break;
        case NumberFrom::Text:
            std::snprintf(why, sizeof why,
                          "%d Item: %d, is String, expected numerical. Value set to 0, and Quality BAD\n", n, index);
            *quality = 0;
            break;
        case NumberFrom::Error:
            std::snprintf(why, sizeof why, "%d Item: %d, VT_ERROR, value set to 0, and Quality BAD\n", n, index);
            *quality = 0;
            break;
        case NumberFrom::Unconverted:
            // No number came, whatever the quality said: 0, and bad.
            std::snprintf(why, sizeof why, "%d Item: %s, unknown datatype, failed to convert\n", n, name);
            *quality = 0;
            break;
        case NumberFrom::NotFinite:
            std::snprintf(why, sizeof why, "%d Item: %s, is not a finite number. Value set to 0, and Quality BAD\n",
                          n, name);
            *quality = 0;
            break;
        }
    }
    *value = v;
    // A value that is not good is logged once per run of such reads.
    EpisodeLog& episode = ReadEpisodes[size_t(index)];
    if (*quality == 0 && episode.Bad(VopcReadFault(from, state.wQuality))) {
        if (why[0])
            LogWrite(why);
        LogPrintf("%d - %s: %s: OPC %s, value= %g%s\n", n, VopcTimeText(), name, QualityText(state.wQuality).c_str(),
                  v, episode.PassedNote().c_str());
    }
    return true;
}

bool VopcProc::GrpReadText(int index, std::string* text, int* quality)
{
    text->clear();
    *quality = 0;
    if (!ReadResultFor(*this, index, readResultCount_, "GrpReadText"))
        return false;
    const int n = CurN();
    const OPCITEMSTATE& state = ReadStates[index];
    const char* name = ReadNames[size_t(index)].c_str();
    const bool taken = state.vDataValue.vt == VT_BSTR;
    if (taken)
        *text = NarrowText(state.vDataValue.bstrVal);
    if ((state.wQuality & OPC_QUALITY_MASK) == OPC_QUALITY_GOOD)
        *quality = 1;
    // A read that is not good is logged once per run of such reads.
    EpisodeLog& episode = ReadEpisodes[size_t(index)];
    if ((!taken || *quality == 0) &&
        episode.Bad(taken ? VopcReadFault(NumberFrom::Number, state.wQuality) : int(FaultNoText))) {
        const std::string note = episode.PassedNote();
        if (!taken)
            LogPrintf("%d Item: %s, expected string, failed read!%s\n", n, name, *quality ? note.c_str() : "");
        if (*quality == 0)
            LogPrintf("%d: %s: OPC %s%s\n", n, name, QualityText(state.wQuality).c_str(), note.c_str());
    }
    return taken;
}

// ---------------------------------------------------------------------------
// Values to write

namespace {
// The value truncated toward zero, when it fits the integer type.
template <typename T>
bool Truncated(double value, T& out)
{
    const double t = std::trunc(value);
    if (!(t >= double(std::numeric_limits<T>::min()) && t <= double(std::numeric_limits<T>::max())))
        return false;
    out = T(t);
    return true;
}
} // namespace

bool VopcProc::StoreNumber(VARIANT& entry, VARTYPE vt, double value, const std::string& what)
{
    auto refuse = [&](const char* why) {
        LogPrintf("ERROR: %g not written to %s: %s %s\n", value, what.c_str(), why, VarTypeName(vt).c_str());
        return false;
    };
    if (!std::isfinite(value))
        return refuse("not a finite number for");
    switch (vt) {
    case VT_I2:
        if (!Truncated(value, entry.iVal))
            return refuse("out of range for");
        break;
    case VT_I4:
        if (!Truncated(value, entry.lVal))
            return refuse("out of range for");
        break;
    case VT_R4:
        if (std::fabs(value) > double(FLT_MAX))
            return refuse("out of range for");
        entry.fltVal = float(value);
        break;
    case VT_R8:
        entry.dblVal = value;
        break;
    case VT_BOOL:
        entry.boolVal = value != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default: {
        // Every other type that holds a number takes it through the type
        // change; a type that holds a text or an object takes none.
        VARIANT number, converted;
        VariantInit(&number);
        VariantInit(&converted);
        number.vt = VT_R8;
        number.dblVal = value;
        const HRESULT hr = VariantChangeType(&converted, &number, 0, vt);
        if (hr == DISP_E_OVERFLOW)
            return refuse("out of range for");
        if (FAILED(hr))
            return refuse("no number can be written to an item of type");
        entry = converted;
        break;
    }
    }
    entry.vt = vt;
    return true;
}

bool VopcProc::SingleWriteNow(int index)
{
    HRESULT* errors = nullptr;
    const HRESULT hr = SyncIO ? SyncIO->Write(1, &WriteHandles[size_t(index)], &WriteValues[size_t(index)], &errors)
                              : E_NOINTERFACE;
    bool written = true;
    if (FAILED(hr)) {
        // While the server stays lost its first step says so.
        if (!ReadFailureSaid())
            LogPrintf("Error from ServWrite(%s)\n", HresultText(hr).c_str());
        written = false;
    } else if (errors && FAILED(errors[0])) {
        // The call went through but the server did not write the item.
        LogPrintf("\tWrite error for item; %s: %s\n", WriteNames[size_t(index)].c_str(),
                  WriteItemText(errors[0], WriteValues[size_t(index)], true).c_str());
        written = false;
    }
    FreeCom(errors);
    return written;
}

bool VopcProc::ServWrite(int index, double value)
{
    if (index < 0 || index >= WriteCount) {
        LogPrintf("%d ServWrite(%d): no such write item\n", CurN(), index);
        return false;
    }
    VARIANT& entry = WriteValues[size_t(index)];
    if (!StoreNumber(entry, entry.vt, value, "item " + WriteNames[size_t(index)]))
        return false;
    WriteMarks[size_t(index)] = Fresh;
    if (SingleWrite != 1 || StartupBlock)
        return true;
    return SingleWriteNow(index);
}

bool VopcProc::ServWriteBool(int index, int flag)
{
    if (index < 0 || index >= WriteCount) {
        LogPrintf("%d ServWriteBool(%d): no such write item\n", CurN(), index);
        return false;
    }
    VARIANT& entry = WriteValues[size_t(index)];
    switch (entry.vt) {
    case VT_BOOL:
        entry.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_R4:
        entry.fltVal = flag ? 1.0f : 0.0f;
        break;
    case VT_R8:
        entry.dblVal = flag ? 1.0 : 0.0;
        break;
    case VT_I2:
        entry.iVal = flag ? 1 : 0;
        break;
    case VT_I1: case VT_UI1: case VT_UI2: case VT_I4: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT:
    case VT_UINT:
        // An integer flag item takes 1 or 0.
        if (!StoreNumber(entry, entry.vt, flag ? 1.0 : 0.0, "item " + WriteNames[size_t(index)]))
            return false;
        break;
    default:
        LogPrintf("UNKNOWN type for boolean, vt= %d\n", int(entry.vt));
        return false;
    }
    WriteMarks[size_t(index)] = Fresh;
    if (SingleWrite == 0 || StartupBlock)
        return true;
    return SingleWriteNow(index);
}

void VopcProc::WithholdWrite(int index)
{
    if (index >= 0 && index < WriteCount)
        WriteMarks[size_t(index)] = Unwritten;
}

// ---------------------------------------------------------------------------
// The group write

void VopcProc::GroupWrite(bool thisStepOnly)
{
    // The values written since the last group write are of this step only
    // until it, whether or not it goes out.
    std::vector<int> places;
    places.reserve(size_t(WriteCount));
    for (int i = 0; i < WriteCount; ++i) {
        const unsigned char mark = WriteMarks[size_t(i)];
        if (mark == Fresh || (mark == Held && !thisStepOnly))
            places.push_back(i);
        if (mark == Fresh)
            WriteMarks[size_t(i)] = Held;
    }
    if (SingleWrite == 1 || StartupBlock || places.empty())
        return;
    if (Site != VELMAR_CP) {
        WriteSelected(places, false);
        return;
    }
    constexpr size_t Batch = 10;
    constexpr DWORD PauseMs = 2000;
    for (size_t start = 0; start < places.size(); start += Batch) {
        const size_t n = std::min(Batch, places.size() - start);
        WriteSelected(std::vector<int>(places.begin() + long(start), places.begin() + long(start + n)), true);
        Sleep(PauseMs);
    }
}

void VopcProc::WriteSelected(const std::vector<int>& places, bool batch)
{
    // The handles and values of the chosen items side by side, as the call
    // takes them (the values are numbers: copied bit for bit).
    std::vector<OPCHANDLE> handles;
    std::vector<VARIANT> values;
    handles.reserve(places.size());
    values.reserve(places.size());
    for (int i : places) {
        handles.push_back(WriteHandles[size_t(i)]);
        values.push_back(WriteValues[size_t(i)]);
    }
    const DWORD n = DWORD(places.size());
    HRESULT* errors = nullptr;
    const HRESULT hr = SyncIO ? SyncIO->Write(n, handles.data(), values.data(), &errors) : E_NOINTERFACE;
    if (batch) {
        // Every failed item of the batch is listed; a call that failed as
        // a whole while the server stays lost, only at its first step.
        if (hr != S_OK && (errors || !ReadFailureSaid())) {
            LogPrintf("%s: Write error, one or more tags not written: %s\n", VopcTimeText(),
                      WriteCallText(hr, true).c_str());
            for (DWORD k = 0; errors && k < n; ++k)
                if (errors[k] != S_OK)
                    LogPrintf("\tWrite error for item: %s: %s\n", WriteNames[size_t(places[k])].c_str(),
                              WriteItemText(errors[k], values[k], false).c_str());
        }
        FreeCom(errors);
        return;
    }
    WriteErrors = errors;
    if (hr != S_OK) {
        // The items the server did not write, from the first one that is
        // neither written nor passed over by the plant server; a call that
        // failed as a whole returned none.
        bool headed = false;
        for (DWORD k = 0; errors && k < n; ++k) {
            const HRESULT e = errors[k];
            if (e == S_OK || e == OPC_HCI_S_NOTWRITTEN)
                continue;
            if (!headed) {
                LogPrintf("%s: Write error, one or more tags not written: %s\n", VopcTimeText(),
                          WriteCallText(hr, false).c_str());
                headed = true;
            }
            LogPrintf("\tWrite error for item; %s: %s\n", WriteNames[size_t(places[k])].c_str(),
                      WriteItemText(e, values[k], true).c_str());
        }
        // While the server stays lost its first step says so.
        if (!errors && !ReadFailureSaid())
            LogPrintf("%s: Write error, one or more tags not written: %s\n", VopcTimeText(),
                      WriteCallText(hr, false).c_str());
    }
    CoTaskMemFree(WriteErrors);
    WriteErrors = nullptr;
}
