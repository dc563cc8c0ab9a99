// Control of the in-process COM runtime, for the simulated OPC server and
// for tests: class registration by ProgID, reachable nodes, the record of
// creations, counts of live allocations and texts, the clock and Sleep, and
// faults of the runtime's own calls. Client code never includes this.
#pragma once

#include "comtypes.h"
#include "oleauto.h"

#include <functional>
#include <string>
#include <vector>

namespace ComStandIn {

// Creates an object of a registered class and asks it for riid.
using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

// Registers a class under a ProgID (Latin-1) and class id; a second
// registration of the ProgID replaces the first.
void RegisterClass(const std::string& progId, const CLSID& clsid, Creator create);
void UnregisterClass(const std::string& progId);

// Nodes on which remote creation reaches the registered classes; the empty
// node and "localhost" are this machine.
void AddNode(const std::string& node);
void RemoveNode(const std::string& node);

// One creation through CoGetClassObject or CoCreateInstanceEx.
struct Creation {
    CLSID clsid;
    DWORD context;     // the class context asked for
    std::string node;  // the server info's node, "" when none was given
    bool remoteCall;   // made by CoCreateInstanceEx
    HRESULT result;
};
const std::vector<Creation>& Creations();

// Live blocks of the task allocator (CoTaskMemAlloc, IMalloc::Alloc) and
// live BSTRs; frees of pointers the allocator never gave (those are not
// freed, only counted).
int LiveAllocations();
int LiveStrings();
int ForeignFrees();

// The state of CoInitializeEx and CoInitializeSecurity.
int InitCount();
bool SecuritySet();
DWORD SecurityAuthnLevel();
DWORD SecurityImpLevel();

// Faults of the runtime's calls: a non-zero result replaces the call's
// answer (the call then does nothing). CoInitializeEx, CoInitializeSecurity
// (before the first success), CoGetMalloc, CLSIDFromProgID.
enum class Call { CoInitializeEx, CoInitializeSecurity, CoGetMalloc, CLSIDFromProgID };
void FailCall(Call call, HRESULT hr);

// The clock: milliseconds since 1970-01-01 00:00 UTC. The local time is
// this instant in the process's time zone (TZ).
void SetClock(std::function<long long()> msecsSinceEpoch);
long long Now();
// Replaces Sleep (the default waits).
void SetSleep(std::function<void(DWORD)> sleep);

// Back to the start: no registered classes or nodes, no creations, COM and
// security uninitialised, no faults, the real clock and Sleep. The live
// counts are kept (they describe memory that is still out).
void Reset();

// Latin-1 and wide texts: each character is the code unit of its Latin-1
// value; code units above 255 become '?'.
std::u16string Wide(const std::string& latin1);
std::string Narrow(const OLECHAR* wide);

// Whether a type holds a number that the type change converts: the
// integers, VT_R4, VT_R8, VT_BOOL, VT_DATE and VT_CY.
bool IsNumberType(VARTYPE vt);

// An OLE date for a calendar time in UTC (milliseconds since 1970).
DATE DateFromMsecs(long long msecsSinceEpoch);
long long MsecsFromDate(DATE date);
FILETIME FileTimeFromMsecs(long long msecsSinceEpoch);
long long MsecsFromFileTime(const FILETIME& ft);

} // namespace ComStandIn
