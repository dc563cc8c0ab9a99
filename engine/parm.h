// Parameter declarations: one declaration per parameter, run in every mode.
//
// A class declares each of its parameters once, in its Keywords(), as a
// sequence of declaration calls (node::ParmInt, node::ParmEnum, ... in
// node.h). The mode word CnfgMode (cnfg.h) decides what the declarations do
// when Keywords() runs: match a keyword read from text and read its value,
// write a keyword line, write or read positional state values, exchange
// values with the peer, apply one member update, or list the parameter for
// the operator interface (ParmTable).
//
//   int Pump::Keywords()
//   {
//       DefKeyword(this);     // header: CnfgHeader(...)
//       cell::Keywords();     // the base classes' declarations
//       ParmInt(ParmUse::ReadWrite, ParmAttr::State, 0x8c, "Nstep=", &Nstep);
//       ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "Auto=", &Auto, "ON", 1, "OFF", 0);
//       ParmHist(ParmUse::ReadWrite, 0x500, 0xaf, "High", &High, "On=", 1, "Off=", 0, MaxChg);
//       return 0;
//   }
//
// Arguments of every declaration: use bits (ParmUse), attribute bits
// (ParmAttr), access mask (low nibble: user levels that may see the value,
// high nibble: levels that may change it; 0 in the low nibble: never
// listed), the keyword (ending in "=", a stem for histories), the address of
// the value, and the extras of the type.
#pragma once

#include <string>

class node;

// Use bits.
namespace ParmUse {
constexpr int Read = 0x1;   // matched when a file is read
constexpr int Write = 0x4;  // written in keyword dumps
constexpr int First = 0x10; // first call of an enumeration declared in several
constexpr int Last = 0x20;  // last call of it
constexpr int Both = First | Last; // any other declaration
constexpr int NoEffect = 0x2; // set in the use word of some declarations, tested by none

constexpr int ListOnly = Both;                 // 48: neither read nor written
constexpr int ReadOnly = Both | Read;          // 49: read, not written
constexpr int WriteOnly = Both | Write;        // 52: written, not read
constexpr int ReadWrite = Both | Read | Write; // 53
} // namespace ParmUse

// Attribute bits.
namespace ParmAttr {
constexpr int State = 0x100;   // positional state value (saved state, initial data)
constexpr int Relay = 0x200;   // with State: updates from a remote display go to the others
constexpr int Send = 0x400;    // sent to the peer; skipped on reads while ParmLinkHold is set
constexpr int Receive = 0x800; // received from the peer
constexpr int Secret = 0x1000; // a password or log-on entry: its value is never logged
// A history whose samples that are off follow a computed value (a manual
// move follows the measurement until it is switched on): the link carries
// those as it carries the values a display only shows (ParmLinkWhole).
constexpr int Follows = 0x2000;
// A value the program computes at every step though some user level may
// also set it (a simulated flow): the link carries it as it carries a
// measurement, with 5 digits (ParmLinkWhole).
constexpr int Computed = 0x4000;
} // namespace ParmAttr

// Value types carried in bits 8-15 of the access argument (set by the
// exchangers themselves) and the marks that ParmAccess adds.
namespace ParmType {
constexpr int Int = 0x100;
constexpr int Float = 0x200;
constexpr int Buffer = 0x400;
constexpr int Mask = 0x700;
constexpr int Visible = 0x1000;   // the logged-on level may see it
constexpr int Changeable = 0x2000; // the logged-on level may change it
constexpr int Sent = 0x4000;      // sent to the peer
constexpr int Relayed = 0xc000;   // a state value relayed to remote displays
constexpr int Secret = 0x10000;   // the value is a secret (ParmAttr::Secret)
} // namespace ParmType

// What node::Parm tells a declaration to do.
enum ParmResult {
    ParmNothing = 0,
    ParmPutPositional = 1,  // write " value"
    ParmGetPositional = 2,  // read the value
    ParmDropPositional = 3, // read and drop it (link read while held)
    ParmPutLine = 4,        // write the keyword line (or the listing line)
    ParmGetKeyword = 5,     // the keyword matched: read and store the value
    ParmSkipKeyword = 6,    // matched a declaration that is not readable: drop the value
};

// The listing of one object's parameters: entry i describes line i of the
// listing.
struct ParmEntry {
    std::string keyword;
    int access = 0; // ParmAccess word
    void* value = nullptr;
};
struct ParmTableType {
    static constexpr int Capacity = 499;
    ParmEntry entry[Capacity];
    int count = 0;
};
// The first entry's access word also receives the access word of the
// declaration last matched in read or update mode.
extern ParmTableType ParmTable;

// Set by the link reader while a peer's values of attribute Send are to be
// read and dropped.
extern int ParmLinkHold;
// Set while a link dump is written again because it did not fit the link's
// message limit with the settings whole: every real then goes with the
// link's ordinary 5 digits (ParmLinkWhole is false).
extern bool ParmLinkShort;

// The access word of a declaration for the logged-on level (CurLogOn).
int ParmAccess(int access, int attr);

// Writes the whole system in a dump mode (Cnfg::ChangeLogDump,
// Cnfg::SaveStateDump, Cnfg::PositionalDump, ...) to out: the root's
// KeywordsTree. CnfgOut is given back afterwards.
void WriteCnfg(std::ostream* out, int mode, node* root);
void WriteCnfg(std::ostream* out, int mode); // the current system's root
// The same for a file that is read back as a configuration (saved state,
// data-log configuration, change log): the dump between the opening and the
// closing line (Cnfg::OpeningLine), so that a copy cut short is told.
void WriteCnfgFile(std::ostream* out, int mode, node* root);

// Runs obj's Keywords in a listing mode (Cnfg::ListCounts or
// Cnfg::ListValues) with an empty ParmTable; returns the listing text.
std::string ListParams(node* obj, int mode);

// The words a declaration logs (between "** " and " **") when it refuses a
// value; a form that knows the rule refuses an entry with the same words
// before sending it.
// An integer outside lo..hi ("must be at least lo" when hi is INT_MAX).
std::string ParmRangeRefusal(const char* key, long long value, const char* name, long long lo, long long hi);
// Whether a member update may move a limit, set point or ideal value from
// current to value under the change limit ("MaxChg="; negative: no limit,
// 0: no change): at most limit away, both ends included. The histories and
// the limit keep single precision, so the rounding of the three stored
// numbers is allowed for (96.3 to 96.2 under 0.1 is allowed, 96.19 is not).
// The change dialogs ask the same before they send.
bool ParmChangeAllowed(double current, double value, double limit);
// The numbers of these words are those compared, written so that each
// reads back as itself (RealText, or FloatText for values kept in single
// precision): "1234567.8", never a rounding that reads as another number.
// A real value outside lo..hi ("UserMeas= 101 of Lab out of range 90 to
// 100, not changed").
std::string ParmRealRangeRefusal(const char* key, double value, const char* name, double lo, double hi);
// A bound that must keep its relation ("below", "at most", ...) to another
// one ("PlotMin= 100 of T1 must be below PlotMax= 99, not changed"), or to a
// number when otherKey is null ("PlotMax= 0 of plant must be above 0, not
// changed"). The float form is for values kept in single precision.
std::string ParmOrderRefusal(const char* key, double value, const char* name, const char* relation,
                             const char* otherKey, double other);
std::string ParmOrderRefusal(const char* key, float value, const char* name, const char* relation,
                             const char* otherKey, float other);
// The words for a value that is not allowed (the three numbers as single
// precision keeps them, at least seven digits).
std::string ParmChangeRefusal(const char* key, double value, double current, double limit, const char* name);

// Writes real values as the configuration files hold them: values that are
// not finite become plus or minus 3.4028235e38 (NaN the lower bound), the
// way a history ring reads them, so that a dump stays readable.
double CnfgFinite(double v);
double CnfgLimited(double v); // also limited to plus or minus 3.4028235e38
// The text of a real value in a dump or a link message: 5 significant
// digits, or as many more as it takes to read back as the value kept (a
// float's for a value held in single precision), so that a saved file, a
// change log's header and the settings a remote display receives
// (ParmLinkWhole) hold the number itself. Files written with 5 digits read
// as before. leastDigits: the stream's precision where a declaration
// writes with it.
std::string ParmRealText(double v, bool single, int leastDigits = 5);
// Whether the positional dumps of the link (INIT, the per-step CALC) carry
// a real value of a declaration whole (ParmRealText) rather than with the
// stream's 5 digits: a value some user level may change or a setting relayed
// among the displays (limits, set points, input ranges, tuning), which a
// display shows in its fields, judges entries against and hands back. What
// a display only shows (measurements, values computed at every step,
// ParmAttr::Computed) keeps 5 digits, so that a system's messages keep their
// size under the link's limit; so does everything while ParmLinkShort is
// set.
bool ParmLinkWhole(int attr, int access);
