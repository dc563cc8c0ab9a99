#include "cnfg.h"

#include "cstr.h"
#include "globals.h"
#include "infile.h"
#include "logfile.h"
#include "macro.h"
#include "memroom.h"
#include "node.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <istream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

std::istream* CnfgIn = nullptr;
std::ostream* CnfgOut = nullptr;
int CnfgMode = 0;
char CnfgTokenBuf[Cnfg::TokenSize];
char CnfgScratch[Cnfg::TokenSize];
node* Macros = nullptr;
Macro* MacroStack = nullptr;
CnfgRegistrar* CnfgFactories = nullptr;
std::string CnfgReadProblem;
std::string CnfgReadNoStatement;
bool CnfgReadLimited = false;

// ---------------------------------------------------------------------------
// Tokens

namespace {

// Keeps the first capacity-1 characters in a character buffer.
struct BufferSink {
    char* buf;
    int capacity;
    int len = 0;
    long long count = 0;
    void Put(char c)
    {
        if (len < capacity - 1)
            buf[len++] = c;
        ++count;
    }
    void Finish()
    {
        if (capacity > 0)
            buf[len] = 0;
    }
};

// Appends everything to a growing text.
struct StringSink {
    std::string& text;
    long long count = 0;
    void Put(char c)
    {
        text.push_back(c);
        ++count;
    }
    void Finish() {}
};

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

template <class Sink>
int ReadToken(std::istream* in, Sink& sink)
{
    int c = EOF;
    if (!in || in->fail()) {
        sink.Finish();
        return c;
    }
    int dq = 0;      // double quotes seen
    int sq = 0;      // single quotes seen
    int depth = 0;   // parenthesis depth
    bool afterNewline = false; // inside double quotes, just after a newline
    for (;;) {
        if (dq >= 2)
            break; // the character after a closing double quote starts the next token
        c = in->get();
        if (c == EOF) {
            // A token ended by the end of the input counts when nothing is
            // left open; with an open quote or parenthesis it swallowed the
            // rest of the input, and the stream stays failed so that the
            // caller reports it.
            const bool open = dq == 1 || sq == 1 || depth != 0;
            const bool any = sink.count > 0 || sq >= 2;
            if (any && !open)
                in->clear(in->rdstate() & ~std::ios::failbit);
            break;
        }
        if (c == '\'' && dq != 1) {
            ++sq;
            continue;
        }
        // Between double quotes a single quote is a character of the text
        // ("it's"); a text that a single quote opens keeps its double quotes
        // in the same way.
        if (c == '"' && sq == 0) {
            // Inside a double-quoted text a doubled double quote stands for
            // one, so that a text holding both kinds of quote is carried
            // whole (CnfgPutText).
            if (dq == 1 && CnfgPeekChar(in) == '"') {
                in->get();
                sink.Put('"');
                afterNewline = false;
                continue;
            }
            ++dq;
            continue;
        }
        if (IsBlank(c)) {
            const bool protectedBlank = dq == 1 || sq == 1 || depth != 0;
            if (!protectedBlank) {
                if (sink.count > 0)
                    break; // the delimiter is consumed, not stored
                continue;  // blanks before the token
            }
            if (dq == 1) {
                if (c == '\n') {
                    sink.Put(' ');
                    afterNewline = true;
                    continue;
                }
                if (c == ' ' && afterNewline)
                    continue; // indentation of the next line
            }
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        sink.Put(char(c));
        afterNewline = false;
    }
    sink.Finish();
    return c;
}

} // namespace

int CnfgToken(std::istream* in, char* buf, int capacity)
{
    BufferSink sink{buf, capacity};
    return ReadToken(in, sink);
}

int CnfgTokenString(std::istream* in, std::string& text)
{
    StringSink sink{text};
    return ReadToken(in, sink);
}

void CnfgSkipBlanks()
{
    // At the end of the input there is nothing to skip; peeking there would
    // fail the stream and turn a value just read into a bad one.
    while (CnfgIn && !CnfgIn->fail() && !CnfgIn->eof()) {
        std::istream& in = *CnfgIn;
        int c;
        while ((c = in.peek()) == ' ' || c == '\n')
            in.get();
        if (c != '#')
            return;
        char call[Cnfg::TokenSize];
        CnfgToken(&in, call, sizeof call);
        Macro::Call(call); // may put a macro body in front of the input
    }
}

int CnfgPeekChar(std::istream* in)
{
    if (!in)
        return EOF;
    const std::ios::iostate state = in->rdstate();
    const int c = in->peek();
    in->clear(state);
    return c;
}

bool CnfgNumberFollows(std::istream* in)
{
    if (!in || in->fail())
        return false;
    int c;
    while (IsBlank(c = CnfgPeekChar(in)))
        in->get();
    return std::isdigit(c) || c == '+' || c == '-' || c == '.';
}

bool CnfgReadCheck()
{
    bool bad = !CnfgIn || CnfgIn->fail();
    if (!bad) {
        const int c = CnfgPeekChar(CnfgIn);
        bad = !(c == 0 || c == EOF || IsBlank(c));
    }
    if (bad)
        CnfgMode |= Cnfg::Unreadable;
    return (CnfgMode & Cnfg::Unreadable) != 0;
}

bool CnfgEndMacro()
{
    Macro* m = MacroStack;
    if (!m)
        return false;
    CnfgIn = m->prevIn;
    MacroStack = m->prevStack;
    m->prevIn = nullptr;
    m->prevStack = nullptr;
    m->stream.reset();
    return true;
}

namespace {

// Reads one word; returns its full length (the buffer keeps capacity-1
// characters), or -1 when there is none.
long ReadWord(char* buf, int capacity)
{
    if (capacity > 0)
        buf[0] = 0;
    if (!CnfgIn || CnfgIn->fail())
        return -1;
    std::istream& in = *CnfgIn;
    int c;
    while ((c = in.peek()) != EOF && std::isspace(c))
        in.get();
    long len = 0;
    while ((c = in.peek()) != EOF && !std::isspace(c)) {
        in.get();
        if (len < capacity - 1)
            buf[len] = char(c);
        ++len;
    }
    if (capacity > 0)
        buf[len < capacity - 1 ? len : capacity - 1] = 0;
    if (len == 0) {
        in.setstate(std::ios::failbit);
        return -1;
    }
    return len;
}

template <class T>
bool ReadNumber(T& v)
{
    if (!CnfgIn)
        return false;
    std::istream& in = *CnfgIn;
    T t{};
    in >> t;
    if (!in.fail()) {
        v = t;
        return true;
    }
    // The extraction gives 0 for a word that is no number and the largest
    // value of the type for a number out of range; only the latter is read
    // past, so that reading goes on with the next statement.
    if (!in.bad() && t != T(0)) {
        in.clear(in.rdstate() & ~std::ios::failbit);
        CnfgMode |= Cnfg::Unreadable;
    }
    return false;
}

} // namespace

bool CnfgReadWord(char* buf, int capacity)
{
    return ReadWord(buf, capacity) >= 0;
}

bool CnfgReadWord(std::string& word)
{
    word.clear();
    if (!CnfgIn || CnfgIn->fail())
        return false;
    std::istream& in = *CnfgIn;
    int c;
    while ((c = in.peek()) != EOF && std::isspace(c))
        in.get();
    while ((c = in.peek()) != EOF && !std::isspace(c))
        word.push_back(char(in.get()));
    if (word.empty()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

namespace {

// The characters a stream buffer holds ready, read without taking them.
struct GetArea : std::streambuf {
    static const char* Next(std::streambuf* b) { return (b->*&GetArea::gptr)(); }
    static const char* End(std::streambuf* b) { return (b->*&GetArea::egptr)(); }
    static void Take(std::streambuf* b, int n) { (b->*&GetArea::gbump)(n); }
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The length of a real in its plainest written form at p: [+-], digits,
// [".", digits], [e or E, [+-], digits], with at least one digit before
// the exponent. 0 when the text starts otherwise.
size_t PlainRealLength(const char* p, const char* end)
{
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    const char* digits = q;
    while (q < end && IsDigit(*q))
        ++q;
    size_t mantissa = size_t(q - digits);
    if (q < end && *q == '.') {
        const char* after = ++q;
        while (q < end && IsDigit(*q))
            ++q;
        mantissa += size_t(q - after);
    }
    if (mantissa == 0)
        return 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        const char* exponent = e;
        while (e < end && IsDigit(*e))
            ++e;
        if (e == exponent)
            return 0;
        q = e;
    }
    return size_t(q - p);
}

// A real read like the stream's own extraction reads it, faster: where the
// ready characters hold, after blanks, a real in its plainest form that
// ends before a character the extraction could still take, it is converted
// by from_chars (correctly rounded, as the extraction's strtod is) and
// taken. Anything else (the end of the ready text, signs and words the
// plain form does not cover, values out of range) is left to the stream.
template <class T>
bool ReadReal(T& v)
{
    if (!CnfgIn)
        return false;
    std::istream& in = *CnfgIn;
    std::streambuf* buffer = in.rdbuf();
    if (buffer && in.good() && (in.flags() & std::ios::skipws) && !in.tie()) {
        const char* next = GetArea::Next(buffer);
        const char* end = GetArea::End(buffer);
        const char* p = next;
        while (p && p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
            ++p;
        const size_t n = p ? PlainRealLength(p, end) : 0;
        if (n > 0 && p + n < end && end - next <= INT_MAX) {
            const char after = p[n];
            if (!std::isalnum(static_cast<unsigned char>(after)) && after != '.' && after != '+' && after != '-') {
                T t{};
                const char* first = *p == '+' ? p + 1 : p;
                const std::from_chars_result r = std::from_chars(first, p + n, t);
                if (r.ec == std::errc() && r.ptr == p + n) {
                    GetArea::Take(buffer, int(p + n - next));
                    v = t;
                    return true;
                }
            }
        }
    }
    return ReadNumber(v);
}

} // namespace

bool CnfgReadNumber(int& v)
{
    return ReadNumber(v);
}

bool CnfgReadNumber(float& v)
{
    return ReadReal(v);
}

bool CnfgReadNumber(double& v)
{
    return ReadReal(v);
}

// ---------------------------------------------------------------------------
// Texts

namespace {

// Between single quotes a text keeps its double quotes, but its
// parentheses must balance, or the blank after the closing quote would not
// end the token.
bool FitsSingleQuotes(const char* text)
{
    if (std::strchr(text, '\''))
        return false;
    int depth = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '(')
            ++depth;
        else if (*p == ')')
            --depth;
    }
    return depth == 0;
}

} // namespace

void CnfgPutText(std::ostream& out, const char* text)
{
    const char* t = text ? text : "";
    // Between double quotes a line break reads back as a blank; between
    // single quotes it stays.
    if (!std::strchr(t, '"') && !std::strchr(t, '\n')) {
        out << '"' << t << '"';
        return;
    }
    if (FitsSingleQuotes(t)) {
        out << '\'' << t << '\'';
        return;
    }
    // Between double quotes with each of its double quotes doubled (a line
    // break there reads back as a blank: no quoting carries it together
    // with a single quote).
    out << '"';
    for (const char* p = t; *p; ++p)
        out << (*p == '"' ? "\"\"" : std::string(1, *p));
    out << '"';
}

// ---------------------------------------------------------------------------
// Registration and headers

CnfgRegistrar::CnfgRegistrar(CnfgKeywordFn fn)
    : next(CnfgFactories)
    , keyword(fn)
{
    CnfgFactories = this;
}

// What one configuration has made so far, from the start of its reading,
// against its bound. The memory is what the program's resident memory grew
// by, with what controllers reserve for later, and, under an address-space
// limit, what the address space grew by. Histories whose pages are mapped
// for them alone count by what the start writes into them (it is resident):
// what they write later is bounded as it is written (HistoryTake). It is
// looked at every CheckEvery objects and after every CheckBytes reserved,
// so that a limit is passed by little.
class CnfgBudget {
public:
    explicit CnfgBudget(CnfgBudgetScope::Outcome outcome)
        : outcome_(outcome)
        , bound_(BoundFor(ReadMemoryLimits()))
    {
        ProcessMemory(address0_, resident0_);
    }
    // The objects the text makes while it is read count against
    // Cnfg::MaxObjects as well as by their memory; those its start makes
    // (a model's elements, one per pair) by their memory only, which is
    // what the machine sets.
    void ObjectMade()
    {
        if (reading_ && ++objects_ > Cnfg::MaxObjects && exceeded_.empty())
            exceeded_ =
                "makes more than " + std::to_string(Cnfg::MaxObjects) + " objects, the limit of one configuration";
        if (++made_ >= CheckEvery)
            CheckMemory();
    }
    void ObjectGone()
    {
        if (reading_)
            --objects_;
    }
    // Whether the text is being read (else the start runs); returns what it was.
    bool SetReading(bool on)
    {
        const bool was = reading_;
        reading_ = on;
        return was;
    }
    void Allocated(long long bytes)
    {
        if ((allocated_ += bytes) >= CheckBytes)
            CheckMemory();
    }
    bool Reserve(long long bytes, const std::string& what)
    {
        if (!exceeded_.empty())
            return false;
        const std::string over = Over(bytes);
        if (!over.empty()) {
            reason_ = what + " needs about " + MegabytesText(bytes) + ", more than " + over;
            exceeded_ = reason_;
            return false;
        }
        reserved_ += bytes;
        return true;
    }
    void Stop(const std::string& why)
    {
        if (!exceeded_.empty())
            return;
        reason_ = why;
        exceeded_ = why;
    }
    // The limit passed ("makes more than ..."), "" while none is.
    const std::string& Exceeded() const { return exceeded_; }
    // A reason given whole (CnfgReserve, CnfgStopStart), "" otherwise.
    const std::string& Reason() const { return reason_; }
    CnfgBudgetScope::Outcome Outcome() const { return outcome_; }

private:
    static constexpr int CheckEvery = 16;
    static constexpr long long CheckBytes = 4LL << 20;

    // The limit that extra more bytes would pass, in words ("" when none):
    // "takes more than 437 MB of memory, what ... leaves it".
    std::string Over(long long extra) const
    {
        long long address = 0;
        long long resident = 0;
        ProcessMemory(address, resident);
        const long long taken = (resident - resident0_) + reserved_ + extra;
        if (taken > bound_.resident)
            return MegabytesText(bound_.resident) + " of memory, " + bound_.residentBy;
        if (bound_.address >= 0 && (address - address0_) + extra > bound_.address)
            return MegabytesText(bound_.address) + " of memory, " + bound_.addressBy;
        return std::string();
    }
    void CheckMemory()
    {
        made_ = 0;
        allocated_ = 0;
        if (!exceeded_.empty())
            return;
        const std::string over = Over(0);
        if (!over.empty())
            exceeded_ = "takes more than " + over;
    }

    const CnfgBudgetScope::Outcome outcome_;
    const MemoryBound bound_;
    long long address0_ = 0;
    long long resident0_ = 0;
    bool reading_ = false;
    long long objects_ = 0;    // made by the reading, less those gone in it
    long long reserved_ = 0;   // what CnfgReserve took
    int made_ = 0;             // objects since the memory was looked at
    long long allocated_ = 0;  // bytes reserved since then
    std::string exceeded_;
    std::string reason_;
};

namespace {

// The bound under way (null outside a reading and a start).
CnfgBudget* Budget = nullptr;

// The names a reading gave in each list, so that a name used twice is said
// once when the reading ends, with how often.
class NamesUsed {
public:
    void Gone(const node* obj) { names_.erase(obj); }
    // Counts a report of keyword when name is already used by an earlier
    // child of owner than made (children that owner held before the reading
    // included).
    void Used(node* owner, node* made, const char* keyword, const char* name)
    {
        auto [it, fresh] = names_.try_emplace(owner);
        if (fresh)
            for (node* c = owner->First(); c && c != made; c = c->Next())
                if (c->RawName())
                    it->second.insert(c->RawName());
        if (it->second.insert(name).second)
            return;
        const std::string report = std::string(keyword) + " " + name + ": the name is already used in " + owner->Name();
        auto [at, first] = reportAt_.try_emplace(report, reports_.size());
        if (first)
            reports_.push_back({report, 0});
        ++reports_[at->second].second;
    }
    // Each name used twice once, with how often.
    void Report() const
    {
        for (const auto& [report, count] : reports_) {
            const std::string times = count > 1 ? ", " + std::to_string(count) + " times" : std::string();
            LogPrintf("** %s%s; changes by path reach the first one only **\n", report.c_str(), times.c_str());
        }
    }

private:
    std::unordered_map<const node*, std::unordered_set<std::string>> names_;
    std::vector<std::pair<std::string, long long>> reports_;
    std::unordered_map<std::string, size_t> reportAt_;
};

// The reading under way (null outside ReadCnfg; a reading inside a reading
// has its own).
NamesUsed* Names = nullptr;

// Marks an object made by a header and reads its name.
void MarkAndName(node* obj, const char* keyword)
{
    obj->kind |= Kind::FromText | ((CnfgMode & Cnfg::Positional) ? Kind::Positional : Kind::KeywordRead);
    CnfgSkipBlanks();
    char name[Cnfg::TokenSize];
    const long len = ReadWord(name, sizeof name);
    if (len < 0)
        return;
    if (len >= long(sizeof name))
        LogPrintf("** Name after %s longer than %d characters, cut to %s **\n", keyword,
                  int(sizeof name) - 1, name);
    obj->SetName(name);
}

// A second object of one name in a list is kept (the reading rule), but
// every lookup by path (events, replayed changes, updates from peers)
// reaches the first one only: that is said of configuration text (the
// positional data of a master are its own objects again). Events all carry
// the system's name and are never looked up; macros may be defined anew.
void ReportDuplicate(node* made, node* owner, const char* keyword)
{
    const char* name = made->RawName();
    if (!name || owner == Macros || (made->kind & Kind::FamilyMask) == Kind::Event)
        return; // a macro of the same name replaces the earlier one for later calls
    // A reading tells each name once when it ends, with how often.
    if (Names) {
        Names->Used(owner, made, keyword, name);
        return;
    }
    for (node* c = owner->First(); c && c != made; c = c->Next()) {
        if (c->RawName() && std::strcmp(c->RawName(), name) == 0) {
            LogPrintf("** %s %s: the name is already used in %s; changes by path reach the first one only **\n",
                      keyword, name, owner->Name());
            return;
        }
    }
}

// Writes the header line of obj in a dump, or marks it as skipped.
void WriteHeader(node* obj, int flags, const char* keyword)
{
    std::ostream* out = CnfgOut;
    bool skip;
    if ((CnfgMode & Cnfg::SaveDump) && !(obj->kind & Kind::FromText)) {
        skip = true;
    } else if (CnfgMode & Cnfg::Positional) {
        skip = !(flags & Cnfg::HeaderInPositional);
        if (!skip && out)
            *out << '\n' << keyword << ' ' << obj->Name() << '\n';
    } else {
        skip = !(flags & Cnfg::HeaderInKeywordDump);
        if (!skip && out) {
            out->setf(std::ios::left, std::ios::adjustfield);
            *out << "\n  " << std::setw(13) << keyword << "  " << obj->Name() << '\n';
            out->unsetf(std::ios::adjustfield);
        }
    }
    if (skip)
        CnfgMode &= ~Cnfg::Write; // none of its own lines either
    CnfgMode &= ~(Cnfg::KeywordDump | Cnfg::SaveDump);
}

} // namespace

node* CnfgHeader(node* obj, int flags, const char* keyword, node* owner, CnfgFactory factory)
{
    if ((CnfgMode & Cnfg::MatchHeader) && std::strcmp(CnfgTokenBuf, keyword) == 0) {
        CnfgMode &= ~Cnfg::MatchHeader;
        if (!owner) {
            LogPrintf("** CNFG ERROR missing/wrong list for %s **\n", keyword);
            return nullptr;
        }
        node* made = owner;
        if (owner != CurRoot()) {
            made = factory ? factory() : nullptr;
            if (!made)
                return nullptr;
            owner->AddChild(made);
        }
        MarkAndName(made, keyword);
        if (made != owner && !(CnfgMode & Cnfg::Positional))
            ReportDuplicate(made, owner, keyword);
        return made;
    }
    if ((CnfgMode & (Cnfg::KeywordDump | Cnfg::SaveDump)) && obj) {
        WriteHeader(obj, flags, keyword);
        return obj;
    }
    return nullptr;
}

node* CnfgLayoutHeader(node* obj, int flags, const char* keyword, CnfgFactory factory)
{
    if ((CnfgMode & Cnfg::MatchHeader) && std::strcmp(CnfgTokenBuf, keyword) == 0) {
        node* made = factory ? factory() : nullptr;
        if (made)
            MarkAndName(made, keyword);
        return made;
    }
    if ((CnfgMode & (Cnfg::KeywordDump | Cnfg::SaveDump)) && obj) {
        WriteHeader(obj, flags, keyword);
        return obj;
    }
    return nullptr;
}

void CnfgObjectMade()
{
    if (Budget)
        Budget->ObjectMade();
}

void CnfgObjectGone(const node* obj)
{
    if (Budget)
        Budget->ObjectGone();
    if (Names)
        Names->Gone(obj);
}

CnfgBudgetScope::CnfgBudgetScope(Outcome outcome)
    : budget_(new CnfgBudget(outcome))
    , outer_(Budget)
{
    Budget = budget_;
}

CnfgBudgetScope::~CnfgBudgetScope()
{
    Budget = outer_;
    delete budget_;
}

std::string CnfgBudgetScope::StartStopped() const
{
    if (!budget_->Reason().empty())
        return budget_->Reason();
    return budget_->Exceeded().empty() ? std::string() : "its start " + budget_->Exceeded();
}

bool CnfgStopped()
{
    return Budget && !Budget->Exceeded().empty();
}

bool CnfgReserve(long long bytes, const std::string& what)
{
    return !Budget || Budget->Reserve(bytes, what);
}

bool CnfgStopStart(const std::string& why)
{
    if (!Budget)
        return false;
    Budget->Stop(why);
    return true;
}

void CnfgAllocated(long long bytes)
{
    if (Budget)
        Budget->Allocated(bytes);
}

// ---------------------------------------------------------------------------
// Scopes

CnfgInputScope::CnfgInputScope(std::istream* in, Restore what)
    : what_(what)
    , in_(CnfgIn)
    , stack_(MacroStack)
    , mode_(CnfgMode)
{
    std::memcpy(token_, CnfgTokenBuf, sizeof token_);
    CnfgIn = in;
    MacroStack = nullptr; // expansions of the outer stream stay out of reach
}

CnfgInputScope::~CnfgInputScope()
{
    while (CnfgEndMacro()) {
    }
    CnfgIn = in_;
    MacroStack = stack_;
    if (what_ == RestoreAll) {
        CnfgMode = mode_;
        std::memcpy(CnfgTokenBuf, token_, sizeof token_);
    }
}

CnfgOutputScope::CnfgOutputScope(std::ostream* out, int mode)
    : out_(CnfgOut)
    , mode_(CnfgMode)
{
    CnfgOut = out;
    CnfgMode = mode;
}

CnfgOutputScope::~CnfgOutputScope()
{
    CnfgOut = out_;
    CnfgMode = mode_;
}

// ---------------------------------------------------------------------------
// The statement loop

namespace {

// Why the bytes of a file are not configuration text, or "" when they are.
// Configurations are Latin-1 text: a file saved as UTF-16 or UTF-32 (as a
// Windows editor's "Unicode" writes it) is named by its byte-order mark,
// and any other NUL byte by its offset. The tokens are C strings: from a NUL
// on, a name would be cut and the rest of the file lost without a word.
std::string NotText(const std::string& raw)
{
    static const struct {
        const char* mark;
        size_t size;
        const char* name;
    } marks[] = {
        {"\xff\xfe\0\0", 4, "UTF-32LE"},
        {"\0\0\xfe\xff", 4, "UTF-32BE"},
        {"\xff\xfe", 2, "UTF-16LE"},
        {"\xfe\xff", 2, "UTF-16BE"},
    };
    for (const auto& m : marks)
        if (raw.compare(0, m.size, m.mark, m.size) == 0)
            return std::string("begins with a ") + m.name +
                   " byte-order mark (a configuration is Latin-1 text)";
    const size_t nul = raw.find('\0');
    if (nul != std::string::npos)
        return "holds a NUL byte at offset " + std::to_string(nul);
    return std::string();
}

enum class Load { Ok, Missing, Refused, NotText };

// Opens a configuration file as text: backslashes of Windows paths become
// the native separator, and line ends are read as newlines whether they are
// CR LF or LF. Only a regular file of at most Cnfg::MaxFileBytes is read
// (ReadInputFile: a FIFO, device or folder is refused, why in problem); so
// is one that is no configuration text (NotText, why in problem).
Load LoadTextFile(const char* name, std::string& text, std::string& problem)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    std::string raw;
    const InputFile got = ReadInputFile(path, raw, problem, Cnfg::MaxFileBytes);
    if (got == InputFile::Missing)
        return Load::Missing;
    if (got != InputFile::Read)
        return Load::Refused;
    problem = NotText(raw);
    if (!problem.empty())
        return Load::NotText;
    text = WithLfLineEnds(raw);
    return Load::Ok;
}

// Where reading stopped before the end of its input: the statement and its
// line (0 when the line is not known), and why.
struct Stop {
    bool stopped = false;
    std::string keyword;
    long line = 0;
    bool openQuote = false;
    // Read to its end, but cut short: the file promised a closing line
    // (Cnfg::OpeningLine) and statements follow the last one; line is then
    // its last line.
    bool cut = false;
    // Ended inside a comment: commentLine is where the comment that takes
    // the rest began (negative: a comment end that opened none).
    long commentLine = 0;
    // The limit of one configuration that the reading passed.
    std::string limit;
    // Statements of the file itself (comments are none).
    long long statements = 0;
};

// The promise of a closing line: a file written whole by the program begins
// with Cnfg::OpeningLine and ends with Cnfg::ClosingLine (a change log after
// each of its records). Other files promise nothing. After a closing line
// the program writes only change records ("Event:") or another whole
// configuration (its opening line first): other statements there were
// added by hand (a change log run with "EventOn= ON" added) and promise
// nothing.
struct ClosingLine {
    bool promised = false; // the opening line was read
    bool open = false;     // a statement since the last closing line
    bool closed = false;   // a closing line since the last opening line
    void Comment(const std::string& line)
    {
        if (line == Cnfg::OpeningLine) {
            promised = true;
            open = true; // a closing line must follow
            closed = false;
        } else if (line == Cnfg::ClosingLine) {
            open = false;
            closed = true;
        }
    }
    void Statement(const char* token)
    {
        if (!closed || std::strcmp(token, "Event:") == 0)
            open = true;
    }
    bool Missing() const { return promised && open; }
};

// The line (from 1) of a position of the stream that ReadCnfg reads, when
// the stream holds a text; 0 otherwise.
long LineAt(std::istream* base, std::streampos pos)
{
    auto* text = dynamic_cast<std::istringstream*>(base);
    if (!text || pos < 0)
        return 0;
    const std::string all = text->str();
    const size_t end = std::min(all.size(), size_t(pos));
    return 1 + long(std::count(all.begin(), all.begin() + long(end), '\n'));
}

// The last line of that stream that holds anything; 0 when there is none.
long LastLine(std::istream* base)
{
    auto* text = dynamic_cast<std::istringstream*>(base);
    const size_t last = text ? text->str().find_last_not_of('\n') : std::string::npos;
    return last == std::string::npos ? 0 : LineAt(base, std::streampos(std::streamoff(last)));
}

// The stream position without changing the stream's state.
std::streampos PositionOf(std::istream* in)
{
    const std::ios::iostate state = in->rdstate();
    in->clear();
    const std::streampos pos = in->tellg();
    in->clear(state);
    return pos;
}

// Reads the rest of a line (after a line comment); returns its first
// characters, enough to tell the opening and the closing line.
std::string SkipLine()
{
    std::string kept;
    if (!CnfgIn)
        return kept;
    int c;
    while ((c = CnfgIn->get()) != EOF && c != '\n')
        if (kept.size() < Cnfg::TokenSize)
            kept.push_back(char(c));
    if (c == EOF)
        CnfgIn->clear(CnfgIn->rdstate() & ~std::ios::failbit);
    return kept;
}

// A whole comment line from its token, the character that ended the token
// and the rest of the line, without the blanks at its end.
std::string CommentLine(const char* token, int end, const std::string& rest)
{
    std::string line(token);
    if (end == ' ' || end == '\t')
        line += char(end) + rest;
    const size_t last = line.find_last_not_of(" \t\r");
    line.erase(last == std::string::npos ? 0 : last + 1);
    return line;
}

} // namespace

bool CnfgJoinKeyword(std::istream* in, std::string& word)
{
    if (!in || in->fail() || word.empty() || word.back() == '=')
        return false;
    const std::streampos back = PositionOf(in);
    std::string joined = word;
    int c;
    while ((c = in->peek()) == ' ' || c == '\t')
        joined.push_back(char(in->get()));
    std::string next;
    while ((c = in->peek()) != EOF && !std::isspace(c))
        next.push_back(char(in->get()));
    const char last = joined.back();
    if ((last == ' ' || last == '\t') && next.size() > 1 && next.back() == '=' &&
        next.find_first_of("\"'") == std::string::npos) {
        word = joined + next;
        return true;
    }
    in->clear();
    in->seekg(back);
    return false;
}

namespace {

bool InputFailed()
{
    return !CnfgIn || CnfgIn->fail();
}

// Whether a statement that began at pos of base left the input failed
// with more of it unread: a value that is no number (the input is not at
// its end), or a quote or parenthesis opened in the value that swallowed
// the lines after it (at the end, but the statement's line was not the
// last one with text).
bool StoppedEarly(std::istream* base, std::streampos pos)
{
    if (!InputFailed())
        return false;
    if (!base->eof())
        return true;
    auto* text = dynamic_cast<std::istringstream*>(base);
    if (!text || pos < 0)
        return false;
    const std::string all = text->str();
    const size_t eol = all.find('\n', size_t(pos));
    return eol != std::string::npos && all.find_first_not_of(" \t\n", eol) != std::string::npos;
}

void Header(const char* token, int mode, node*& current)
{
    CnfgMode = mode & (Cnfg::Positional | Cnfg::MatchHeader);
    node* obj = nullptr;
    for (CnfgRegistrar* r = CnfgFactories; r && !obj; r = r->next)
        obj = r->keyword(nullptr);
    obj = Macro::DefineArgs(obj);
    if (!obj) {
        LogPrintf("** ILLEGAL object type %s **\n", token);
        ReadWord(CnfgScratch, sizeof CnfgScratch); // the name
        current = nullptr;
        return;
    }
    current = obj;
    if (mode & Cnfg::Positional) {
        CnfgMode = mode & (Cnfg::Positional | Cnfg::Read);
        obj->Keywords();
        if (InputFailed() || (CnfgMode & (Cnfg::Unreadable | Cnfg::UnknownWord)))
            LogPrintf("** ILLEGAL %s value **\n", token);
    }
}

// Reports what the declarations of the current object made of a keyword
// (the outcome left in CnfgMode) and drops a refused value.
void KeywordOutcome(const char* token)
{
    const int result = CnfgMode;
    if (result == Cnfg::UnknownWord) {
        LogPrintf("** ILLEGAL %s %s **\n", token, CnfgScratch);
    } else if (result != 0) {
        LogPrintf("** ILLEGAL keyword <%s> **\n", token);
        // Drop the value: the whole of it when no declaration took the
        // keyword; what is left of it (trailing characters) when the value
        // was read and refused.
        char drop[Cnfg::TokenSize];
        const int next = CnfgPeekChar(CnfgIn);
        if (!(result & Cnfg::Unreadable) || !(next == EOF || next == 0 || IsBlank(next)))
            CnfgToken(CnfgIn, drop, sizeof drop);
    }
    if (InputFailed())
        LogPrintf("** ILLEGAL %s value **\n", token);
}

void Keyword(const char* token, int mode, node* current)
{
    CnfgMode = mode & (Cnfg::Positional | Cnfg::Read);
    current->Keywords();
    KeywordOutcome(token);
}

// A word that is no keyword by itself, followed on its line by a keyword:
// the two (with the blanks between them) are offered to the current object
// as one keyword, for the few classes whose keywords hold blanks. True when
// the object declares it; otherwise the input is back after the word, and
// the word is reported as before.
bool JoinedKeyword(const char* token, int end, int mode, node* current)
{
    if (!current || (mode & Cnfg::Positional) || (end != ' ' && end != '\t'))
        return false;
    const std::streampos back = PositionOf(CnfgIn);
    std::string joined = std::string(token) + char(end);
    if (!CnfgJoinKeyword(CnfgIn, joined))
        return false;
    if (joined.size() < sizeof CnfgTokenBuf) {
        std::memcpy(CnfgTokenBuf, joined.c_str(), joined.size() + 1);
        const int reading = mode & (Cnfg::Positional | Cnfg::Read);
        CnfgMode = reading;
        current->Keywords();
        if (CnfgMode != reading) {
            KeywordOutcome(joined.c_str());
            return true;
        }
    }
    // No declaration took it.
    CopyCut(CnfgTokenBuf, token, sizeof CnfgTokenBuf);
    CnfgIn->clear();
    CnfgIn->seekg(back);
    return false;
}

// Reads the statements of base (CnfgIn at the start) and of the macro
// bodies it calls; returns where the reading stopped early, if it did.
Stop RunStatements(int mode)
{
    std::istream* const base = CnfgIn;
    Stop stop;
    ClosingLine closing;
    std::streampos statement = 0; // start of the statement being read, in base
    std::streampos comment = 0;   // where the comment depth last left 0, in base
    node* current = nullptr;
    int commentDepth = 0;
    for (;;) {
        while (!InputFailed()) {
            // Once a statement made more than one configuration may, the
            // reading ends, inside a macro expansion too.
            if (Budget && !Budget->Exceeded().empty()) {
                stop.stopped = true;
                stop.limit = Budget->Exceeded();
                break;
            }
            std::istream* const before = CnfgIn;
            CnfgSkipBlanks();
            if (!CnfgIn)
                break;
            if (CnfgIn == base)
                statement = PositionOf(base);
            else if (before == base) // a call in the file: the character that ended it
                statement = PositionOf(base) - std::streamoff(1);
            const int end = CnfgToken(CnfgIn, CnfgTokenBuf, sizeof CnfgTokenBuf);
            char token[Cnfg::TokenSize];
            std::memcpy(token, CnfgTokenBuf, sizeof token);
            if (CnfgIn->fail()) {
                // Only a token left open by a quote or parenthesis gets here
                // with text: it swallowed the rest of the input.
                if (token[0]) {
                    LogPrintf("** ILLEGAL keyword [%s] **\n", token);
                    if (CnfgIn == base) {
                        stop.stopped = true;
                        stop.openQuote = true;
                    }
                }
                break;
            }
            const size_t len = std::strlen(token);
            const char first = len ? token[0] : 0;
            const char last = len ? token[len - 1] : 0;
            if ((last == '*' && first == '/') || (last == '/' && first == '*')) {
                if (commentDepth == 0)
                    comment = statement;
                commentDepth += first == '/' ? 1 : -1;
                continue;
            }
            if (commentDepth != 0)
                continue;
            if (last == '/' || last == '\\') {
                // A line comment; the opening and closing lines are two.
                const std::string rest = end != '\n' ? SkipLine() : std::string();
                if (CnfgIn == base)
                    closing.Comment(CommentLine(token, end, rest));
                continue;
            }
            closing.Statement(token);
            if (CnfgIn == base && len)
                ++stop.statements;
            if (last == ':' || (last == '=' && current)) {
                if (last == ':')
                    Header(token, mode, current);
                else
                    Keyword(token, mode, current);
                // A value that is no number leaves the input failed: the
                // file is read no further (a macro body hands back to the
                // file instead).
                if (CnfgIn == base && StoppedEarly(base, statement)) {
                    stop.stopped = true;
                    stop.openQuote = base->eof();
                    stop.keyword = token;
                }
            } else if (len && JoinedKeyword(token, end, mode, current)) {
                if (CnfgIn == base && StoppedEarly(base, statement)) {
                    stop.stopped = true;
                    stop.openQuote = base->eof();
                    stop.keyword = CnfgTokenBuf;
                }
            } else if (len)
                LogPrintf("** ILLEGAL keyword [%s] **\n", token);
        }
        if (stop.stopped)
            break;
        // The input is exhausted: a macro body hands back to its caller's
        // stream, the file itself ends the reading.
        if (!CnfgEndMacro())
            break;
    }
    if (stop.stopped) {
        stop.line = LineAt(base, statement);
    } else if (commentDepth != 0) {
        // The rest of the file went into a comment.
        stop.line = LineAt(base, comment);
        stop.commentLine = commentDepth > 0 ? stop.line : -stop.line;
    } else if (closing.Missing()) {
        stop.cut = true;
        stop.line = LastLine(base);
    }
    return stop;
}

// Says where and why the reading of a configuration stopped early: in the
// log, and in CnfgReadProblem for the system's messages.
void ReportStop(const char* name, const Stop& stop)
{
    const std::string file = name && *name ? std::string(name) + " " : std::string();
    if (stop.cut) {
        const std::string what =
            "Configuration " + file + "ends before its closing line: read up to line " + std::to_string(stop.line);
        LogPrintf("** %s **\n", what.c_str());
        CnfgReadProblem = what;
        return;
    }
    std::string where = "Configuration " + file + "read only";
    if (stop.line > 0)
        where += " up to line " + std::to_string(stop.line);
    const std::string on = stop.line > 0 ? " on line " + std::to_string(stop.line) : std::string();
    std::string why;
    std::string brief = stop.keyword; // for the system's messages
    if (!stop.limit.empty()) {
        why = "it " + stop.limit;
        brief = "it " + stop.limit;
        if (Budget && Budget->Outcome() == CnfgBudgetScope::WholeOrNot) {
            // Nothing of it runs: the line says so in place of the rest.
            LogPrintf("** %s: %s; it does not run **\n", where.c_str(), why.c_str());
            CnfgReadProblem = where + ": " + brief + "; it does not run";
            CnfgReadLimited = true;
            return;
        }
    } else if (stop.commentLine > 0) {
        why = "a comment opened" + on + " is never closed";
        brief = "open comment";
    } else if (stop.commentLine < 0) {
        why = "a comment end" + on + " closes no comment";
        brief = "comment end without a start";
    } else if (stop.keyword.empty()) {
        why = "a quote or parenthesis opened" + on + " is never closed";
        brief = "open quote";
    } else if (stop.openQuote) {
        why = "the value of " + stop.keyword + " opens a quote or parenthesis that is never closed";
    } else {
        why = "the value of " + stop.keyword + " is not a number";
    }
    LogPrintf("** %s: %s; the rest is not read **\n", where.c_str(), why.c_str());
    CnfgReadProblem = where + ": " + brief;
}

// Why a file held no statement: it is empty, it holds only comments, or it
// is the start of the opening line of the program's own copies (one cut
// short before its first statement).
std::string NoStatement(const std::string& text)
{
    const size_t end = text.find_last_not_of(" \t\n");
    if (end == std::string::npos)
        return "it is empty";
    const std::string opening(Cnfg::OpeningLine);
    if (end > 2 && end + 1 < opening.size() && opening.compare(0, end + 1, text, 0, end + 1) == 0)
        return "it ends inside its opening line";
    return "it holds only comments";
}

} // namespace

void ReadCnfg(const char* name, int mode)
{
    CnfgReadProblem.clear();
    CnfgReadNoStatement.clear();
    CnfgReadLimited = false;
    if (!name) {
        LogPrintf("** ERROR no configuration **\n");
        CnfgReadProblem = "No configuration";
        return;
    }
    std::unique_ptr<std::istringstream> file;
    if (*name) {
        std::string text;
        std::string problem;
        const Load got = LoadTextFile(name, text, problem);
        if (got == Load::Missing) {
            LogPrintf("** Unable to open %s **\n", name);
            CnfgReadProblem = std::string("Unable to open configuration ") + name;
            return;
        }
        if (got == Load::Refused) {
            LogPrintf("** Configuration %s not read: it %s **\n", name, problem.c_str());
            CnfgReadProblem = std::string("Configuration ") + name + " not read: it " + problem;
            return;
        }
        if (got == Load::NotText) {
            LogPrintf("** CNFG ERROR %s %s, the file is not read **\n", name, problem.c_str());
            CnfgReadProblem = std::string("Configuration ") + name + " not read: it " + problem;
            return;
        }
        file = std::make_unique<std::istringstream>(std::move(text));
    }
    node* const savedAppl = CurAppl;
    node* const savedModl = CurModl;
    CurAppl = nullptr;
    CurModl = nullptr;
    Stop stop;
    // A reading outside a system's start counts against a bound of its own.
    std::unique_ptr<CnfgBudgetScope> own;
    if (!Budget)
        own = std::make_unique<CnfgBudgetScope>(CnfgBudgetScope::Partial);
    NamesUsed names;
    {
        NamesUsed* const outer = Names;
        Names = &names;
        CnfgInputScope input(file ? file.get() : CnfgIn, CnfgInputScope::KeepOutcome);
        MacroSession macros;
        const bool wasReading = Budget->SetReading(true);
        stop = RunStatements(mode);
        Budget->SetReading(wasReading);
        Names = outer;
    }
    CurAppl = savedAppl;
    CurModl = savedModl;
    names.Report();
    if (stop.stopped || stop.cut || stop.commentLine != 0)
        ReportStop(name, stop);
    else if (file && stop.statements == 0)
        CnfgReadNoStatement = NoStatement(file->str());
}

void ReadCnfgText(const std::string& text, int mode)
{
    std::istringstream in(text);
    CnfgInputScope input(&in, CnfgInputScope::KeepOutcome);
    ReadCnfg("", mode);
}
