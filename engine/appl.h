// The system root: the top of one configured system's object tree, owner of
// its lists, its parameters ("System:") and the place where one engine call
// (initialise, reload, step, message pass) runs in a fixed order.
#pragma once

#include "bffr.h"
#include "cnfg.h"
#include "displaylayout.h"
#include "filelock.h"
#include "node.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TcipLink;

// User levels: low nibble may see, high nibble may change.
namespace UserLevel {
constexpr int USER = 0x11;
constexpr int OPER = 0x22;
constexpr int MNGR = 0x44;
constexpr int ROOT = 0x88;
} // namespace UserLevel

// The largest history and prediction lengths ("Nhist=", "Npred=") and run
// interval ("Nstep=") a configuration, saved state or member update may
// give a system or an application; larger (or negative) values are refused
// with a log line. A variable's measurement ring of MaxNhist + MaxNpred
// samples takes 1.8 MB, and a pass never covers more steps than that.
namespace SizeLimit {
constexpr int MaxNhist = 100000;
constexpr int MaxNpred = 10000;
constexpr int MaxNstep = MaxNhist;
} // namespace SizeLimit

class Appl : public QObject, public CnfgClass<Appl, grph> {
    Q_OBJECT
public:
    // The header "System:" re-opens the current root (the owner list is the
    // root itself) and sets its name: the root is never created by it.
    static constexpr const char* Keyword = "System:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();
    static node* Create() { return nullptr; }

    Appl();
    ~Appl() override;

    // ---- Engine call: 1 initialise, 4 reload, 0x20 step, 0x10000 message pass.
    int Calc(int flags) override;
    int Keywords() override;

    // ---- Finders: exact, case-sensitive names; the first match wins; null
    // when nothing is found.
    node* FindAppl(const char* name);
    node* FindMvr(const char* name);
    node* FindCvr(const char* name);
    node* FindDvr(const char* name);
    node* FindXvr(const char* name);

    // ---- Display layout. The hooks are called by the layout objects'
    // headers while a configuration is read; each takes the object it is
    // given. A group goes to the end of the system's groups; an item to the
    // last group; a table entry, a curve or an image element to the last
    // item of the last group when that is a table, an XY plot or an image.
    // What finds no owner is discarded (DiscardLayoutObj).
    void AddDisplayGroup(DisplayGroup* group);
    void AddGroupItem(GridItem* item);
    void AddTableAppl(TableEntry* entry);
    void AddPlotCurve(CurveItem* curve);
    void AddImageItem(ImageElement* element);
    // The system's groups in file order.
    const LayoutList<DisplayGroup>& DisplayGroups() const { return displayGroups; }
    // Puts a new list in place of the groups (the main window's save).
    void SetDisplayGroups(LayoutList<DisplayGroup>&& groups);
    // Runs the Keywords of every display group in order with the given mode
    // (set again before each); the configuration writer calls it after the
    // tree, so every written configuration ends with the display layout.
    void KeywordsDisplayGroups(int mode);
    // The same with the mode word as it stands.
    void WriteDisplayGroups();

    // ---- Other services.
    const std::vector<std::string>& XvrMnuIds() const { return xvrMnuIds; }
    std::string DocDir() const { return docDir; }
    // Stores the wall-clock time in seconds and milliseconds.
    void StampTime();
    // A time text of the system (modes 0, 1, 2 and 10); the text lives in one
    // shared buffer, valid until the next call.
    const char* TimeText(int mode);
    // The stored password of USER 17, OPER 34, MNGR 68 or ROOT 136; an empty
    // text for any other value.
    const char* Password(int level) const;
    // Whether the level (USER 17 ... ROOT 136) asks for a password at
    // log-on: a password of its own, or one its master marked (a display).
    bool LevelGuarded(int level) const;
    // Whether the typed text is the level's password; true for a level
    // without one. A display checks the verifier its master sent; where the
    // master sent none (a display that may not change it) no text is the
    // password.
    bool CheckPassword(int level, const QString& typed) const;
    // The exact, case-sensitive comparison of two texts (their UTF-8 bytes),
    // in a time that depends only on their lengths.
    static bool SamePassword(const QByteArray& a, const QByteArray& b);
    // While set, the configuration written for a display (positional data)
    // carries each password as a verifier: "$", the salt, "$" and the
    // PBKDF2-HMAC-SHA-256 digest of the password's UTF-8 text under that
    // salt, in hexadecimal (the salt is drawn anew for each start of the
    // system). While clear, a level with a password is written as "$"
    // alone. A level without one is "" either way; no password text ever
    // goes that way.
    bool sendVerifiers = false;
    // The level the passwords and the log-on entries give (ROOT, MNGR, OPER,
    // USER or 0), never above "MaxLogon=".
    int InitialLogOn() const;
    // Registers the message boxes with the main window (draw type 32 over
    // "Mssgs"); the window calls it while it rebuilds its system menu.
    void RegisterMessageMenus();
    // Collects the objects of the shown plot groups (draw type 16 over the
    // tree) into the draw list and lays them out in a grid of drawColumns
    // by drawRows; sets the redraw flag. Run when the shown group changes.
    void BuildDrawList();

    // ---- Change log: the system name followed by ".chg"; while another
    // program or system writes that file, the first free of the name
    // followed by "_2.chg", "_3.chg", ... (chosen at the start of the log).
    std::string ChngLogName() const;
    // Whether the change-log stream has been created (at the first start of
    // the change log).
    bool HasChngLog() const { return chngLog != nullptr; }
    // Opens the change log, afresh (its start kept the file of the run
    // before under a dated name) or for appending; null (reported in the
    // log file and the system's messages) when it cannot be opened.
    std::ostream* OpenChngLog(bool truncate);
    // Closes it; false when what was written did not reach the file (the
    // first such failure is reported in the log file and as a message).
    bool CloseChngLog();

    // ---- Getters and setters of the operator interface.
    // GetText1 and GetText2 are cell's.
    void SetText1(const char* text); // member update
    void SetText2(const char* text); // member update
    float GetPlotMax() const { return PlotMax; }
    // A member update, applied and recorded but not forwarded; one at or
    // below 0 is refused.
    void SetPlotMax(float v);
    int GetNmodl() const { return Nmodl; }
    void SetNmodl(int n) { Nmodl = n; }
    int GetNhist() const { return Nhist; }
    int GetNpred() const { return Npred; }
    // "Nsecs=" in whole seconds, truncated toward zero (the float is Nsecs).
    int GetNsecs() const;
    int GetNxupd() const { return Nxupd; }
    void SetNxupd(int n) { Nxupd = n; }
    int GetMaxLogon() const { return MaxLogon; }
    int GetLogOn() const { return LogOn; }
    // Sets the level, never above "MaxLogon="; a value that is no level
    // (USER, OPER, MNGR, ROOT or 0) logs nobody on.
    void SetLogOn(int level);
    int GetDebugNR() const { return DebugNR; }
    void SetDebugNR(int n); // member update
    int GetDebugOn() const { return DebugOn; }
    void SetDebugOn(int bits) { DebugOn = bits; }
    int GetDebugON() const { return DebugON; }
    // On a remote display a member update that reaches the master; elsewhere
    // "DebugON=" and "DebugOn=" are set directly.
    void SetDebugON(int bits);
    int GetN() const { return N; }
    int GetTerr() const { return Terr; }
    void SetTerr(int t) { Terr = t; }
    int GetNgrps() const { return int(Grps.size()); }
    int GetGrpLock() const { return GrpLock; }
    void SetGrpLock(int bits) { GrpLock = bits; }
    int GetFontSize() const { return FontSize; }
    int GetInitialGroup() const { return InitialGroup; }
    int GetMinXPos() const { return MinXPos; }
    int GetMinYPos() const { return MinYPos; }
    int GetMaxXPos() const { return MaxXPos; }
    int GetMaxYPos() const { return MaxYPos; }
    bool IsEventOn() const { return EventOn == 1; }
    // Switches the replay of the configured events: "EventOn= ON" or "OFF"
    // as a member update, applied and recorded in the change log.
    void SetEventOn(bool on);
    bool IsChngLogOn() const { return ChngLogOn == 1; }
    bool IsRemoteDisplay() const { return remoteLink != nullptr; }

    // ---- Saved state and data logs (applsave.cpp). Files are written in
    // the working directory, named after the system: name + "_s.cfg" and
    // "_s.dta" for the saved state, name + "_" + digit + ".cfg" and ".dta"
    // for the rotating data logs. A configuration file is readable by its
    // owner only while the system has a password (it holds them in clear).
    //
    // Writes the saved pair: the whole configuration in save mode, and the
    // table with one row for every step from FirstSavedStep() to N.
    void SaveState();
    // At the start of a system, for the saved pair of cfgName (a name
    // ending in "_s.cfg", the table beside it ending in "_s.dta"; any other
    // name is left alone): what saves of the pair that were cut off (a
    // kill, a power cut) left is removed, and a pair left half replaced (the
    // table in place, the configuration saved with it beside the older one)
    // is made whole. Logs and returns what it did. The start tidies the
    // pair it is to read before reading it, and its own system's pair.
    static std::vector<std::string> TidySavedPair(const std::string& cfgName);
    // The first step of the saved table: the latest first stored step of
    // the applications, 0 when there is none.
    int FirstSavedStep();
    // Lines 1 to 5 of a table: the time line, the column lines, an empty line.
    void DataLogHeader(std::ostream& out);
    // The row of the current step N.
    void DataLogRow(std::ostream& out);
    // At initialisation and reload: the first digit without a ".dta" file,
    // else the digit of the oldest one, is the next to be opened. A system
    // that changed its name gives up the data-log names of the old one.
    void ChooseDataLogSlot();
    // Once per step (and on a remote display after each step message):
    // opens, writes, closes and rotates the data-log pair as "DebugOn=" bit
    // 0 and "DebugNR=" say; returns the new remembered "DebugOn=".
    int DataLog();
    // The file names of a data-log pair (digit 0 to 9): the data-log stem,
    // "_", the digit and the extension. The stem is the system name; while
    // another program writes the data logs of that name, the first free of
    // the name followed by "_2", "_3", ... (chosen when a pair is first
    // opened, and kept for as long as the system runs under that name).
    std::string DataLogName(int digit, const char* extension) const;

    // ---- Run control and system commands (applcommand.cpp). On a remote
    // display both send the code to the master as "CMND" instead.
    // 16 run, 32 stop, 48/64/80 one, ten, a hundred steps more, 96 stop and
    // run the applications once, 112 tutors on, 128 events on, 144 both off.
    void RunControl(int code);
    // 1 save the state; 2 write the documentation; 4, 5, 6 and 8 set the
    // "DebugOn=" bits 4, 2, 1 and 8; 7 clears the highest set of 4, 2 and 1
    // (all bits when none is set); 9 closes the system at the scheduler's
    // next pass; other codes log "HELLO". Bit 0x1000 makes a remote display
    // carry the command out itself.
    void SysCommand(int code);

    // ---- HTML documentation (htmldoc.cpp).
    // Stores the directory (ending with a separator, or empty for the
    // working directory) and writes every page under its "adoc" folder.
    void WriteDocTo(const char* dir);
    // The system page, then the pages of the tree.
    int Doc(int level) override;

signals:
    // The step number N, emitted once per step after the applications have
    // computed and before the outputs are written.
    void signalStep(int n);

public:
    // ---- The seven lists, children of the root in this order.
    node* procs;  // "Procs": process connections
    node* appls;  // "Appls": applications
    node* evnts;  // "Evnts": events and tutors
    node* xmsgs;  // "Xmsgs": link objects
    node* draws;  // "Draws": legacy schematic objects
    node* mssgs;  // "Mssgs": message boxes
    node* fluid;  // "Fluid": kept empty

    // ---- Parameters ("System:" keywords; PlotMax and the texts are in grph
    // and cell).
    int LogOn = 0;
    int N = 0;
    int Nmax = 0;
    float Nsecs = 10.0f;
    bffr dT; // history of Dsec
    int Nhist = 10;
    int Npred = 10;
    int Nmodl = 80;
    int Nxupd = 1;
    int Xon = 1;
    int TutorOn = -1; // ON 1, OFF 0, NONE -1
    int EventOn = -1; // ON 1, OFF 0, NONE -1
    int ClipOn = 0;
    int ChngLogOn = 1;
    int WdwDx = 600;
    int WdwDy = 600;
    int Xline = 0;
    float Xback = 0.5f;
    std::vector<std::string> Grps; // display group names, at most 16
    std::vector<std::string> xvrMnuIds; // "XvrMnuIds=", at most 16
    int GrpLock = 0;
    int Xgroup = 1;
    int MaxLogon = UserLevel::ROOT;
    // Passwords: at most 8 characters; the save files write them, nothing
    // else does (never listed, logged or sent).
    static constexpr int PwdSize = 9;
    char RootPwd[PwdSize] = {0};
    char MngrPwd[PwdSize] = {0};
    char OperPwd[PwdSize] = {0};
    char UserPwd[PwdSize] = {0};
    int Terr = 0;
    float Dsec = 0.0f;
    int DebugNR = 1000;
    int DebugOn = 0;
    int DebugON = 0;
    int RunOn = 1;
    int Zname = 225;
    int Zhilo = 275;
    int Zstate = 225;
    int Zopen = 225;
    int Zfont = 275;
    int Zline = 275;
    int FontSize = -1;
    int InitialGroup = -1;
    int MinXPos = 0;
    int MinYPos = 0;
    int MaxXPos = 0;
    int MaxYPos = 0;

    // ---- Run-time state.
    TcipLink* masterLink = nullptr; // set by the TCP/IP master's constructor
    TcipLink* remoteLink = nullptr; // set by the remote side; this is then a remote display
    // The master waits for lagging peers before each step: set when the
    // process simulator runs as the plant, cleared by a peer engine's
    // TcipProc and by a plant-connected OPC client; off otherwise.
    int waitPeers = 0;
    // The "TCIP" or "TCiP" link message (header and payload, NUL-ended)
    // while the process connections take its values; null otherwise.
    const char* tcipMessage = nullptr;
    int blockFlag = 0;      // holds the step counter (set by a blocking application)
    // The last step call was held back for lagging peers (the master link's
    // HoldStep): no step was made, and the scheduler tries it again.
    bool stepDeferred = false;
    int redrawFlag = 1;     // forms redraw
    int lastSignalled = -1; // last N announced by signalStep
    long long stampSec = 0; // last wall-clock stamp
    int stampMsec = 0;
    int eventCount = 0;     // steps counted while "EventOn=" is ON
    // Data log: the digit last opened (the next pair takes the one after),
    // rows written into the open pair, its streams, and "DebugOn=" as the
    // previous step left it (bit 0 cleared when the pair is full).
    int logSlot = 0;
    int logRows = 0;
    std::unique_ptr<std::ofstream> dtaLog;
    std::unique_ptr<std::ofstream> cfgLog;
    int lastDebugOn = 0;
    std::string docDir;     // documentation directory (ends with a separator)
    unsigned char VopcSchedBytes[3] = {0, 0, 0}; // active scheduler, paced by tag, run now
    std::vector<node*> drawList; // objects of the shown plot groups
    int drawCount = 0;           // shown objects counted by the collection
    uint32_t hiddenGroups = 0;   // plot groups cleared from every mask by the collection
    int drawColumns = 1;         // grid of the collected objects
    int drawRows = 1;

private:
    void Initialise(int flags);
    // The steps of Initialise, in its order.
    void ResetSettings(bool init);
    void EmptyLists(bool init);
    void ReadConfiguration(bool init, const char* cnfgName, std::vector<std::string>& problems);
    bool YieldsSystem(bool init, const std::string& file, const std::vector<std::string>& problems);
    void SettleNameAndFiles(bool init, const std::string& file, std::vector<std::string>& problems);
    void OpenMessageBoxes(int flags, const std::vector<std::string>& problems);
    void DefaultEventsAndLengths();
    void StartConnectionsAndApplications(int flags);
    static bool StartedWithinBound(const CnfgBudgetScope& budget, const std::string& file);
    void InitialiseMenus(bool init);
    void StepBackBeforeFirstStep();
    // Clears the configuration name of this system's entry in the system
    // table (and in the record of the running call): the scheduler deletes
    // the system on its next pass, or right after the call that cleared it.
    void LeaveSystemTable();
    void Step();
    void MessagePass();
    void StartChngLog();
    // Chooses the change log and locks it for as long as the system runs:
    // the name's file, or the first free one after it while others hold
    // it; with truncate the file of the run before is kept under a dated
    // name. Returns whether the file is to be written afresh (false when
    // the old one could not be kept and is appended to).
    bool ClaimChngLog(bool truncate);
    // Moves the change log of the run before to its dated name; false when
    // it is there and cannot be moved.
    bool KeepOldChngLog(const std::string& file);
    // Locks the data-log table of logSlot, first claiming a data-log stem
    // when the system holds none; false (reported) when no stem is free.
    bool ClaimDataLogSlot();
    // Chooses the first data-log stem no other program or system holds a
    // table of, and the slot to open under it; false (reported) when every
    // name is taken.
    bool ClaimDataLogStem();
    // Gives up the stem and the locks on its tables.
    void ReleaseDataLogStem();
    // The digit the next pair of a stem takes: the first of 1, ..., 9, 0
    // without a table, else the one with the oldest table.
    static int FreeOrOldestDataLogDigit(const std::string& stem);
    // A log file whose lock could not be taken (Unlocked) is written
    // without one: gives up what lock held and says so.
    static void WriteWithoutLock(FileLock& lock, const char* what, const std::string& file);
    void CloseDataLog();
    bool DataLogHealthy();
    // Writes the row of step N into the open table, whole or not at all;
    // false (reported once) when the table cannot take it.
    bool WriteDataLogRow();
    bool HasPassword() const;
    void DeleteLists(bool positionalOnly);
    // Whether every list of the root and the display groups are empty.
    bool MadeNothing() const;
    void AddDefaultMessageBox();
    // Gives the system a name no other initialised system of the process
    // has (the name with "_2", "_3", ...); the text to post when it had to,
    // else empty.
    std::string TakeUniqueName();
    int ClampLevel(int level) const;
    void SetTextByUpdate(const char* key, const char* text);
    // "PlotMax=": a member update at or below 0 is refused, with the reason
    // logged.
    void ParmSystemPlotMax();
    // Declarations of the secrets: read through scratch buffers that are
    // wiped; the log-on entries are kept only as digests.
    void ParmPassword(int use, const char* key, char* pwd, int index);
    // The password of ROOT, MNGR, OPER, USER (index 0 to 3) as the
    // configuration for a display carries it (sendVerifiers), and the
    // taking of that text on a display.
    std::string VerifierText(int index) const;
    void TakeVerifier(int index, const std::string& text);
    void ParmLogOnEntry(const char* key, int index);
    void ParmGroupNames(int use, const char* key, std::vector<std::string>* names);
    QByteArray Digest(const char* text) const;
    void ClearSecrets(bool entriesToo);

    LayoutList<DisplayGroup> displayGroups;
    std::unique_ptr<std::ofstream> chngLog;
    bool chngLogFault = false;  // a change-log write error was reported
    FileLock chngLock;          // the change log this system writes
    std::string chngLogFile;    // its name ("": none chosen yet)
    bool chngLogBlocked = false; // every name was taken: no change log
    // The data-log stem ("": none claimed yet), the system name it was
    // claimed under, and a lock on each of its tables this run has opened:
    // they keep the stem this program's until it is given up, so that no
    // other program rotates into a table before this one's rotation comes
    // round to it.
    std::string dtaStem;
    std::string dtaStemOf;
    FileLock dtaLocks[10];
    bool initialised = false;   // read a configuration (its name counts as taken)
    std::string dtaLogName;     // names of the open data-log pair
    std::string cfgLogName;
    bool dataLogFault = false;  // a write error of the open pair was reported
    long long callStartSec = 0;
    int callStartMsec = 0;
    QByteArray secretSalt;
    QByteArray entryDigest[4]; // "Root=", "Mngr=", "Oper=", "User="
    // What a display knows of its master's passwords (ROOT, MNGR, OPER,
    // USER): that the level has one, and its salt and digest when the
    // master sent them.
    struct Verifier {
        bool guarded = false;
        QByteArray salt;
        QByteArray digest;
    };
    Verifier verifiers[4];
    // The verifiers this master sends, with the digest of the password
    // each was derived from (derived again only when it changes).
    struct OwnVerifier {
        QByteArray key;
        QByteArray digest;
    };
    mutable OwnVerifier ownVerifiers[4];
};
