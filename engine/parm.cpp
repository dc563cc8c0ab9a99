/*
 * Exchanges the values an object declares with configuration streams, the link and listings. Each
 * typed exchanger asks Dispatch, through Parm or ParmText, what the current pass wants; Dispatch
 * answers from the shared CnfgMode, the streams and the token in CnfgTokenBuf with one action
 * code, which the exchanger then carries out. Mode 0 means the keyword has been served, so the
 * exchangers called after it return at once, while an error bit left in the mode makes Dispatch
 * answer ParmNothing. The lookups at the end run a listing pass and pair the line they find with
 * its ParmTable entry.
 */
#include "parm.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "node.h"
#include "parmio.h"
#include "realtext.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <type_traits>

// Filled by Dispatch during a listing pass and emptied by ListParams. Entry 0 also receives the
// access word of each keyword matched while reading, so a table left by an earlier listing does
// not outlive the next read.
ParmTableType ParmTable;
// While nonzero, incoming link values of parameters marked Send are read and thrown away, which
// leaves the local values as they are.
int ParmLinkHold = 0;
// Makes ParmLinkWhole refuse full digits for every real number written to the link.
bool ParmLinkShort = false;

std::string ParmRangeRefusal(const char* key, long long value, const char* name, long long lo, long long hi)
{
    const std::string head = std::string(key ? key : "") + " " + std::to_string(value) + " of " + (name ? name : "");
    // INT_MAX as upper limit means that there is none, so the message names just the lower one:
    // key "N=", value -1 and lo 0 give "N= -1 of X out of range, must be at least 0, not changed".
    if (hi == INT_MAX)
        return head + " out of range, must be at least " + std::to_string(lo) + ", not changed";
    return head + " out of range " + std::to_string(lo) + " to " + std::to_string(hi) + ", not changed";
}

namespace {
// The distance from a single-precision value to the next one away from 0:
// what a typed number may have lost when it was stored.
double FloatStep(float v)
{
    const float a = std::fabs(v);
    // Infinity and NaN have no next value to measure, so they add nothing to the slack.
    if (!std::isfinite(a))
        return 0.0;
    return double(std::nextafter(a, FLT_MAX)) - double(a);
}
} // namespace

bool ParmChangeAllowed(double current, double value, double limit)
{
    const float lim = float(limit);
    // Written as a negation so that a NaN limit, like a negative one, means that changes are not
    // limited.
    if (!(lim >= 0))
        return true;
    const float from = float(current);
    const float kept = float(value);
    // No change allowed: the stored values must be the same (equal typed
    // numbers are stored alike).
    if (lim == 0)
        return kept == from;
    // The three stored numbers are each up to half a step from what was
    // typed: 96.3 and 96.2 are stored 0.1000061 apart and MaxChg= 0.1 as
    // 0.1000000015. A difference within the window and those halves may be
    // the typed numbers' exact edge and is allowed; one step more is not.
    const double slack = 0.5 * (FloatStep(from) + FloatStep(kept) + FloatStep(lim));
    // For 96.3 and 96.2 with a limit of 0.1 the slack is about 0.0000076, so the window reaches
    // 0.1000076 and the stored difference of 0.1000061 passes; one step more, about 0.1000137,
    // does not. A NaN on either side makes the comparison false and so refuses the change.
    return std::fabs(double(from) - double(kept)) <= double(lim) + slack;
}

std::string ParmRealRangeRefusal(const char* key, double value, const char* name, double lo, double hi)
{
    return std::string(key ? key : "") + " " + RealText(value) + " of " + (name ? name : "") + " out of range " +
           RealText(lo) + " to " + RealText(hi) + ", not changed";
}

namespace {
std::string OrderRefusal(const char* key, const std::string& value, const char* name, const char* relation,
                         const char* otherKey, const std::string& other)
{
    // A null or empty otherKey leaves out the second name, and the bound then stands as a bare
    // number: "A= 5 of X must be below 3, not changed".
    const bool named = otherKey && *otherKey;
    return std::string(key ? key : "") + " " + value + " of " + (name ? name : "") + " must be " +
           (relation ? relation : "") + " " + (named ? std::string(otherKey) + " " : std::string()) + other +
           ", not changed";
}
} // namespace

std::string ParmOrderRefusal(const char* key, double value, const char* name, const char* relation,
                             const char* otherKey, double other)
{
    return OrderRefusal(key, RealText(value), name, relation, otherKey, RealText(other));
}

// Kept apart from the double form for the sake of the digits: 0.1 held in single precision and
// widened to double would need 0.10000000149011612 to read back as itself.
std::string ParmOrderRefusal(const char* key, float value, const char* name, const char* relation,
                             const char* otherKey, float other)
{
    return OrderRefusal(key, FloatText(value), name, relation, otherKey, FloatText(other));
}

std::string ParmChangeRefusal(const char* key, double value, double current, double limit, const char* name)
{
    // As the three are kept and compared: in single precision, with at
    // least seven digits, so that a value one step beyond the window's edge
    // never reads as the edge.
    return std::string(key ? key : "") + " " + FloatText(SingleOf(value), 7) + " of " + (name ? name : "") +
           " differs from " + FloatText(SingleOf(current), 7) + " by more than MaxChg= " +
           FloatText(SingleOf(limit), 7) + ", not changed";
}

namespace {
// Whether the running declaration's call of node::Parm added a ParmTable
// entry (so that an optional line that is not written can take it back).
bool lastListed = false;
} // namespace

// ---------------------------------------------------------------------------
// Shared pieces of the exchangers (parmio.h)

void ParmBeginLine(const char* key)
{
    *CnfgOut << std::setw(15) << key << "  ";
}

// Also clears the right alignment that Dispatch switched on for the padded keyword, so it does not
// leak into later output.
void ParmEndLine()
{
    *CnfgOut << '\n';
    CnfgOut->unsetf(std::ios::adjustfield);
}

// Called in place of ParmBeginLine and ParmEndLine when a declaration has nothing to show. An
// entry left without its line would shift the pairing of lines and entries that ParamPtr and
// ParamType rely on. Clearing lastListed keeps a second call from removing another declaration's
// entry.
void ParmNoLine()
{
    if (lastListed) {
        --ParmTable.count;
        lastListed = false;
    }
    if (CnfgOut)
        CnfgOut->unsetf(std::ios::adjustfield);
}

// The word lands in CnfgScratch and overwrites what was there, which matters to code that still
// needs the scratch text, as a chain of ParmEnum calls does.
void ParmSkipWord()
{
    CnfgReadWord(CnfgScratch, sizeof CnfgScratch);
}

// Stops at the first word that is not a number, so a list shorter than most does not swallow the
// keyword that follows it.
void ParmSkipNumbers(int most)
{
    for (int i = 0; i < most && CnfgNumberFollows(CnfgIn); ++i)
        ParmSkipWord();
}

void ParmSkipText()
{
    CnfgToken(CnfgIn, CnfgScratch, sizeof CnfgScratch);
}

// Tests fail() and not the end of input, because a text that is the last thing in the stream has
// still been read.
bool ParmTextRead()
{
    return CnfgIn && !CnfgIn->fail();
}

// Keeps "nan" and "inf" out of the written text. NaN becomes the lowest single-precision value; a
// finite double such as 1e300 passes unchanged.
double CnfgFinite(double v)
{
    if (std::isnan(v))
        return -double(FLT_MAX);
    if (std::isinf(v))
        return v > 0 ? double(FLT_MAX) : -double(FLT_MAX);
    return v;
}

// Narrows finite values too, so 1e300 becomes FLT_MAX. This has to come before a conversion to
// float, which is undefined for a double outside the float range.
double CnfgLimited(double v)
{
    v = CnfgFinite(v);
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return v;
}

// Decides whether a real crosses the link with all its digits. That holds for values some level
// may change and for relayed ones, since the receiver's copy should equal the original; computed
// values go out with 5 digits.
bool ParmLinkWhole(int attr, int access)
{
    if (ParmLinkShort || (attr & ParmAttr::Computed))
        return false;
    return (access & 0xf0) || (attr & ParmAttr::Relay);
}

std::string ParmRealText(double v, bool single, int leastDigits)
{
    // A value held in single precision may have come from anywhere in
    // double (a computed one): its float is what a reader keeps.
    if (single)
        return FloatText(float(CnfgLimited(v)), leastDigits);
    return RealText(v, leastDigits);
}

// Gives a null reference a word of its own, "0", which ParmResolve turns back into null.
const char* ParmPath(node* obj, node* root)
{
    if (!obj)
        return "0";
    if (obj == root)
        return "/"; // read back through node::Find as the root itself
    return obj->Path(root);
}

// The result tells whether the word was understood, not whether an object was found: "0" gives
// true with a null object, an unknown path gives false with null. Without a root just "0" is
// understood.
bool ParmResolve(const char* word, node* root, node** found)
{
    node* n = root ? root->Find(word) : nullptr;
    if (n || std::strcmp(word, "0") == 0) {
        *found = n;
        return true;
    }
    *found = nullptr;
    return false;
}

// ---------------------------------------------------------------------------
// Dispatch

int ParmAccess(int access, int attr)
{
    int word = access;
    // Rights need a bit common to the declaration and the current logon; the low four bits show,
    // the high four change. With access 0x31, a logon of 0x11 may see and change the value, while
    // a logon of 0x02 may do neither.
    const int level = access & CurLogOn() & 0xff;
    if (level & 0x0f)
        word |= ParmType::Visible;
    if (level & 0xf0)
        word |= ParmType::Changeable;
    if (attr & ParmAttr::Send)
        word |= ParmType::Sent;
    if ((attr & (ParmAttr::State | ParmAttr::Relay)) == (ParmAttr::State | ParmAttr::Relay))
        word |= ParmType::Relayed;
    if (attr & ParmAttr::Secret)
        word |= ParmType::Secret;
    return word;
}

namespace {

int Dispatch(int use, int attr, int access, const char* key, void* value, bool listing)
{
    // Reset for each declaration, so that ParmNoLine can take back no entry but the one made by
    // this call.
    lastListed = false;
    const int mode = CnfgMode;
    // A result left by an earlier declaration ends the pass.
    if (mode & (Cnfg::UnknownWord | Cnfg::ChangeTooLarge | Cnfg::Unreadable | Cnfg::NotChangeable))
        return ParmNothing;
    // The tests run from the most special mode to the most general, and the first that applies
    // decides. Link and positional data carry no keywords, so both sides must walk the same
    // declarations in the same order.
    if (mode & Cnfg::Link) {
        if (attr & (ParmAttr::Send | ParmAttr::Receive)) {
            if ((mode & Cnfg::Write) && CnfgOut)
                return ParmPutPositional;
            // A held value is still taken off the stream; skipping the read as well would hand its
            // number to the next declaration.
            if ((mode & Cnfg::Read) && CnfgIn)
                return (ParmLinkHold && (attr & ParmAttr::Send)) ? ParmDropPositional : ParmGetPositional;
        }
        return ParmNothing;
    }
    if (mode & Cnfg::Positional) {
        if (attr & ParmAttr::State) {
            if ((mode & Cnfg::Read) && CnfgIn)
                return ParmGetPositional;
            if ((mode & Cnfg::Write) && CnfgOut)
                return ParmPutPositional;
        }
        return ParmNothing;
    }
    // Update ignores the Read flag of the declaration, so a keyword that a file read would skip
    // can still be set by an update.
    if (((mode & Cnfg::Read) && (use & ParmUse::Read)) || (mode & Cnfg::Update)) {
        if (!key || std::strcmp(CnfgTokenBuf, key) != 0 || !CnfgIn)
            return ParmNothing;
        // Stored before the refusal below, so the access word is there for a refused update too.
        ParmTable.entry[0].access = ParmAccess(access, attr);
        // An update from the link changes only what the declaration lets
        // change from outside: a parameter some user level may change, or
        // one the link itself carries from a remote display (Send, Relay);
        // never a secret.
        if ((mode & Cnfg::Update) && (mode & Cnfg::FromPeer) &&
            ((attr & ParmAttr::Secret) || (!(access & 0xf0) && !(attr & (ParmAttr::Send | ParmAttr::Relay))))) {
            CnfgMode = Cnfg::NotChangeable;
            return ParmNothing;
        }
        CnfgSkipBlanks(); // a macro call may stand for the value
        return ParmGetKeyword;
    }
    // Reached when the declaration does not ask to be read. The keyword still counts as served,
    // and the exchanger must discard its value so that the next token is a keyword again.
    if (mode & Cnfg::Read) {
        if (!key || std::strcmp(CnfgTokenBuf, key) != 0 || !CnfgIn)
            return ParmNothing;
        CnfgMode = 0;
        return ParmSkipKeyword;
    }
    if (!CnfgOut)
        return ParmNothing;
    if ((mode & Cnfg::Write) && (use & ParmUse::Write)) {
        CnfgOut->setf(std::ios::right, std::ios::adjustfield);
        return ParmPutLine;
    }
    // Listing needs at least one view bit in access, whoever is logged on; writing a configuration
    // does not look at these bits.
    if (listing && (mode & Cnfg::List) && (access & 0x0f)) {
        CnfgOut->setf(std::ios::right, std::ios::adjustfield);
        if (ParmTable.count < ParmTableType::Capacity) {
            ParmEntry& e = ParmTable.entry[ParmTable.count++];
            e.keyword = key ? key : "";
            e.access = ParmAccess(access, attr);
            e.value = value;
            lastListed = true;
        } else {
            // The line is still written when the table is full. It then has no entry, which is why
            // ParamPtr and ParamType compare the line index with the count.
            PostMsg(1, CurRoot(), "** MAX_PARM OVERFLOW **");
            LogPrintf("\n%d: ** MAX_PARM OVERFLOW **", CurN());
        }
        return ParmPutLine;
    }
    return ParmNothing;
}

} // namespace

int node::Parm(int use, int attr, int access, const char* key, void* value)
{
    return Dispatch(use, attr, access, key, value, true);
}

int node::ParmText(int use, int attr, int access, const char* key)
{
    // The false keeps the declaration out of the listing branch, so no table entry is made for a
    // value that has no address to give.
    return Dispatch(use, attr, access, key, nullptr, false);
}

void node::ParmCount(int n)
{
    if ((CnfgMode & Cnfg::Counts) && CnfgOut)
        *CnfgOut << " C_N= " << n << '\n';
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

template <class T>
int ParmNumber(node* obj, int use, int attr, int access, const char* key, T* v, int type)
{
    // Besides a null pointer this catches mode 0, the usual case once an earlier declaration has
    // served the keyword.
    if (!CnfgMode || !v)
        return 0;
    const int r = obj->Parm(use, attr, access | type, key, v);
    constexpr bool real = std::is_floating_point<T>::value;
    switch (r) {
    case ParmPutPositional:
        if (real) {
            // Five significant digits apply when the value does not cross whole: 1234.567 goes out
            // as 1234.6.
            CnfgOut->precision(5);
            if (ParmLinkWhole(attr, access))
                *CnfgOut << ' ' << ParmRealText(CnfgLimited(double(*v)), std::is_same<T, float>::value);
            else
                *CnfgOut << ' ' << CnfgLimited(double(*v));
        } else {
            *CnfgOut << ' ' << *v;
        }
        break;
    case ParmGetPositional: {
        // Read into a temporary, so a failed read leaves the old value standing.
        T t{};
        if (CnfgReadNumber(t))
            *v = t;
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        ParmSkipWord();
        break;
    case ParmPutLine:
        ParmBeginLine(key);
        if (real) {
            CnfgOut->precision(5);
            *CnfgOut << ParmRealText(CnfgFinite(double(*v)), std::is_same<T, float>::value);
        } else {
            *CnfgOut << *v;
        }
        ParmEndLine();
        break;
    case ParmGetKeyword: {
        T t{};
        const bool got = CnfgReadNumber(t);
        // The check comes first on purpose: with the operands swapped, a failed read would skip
        // CnfgReadCheck altogether.
        if (!CnfgReadCheck() && got) {
            *v = t;
            CnfgMode = 0;
        }
        break;
    }
    default:
        break;
    }
    return r;
}

} // namespace

int node::ParmInt(int use, int attr, int access, const char* key, int* value)
{
    return ParmNumber(this, use, attr, access, key, value, ParmType::Int);
}

int node::ParmIntRange(int use, int attr, int access, const char* key, int* value, int lo, int hi)
{
    // Mode and value are saved first because a successful ParmInt sets the mode to 0 and has
    // already overwritten the value when the range is tested.
    const int mode = CnfgMode;
    const int before = value ? *value : 0;
    const int r = ParmInt(use, attr, access, key, value);
    if ((r == ParmGetKeyword || r == ParmGetPositional) && value && (*value < lo || *value > hi)) {
        LogPrintf("** %s **\n", ParmRangeRefusal(key, *value, NameOf(this), lo, hi).c_str());
        *value = before;
        // An update has to report the refusal, so the error bit is put back into the mode. While a
        // file is read the mode stays as it is: with a range of 1 to 10 and a current 4, a 12 is
        // logged, 4 is restored and reading goes on.
        if (mode & Cnfg::Update)
            CnfgMode |= Cnfg::Unreadable;
    }
    return r;
}

int node::ParmFloat(int use, int attr, int access, const char* key, float* value)
{
    return ParmNumber(this, use, attr, access, key, value, ParmType::Float);
}

int node::ParmDouble(int use, int attr, int access, const char* key, double* value)
{
    return ParmNumber(this, use, attr, access, key, value, 0);
}

// ---------------------------------------------------------------------------
// Bit sets

int node::ParmBits(int use, int attr, int access, const char* key, uint32_t* value, int digits)
{
    if (!CnfgMode || !value)
        return 0;
    // Limits the digits to 1 through 32, the width of the set.
    const int n = digits < 1 ? 1 : (digits > 32 ? 32 : digits);
    const int r = Parm(use, attr, access | ParmType::Int, key, value);
    switch (r) {
    // Positional data carry the whole word as a signed decimal number, bit 31 included, whatever
    // the number of digits.
    case ParmPutPositional:
        *CnfgOut << ' ' << int32_t(*value);
        break;
    case ParmGetPositional: {
        int t = 0;
        if (CnfgReadNumber(t))
            *value = uint32_t(t);
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        ParmSkipWord();
        break;
    case ParmPutLine: {
        ParmBeginLine(key);
        // The highest digit comes first, so 5 with four digits is written as 0101. Bit 31 is shown
        // as 0 even when it is set, since reading the text back does not change it.
        for (int i = n - 1; i >= 0; --i)
            *CnfgOut << ((i < 31 && ((*value >> i) & 1u)) ? '1' : '0');
        ParmEndLine();
        break;
    }
    case ParmGetKeyword: {
        char word[Cnfg::TokenSize];
        if (!CnfgReadWord(word, sizeof word)) {
            CnfgMode |= Cnfg::Unreadable;
            break;
        }
        // From the right: the last character is bit 0. Bit 31 is kept.
        uint32_t bits = *value & 0x80000000u;
        const int len = int(std::strlen(word));
        // Characters left of the n-th from the right are ignored, and bits the word does not reach
        // become 0: "101" with four digits gives 5 and clears bit 3. A character other than 1
        // counts as 0.
        for (int k = 0; k < n && k < len && k < 31; ++k)
            if (word[len - 1 - k] == '1')
                bits |= 1u << k;
        *value = bits;
        CnfgMode = 0;
        break;
    }
    default:
        break;
    }
    return r;
}

int node::ParmBits(int use, int attr, int access, const char* key, int* value, int digits)
{
    // An int may be accessed through its unsigned counterpart, so both forms work on the same
    // storage without a copy.
    return ParmBits(use, attr, access, key, reinterpret_cast<uint32_t*>(value), digits);
}

// ---------------------------------------------------------------------------
// Texts

namespace {

// Carries out a text result; store takes a text that was read.
template <class Store>
void TextResult(int r, const char* key, const std::string& current, Store store)
{
    switch (r) {
    case ParmPutPositional:
        *CnfgOut << ' ';
        CnfgPutText(*CnfgOut, current.c_str());
        break;
    case ParmPutLine:
        ParmBeginLine(key);
        CnfgPutText(*CnfgOut, current.c_str());
        ParmEndLine();
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        std::string text;
        CnfgTokenString(CnfgIn, text);
        if (!ParmTextRead()) {
            CnfgMode |= Cnfg::Unreadable; // an open quote ran to the end of the input
            break;
        }
        store(text);
        // Positional reading keeps its mode, because the declarations that follow still have their
        // own values to fetch.
        if (r == ParmGetKeyword)
            CnfgMode = 0;
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        ParmSkipText(); // the whole text, also when quoted with blanks
        break;
    default:
        break;
    }
}

} // namespace

int node::ParmChars(int use, int attr, int access, const char* key, char* text, int length)
{
    if (!CnfgMode || !text || length <= 0)
        return 0;
    const int r = Parm(use, attr, access, key, text);
    // The length limit allows for a buffer that is filled to the end without a terminator.
    const std::string current(text, strnlen(text, size_t(length)));
    TextResult(r, key, current, [&](const std::string& t) {
        // length includes the terminator: a buffer of 8 keeps 7 characters, and a longer text is
        // cut without a message.
        const size_t keep = t.size() < size_t(length - 1) ? t.size() : size_t(length - 1);
        std::memcpy(text, t.data(), keep);
        text[keep] = 0;
    });
    return r;
}

int node::ParmCstr(int use, int attr, int access, const char* key, cstr* text)
{
    if (!CnfgMode || !text)
        return 0;
    const int r = Parm(use, attr, access, key, text);
    TextResult(r, key, std::string(text->Text()), [&](const std::string& t) {
        // A longer text is cut to LongTextSize - 1 characters before it is stored.
        if (t.size() >= size_t(Cnfg::LongTextSize))
            text->Set(t.substr(0, Cnfg::LongTextSize - 1).c_str());
        else
            text->Set(t.c_str());
    });
    return r;
}

int node::ParmString(int use, int attr, int access, const char* key, std::string* text)
{
    if (!CnfgMode || !text)
        return 0;
    // Uses ParmText and not Parm, so a std::string is never entered in ParmTable and ParamPtr
    // cannot hand it out as another text type.
    const int r = ParmText(use, attr, access, key);
    TextResult(r, key, *text, [&](const std::string& t) { *text = t; });
    return r;
}

// ---------------------------------------------------------------------------
// Enumerations

int node::ParmEnum(int use, int attr, int access, const char* key, int* value, const char* name1,
                   int value1, const char* name2, int value2)
{
    if (!CnfgMode || !value)
        return 0;
    const int r = Parm(use, attr, access | ParmType::Int, key, value);
    // An enumeration is a chain of calls with the same key and up to two names each, the first
    // marked First and the final one Last. With Off and On in one call and Auto in the next, the
    // word "Auto" passes the first call unmatched and is taken by the second.
    const bool last = (use & ParmUse::Last) != 0;
    switch (r) {
    case ParmPutPositional:
        // Every call of the chain gets the positional action, but the number exists once in the
        // data, so just the last call writes, reads or drops it.
        if (last)
            *CnfgOut << ' ' << *value;
        break;
    case ParmGetPositional:
        if (last) {
            int t = 0;
            if (CnfgReadNumber(t))
                *value = t;
        }
        break;
    case ParmDropPositional:
        if (last)
            ParmSkipWord();
        break;
    case ParmPutLine: {
        const char* name = nullptr;
        if (name1 && *value == value1)
            name = name1;
        if (name2 && *value == value2)
            name = name2;
        // The calls whose names do not fit withdraw their entry, which leaves one line and one
        // entry for the whole chain. A value that no call names leaves neither.
        if (!name) {
            ParmNoLine();
            break;
        }
        ParmBeginLine(key);
        *CnfgOut << name;
        ParmEndLine();
        break;
    }
    case ParmGetKeyword:
        // The word is read once and stays in CnfgScratch for the rest of the chain, so nothing may
        // use the scratch text between these calls.
        if (use & ParmUse::First) {
            if (!CnfgReadWord(CnfgScratch, sizeof CnfgScratch)) {
                CnfgMode |= Cnfg::Unreadable;
                break;
            }
        }
        if (name1 && std::strcmp(CnfgScratch, name1) == 0) {
            *value = value1;
            CnfgMode = 0;
        } else if (name2 && std::strcmp(CnfgScratch, name2) == 0) {
            *value = value2;
            CnfgMode = 0;
        } else if (last) {
            // Only the last call may declare the word unknown, as a later one could still match
            // it. The value has not been touched.
            CnfgMode = Cnfg::UnknownWord;
        }
        break;
    // Needs no test for Last: Dispatch has already set the mode to 0, so the remaining calls of
    // the chain return at once and the word is skipped once.
    case ParmSkipKeyword:
        ParmSkipWord();
        break;
    default:
        break;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Object references

int node::ParmObj(int use, int attr, int access, const char* key, node** ref, node* root)
{
    if (!CnfgMode || !ref)
        return 0;
    const int r = Parm(use, attr, access, key, ref);
    switch (r) {
    case ParmPutPositional:
        *CnfgOut << ' ' << ParmPath(*ref, root);
        break;
    case ParmPutLine:
        // A null reference has no line in a configuration or listing, whereas positional data
        // write "0" to keep their place.
        if (!*ref) {
            ParmNoLine();
            break;
        }
        ParmBeginLine(key);
        *CnfgOut << ParmPath(*ref, root);
        ParmEndLine();
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        std::string path;
        if (!CnfgReadWord(path)) {
            CnfgMode |= Cnfg::Unreadable;
            break;
        }
        // The reader's message shows the word from the scratch text.
        std::snprintf(CnfgScratch, sizeof CnfgScratch, "%s", path.c_str());
        node* found = nullptr;
        // An unknown path also sets the reference to null; the old object is not kept.
        const bool known = ParmResolve(path.c_str(), root, &found);
        *ref = found;
        if (r == ParmGetKeyword) {
            CnfgMode = known ? 0 : Cnfg::UnknownWord;
        } else if (!known) {
            // Positional data go on with the next value; the loss is logged.
            LogPrintf("** ILLEGAL %s %s **\n", key ? key : "?", CnfgScratch);
        }
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        ParmSkipWord();
        break;
    default:
        break;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Whole systems and listings

void WriteCnfg(std::ostream* out, int mode, node* root)
{
    CnfgOutputScope scope(out, CnfgMode);
    if (!out || !out->good() || !root)
        return;
    // Set after the checks, so a bad stream or a null root writes nothing. A root that is not an
    // Appl gets its tree written but no display layout.
    CnfgMode = mode;
    root->KeywordsTree();
    // The display layout follows the tree.
    if (auto* system = dynamic_cast<Appl*>(root))
        system->KeywordsDisplayGroups(mode);
}

void WriteCnfg(std::ostream* out, int mode)
{
    WriteCnfg(out, mode, CurRoot());
}

void WriteCnfgFile(std::ostream* out, int mode, node* root)
{
    // Checked here as well as in WriteCnfg, so that no opening and closing lines appear around an
    // empty body.
    if (!out || !out->good() || !root)
        return;
    *out << Cnfg::OpeningLine << '\n';
    WriteCnfg(out, mode, root);
    *out << '\n' << Cnfg::ClosingLine << '\n';
}

std::string ListParams(node* obj, int mode)
{
    std::ostringstream listing;
    if (!obj)
        return std::string();
    CnfgOutputScope scope(&listing, mode);
    // Starts the table afresh, so that its entries belong to this object alone. Keywords covers
    // the object itself, unlike the KeywordsTree call of a whole configuration.
    ParmTable.count = 0;
    obj->Keywords();
    return listing.str();
}

namespace {
constexpr size_t ParamLineSize = 20000;
char ParamLineBuf[ParamLineSize];
// Line number of the last match, or -1 when the last search found nothing.
int ParamLineIndex = -1;
} // namespace

// Searches a fresh listing for the first line that starts with key. This is a prefix match, so
// "Vol" would also accept "Volume="; include the "=" to be exact. The result points into one
// shared buffer and lasts until the next call, including those made through ParamValue, ParamPtr
// and ParamType.
const char* node::ParamLine(const char* key)
{
    ParamLineIndex = -1;
    if (!key || !*key)
        return nullptr;
    std::string listing = ListParams(this, Cnfg::ListCounts);
    // Cutting the listing to 19999 characters guarantees that a line taken from it fits the buffer
    // with its terminator.
    if (listing.size() >= ParamLineSize)
        listing.resize(ParamLineSize - 1);
    const size_t keyLen = std::strlen(key);
    size_t pos = 0;
    for (int index = 0; pos < listing.size(); ++index) {
        size_t end = listing.find('\n', pos);
        if (end == std::string::npos)
            end = listing.size();
        size_t start = pos;
        // Keywords are right-aligned in 15 columns, so a short one is preceded by blanks.
        while (start < end && listing[start] == ' ')
            ++start;
        if (end - start >= keyLen && listing.compare(start, keyLen, key) == 0) {
            // The keyword up to its "=", one blank, then the value.
            std::string line = listing.substr(start, end - start);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) {
                size_t value = eq + 1;
                while (value < line.size() && line[value] == ' ')
                    ++value;
                // Brings the padding down to one blank: "Vol=  2.5" becomes "Vol= 2.5".
                line = line.substr(0, eq + 1) + " " + line.substr(value);
            }
            std::strncpy(ParamLineBuf, line.c_str(), ParamLineSize - 1);
            ParamLineBuf[ParamLineSize - 1] = 0;
            ParamLineIndex = index;
            return ParamLineBuf;
        }
        pos = end + 1;
    }
    return nullptr;
}

// Returns a pointer into ParamLine's buffer, so copy the text before asking for another key. A
// parameter with an empty value gives an empty string, not null.
const char* node::ParamValue(const char* key)
{
    const char* line = ParamLine(key);
    if (!line)
        return nullptr;
    const char* eq = std::strchr(line, '=');
    if (!eq)
        return nullptr;
    ++eq;
    while (*eq == ' ')
        ++eq;
    return eq;
}

// Gives the address the declaration passed to Parm, untyped; the caller must know what it points
// to, for example a node* for a reference declared with ParmObj.
void* node::ParamPtr(const char* key)
{
    if (!ParamLine(key) || ParamLineIndex < 0 || ParamLineIndex >= ParmTable.count)
        return nullptr;
    return ParmTable.entry[ParamLineIndex].value;
}

// Returns 0 when the key has no line or its line has no table entry.
int node::ParamType(const char* key)
{
    if (!ParamLine(key) || ParamLineIndex < 0 || ParamLineIndex >= ParmTable.count)
        return 0;
    return ParmTable.entry[ParamLineIndex].access & ParmType::Mask;
}
