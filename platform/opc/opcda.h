// The OPC Data Access 2.0 custom interfaces as the OPC client uses them,
// on the in-process COM runtime: records, data sources, qualities, result
// codes and the interfaces, with the names and numeric values of the
// published standard. Two codes of one plant's server and that server's
// vendor interface ("HCI") are here too.
#pragma once

#include "comtypes.h"
#include "oleauto.h"

using OPCHANDLE = DWORD;

// ---- Data sources of a read.
enum OPCDATASOURCE : DWORD {
    OPC_DS_CACHE = 1,
    OPC_DS_DEVICE = 2,
};

// ---- Server states.
enum OPCSERVERSTATE : DWORD {
    OPC_STATUS_RUNNING = 1,
    OPC_STATUS_FAILED = 2,
    OPC_STATUS_NOCONFIG = 3,
    OPC_STATUS_SUSPENDED = 4,
    OPC_STATUS_TEST = 5,
};

// Group enumeration scopes.
enum OPCENUMSCOPE : DWORD {
    OPC_ENUM_PRIVATE_CONNECTIONS = 1,
    OPC_ENUM_PUBLIC_CONNECTIONS = 2,
    OPC_ENUM_ALL_CONNECTIONS = 3,
    OPC_ENUM_PRIVATE = 4,
    OPC_ENUM_PUBLIC = 5,
    OPC_ENUM_ALL = 6,
};

// ---- Access rights of an item.
constexpr DWORD OPC_READABLE = 0x1;
constexpr DWORD OPC_WRITEABLE = 0x2;

// ---- Quality word: bits 6-7 the class, bits 2-5 the sub-status, bits 0-1
// the limit.
constexpr WORD OPC_QUALITY_MASK = 0xC0;
constexpr WORD OPC_STATUS_MASK = 0xFC;
constexpr WORD OPC_LIMIT_MASK = 0x03;
constexpr WORD OPC_QUALITY_BAD = 0x00;
constexpr WORD OPC_QUALITY_UNCERTAIN = 0x40;
constexpr WORD OPC_QUALITY_GOOD = 0xC0;
constexpr WORD OPC_QUALITY_CONFIG_ERROR = 0x04;
constexpr WORD OPC_QUALITY_NOT_CONNECTED = 0x08;
constexpr WORD OPC_QUALITY_DEVICE_FAILURE = 0x0C;
constexpr WORD OPC_QUALITY_SENSOR_FAILURE = 0x10;
constexpr WORD OPC_QUALITY_LAST_KNOWN = 0x14;
constexpr WORD OPC_QUALITY_COMM_FAILURE = 0x18;
constexpr WORD OPC_QUALITY_OUT_OF_SERVICE = 0x1C;
constexpr WORD OPC_QUALITY_LAST_USABLE = 0x44;
constexpr WORD OPC_QUALITY_SENSOR_CAL = 0x50;
constexpr WORD OPC_QUALITY_EGU_EXCEEDED = 0x54;
constexpr WORD OPC_QUALITY_SUB_NORMAL = 0x58;
constexpr WORD OPC_QUALITY_LOCAL_OVERRIDE = 0xD8;

// ---- Result codes of the standard.
constexpr HRESULT OPC_E_INVALIDHANDLE = MakeHresult(0xC0040001);
constexpr HRESULT OPC_E_BADTYPE = MakeHresult(0xC0040004);
constexpr HRESULT OPC_E_PUBLIC = MakeHresult(0xC0040005);
constexpr HRESULT OPC_E_BADRIGHTS = MakeHresult(0xC0040006);
constexpr HRESULT OPC_E_UNKNOWNITEMID = MakeHresult(0xC0040007);
constexpr HRESULT OPC_E_INVALIDITEMID = MakeHresult(0xC0040008);
constexpr HRESULT OPC_E_INVALIDFILTER = MakeHresult(0xC0040009);
constexpr HRESULT OPC_E_UNKNOWNPATH = MakeHresult(0xC004000A);
constexpr HRESULT OPC_E_RANGE = MakeHresult(0xC004000B);
constexpr HRESULT OPC_E_DUPLICATENAME = MakeHresult(0xC004000C);
constexpr HRESULT OPC_S_UNSUPPORTEDRATE = MakeHresult(0x0004000D);
constexpr HRESULT OPC_S_CLAMP = MakeHresult(0x0004000E);
constexpr HRESULT OPC_S_INUSE = MakeHresult(0x0004000F);
constexpr HRESULT OPC_E_INVALIDCONFIGFILE = MakeHresult(0xC0040010);
constexpr HRESULT OPC_E_NOTFOUND = MakeHresult(0xC0040011);
constexpr HRESULT OPC_E_INVALID_PID = MakeHresult(0xC0040203);

// ---- Codes of the plant server behind the vendor interface: an item the
// server left unwritten without fault (a group write passes it over), and
// an item whose tag is in a mode that refuses the write.
constexpr HRESULT OPC_HCI_S_NOTWRITTEN = MakeHresult(0xE241202D);
constexpr HRESULT OPC_HCI_E_INVALIDMODE = MakeHresult(0xE2412034);

// ---- Item properties (IOPCItemProperties).
constexpr DWORD OPC_PROP_CDT = 1;       // canonical data type (VT_I2)
constexpr DWORD OPC_PROP_VALUE = 2;     // value
constexpr DWORD OPC_PROP_QUALITY = 3;   // quality (VT_I2)
constexpr DWORD OPC_PROP_TIME = 4;      // time stamp (VT_DATE)
constexpr DWORD OPC_PROP_RIGHTS = 5;    // access rights (VT_I4)
constexpr DWORD OPC_PROP_SCANRATE = 6;  // server scan rate in ms (VT_R4)

// ---- Records.
struct OPCITEMDEF {
    LPWSTR szAccessPath;
    LPWSTR szItemID;
    BOOL bActive;
    OPCHANDLE hClient;
    DWORD dwBlobSize;
    BYTE* pBlob;
    VARTYPE vtRequestedDataType;
    WORD wReserved;
};

struct OPCITEMRESULT {
    OPCHANDLE hServer;
    VARTYPE vtCanonicalDataType;
    WORD wReserved;
    DWORD dwAccessRights;
    DWORD dwBlobSize;
    BYTE* pBlob;
};

struct OPCITEMSTATE {
    OPCHANDLE hClient;
    FILETIME ftTimeStamp;
    WORD wQuality;
    WORD wReserved;
    VARIANT vDataValue;
};

struct OPCSERVERSTATUS {
    FILETIME ftStartTime;
    FILETIME ftCurrentTime;
    FILETIME ftLastUpdateTime;
    OPCSERVERSTATE dwServerState;
    DWORD dwGroupCount;
    DWORD dwBandWidth;
    WORD wMajorVersion;
    WORD wMinorVersion;
    WORD wBuildNumber;
    WORD wReserved;
    LPWSTR szVendorInfo;
};

// ---- Interfaces. Arrays and texts that a method returns are allocated with
// the task allocator (CoTaskMemAlloc) and freed by the caller; returned
// VARIANTs are cleared by the caller (VariantClear).

struct IOPCServer : IUnknown {
    virtual HRESULT AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate, OPCHANDLE hClientGroup,
                             LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD dwLCID, OPCHANDLE* phServerGroup,
                             DWORD* pRevisedUpdateRate, REFIID riid, IUnknown** ppUnk) = 0;
    virtual HRESULT GetErrorString(HRESULT dwError, LCID dwLocale, LPWSTR* ppString) = 0;
    virtual HRESULT GetGroupByName(LPCWSTR szName, REFIID riid, IUnknown** ppUnk) = 0;
    virtual HRESULT GetStatus(OPCSERVERSTATUS** ppServerStatus) = 0;
    virtual HRESULT RemoveGroup(OPCHANDLE hServerGroup, BOOL bForce) = 0;
    virtual HRESULT CreateGroupEnumerator(OPCENUMSCOPE dwScope, REFIID riid, IUnknown** ppUnk) = 0;

protected:
    ~IOPCServer() = default;
};
extern const IID IID_IOPCServer;

struct IOPCItemMgt : IUnknown {
    virtual HRESULT AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                             HRESULT** ppErrors) = 0;
    virtual HRESULT ValidateItems(DWORD dwCount, OPCITEMDEF* pItemArray, BOOL bBlobUpdate,
                                  OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) = 0;
    virtual HRESULT RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) = 0;
    virtual HRESULT SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) = 0;
    virtual HRESULT SetClientHandles(DWORD dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                                     HRESULT** ppErrors) = 0;
    virtual HRESULT SetDatatypes(DWORD dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                                 HRESULT** ppErrors) = 0;
    virtual HRESULT CreateEnumerator(REFIID riid, IUnknown** ppUnk) = 0;

protected:
    ~IOPCItemMgt() = default;
};
extern const IID IID_IOPCItemMgt;

struct IOPCGroupStateMgt : IUnknown {
    virtual HRESULT GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias,
                             FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup,
                             OPCHANDLE* phServerGroup) = 0;
    // Null arguments leave their setting unchanged.
    virtual HRESULT SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive,
                             LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD* pLCID,
                             OPCHANDLE* phClientGroup) = 0;
    virtual HRESULT SetName(LPCWSTR szName) = 0;
    virtual HRESULT CloneGroup(LPCWSTR szName, REFIID riid, IUnknown** ppUnk) = 0;

protected:
    ~IOPCGroupStateMgt() = default;
};
extern const IID IID_IOPCGroupStateMgt;

struct IOPCSyncIO : IUnknown {
    virtual HRESULT Read(OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer,
                         OPCITEMSTATE** ppItemValues, HRESULT** ppErrors) = 0;
    virtual HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) = 0;

protected:
    ~IOPCSyncIO() = default;
};
extern const IID IID_IOPCSyncIO;

struct IOPCAsyncIO2 : IUnknown {
    virtual HRESULT Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                         HRESULT** ppErrors) = 0;
    virtual HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, DWORD dwTransactionID,
                          DWORD* pdwCancelID, HRESULT** ppErrors) = 0;
    virtual HRESULT Refresh2(OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID) = 0;
    virtual HRESULT Cancel2(DWORD dwCancelID) = 0;
    virtual HRESULT SetEnable(BOOL bEnable) = 0;
    virtual HRESULT GetEnable(BOOL* pbEnable) = 0;

protected:
    ~IOPCAsyncIO2() = default;
};
extern const IID IID_IOPCAsyncIO2;

struct IOPCItemProperties : IUnknown {
    virtual HRESULT QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                             LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes) = 0;
    virtual HRESULT GetItemProperties(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs, VARIANT** ppvData,
                                      HRESULT** ppErrors) = 0;
    virtual HRESULT LookupItemIDs(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs,
                                  LPWSTR** ppszNewItemIDs, HRESULT** ppErrors) = 0;

protected:
    ~IOPCItemProperties() = default;
};
extern const IID IID_IOPCItemProperties;

// The client's sinks. The arrays passed in belong to the caller.
struct IOPCDataCallback : IUnknown {
    virtual HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality,
                                 HRESULT hrMastererror, DWORD dwCount, OPCHANDLE* phClientItems,
                                 VARIANT* pvValues, WORD* pwQualities, FILETIME* pftTimeStamps,
                                 HRESULT* pErrors) = 0;
    virtual HRESULT OnReadComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality,
                                   HRESULT hrMastererror, DWORD dwCount, OPCHANDLE* phClientItems,
                                   VARIANT* pvValues, WORD* pwQualities, FILETIME* pftTimeStamps,
                                   HRESULT* pErrors) = 0;
    virtual HRESULT OnWriteComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMastererr, DWORD dwCount,
                                    OPCHANDLE* pClienthandles, HRESULT* pErrors) = 0;
    virtual HRESULT OnCancelComplete(DWORD dwTransid, OPCHANDLE hGroup) = 0;

protected:
    ~IOPCDataCallback() = default;
};
extern const IID IID_IOPCDataCallback;

struct IOPCShutdown : IUnknown {
    virtual HRESULT ShutdownRequest(LPCWSTR szReason) = 0;

protected:
    ~IOPCShutdown() = default;
};
extern const IID IID_IOPCShutdown;

// The vendor interface of one plant's server: named attributes of the
// client's connection (such as "AccessLevel"). The first method sets
// values, the second reads them; each returns one result per attribute in
// an array the caller frees, and the second an array of values the caller
// clears and frees.
struct IHciAttributes : IUnknown {
    virtual HRESULT SetAttributes(DWORD dwCount, LPCWSTR* pszNames, VARIANT* pValues, HRESULT** ppErrors) = 0;
    virtual HRESULT GetAttributes(DWORD dwCount, LPCWSTR* pszNames, VARIANT** ppValues, HRESULT** ppErrors) = 0;

protected:
    ~IHciAttributes() = default;
};
extern const IID IID_IHciAttributes;
