// The OPC variable links: each binds one engine variable to items of the
// server of its parent VopcProc. A link stands in the configuration right
// after its "VopcProc:" block and becomes the connection's child; the
// connection binds it to the variable of its own name and then drives it
// through Calc: 0x1 connects its items (names derived from a base name and
// the site's suffix where they are not configured, every added item on the
// connection listing), 0x80 takes this step's group read into the
// variable, 0x40 writes the variable's results into the connection's
// write table. Every pass does nothing without a bound variable.
//
//   VopcProc: plant
//   Site= BREKKVIK
//   VopcCvr: TI101              (binds the Cvr TI101; items TI101.Value, ...)
//   Scale= 1.8
//   Offset= 32
//   VopcTvr: FI200
//   MeasTag= "FIC200.PV"        (a configured name is used at every site)
//
// Derived names are stored back into the keywords, so a configuration
// saved after connection connects the same items without deriving them.
// A link writes the plant's values into its variable directly (not as
// member updates): they are measurements, not changes of the system.
#pragma once

#include "opcda.h"
#include "bffr.h"
#include "episodelog.h"
#include "pvr.h"
#include "vopctag.h"

#include <climits>
#include <map>
#include <string>

class Mvr;
class SampleTvr;
class VopcProc;
class Xvr;

// What the links share: the site's suffix rules, the connection listing
// lines and the read of a measurement with its quality.
class VopcLink : public Pvr {
public:
    // The common passes: 0x1, 0x80 and 0x40 in that order, each only with
    // a bound variable and a parent connection.
    int Calc(int flags) override;

protected:
    explicit VopcLink(KindWord kindBits);

    virtual void ConnectPass() {}
    virtual void ReadPass() {}
    virtual void WritePass() {}

    // The parent connection (set while a pass runs).
    VopcProc& Proc() const { return *proc_; }
    int Site() const;
    // The connection's application is an MPC application.
    bool UnderMpc() const;
    // ... a PRBS application.
    bool UnderPrbs() const;
    // ... either: the applications whose links write to the plant.
    bool UnderMpcOrPrbs() const { return UnderMpc() || UnderPrbs(); }

    // An empty line and "Connecting <kind>:  <name>" on the listing.
    void ConnectLine(const char* kind);
    // The configured base tag's name, else the object name.
    std::string BaseFrom(const VopcTag& baseTag);
    // The start of a link's connection: the "Connecting" line, the base
    // name (from the base tag) and the identity check of the link's
    // identity item (idTag, or base + idSuffix).
    std::string ConnectBase(const char* kind, const VopcTag& baseTag, std::string& idTag, const char* idSuffix);

    // The rules by which an item role is connected. Each names an
    // unconfigured tag base + suffix, writes the label and adds the item.
    // Always: named and added.
    bool AddAlways(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int write,
                   int optional = 0);
    // Suffix rule: only where the site's suffix is not ".NotUsed".
    bool AddBySuffix(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int write,
                     int optional = 0);
    // Optional rule: where the name is configured or the suffix is not
    // ".NotUsed"; otherwise left out silently.
    bool AddOptional(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int write,
                     int optional = 0);
    // A not-valid item under the suffix rule; where the site has none the
    // listing says so and the tag is marked not connected.
    bool AddNotValid(VopcTag& tag, const std::string& base, const char* suffix, const char* label,
                     int optional = 0);
    // The listing's note for an optional not-valid item that VINTERBERG
    // could not add: the variable then takes the measurement's quality.
    void NoteMissingValidation(bool added, const char* what) const;
    // A text item named from a text member (an empty member: fallback,
    // kept in it); the tag takes the name.
    static void NameFromText(VopcTag& tag, std::string& text, const std::string& fallback);

    // The not-valid override: status 0 when a connected not-valid item
    // updates with a value that says not valid (VINTERBERG: a good flag,
    // 0 or, with goodAboveHalf, not above 0.5; elsewhere not 0).
    int NotValidStatus(VopcTag& notValid, int status, bool goodAboveHalf);
    // Stores a sample into the variable's measurement.
    void StoreSample(double value, int status);
    // A read that gave no value: logged, and the value of step N - 1 is
    // stored as bad.
    void StoreFailedRead();
    // The measurement sample of step N - 1.
    smpl PreviousMeas() const;
    // Nothing written to item, why ("estimate not GOOD"): said in the log
    // once per run of such steps, at most EpisodeLog::PerHour times an
    // hour; detail ends the line.
    void SayWithheld(const char* what, const char* item, const std::string& detail = std::string());
    // A station item that the variable takes only from a GOOD read (a
    // limit, a wind-up flag, an ideal value, a rate limit, a set point
    // given by the plant): true when the item is connected and this step's
    // read gave a value of GOOD quality. A connected item read otherwise
    // (bad or uncertain quality, a text or no number, a failed read) gives
    // false: the variable keeps what it took last, and the log says so
    // once per run of such steps (what names the item's role, "high
    // limit"; writtenBack, when connected, is the item that is not written
    // either while it lasts; heldReads, when above 0, says that the last
    // good value is held for that many reads, not kept).
    bool StationItemGood(VopcTag& tag, const char* what, const VopcTag* writtenBack = nullptr, int heldReads = 0);

private:
    VopcProc* proc_ = nullptr;
    EpisodeLog failedReads_; // the "Read failed" lines
    EpisodeLog withheld_;    // SayWithheld's
    // Per station item: its log budget and its last GOOD value.
    struct StationItem {
        EpisodeLog log;
        bool hasGood = false;
        double lastGood = 0.0;
        std::string lastGoodText;
    };
    std::map<const VopcTag*, StationItem> stationItems_;
};

// A controlled variable: its measurement (scaled) with the quality
// messages and the drop to TRACKING, at VINTERBERG the plant's set point,
// limits and in-use switch; under an MPC application its limits, set point
// and activity written back (in engineering units).
class VopcCvr : public CnfgClass<VopcCvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcCvr:";

    VopcCvr();
    int Keywords() override;

    VopcTag CvrTag, MeasTag, SpTag, CvLowTag, CvHighTag, CvSetpointTag, NotValidTag, CvSwitchTag, CvActiveTag, LoTag,
        HiTag;
    std::string IdTag;
    double Scale = 1.0;
    double Offset = 0.0;
    // Whether this step read the plant's set point and limits GOOD
    // (VINTERBERG); the items written back are left alone otherwise.
    unsigned char SpReadGood = 0, HiReadGood = 0, LoReadGood = 0;

protected:
    void ConnectPass() override;
    void ReadPass() override;
    void WritePass() override;
};

// A trend variable: the scaled value of one item.
class VopcTvr : public CnfgClass<VopcTvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcTvr:";

    VopcTvr();
    int Keywords() override;

    VopcTag TvrTag, MeasTag, NotValidTag;
    double Scale = 1.0;
    double Offset = 0.0;

protected:
    void ConnectPass() override;
    void ReadPass() override;
};

// A trend variable holding the age in steps of an item's value, from the
// item's time stamp.
class VopcTimeTvr : public CnfgClass<VopcTimeTvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcTimeTvr:";

    VopcTimeTvr();
    int Keywords() override;

    std::string MeasName; // "MeasTag="
    VopcTag MeasTag;      // the item, named from MeasName
    VopcTag NotValidTag;

protected:
    void ConnectPass() override;
    void ReadPass() override;
};

// A trend variable that is 1 while a text item matches "CompareText=" and
// 0 otherwise. A text longer than the compare text matches on its start,
// one of the same length when equal, a shorter one when it equals the
// compare text without its trailing blanks.
class VopcTextTvr : public CnfgClass<VopcTextTvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcTextTvr:";

    VopcTextTvr();
    int Keywords() override;

    // Whether a text read matches a compare text by those rules.
    static bool Matches(const std::string& text, const std::string& compare);

    std::string MeasName;    // "MeasTag="
    std::string CompareText; // "CompareText="
    VopcTag MeasTag;         // the text item

protected:
    void ConnectPass() override;
    void ReadPass() override;
};

// A two-way variable: its measurement read with the count of bad reads,
// its model value written back with a model-valid flag.
class VopcSvr : public CnfgClass<VopcSvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcSvr:";

    VopcSvr();
    int Keywords() override;

    std::string BaseName, MeasName, NotValidName, IdTag, ModelName, ModelValidName;
    VopcTag MeasTag, NotValidTag, ModelTag, ModelValidTag;

protected:
    void ConnectPass() override;
    void ReadPass() override;
    void WritePass() override;
};

// A manipulated variable: one controller station. It reads the station's
// set point (the measurement), process value, limits, wind-up and mode, and
// under an MPC or PRBS application takes the station into computer control
// and back, and writes the controller's move limited to what the station
// can take this step.
class VopcMvr : public CnfgClass<VopcMvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcMvr:";

    VopcMvr();
    int Keywords() override;

    // Reads the station's mode items and sets StationMode (0 not in
    // automatic or not found, 1 automatic, 2 cascade or ratio, 3 computer);
    // 1 when a mode was found, 0 when it failed. An item not read GOOD
    // counts as a read that failed and keeps its last good value, for at
    // most SetpointHoldSteps steps in a row (ModeGoodNow, ModeOut below).
    int GetMode();

    // How a planned set point is limited before it is written.
    enum class ClampRule { Mpc, MpcWithLimits, Prbs };
    // Limits the planned value p around the station's set point m by the
    // largest moves up u and down w (both taken by their size); with
    // MpcWithLimits also by the variable's high and low limits, and Prbs
    // allows u + w either way. Where the window is empty the lower bound
    // wins.
    static double ClampSetpoint(double p, double m, double u, double w, ClampRule rule, double high = 0.0,
                                double low = 0.0);

    VopcTag MvrTag, MeasTag, PVTag, NotValidTag, SpCalcTag, HiTag, LoTag, IvTag, MvLowTag, MvHighTag, MvIvTag,
        MaxUpTag, MaxDownTag, AutoTag, WhiTag, WloTag, CompTag, CaraTag, TrakTag, ToCompTag, ToLocalTag, MvActiveTag;
    std::string IdTag;
    short StationMode = -1;
    int ToLocalRequested = 0;
    double Scale = 1.0;
    double Offset = 0.0;
    // Whether this step's set point was read GOOD. In a step where it was
    // not (bad or uncertain quality, no number, a failed read) nothing is
    // written to the station's set point: what the station holds is not
    // known, and the operator may have changed it. The log says so once
    // per run of such steps.
    unsigned char SetpointGoodNow = 0;
    // Under an MPC application a set point not read GOOD after a GOOD one
    // holds the variable at the set point the station is known to hold
    // (LastGoodSetpoint: the last GOOD read, or the set point written to the
    // station after it; stored as good for the controller and marked
    // SmplBit::Held, which the plots and the data log show as not good) for
    // up to SetpointHoldSteps reads in a row, so that a set point whose
    // quality flickers does not take the variable out of the controller's
    // problem and back; the controller does not move it in such a step
    // (Mvr::HeldStep). The next read in a row that is not GOOD stores it
    // bad: the variable is FAILED until a GOOD read, and the operator is
    // told once.
    static constexpr int SetpointHoldSteps = 3;
    unsigned char SetpointHeld = 0;
    double LastGoodSetpoint = 0.0;
    unsigned char HasGoodSetpoint = 0;
    // Reads in a row not GOOD; a value the item bridged with its last good
    // one (VELMAR_CP, SITENONE) counts too.
    int SetpointBadRun = 0;
    // The message that the variable is out asks the operator to act; it
    // stays in the message box until the set point is read GOOD again.
    unsigned char SetpointOutPosted = 0;

    // The station's mode items (automatic, computer level, cascade or
    // ratio, tracking; at VINTERBERG the mode text) count only when read
    // GOOD. In a step where one is not (ModeGoodNow 0) the station's mode
    // is what the last GOOD reads gave, for up to SetpointHoldSteps steps
    // in a row: the variable stays where it is, the controller does not
    // move it (Mvr::HeldStep), and nothing goes to the station's set point
    // nor asks the station to or from computer control. After that, or at
    // once when the mode was never read GOOD, the variable is out
    // (ModeOut): StationMode 0, "CtrlExtrnl=" OFF, its "Mode=" left as the
    // operator set it, nothing written to the station; the log and a
    // message that asks the operator to act say so once. When every mode
    // item reads GOOD again the message ends and the station's mode decides
    // as before: a station that left computer control meanwhile lowers the
    // variable as it would have then.
    unsigned char ModeGoodNow = 1;
    int ModeBadRun = 0;
    unsigned char HasGoodMode = 0;
    unsigned char ModeOut = 0;

    // A station's limit tightens the variable's own limit, the operator's,
    // and never replaces it (outside VINTERBERG, where the plant gives the
    // limit): each step the variable's limit is the tighter of the
    // operator's limit and the station's last GOOD limit. The link stores
    // that limit with Mvr::StationLimitMark in the sample's further word
    // and keeps the operator's in the variable (Mvr::OwnHigh, OwnLow),
    // which a saved configuration writes; a sample without the mark was
    // set by someone else (a member update, a saved state), and that is
    // the operator's limit from then on.
    struct StationLimit {
        bool known = false;   // a GOOD read of the station's limit was taken
        double station = 0.0; // the station's last GOOD limit (scaled)
    };
    StationLimit HighLimit, LowLimit;

protected:
    void ConnectPass() override;
    void ReadPass() override;
    void WritePass() override;

private:
    void ReadSetpoint(Mvr* mvr, int n);
    std::string SetpointOutText();
    std::string ModeOutText();
    // Keeps the set point item out of this step's writes, and says why.
    void WithholdSetpoint();
    // The hold and the out of the station's mode after a read of its mode
    // items (bad: the items not read GOOD, "" when all were); true when the
    // variable is out.
    bool ModeOutAfter(const std::string& bad);
    // The variable's "CtrlExtrnl=" and "Mode=" from the station's mode.
    void TakeStationMode(Mvr& mvr);
    int modeBadStep_ = INT_MIN; // the last step counted in ModeBadRun
    int externalBeforeOut_ = 0; // "CtrlExtrnl=" when the variable went out
    // The variable's limit at step n from the operator's (own) and the
    // station's (high: the smaller, else the larger).
    void TightenLimit(bffr& limit, smpl& own, const StationLimit& state, bool high, int n);
};

// A measured disturbance: its scaled measurement, at VINTERBERG with the
// plant's in-use switch.
class VopcDvr : public CnfgClass<VopcDvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcDvr:";

    VopcDvr();
    int Keywords() override;

    VopcTag DvrTag, MeasTag, NotValidTag, DvSwitchTag;
    std::string IdTag;
    double Scale = 1.0;
    double Offset = 0.0;

protected:
    void ConnectPass() override;
    void ReadPass() override;
};

// An estimate written to the plant every step (unscaled) with a not-valid
// flag. An unbound link says so in the log on every call.
class VopcEvr : public CnfgClass<VopcEvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcEvr:";

    VopcEvr();
    int Keywords() override;
    int Calc(int flags) override;

    VopcTag EvrTag, MeasTag, NotValidTag;
    std::string IdTag;

protected:
    void ConnectPass() override;
    void WritePass() override;
};

// An estimate written to the plant only when it changes (by more than
// 1e-6, or in quality), through the connection's change items, with a
// pulse item set on each write. It starts from the plant's value.
class VopcChangeEvr : public CnfgClass<VopcChangeEvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcChangeEvr:";

    VopcChangeEvr();
    int Keywords() override;
    int Calc(int flags) override;

    std::string BaseName, IdTag, MeasName, NotValidName, PPSName;
    OPCHANDLE MeasHandle = 0, NotValidHandle = 0, PulseHandle = 0;
    double LastValue = 0.0;
    int LastGood = 1;
    // The items were not read GOOD at connection: what the plant holds is
    // no value of the estimate's, so the first step after the start-up
    // block writes the estimate whether it changed or not.
    unsigned char FirstWriteDue = 0;

protected:
    void ConnectPass() override;
    void WritePass() override;
};

// An estimate written every step through the asynchronous group, as the
// item's own type takes it (a single-precision float where the server
// names no type); nothing during the start-up block.
class VopcAsyncEvr : public CnfgClass<VopcAsyncEvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcAsyncEvr:";

    VopcAsyncEvr();
    int Keywords() override;
    int Calc(int flags) override;

    std::string MeasName;
    OPCHANDLE ServerHandle = 0;
    VARTYPE ItemType = 0;

protected:
    void ConnectPass() override;
    void WritePass() override;
};

// A lab sample from the asynchronous group: each new value is stored once
// with the step it was taken at (from its age, or at BREKKVIK from a
// sample-time item); a repeated sample is passed over and one older than
// the stored sample refused. Bound to a plain trend variable it stores each
// new value as it comes. Only BREKKVIK, VINTERBERG_IP21 and the simulated
// sites deliver samples; elsewhere the connection listing says so.
class VopcSampleTvr : public CnfgClass<VopcSampleTvr, VopcLink> {
public:
    static constexpr const char* Keyword = "VopcSampleTvr:";

    VopcSampleTvr();
    int Keywords() override;

    std::string MeasName, SampleTimeName;
    OPCHANDLE ValueHandle = 0, TimeHandle = 0;
    unsigned char FirstUpdate = 1;
    unsigned char NewData = 0;
    int Age = 0;
    double Value = 0.0;
    int Quality = 0;
    SampleTvr* Sample = nullptr;

protected:
    void ConnectPass() override;
    void ReadPass() override;

private:
    bool valueAdded_ = false, timeAdded_ = false;
};

// Registers the eleven link classes with the configuration reader.
void RegisterVopcLinks();
