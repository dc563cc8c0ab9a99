// Change items of an OPC connection: items of the main group outside its
// tables, written only when a link queues a value, read one at a time, and
// the time stamps of items through the server's item properties.
#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "vopcitems.h"
#include "vopcproc.h"
#include "vopctext.h"

// Adds the item to the main group and records its type under the server's handle, which callers
// then pass to ChangeWrite and ReadChangeItem. Both interfaces must be there, because one adds
// items and the other reads and writes them.
bool VopcProc::AddChangeItem(const char* name, OPCHANDLE* handle)
{
    if (!name)
        name = "";
    VARTYPE canonical = VT_EMPTY;
    if (!ItemMgt || !SyncIO)
        LogPrintf("** OPC change item %s not added: the main group of %s is missing **\n", name, Name());
    const bool added = ItemMgt && SyncIO && AddToGroup(ItemMgt, name, 42, handle, &canonical);
    if (added) {
        ChangeItemTypes[*handle] = canonical;
        Report(std::string("\t ") + name + "\t Datatype=" + ItemTypeText(canonical) + "\n");
    } else {
        Report(std::string("\nERROR adding Item: ") + name + "\n");
        ExitOnFailedAdd(0);
    }
    return added;
}

bool VopcProc::ChangeWrite(OPCHANDLE handle, double value)
{
    auto type = ChangeItemTypes.find(handle);
    // An item without a known type is written as a 4-byte float.
    const VARTYPE vt = type == ChangeItemTypes.end() || type->second == VT_EMPTY ? VARTYPE(VT_R4) : type->second;
    VARIANT entry;
    VariantInit(&entry);
    // A value that cannot be stored is refused before anything is queued, so values, handles and
    // count stay in step.
    if (!StoreNumber(entry, vt, value, "change item " + std::to_string(handle)))
        return false;
    // The queue takes over the VARIANT's contents with this plain copy. The local one must not be
    // cleared here; ClearChanges does that.
    ChangeValues.push_back(entry);
    ChangeHandles.push_back(handle);
    ++ChangeCount;
    return true;
}

void VopcProc::ClearChanges()
{
    // Emptying the vector alone would not free what a VARIANT owns, such as a string.
    for (VARIANT& v : ChangeValues)
        VariantClear(&v);
    ChangeValues.clear();
    ChangeHandles.clear();
    ChangeCount = 0;
}

// Sends the whole queue in one call and leaves it as it is. Without a ClearChanges afterwards the
// same values would go out again with the next call.
void VopcProc::WriteChanges()
{
    if (ChangeCount < 1 || StartupBlock)
        return;
    HRESULT* errors = nullptr;
    const HRESULT hr = SyncIO ? SyncIO->Write(DWORD(ChangeCount), ChangeHandles.data(), ChangeValues.data(), &errors)
                              : E_NOINTERFACE;
    // The test is for S_OK and not for FAILED, because S_FALSE is a success code that means some
    // items were refused. The loop then names the items whose own result is not S_OK.
    if (hr != S_OK) {
        LogPrintf("%s: Write error, one or more tags not written: %s\n", VopcTimeText(),
                  WriteCallText(hr, false).c_str());
        for (int i = 0; errors && i < ChangeCount; ++i)
            if (errors[i] != S_OK)
                LogPrintf("\tWrite error for changeItem: %s\n",
                          WriteItemText(errors[i], ChangeValues[size_t(i)], false).c_str());
    }
    FreeCom(errors);
}

// True means that a value was delivered, not that it is good: a text item returns true with
// quality 0. On false neither output has been touched.
bool VopcProc::ReadChangeItem(OPCHANDLE handle, double* value, int* quality, int fromDevice)
{
    const int n = CurN();
    OPCITEMSTATE* states = nullptr;
    HRESULT* errors = nullptr;
    const HRESULT hr =
        SyncIO ? SyncIO->Read(fromDevice ? OPC_DS_DEVICE : OPC_DS_CACHE, 1, &handle, &states, &errors) : E_NOINTERFACE;
    // Both exits use this. The value is cleared before the array that contains it is freed.
    auto release = [&] {
        if (states)
            VariantClear(&states[0].vDataValue);
        FreeCom(states);
        FreeCom(errors);
    };
    if (FAILED(hr) || !states || !errors || FAILED(errors[0])) {
        LogPrintf("%d Error on read -errcode %s\n", n, HresultText(hr).c_str());
        release();
        return false;
    }
    *quality = (states[0].wQuality & OPC_QUALITY_MASK) == OPC_QUALITY_GOOD ? 1 : 0;
    double v = 0.0;
    switch (VopcNumberOf(states[0].vDataValue, VT_R4, &v)) {
    case NumberFrom::Number:
        break;
    case NumberFrom::Text:
        LogPrintf("%d Item is string, expected numerical. Value set to 0, and Quality BAD\n", n);
        *quality = 0;
        break;
    case NumberFrom::Error:
        LogPrintf("%d Item failed (VT_ERROR), value set to 0, and Quality BAD\n", n);
        *quality = 0;
        break;
    case NumberFrom::Unconverted:
        LogPrintf("%d Item has unknown datatype, failed to convert\n", n);
        *quality = 0;
        break;
    case NumberFrom::NotFinite:
        LogPrintf("%d Item is not a finite number, value set to 0, and Quality BAD\n", n);
        *quality = 0;
        break;
    }
    *value = v;
    release();
    return true;
}

namespace {

const char* TimestampErrorText(HRESULT hr)
{
    switch (hr) {
    case E_FAIL: return "Function failed";
    case E_OUTOFMEMORY: return "Not enough memory!";
    case E_INVALIDARG: return "invalid arg";
    case OPC_E_UNKNOWNITEMID: return "Unknown id";
    case OPC_E_INVALIDITEMID: return "Invalid syntax";
    default: return "unknown error";
    }
}

} // namespace

double VopcProc::ReadTimestamp(const char* itemName, int* ok)
{
    *ok = 0;
    if (!itemName)
        itemName = "";
    // VINTERBERG_IP21 takes item names in double quotes: TI101 is asked for as "TI101", quotes
    // included.
    const std::string id = Site == VINTERBERG_IP21 ? std::string("\"") + itemName + "\"" : std::string(itemName);
    LPWSTR wide = NarrowToWide(id.c_str(), Malloc);
    DWORD property = OPC_PROP_TIME;
    VARIANT* data = nullptr;
    HRESULT* errors = nullptr;
    HRESULT hr = ItemProps && wide ? ItemProps->GetItemProperties(wide, 1, &property, &data, &errors) : E_FAIL;
    // The property's own result, and a value that is a date.
    if (SUCCEEDED(hr) && (!data || !errors))
        hr = E_FAIL;
    else if (SUCCEEDED(hr) && FAILED(errors[0]))
        hr = errors[0];
    // The result stays -1 unless a date is found; *ok tells the caller which it was.
    double stamp = -1.0;
    if (FAILED(hr)) {
        LogPrintf("%s : Error reading timestamp for - %s :%s\n", VopcTimeText(), itemName, TimestampErrorText(hr));
    } else {
        VARIANT date;
        VariantInit(&date);
        // An OLE date is itself a double that counts days, so a VT_R8 is taken as it stands. Other
        // types go through a conversion.
        if (data[0].vt == VT_DATE || data[0].vt == VT_R8) {
            stamp = data[0].vt == VT_DATE ? data[0].date : data[0].dblVal;
            *ok = 1;
        } else if (SUCCEEDED(VariantChangeType(&date, &data[0], 0, VT_DATE))) {
            stamp = date.date;
            *ok = 1;
        } else {
            LogPrintf("%s : Error reading timestamp for - %s :value is no date (%s)\n", VopcTimeText(), itemName,
                      VarTypeName(data[0].vt).c_str());
        }
    }
    // Reached on success and failure alike, so the property's value, both arrays and the wide name
    // are freed on each path.
    if (data)
        VariantClear(&data[0]);
    FreeCom(data);
    FreeCom(errors);
    FreeComText(wide, Malloc);
    return stamp;
}
