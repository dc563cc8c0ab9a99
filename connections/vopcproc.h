// The OPC DA client of the engine: one process connection ("VopcProc:")
// per plant OPC server, tied to the application of the same name. It owns
// the server, its groups and the item tables that its variable links use;
// it reads the main group once at the start of a step and writes it once
// at the end.
//
// "VopcProc:" blocks stand before the first application of a configuration
// file. Calc(0x1) connects (vopcconnect.cpp): COM, the server by its ProgID
// on this machine or on a node, the groups "KORVAN" (every synchronous
// item), "KORVAN_SCHED" (the clock that paces the system, vopcsched.cpp),
// "KORVAN_ASYNC" (data-change items) and "KORVAN_ID" (identity items, gone
// again at the end of the connection), the process-level items and the
// links' items, all recorded in the connection listing (the name cut before
// its first "." followed by ".cnc"). Calc(0x80) reads the main group and
// runs the allow-active hand-shake, Calc(0x40) writes the application's
// status, pulse, service factor and step time and the links' values
// (vopcphases.cpp). Errors it cannot go on from end the program through
// ConnectionsExit (connexit.h).
//
// The main group's items with their read and write (AddItem, the group
// read and its release, GrpRead, GrpReadText, ServWrite, ServWriteBool, the
// group write) are in vopcitems.cpp, change items with single reads and
// item time stamps in vopcchange.cpp.
#pragma once

#include "basemodl.h"
#include "episodelog.h"
#include "opcda.h"
#include "vopcsite.h"
#include "vopctag.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class VopcDataCallback;
class VopcSchedCallback;
class VopcShutdownSink;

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
    EpisodeLog badReports; // the lines of reports that are not good

    // Converts a pending report into value and good (logged when bad; at
    // VINTERBERG a bad value is 0). withAge also sets ageSteps from the
    // item's time stamp on the server, or from the report's own time stamp
    // when that read fails; without any time stamp the report is lost.
    void Convert(VopcProc& proc, bool withAge);
    // Converts a pending report of a date item into ageSteps (-1 when the
    // report gives none); a date of 0 or less gives no new value.
    void ConvertTime(VopcProc& proc);
};

class VopcProc : public CnfgClass<VopcProc, BaseProc> {
public:
    static constexpr const char* Keyword = "VopcProc:";
    // Connections belong to the system: after an application's header the
    // reader has no list for them.
    static node* OwnerList();

    // Room in the main group's tables.
    static constexpr int MaxItems = 1500;
    // Texts of "ServName=" and "ServNode=".
    static constexpr int ServNameSize = 64;
    static constexpr int ServNodeSize = 32;

    explicit VopcProc(const char* name = nullptr);
    // Disconnects, then frees the tables.
    ~VopcProc() override;

    // 0x1 connect, 0x80 read, 0x40 write, in that order when several are
    // set; a model's flags (0x10, 0x20, 0x800) are refused with a log line.
    int Calc(int flags) override;
    int Keywords() override;

    // The connection listing's file name for a connection name: the name
    // (at most 256 characters, leading dots passed over) cut before its
    // first "." followed by ".cnc". Empty for a name that is no file name:
    // one with a path separator or "..", or without a base name.
    static std::string ListingName(const char* name);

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
    // Keeps write item index out of the group writes until it is written
    // again: a value an earlier step left in its entry is not sent.
    void WithholdWrite(int index);
    // Writes the write items that hold a value (in batches at VELMAR_CP);
    // with thisStepOnly only those written since the last group write.
    // Nothing at BREKKVIK, while writes are blocked at start-up, or without
    // such items. An item nobody has written yet is never sent: its entry
    // holds no value of the plant's, only the 0 it was added with.
    void GroupWrite(bool thisStepOnly = false);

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

    // ---- Server connection and groups (vopcconnect.cpp).
    // COM for this connection: apartment-threaded initialisation, process
    // security (a second connection's call is refused quietly), the task
    // allocator. Without an allocator the program ends (code 1).
    void LocalInit();
    // The server by its ProgID, created on this machine or on a node (an
    // empty node: this machine's local-server context); null when none.
    IOPCServer* ConnectLocal(LPCWSTR progId);
    IOPCServer* ConnectRemote(LPCWSTR progId, const char* serverNode);
    // The identity group "KORVAN_ID", its one-item adds and the text read
    // from the device. AddIdItem creates the group on first use; a failed
    // add ends the program at VINTERBERG and VINTERBERG_IP21.
    bool AddIdGroup();
    bool AddIdItem(const char* name, OPCHANDLE* handle);
    bool ReadIdText(OPCHANDLE handle, std::string* text, int* quality);
    // The asynchronous group "KORVAN_ASYNC" (inactive until the end of the
    // connection) with its data-change sink.
    bool AddAsyncGroup();
    // Stores a data change of a sampled asynchronous item (the newest
    // report waits for its link); false for an unknown client handle.
    bool StoreAsyncData(OPCHANDLE client, const VARIANT& value, const FILETIME& stamp, WORD quality);
    // Adds a sampled item to "KORVAN_ASYNC" (made on first use) with its
    // VopcAsyncTag; its client handle comes from AsyncSampleCount. At
    // BREKKVIK_IP21 and VINTERBERG_IP21 the ID is decorated; a failed add
    // is reported on the listing and ends the program at VINTERBERG and
    // VINTERBERG_IP21.
    bool AddAsyncSampleItem(const char* name, OPCHANDLE* client);
    // Adds an item written asynchronously: its server handle and canonical
    // type. Its client handle lies above AsyncWriteHandleBase, apart from
    // every sampled item's, so that its data changes are never stored.
    bool AddAsyncWriteItem(const char* name, OPCHANDLE* server, VARTYPE* canonical);
    static constexpr OPCHANDLE AsyncWriteHandleBase = 0x80000000u;
    // Take the newest report of a sampled item once: converted in the
    // step; the outputs are written only when the returned flag is 1 (an
    // unknown handle returns 0 and writes nothing).
    int TakeAsyncSample(OPCHANDLE client, double* value, int* ageSteps, int* good);
    int TakeAsyncValue(OPCHANDLE client, double* value, int* good);
    int TakeAsyncAge(OPCHANDLE client, int* ageSteps, int* good);
    // One asynchronous write of one item as the type takes it (VT_I2, VT_I4,
    // VT_R8; any other type as VT_R4); false, logged, when the server
    // refuses it or the group has no IOPCAsyncIO2.
    bool AsyncWrite(OPCHANDLE server, double value, VARTYPE type);
    // Whole steps in a number of seconds at this system's step; false when
    // the step time or the seconds give none.
    static bool StepsIn(double seconds, int* steps);

    // The identity check of the connection and of its links: an empty
    // idTag becomes base + suffix (and is kept) unless the suffix is
    // ".NotUsed", in which case there is no check; the item is added to
    // "KORVAN_ID" and read from the device; at VINTERBERG a failed read or
    // a text other than the connection's name ends the program.
    void CheckIdentity(std::string& idTag, const std::string& base, const char* suffix);

    // Releases every interface of the server and its groups, deletes the
    // sinks after their unadvise and uninitialises COM when this connection
    // initialised it.
    void Disconnect();

    // Writes to the report stream (the connection listing while the
    // connection is made) when it is good.
    static void Report(const std::string& text);

    // ---- Fields (the links read several directly).
    node* Application = nullptr;
    VopcTag ScheduleTag;
    unsigned char StartupBlock = 1;
    int StepsPerMinute = 10;
    unsigned char ScheduledByTag = 0;
    int RunSec = -1;
    unsigned char IsScheduler = 0;
    bool Connected = false; // Calc(0x1) ran; there is no second connection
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
    // Per write item: whether its entry holds a value, and of this step.
    enum WriteMark : unsigned char { Unwritten = 0, Held = 1, Fresh = 2 };
    std::vector<unsigned char> WriteMarks;
    std::vector<std::string> ReadNames;
    // Write items refused at connection because another tag of the
    // program writes them: said in the log, and posted once the
    // connection's items are in.
    std::vector<std::string> RefusedWrites;
    // Per read item: its reads that give no good value are logged once per
    // run of such steps, and at most EpisodeLog::PerHour times an hour.
    std::vector<EpisodeLog> ReadEpisodes;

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
    // Steps in a row whose group read failed (the server lost): the first
    // is logged in full and posted, the others counted, and the return of
    // the reads is posted again.
    int ReadFailSteps = 0;
    // A failed group read of such a later step: its item and link failures
    // are not logged again.
    bool ReadFailureSaid() const { return ReadFailSteps > 1 && FAILED(LastReadResult); }
    std::map<OPCHANDLE, std::unique_ptr<VopcAsyncTag>> AsyncTags;

    // COM state: the task allocator, the server, its shutdown notice, the
    // main group "KORVAN", the identity group "KORVAN_ID", the schedule
    // group "KORVAN_SCHED" and the asynchronous group "KORVAN_ASYNC".
    bool ComInitialized = false; // this connection called CoInitializeEx
    IMalloc* Malloc = nullptr;
    IOPCServer* Server = nullptr;
    VopcShutdownSink* ShutdownSink = nullptr;
    IConnectionPoint* ShutdownPoint = nullptr;
    DWORD ShutdownCookie = 0;
    IOPCSyncIO* SyncIO = nullptr;
    IOPCItemMgt* ItemMgt = nullptr;
    IOPCItemProperties* ItemProps = nullptr;
    OPCHANDLE GroupHandle = 0;
    bool IdGroupAdded = false;
    IOPCSyncIO* IdSyncIO = nullptr;
    IOPCItemMgt* IdItemMgt = nullptr;
    OPCHANDLE IdGroupHandle = 0;
    IOPCAsyncIO2* SchedAsyncIO = nullptr;
    IOPCItemMgt* SchedItemMgt = nullptr;
    OPCHANDLE SchedGroupHandle = 0;
    VopcSchedCallback* SchedSink = nullptr;
    IConnectionPoint* SchedPoint = nullptr;
    DWORD SchedCookie = 0;
    bool AsyncGroupAdded = false;
    IOPCAsyncIO2* AsyncIO = nullptr;
    IOPCItemMgt* AsyncItemMgt = nullptr;
    IOPCGroupStateMgt* AsyncGroupState = nullptr;
    OPCHANDLE AsyncGroupHandle = 0;
    VopcDataCallback* AsyncSink = nullptr;
    IConnectionPoint* AsyncPoint = nullptr;
    DWORD AsyncCookie = 0;

private:
    // ---- The phases.
    void Connect();
    void ReadPhase();
    void WritePhase();
    // Connection steps: the scheduler election, the site's process-level
    // items, the identity check, the schedule group, the access level of
    // VINTERBERG, the groups "KORVAN" and "KORVAN_ID", the summary.
    void ElectScheduler();
    void ConnectServer();
    // Adds a group (no time bias, dead band 0 %, locale 0) with its item
    // management; the listing gets the granted rate or the error, a group
    // without item management a line in the log. False when not added.
    bool AddOpcGroup(const char* name, bool active, DWORD rate, OPCHANDLE client, OPCHANDLE* handle,
                     IOPCItemMgt** itemMgt);
    void AddMainGroup();
    void SetAccessLevel();
    void AddScheduleGroup();
    void ScheduleFallback(const char* why);
    void AddProcessItems(const std::string& prefix);
    void ConnectLinks();
    void Summary();
    void RemoveIdGroup();
    // The application steered through the process-level items: an MPC,
    // PRBS or kind-0x300006 application; only MPC or PRBS (whose links'
    // outputs need the allow-active item).
    bool SteersApplication() const;
    bool MpcOrPrbs() const;
    void AllowActiveLogic();
    // Logs and posts a failed group read of the read phase, or the first
    // one that works again (ReadFailSteps).
    void NoteGroupRead(HRESULT hr);
    void ReportSubApplications();
    // Advises a sink on an object's connection point for iid; the point
    // and the cookie when it worked (each failure logged).
    void AdviseSink(IUnknown* container, REFIID iid, IUnknown* sink, IConnectionPoint** point, DWORD* cookie,
                    const char* missingPoint);
    // The run timer at one step per sample time.
    void RunByTimer();
    // The step in whole seconds (trunc of "Nsecs="), at least 0.
    int StepSeconds() const;
    // Ends the program after disconnecting.
    [[noreturn]] void DisconnectAndExit(int code);

    // Frees server memory through the task allocator.
    void FreeCom(void* p);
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
    // One synchronous write of the items at the given table places; the
    // failed ones are logged (with the batch texts at VELMAR_CP).
    void WriteSelected(const std::vector<int>& places, bool batch);
    // Items of the last group read that have results (0 when released).
    int readResultCount_ = 0;
};

// The connection whose Calc runs; VopcTag operations act on it.
extern VopcProc* CurrentVopcProc;
