// The OPC DA client of the engine: one process connection ("VopcProc:")
// per plant OPC server, tied to the application of the same name. It owns
// the server, its groups and the item tables that its variable links use;
// it reads the main group once at the start of a step and writes it once
// at the end.
//
// Here: the connection's state, the main group's items with their read and
// write (AddItem, the group read and its release, GrpRead, GrpReadText,
// ServWrite, ServWriteBool, the group write), change items with single
// reads and item time stamps, and the release of the server.
#pragma once

#include "basemodl.h"
#include "opcda.h"
#include "vopcsite.h"
#include "vopctag.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The newest data-change report of one asynchronous item, waiting for its
// link.
struct VopcAsyncTag {
    explicit VopcAsyncTag(const char* itemName);
    ~VopcAsyncTag();
    VopcAsyncTag(const VopcAsyncTag&) = delete;
    VopcAsyncTag& operator=(const VopcAsyncTag&) = delete;

    std::string name;            // as configured (undecorated)
    unsigned char newValue = 0;  // a converted value waits for its consumer
    unsigned char pending = 0;   // a reported value waits for conversion
    int ageSteps = 0;            // age in steps, -1 when unknown
    double value = 0.0;
    int good = 0;
    unsigned short quality = 0;
    FILETIME timeStamp{0, 0};
    VARIANT data;
};

class VopcProc : public BaseProc {
public:
    // Room in the main group's tables.
    static constexpr int MaxItems = 1500;
    // Texts of "ServName=" and "ServNode=".
    static constexpr int ServNameSize = 64;
    static constexpr int ServNodeSize = 32;

    explicit VopcProc(const char* name = nullptr);
    // Disconnects, then frees the tables.
    ~VopcProc() override;

    // ---- What the variable links read.
    int GetSite() const { return Site; }
    // The allow-active item reads non-zero with good quality.
    bool IsAllowActiveOn() const { return AllowActiveTag.value != 0.0 && AllowActiveTag.good == 1; }
    int GetActiveCountdown() const { return ActiveCountdown; }
    int HasDroppedFromActive() const { return DroppedFromActive; }
    int GetBadCountLimit() const { return BadCountLimit; }
    int IsStartupBlocked() const { return StartupBlock; }

    // ---- Main group items.
    // Adds an item as a read or write item (index: its place in that
    // table). At BREKKVIK_IP21 and VINTERBERG_IP21 the ID is decorated; a
    // failed add is reported on the listing and, at VINTERBERG and
    // VINTERBERG_IP21 unless optional, ends the program.
    bool AddItem(const char* name, int write, int* index, int optional);
    // The item ID the server knows an item by at this site.
    std::string MainItemId(const char* name) const;
    // One synchronous read of every read item from the cache; returns its
    // result (kept in LastReadResult). No read items: nothing is read.
    HRESULT GroupRead();
    // Releases what the last group read returned.
    void ReleaseRead();
    // The value of read item index from the last group read as a number;
    // quality 1 when good. False (logged) when the read gave no value.
    bool GrpRead(int index, double* value, int* quality);
    // The same for a text item.
    bool GrpReadText(int index, std::string* text, int* quality);
    // Stores a number into write item index as its type takes it (and at
    // BREKKVIK writes it at once); false, logged, when it cannot be written.
    bool ServWrite(int index, double value);
    bool ServWriteBool(int index, int flag);
    // Writes every write item (in batches at VELMAR_CP); nothing at
    // BREKKVIK, while writes are blocked at start-up, or without write items.
    void GroupWrite();

    // ---- Change items: in the main group, outside its tables.
    bool AddChangeItem(const char* name, OPCHANDLE* handle);
    // Queues a value for the change write of this step.
    bool ChangeWrite(OPCHANDLE handle, double value);
    // Empties the queue (start of the write phase).
    void ClearChanges();
    // Writes the queue with one call (not while writes are blocked).
    void WriteChanges();
    // One item read from the device or the cache.
    bool ReadChangeItem(OPCHANDLE handle, double* value, int* quality, int fromDevice);
    // The item's time stamp (property 4) as an OLE date; -1.0 (logged, ok
    // 0) when it cannot be read.
    double ReadTimestamp(const char* itemName, int* ok);

    // Releases every interface of the server and its groups and
    // uninitialises COM when this connection initialised it.
    void Disconnect();

    // ---- Fields (the links read several directly).
    node* Application = nullptr;
    VopcTag ScheduleTag;
    unsigned char StartupBlock = 1;
    int StepsPerMinute = 10;
    unsigned char ScheduledByTag = 0;
    int RunSec = -1;
    unsigned char IsScheduler = 0;
    int Site = 0;
    char ServName[ServNameSize];
    char ServNode[ServNodeSize];

    // Main-group item tables: server handles in the order added, the values
    // to write (of each item's canonical type; an entry keeps its value from
    // step to step), the names as configured, and what the last group read
    // and write returned (server memory).
    std::vector<OPCHANDLE> ReadHandles;
    std::vector<OPCHANDLE> WriteHandles;
    int ReadCount = 0;
    int WriteCount = 0;
    HRESULT LastReadResult = S_OK;
    HRESULT* ReadErrors = nullptr;
    OPCITEMSTATE* ReadStates = nullptr;
    HRESULT* WriteErrors = nullptr;
    std::vector<VARIANT> WriteValues;
    std::vector<std::string> WriteNames;
    std::vector<std::string> ReadNames;

    // Change items: the queue of this step and each item's canonical type.
    int ChangeCount = 0;
    std::vector<VARIANT> ChangeValues;
    std::vector<OPCHANDLE> ChangeHandles;
    std::map<OPCHANDLE, VARTYPE> ChangeItemTypes;

    VopcTag ProcTag;
    VopcTag AllowActiveTag;
    VopcTag StatusTag;
    VopcTag PulsTag;
    VopcTag ServFactorTag;
    VopcTag CPUTimeTag;
    std::string IdTag;
    float RealTimeFac = 1.0f;
    unsigned char PulseState = 0;
    int SubApplBitsAtRead = 0;
    int WasActiveAtRead = 0;
    int DesModeAtRead = 0;
    int AllowWasOn = 0;
    int ActiveCountdown = -1;
    unsigned char DroppedFromActive = 0;
    int SyncClientHandles = 0;
    int AsyncSampleCount = 0;
    int AsyncWriteCount = 0;
    int SingleWrite = 0;
    int BadCountLimit = 0;
    std::map<OPCHANDLE, std::unique_ptr<VopcAsyncTag>> AsyncTags;

    // COM state: the task allocator, the server, its shutdown notice, the
    // main group "KORVAN", the identity group "KORVAN_ID", the schedule
    // group "KORVAN_SCHED" and the asynchronous group "KORVAN_ASYNC".
    bool ComInitialized = false; // this connection called CoInitializeEx
    IMalloc* Malloc = nullptr;
    IOPCServer* Server = nullptr;
    IConnectionPoint* ShutdownPoint = nullptr;
    DWORD ShutdownCookie = 0;
    IOPCSyncIO* SyncIO = nullptr;
    IOPCItemMgt* ItemMgt = nullptr;
    IOPCItemProperties* ItemProps = nullptr;
    OPCHANDLE GroupHandle = 0;
    IOPCSyncIO* IdSyncIO = nullptr;
    IOPCItemMgt* IdItemMgt = nullptr;
    OPCHANDLE IdGroupHandle = 0;
    IOPCAsyncIO2* SchedAsyncIO = nullptr;
    IOPCItemMgt* SchedItemMgt = nullptr;
    OPCHANDLE SchedGroupHandle = 0;
    IConnectionPoint* SchedPoint = nullptr;
    DWORD SchedCookie = 0;
    IOPCAsyncIO2* AsyncIO = nullptr;
    IOPCItemMgt* AsyncItemMgt = nullptr;
    IOPCGroupStateMgt* AsyncGroupState = nullptr;
    OPCHANDLE AsyncGroupHandle = 0;
    IConnectionPoint* AsyncPoint = nullptr;
    DWORD AsyncCookie = 0;

private:
    // Frees server memory through the task allocator.
    void FreeCom(void* p);
    // Writes to the connection listing while it is open and good.
    static void Report(const std::string& text);
    // The end of a failed mandatory add at the sites where it ends the program.
    void ExitOnFailedAdd(int optional);
    // Adds one item to a group (empty access path, active, the server's
    // canonical type asked for); true when the call answered S_OK, with the
    // item's server handle and canonical type. What the call returned is
    // given back.
    bool AddToGroup(IOPCItemMgt* group, const std::string& id, OPCHANDLE client, OPCHANDLE* server,
                    VARTYPE* canonical);
    // Stores a number into a VARIANT of the given type; false (logged with
    // what) when the type holds no number or the value does not fit it.
    static bool StoreNumber(VARIANT& entry, VARTYPE vt, double value, const std::string& what);
    bool SingleWriteNow(int index);
    void WriteBatches();
    // Items of the last group read that have results (0 when released).
    int readResultCount_ = 0;
};

// The connection whose Calc runs; VopcTag operations act on it.
extern VopcProc* CurrentVopcProc;
