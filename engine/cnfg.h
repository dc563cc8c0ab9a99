// The configuration language: the reader's shared state, the token rules,
// the statement loop, class registration, object headers and macros.
//
// Every configured class takes part through three small functions, which
// CnfgClass (below) makes from the class's keyword, header flags and owner
// list:
//
//   node* Foo::DefKeyword(node* obj)   // CnfgHeader(obj, flags, "Foo:", owner, &Foo::Create)
//   node* Foo::Create()                // new Foo
//   void  Foo::Register()              // static CnfgRegistrar r(&Foo::DefKeyword);
//
// and declares its parameters in Foo::Keywords (parm.h). Registration is an
// explicit call: each library has one function that registers its classes
// (RegisterEngineClasses for this one), and the program and the tests call
// them before reading a configuration.
#pragma once

#include <iosfwd>
#include <string>

class node;
class Macro;

// Bits of the mode word CnfgMode, and the combinations in use.
namespace Cnfg {
constexpr int MatchHeader = 0x1; // headers create objects
constexpr int KeywordDump = 0x2; // write object headers
constexpr int SaveDump = 0x4;    // write headers of objects made from text only
constexpr int Read = 0x8;        // keywords read their values
constexpr int Write = 0x10;      // declarations write their lines or values
constexpr int List = 0x20;       // list into ParmTable and write the listed lines
constexpr int Update = 0x40;     // apply one member update
constexpr int Counts = 0x800;    // ParmCount writes its markers
constexpr int CountsOnly = 0x1000; // vectors show their count only
constexpr int Positional = 0x2000; // state values without keywords
constexpr int Link = 0x4000;       // values exchanged with the peer
constexpr int FromPeer = 0x8000;   // with Update: the update came over the link
// Results left in the mode word by the declarations.
constexpr int UnknownWord = 0x80;
constexpr int ChangeTooLarge = 0x100;
constexpr int Unreadable = 0x200;
constexpr int NotChangeable = 0x400; // a FromPeer update of a parameter not changeable from outside

constexpr int ReadFile = Read | MatchHeader;              // 9
constexpr int ReadPositional = Positional | ReadFile;     // 0x2009
constexpr int ReadObject = Read;                          // 8: one object's keywords
constexpr int ApplyUpdate = Update;                       // 0x40
constexpr int WriteObject = Write;                        // 0x10: no header
constexpr int ChangeLogDump = Write | KeywordDump;        // 18
constexpr int SaveStateDump = Write | SaveDump;           // 20
constexpr int PositionalDump = Positional | SaveStateDump; // 0x2014
constexpr int LinkWrite = Link | Write;                   // 0x4010
constexpr int LinkRead = Link | Read;                     // 0x4008
constexpr int ListCounts = CountsOnly | List;             // 0x1020
constexpr int ListValues = List;                          // 0x20

// Header flags of a class: where its header line is written.
constexpr int HeaderInKeywordDump = 2;
constexpr int HeaderInPositional = 4;

constexpr int TokenSize = 256;     // statement tokens, names, skipped words
constexpr int LongTextSize = 32000; // long texts
// Largest configuration file read (64 MB, as for model files); a larger one
// is refused whole.
constexpr long long MaxFileBytes = 64LL * 1024 * 1024;
// What one configuration may make, from the start of its reading to the
// end of its start (its objects sized, its models built, its controller
// sized), so that a short text (a macro calling another twice, forty deep)
// or a controller of thousands of variables cannot take all the memory.
// Memory bounds both: the growth of the program's resident memory, with
// what the histories and the controller reserve for later counted whole.
// It follows the machine (memroom.h): the room the process's address-space
// limit, its control group's memory limit and the machine's memory leave,
// each less a margin, and never more than a fixed cap. The objects its text
// makes while it is read (every node of the tree, the parts a class makes
// of itself included) are also counted against MaxObjects, so that a few
// lines of macros cannot make millions of them. What its start makes (a
// model's elements, one per pair of a large controller) counts by its
// memory only: the size of a plant is the machine's to limit. A reading
// stops at the statement that passes a limit, a start at the object that
// passes its memory.
constexpr long long MaxObjects = 200000;

// The files the program writes for this reader to read back (the saved and
// logged configurations, the change log) begin with OpeningLine and end
// with ClosingLine; a change log has a closing line after each record.
// Both are comments to a reader of any build. Once a file's opening line
// is read, statements after its last closing line mean that it was cut
// short: ReadCnfg reports it. Files without the opening line are read as
// they always were.
constexpr const char* OpeningLine = "// Complete when it ends with the line: // End of configuration";
constexpr const char* ClosingLine = "// End of configuration";
} // namespace Cnfg

// The shared state, one set for the process.
extern std::istream* CnfgIn;  // the stream being read
extern std::ostream* CnfgOut; // where declarations write
extern int CnfgMode;          // the mode word (Cnfg bits)
extern char CnfgTokenBuf[Cnfg::TokenSize]; // the last statement token
extern char CnfgScratch[Cnfg::TokenSize];  // skipped words, enumeration words, paths
extern node* Macros;          // macros of the file being read; null outside ReadCnfg
extern Macro* MacroStack;     // innermost macro being expanded, null when none

// Reads one token from in into buf (at most capacity-1 characters are kept,
// the rest of the token is read and dropped); returns the last character
// read (the delimiter or the closing double quote), EOF at the end. A token
// cut short by the end of the input while a quote or parenthesis is still
// open leaves the stream failed, so that it is reported and never taken
// for a value.
int CnfgToken(std::istream* in, char* buf, int capacity);
// The same rules, appending the token to text with no length limit.
int CnfgTokenString(std::istream* in, std::string& text);
// Skips blanks and newlines on CnfgIn and expands macro calls found there.
void CnfgSkipBlanks();
// The next character of in without consuming it or changing its state.
int CnfgPeekChar(std::istream* in);
// Skips blanks, tabs and newlines; true when a digit, "+", "-" or "." follows.
bool CnfgNumberFollows(std::istream* in);
// After a value was read from CnfgIn: sets Cnfg::Unreadable when the stream
// failed or the value is followed by anything other than the end, a blank,
// a tab or a newline. Returns whether Cnfg::Unreadable is set.
bool CnfgReadCheck();
// Ends the innermost macro expansion; false when none is running.
bool CnfgEndMacro();

// Reads one blank-delimited word from CnfgIn (stream extraction; quotes are
// part of it), keeping its first capacity-1 characters. False when there is
// no word (the stream is then failed).
bool CnfgReadWord(char* buf, int capacity = Cnfg::TokenSize);
// The same keeping the whole word (object paths have no length limit).
bool CnfgReadWord(std::string& word);
// A few classes have keywords that hold blanks ("Energi  Pris="). Given
// the word just read from in (with the blank or tab that ended it, when the
// reader consumed it), appends the blanks that follow on the same line and
// the next word when that word ends in "=", and leaves in after it; true
// then. Otherwise word and in are left as they were.
bool CnfgJoinKeyword(std::istream* in, std::string& word);
// Reads a number from CnfgIn by stream extraction. A number out of the
// type's range is not stored: it sets Cnfg::Unreadable and leaves the stream
// usable, so that reading goes on; a word that is no number at all leaves
// the stream failed. Returns whether v was set.
bool CnfgReadNumber(int& v);
bool CnfgReadNumber(float& v);
bool CnfgReadNumber(double& v);

// Writes a text so that the token rules read it back unchanged: between
// double quotes (single quotes are characters there), or between single
// quotes when it holds a double quote or a line break. A text that single
// quotes cannot carry (it holds a single quote too, or unbalanced
// parentheses) is written between double quotes with each of its double
// quotes doubled (a line break in it then reads back as a blank).
void CnfgPutText(std::ostream& out, const char* text);

// Class registration. A keyword function takes an object (write modes) or
// none (header matching) and returns the object, the created object or null.
using CnfgKeywordFn = node* (*)(node* obj);
using CnfgFactory = node* (*)();

struct CnfgRegistrar {
    // Puts the keyword function at the head of CnfgFactories.
    explicit CnfgRegistrar(CnfgKeywordFn fn);
    CnfgRegistrar(const CnfgRegistrar&) = delete;
    CnfgRegistrar& operator=(const CnfgRegistrar&) = delete;
    CnfgRegistrar* next;
    CnfgKeywordFn keyword;
};
// Every registered class, the most recently registered first.
extern CnfgRegistrar* CnfgFactories;

// Registers the configuration classes of the engine library. Safe to call
// more than once. Every other library has its own such function.
void RegisterEngineClasses();

// The header worker of every class. Header matching (Cnfg::MatchHeader and
// CnfgTokenBuf equal to keyword): creates the object with factory, appends
// it to owner (the system root itself is re-used, not created), marks it as
// made from configuration text, reads its name and returns it. Dump modes
// (Cnfg::KeywordDump, Cnfg::SaveDump) with an object: writes its header line
// as flags ask (Cnfg::HeaderInKeywordDump, Cnfg::HeaderInPositional), or
// clears Cnfg::Write so that none of its lines are written; returns obj.
// Otherwise null.
node* CnfgHeader(node* obj, int flags, const char* keyword, node* owner, CnfgFactory factory);
// The same for display-layout items, which have no owner list: a match
// creates the item and leaves Cnfg::MatchHeader set.
node* CnfgLayoutHeader(node* obj, int flags, const char* keyword, CnfgFactory factory);

// The keyword triple of a configured class T derived from Base:
//
//   class Foo : public CnfgClass<Foo, Bar> {
//   public:
//       static constexpr const char* Keyword = "Foo:";
//       static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;
//       static node* OwnerList() { return CurSystemList(&Appl::procs); }
//       int Keywords() override;   // DefKeyword(this); then the parameters
//   };
//   Foo::Register();               // in the library's registration function
//
// T gives its keyword (Keyword), where its header line is written
// (HeaderFlags, Cnfg::HeaderIn... bits) and the list a new object is
// appended to (OwnerList(), evaluated at every header call; null refuses
// the header). A family base may give HeaderFlags and OwnerList for all of
// its classes (BaseAppl, BaseProc, BaseModl, Pvr, TcipLink, the
// simulator's unit bases). A class that needs another factory hides Create
// with its own; one whose header does more hides DefKeyword with its own,
// which calls CnfgClass::DefKeyword (Register and Keywords then use it).
// The constructors of Base are inherited: a constructor of T names its
// base as CnfgClass(...).
template <class T, class Base>
class CnfgClass : public Base {
public:
    using Base::Base;
    static node* Create() { return new T; }
    static node* DefKeyword(node* obj)
    {
        return CnfgHeader(obj, T::HeaderFlags, T::Keyword, T::OwnerList(), &T::Create);
    }
    static void Register() { static CnfgRegistrar registrar(&T::DefKeyword); }
};

// Reads statements until the input is exhausted. A non-empty name is a file
// to open; an empty name reads the stream installed in CnfgIn; a null name
// is an error. Modes: Cnfg::ReadFile (9) and Cnfg::ReadPositional (0x2009).
// A file that cannot be opened, is larger than Cnfg::MaxFileBytes or is no
// configuration text (it holds a NUL byte or begins with a UTF-16 or UTF-32
// byte-order mark) is not read, nor is a FIFO, device or folder; a value
// that is no number, or a quote or parenthesis left open, ends the reading
// before the end of the input; a file that promised a closing line
// (Cnfg::OpeningLine) and ends without it was cut short. Each is logged, and
// left in CnfgReadProblem for the system to post once its message boxes
// exist.
void ReadCnfg(const char* name, int mode);
// What kept the last ReadCnfg from reading its whole input ("" when
// nothing did), for example "Configuration plant.cfg read only up to line
// 12: Nhist=".
extern std::string CnfgReadProblem;
// Whether the bound of one configuration stopped the last ReadCnfg, in a
// start whose configuration then does not run (CnfgBudgetScope::WholeOrNot).
extern bool CnfgReadLimited;
// When the last ReadCnfg found no statement in a file it read: why, as in
// "it is empty", "it holds only comments" or "it ends inside its opening
// line"; "" when it found one (or read no file).
extern std::string CnfgReadNoStatement;

// While a configuration is read or started, the memory it took is measured
// against its bound every few objects made (every node) and after every few
// MB that histories reserve (they report it here); while it is read, the
// objects made and gone are also counted against Cnfg::MaxObjects. Outside
// a reading or start they count for nothing.
void CnfgObjectMade();
void CnfgObjectGone(const node* obj);
void CnfgAllocated(long long bytes);

// The bound of one configuration from its reading to the end of its
// start. The system's initialisation holds one around both; a ReadCnfg
// outside one counts against a bound of its own. A reading that passes the
// bound stops there (ReadCnfg reports it); a start that passes it stops
// what it makes, and the system says so and does not run.
class CnfgBudget;
class CnfgBudgetScope {
public:
    // WholeOrNot: a configuration the bound stops does not run (the
    // reader's line says so); Partial: what was read runs.
    enum Outcome { WholeOrNot, Partial };
    explicit CnfgBudgetScope(Outcome outcome);
    ~CnfgBudgetScope();
    CnfgBudgetScope(const CnfgBudgetScope&) = delete;
    CnfgBudgetScope& operator=(const CnfgBudgetScope&) = delete;
    // Why the start (or the reading) went no further: "its start takes more
    // than 1792 MB of memory, what the machine's memory (2048 MB) leaves
    // it", or the reason given to CnfgStopStart or CnfgReserve; "" while
    // nothing stopped it.
    std::string StartStopped() const;

private:
    CnfgBudget* budget_;
    CnfgBudget* outer_;
};
// Whether a bound has stopped the configuration under way (false outside
// one): what makes objects in a loop looks here and stops making them.
bool CnfgStopped();
// Counts bytes that an object of the start is about to reserve (a
// controller's matrices): true when they fit the bound, else the budget is
// passed with "<what> needs about N MB, more than <the room left>", and
// false. Outside a budget always true.
bool CnfgReserve(long long bytes, const std::string& what);
// Stops the start under way with a reason ("ctrl: controller too large to
// size: ..."), which the system's line then gives; false outside a start
// (the caller reports it itself).
bool CnfgStopStart(const std::string& why);
// Reads a configuration held in a text (installed as CnfgIn for the call).
void ReadCnfgText(const std::string& text, int mode);

// Puts another input stream in front of the reader for the lifetime of the
// scope, and gives the reader's shared state back at its end: CnfgIn and the
// running macro expansions always; CnfgMode and CnfgTokenBuf too unless the
// caller reads the outcome of its run from them afterwards (KeepOutcome,
// as a member update does). Every caller that reads from another stream
// goes through this scope.
class CnfgInputScope {
public:
    enum Restore { RestoreAll, KeepOutcome };
    explicit CnfgInputScope(std::istream* in, Restore what = RestoreAll);
    ~CnfgInputScope();
    CnfgInputScope(const CnfgInputScope&) = delete;
    CnfgInputScope& operator=(const CnfgInputScope&) = delete;

private:
    Restore what_;
    std::istream* in_;
    Macro* stack_;
    int mode_;
    char token_[Cnfg::TokenSize];
};

// Installs an output stream as CnfgOut and the mode word for the lifetime of
// the scope, and puts both back at its end.
class CnfgOutputScope {
public:
    CnfgOutputScope(std::ostream* out, int mode);
    ~CnfgOutputScope();
    CnfgOutputScope(const CnfgOutputScope&) = delete;
    CnfgOutputScope& operator=(const CnfgOutputScope&) = delete;

private:
    std::ostream* out_;
    int mode_;
};
