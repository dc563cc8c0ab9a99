// The vector and history exchangers.
#include "bffr.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "node.h"
#include "parm.h"
#include "parmio.h"
#include "vector.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <ostream>
#include <type_traits>
#include <vector>

namespace {

// Counts above this are refused as unreadable rather than allocated.
constexpr int MaxVectorCount = 1000000;

// Reads a vector count; false (and Cnfg::Unreadable) when it is missing,
// negative or too large.
bool ReadCount(int& count)
{
    // The count is checked before a caller sizes anything by it. A count of exactly MaxVectorCount
    // is still accepted, and 0 is a valid count that leads to an empty vector.
    if (!CnfgReadNumber(count))
        return false;
    if (count < 0 || count > MaxVectorCount) {
        // The bit is added to the mode word rather than replacing it, so the bits that say which
        // kind of read is running stay set.
        CnfgMode |= Cnfg::Unreadable;
        return false;
    }
    return true;
}

// Drops a count and that many items (words, or texts when texts is set).
void SkipItems(bool texts)
{
    int count = 0;
    // No range check is needed here because nothing is allocated: a negative count runs the loop
    // zero times, and one larger than the text ends when the input fails.
    if (!CnfgReadNumber(count))
        return;
    for (int i = 0; i < count && CnfgIn && !CnfgIn->fail(); ++i) {
        if (texts)
            ParmSkipText();
        else
            ParmSkipWord();
    }
}

// After reading all items of a vector (result r): whether they may be
// stored; a keyword read is checked and then ends the keyword pass.
bool AcceptItems(int r, bool complete)
{
    // CnfgReadCheck stands first in the test so that it runs for an incomplete read as well. A
    // positional read has no such check and leaves CnfgMode alone, since further values follow for
    // the next declarations.
    if (r == ParmGetKeyword) {
        if (CnfgReadCheck() || !complete)
            return false;
        // With the mode at 0, the exchangers called later in the same Keywords() return at their
        // first test, so no second declaration can match this keyword.
        CnfgMode = 0;
        return true;
    }
    return complete;
}

// How the values of a numeric vector follow its keyword line.
enum class Layout {
    SameLine,   // IVector: right-aligned in 5 after the count
    Columns,    // Vector, FVector: right-aligned in 14, five per line
    FirstWide,  // plain list of ints: on the next line, 18 then 5
};

void PutValue(double v)
{
    *CnfgOut << CnfgFinite(v);
}
void PutValue(int v)
{
    *CnfgOut << v;
}

// Writes a count and the values in the keyword-line layout.
template <class T>
void PutVectorLine(const char* key, const T* values, int n, Layout layout)
{
    ParmBeginLine(key);
    *CnfgOut << n;
    // With CountsOnly the line ends after the count; ReadNumbers stops at the same point under
    // that bit, so both sides agree on what follows.
    const bool valuesToo = !(CnfgMode & Cnfg::CountsOnly);
    std::ostream& out = *CnfgOut;
    out.setf(std::ios::right, std::ios::adjustfield);
    if (valuesToo && layout == Layout::SameLine) {
        // A blank before each value keeps wide values apart.
        for (int i = 0; i < n; ++i) {
            // setw holds for one output only, so it is set again for each value. The blank and the
            // four places give the column of five: 12 becomes three blanks and "12", while 123456
            // overruns the column but keeps its blank.
            out << ' ' << std::setw(4);
            PutValue(values[i]);
        }
    }
    out << '\n';
    if (valuesToo && layout == Layout::Columns) {
        for (int i = 0; i < n; ++i) {
            out << std::setw(14);
            // Widening to double picks the PutValue overload that goes through CnfgFinite, so an
            // infinite or NaN element is written as a readable number.
            PutValue(double(values[i]));
            // Seven values give a line of five and a line of two, which the newline after the loop
            // ends. For a multiple of five that newline adds an empty line.
            if ((i + 1) % 5 == 0)
                out << '\n';
        }
        out << '\n';
    }
    // The test for n > 0 protects values[0], which is written apart from the others because of its
    // wider column.
    if (valuesToo && layout == Layout::FirstWide && n > 0) {
        out << std::setw(18);
        PutValue(values[0]);
        for (int i = 1; i < n; ++i) {
            out << ' ' << std::setw(4);
            PutValue(values[i]);
        }
        out << '\n';
    }
    // This function ends its line itself instead of calling ParmEndLine, so it must also clear the
    // alignment; otherwise the setting would carry over to later output on the stream.
    out.unsetf(std::ios::adjustfield);
}

// The count goes first because positional text has no keywords: it is the only thing telling the
// reader where the next declaration's values begin. The values 4, 5 and 6 become " 3 4 5 6", and
// an empty vector still writes " 0".
template <class T>
void PutVectorPositional(const T* values, int n)
{
    *CnfgOut << ' ' << n;
    for (int i = 0; i < n; ++i) {
        *CnfgOut << ' ';
        // Reals are limited to the single precision range, so a double of 1e50 goes out as about
        // 3.4e38. Integers are written unchanged.
        if (std::is_floating_point<T>::value)
            *CnfgOut << CnfgLimited(double(values[i]));
        else
            *CnfgOut << values[i];
    }
}

// Reads a count and the values into items; false when something is missing
// or unreadable.
template <class T>
bool ReadNumbers(std::vector<T>& items, int& count)
{
    if (!ReadCount(count))
        return false;
    if (CnfgMode & Cnfg::CountsOnly)
        return true;
    // The reservation stops at 4096 items, so a wrong count in the text does not claim memory for
    // a million values; beyond that the vector grows only as values really arrive.
    items.reserve(size_t(count < 4096 ? count : 4096));
    for (int i = 0; i < count; ++i) {
        T t{};
        // A failure leaves items partly filled, which does no harm: the callers drop it and their
        // own vector has not been touched yet.
        if (!CnfgReadNumber(t))
            return false;
        items.push_back(t);
    }
    return true;
}

// The exchanger of the numeric vectors; V is IVector, FVector or Vector.
template <class V, class T>
int NumberVector(node* obj, int use, int attr, int access, const char* key, V* vec, Layout layout)
{
    // A mode of 0 means that no pass is running or that an earlier declaration has already taken
    // the keyword.
    if (!CnfgMode || !vec)
        return 0;
    const int r = obj->Parm(use, attr, access, key, vec);
    switch (r) {
    case ParmPutPositional:
        PutVectorPositional(vec->Data(), vec->Size());
        break;
    case ParmPutLine:
        // An empty vector gets no keyword line, but node::Parm may already have made a listing
        // entry for it, which has to be taken back to keep entries and lines in step.
        if (vec->Size() <= 0 || !vec->Data()) {
            ParmNoLine();
            break;
        }
        PutVectorLine(key, vec->Data(), vec->Size(), layout);
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        std::vector<T> items;
        int count = 0;
        const bool complete = ReadNumbers(items, count);
        // Everything is read into items first, so a missing or unreadable value leaves the whole
        // vector as it was instead of half replaced.
        if (!AcceptItems(r, complete))
            break;
        if (count != vec->Size())
            vec->Resize(count);
        if (!(CnfgMode & Cnfg::CountsOnly))
            for (int i = 0; i < count && i < vec->Size(); ++i)
                (*vec)[i] = items[size_t(i)];
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        // The values must be consumed even though they are not wanted, or the next declaration
        // would read them as its own.
        SkipItems(false);
        break;
    default:
        break;
    }
    return r;
}

} // namespace

int node::ParmIntVec(int use, int attr, int access, const char* key, IVector* values)
{
    return NumberVector<IVector, int>(this, use, attr, access, key, values, Layout::SameLine);
}

int node::ParmFloatVec(int use, int attr, int access, const char* key, FVector* values)
{
    // The values are read as float, the item type given here, and widened to double only for
    // writing a keyword line.
    return NumberVector<FVector, float>(this, use, attr, access, key, values, Layout::Columns);
}

int node::ParmDoubleVec(int use, int attr, int access, const char* key, Vector* values)
{
    return NumberVector<Vector, double>(this, use, attr, access, key, values, Layout::Columns);
}

int node::ParmIntVector(int use, int attr, int access, const char* key, std::vector<int>* values)
{
    if (!CnfgMode || !values)
        return 0;
    // Matching goes through ParmText, which is not given the address of the vector, unlike the
    // call of Parm in NumberVector.
    const int r = ParmText(use, attr, access, key);
    switch (r) {
    case ParmPutPositional:
        PutVectorPositional(values->data(), int(values->size()));
        break;
    case ParmPutLine:
        if (values->empty()) {
            ParmNoLine();
            break;
        }
        PutVectorLine(key, values->data(), int(values->size()), Layout::FirstWide);
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        std::vector<int> items;
        int count = 0;
        const bool complete = ReadNumbers(items, count);
        if (!AcceptItems(r, complete))
            break;
        // When the bit is set here, resize keeps the leading elements and fills any new ones with
        // 0.
        if (CnfgMode & Cnfg::CountsOnly)
            values->resize(size_t(count));
        else
            *values = std::move(items);
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        SkipItems(false);
        break;
    default:
        break;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Vectors of object references and of texts

namespace {

// Lines of items after a keyword line: each line starts with 17 blanks.
class ItemLines {
public:
    // A perLine of 0 or less becomes 5, because the value is used as a divisor below.
    explicit ItemLines(int perLine) : perLine_(perLine > 0 ? perLine : 5) {}
    // Call order is Next, the item, Done for each item, and End once after the last. With seven
    // items, five per line, Next indents before items 1 and 6, Done breaks the line after item 5,
    // and End closes the line after item 7.
    void Next()
    {
        if (k_ % perLine_ == 0)
            *CnfgOut << "                 ";
    }
    void Done()
    {
        ++k_;
        if (k_ % perLine_ == 0)
            *CnfgOut << '\n';
    }
    // Writes nothing when Done has just ended a full line or when there were no items, so no empty
    // line appears.
    void End()
    {
        if (k_ % perLine_ != 0)
            *CnfgOut << '\n';
    }

private:
    int perLine_;
    // Items finished so far. Only Done advances it, so Next and Done must be called in pairs.
    int k_ = 0;
};

// Reads a count and that many texts (tokens of at most capacity-1
// characters; capacity 0: growing texts).
bool ReadTexts(std::vector<std::string>& items, int& count, int capacity)
{
    if (!ReadCount(count))
        return false;
    if (CnfgMode & Cnfg::CountsOnly)
        return true;
    for (int i = 0; i < count; ++i) {
        std::string t;
        CnfgTokenString(CnfgIn, t);
        if (!ParmTextRead())
            return false;
        // Longer texts are cut, not refused, leaving one character for the closing zero of a
        // matrix row: a capacity of 8 keeps 7 characters.
        if (capacity > 0 && t.size() > size_t(capacity - 1))
            t.resize(size_t(capacity - 1));
        items.push_back(std::move(t));
    }
    return true;
}

void PutTexts(const char* key, const std::vector<std::string>& texts, int perLine)
{
    ParmBeginLine(key);
    *CnfgOut << texts.size();
    ParmEndLine();
    if (CnfgMode & Cnfg::CountsOnly)
        return;
    ItemLines lines(perLine);
    for (const std::string& t : texts) {
        lines.Next();
        CnfgPutText(*CnfgOut, t.c_str());
        *CnfgOut << "  ";
        lines.Done();
    }
    lines.End();
}

void PutTextsPositional(const char* key, const std::vector<std::string>& texts)
{
    *CnfgOut << ' ' << texts.size();
    for (const std::string& t : texts) {
        *CnfgOut << ' ';
        CnfgPutText(*CnfgOut, t.c_str());
    }
}

std::vector<std::string> MatrixTexts(CMatrix& m)
{
    std::vector<std::string> texts;
    for (int i = 0; i < m.Rows(); ++i) {
        // Rows lie one after another, Cols() characters each, so in a matrix 16 wide row 2 begins
        // at 32. The product is formed in long long so that a large matrix does not overflow int.
        const char* row = m.Data() + static_cast<long long>(i) * m.Cols();
        // strnlen stops at the row's width, so a row filled to its end without a closing zero does
        // not run on into the next.
        texts.emplace_back(row, strnlen(row, size_t(m.Cols())));
    }
    return texts;
}

// Sizes m to rows of width characters, keeping the texts that fit.
void ResizeMatrix(CMatrix& m, int rows, int width)
{
    if (rows == m.Rows() && width == m.Cols())
        return;
    // The texts are copied out before resizing because a new width moves the start of each row:
    // row 1 begins at 16 with width 16 but at 24 with width 24.
    const std::vector<std::string> old = MatrixTexts(m);
    m.Resize(rows, width, m.Name());
    for (int i = 0; i < rows && i < int(old.size()) && m.Data(); ++i) {
        char* row = m.Data() + static_cast<long long>(i) * width;
        // The width must be at least 1, since width - 1 is converted to an unsigned size;
        // ParmTextVec returns early for anything smaller. A text of 10 characters moved to a width
        // of 8 keeps 7.
        const size_t keep = old[size_t(i)].size() < size_t(width - 1) ? old[size_t(i)].size() : size_t(width - 1);
        std::memcpy(row, old[size_t(i)].data(), keep);
        row[keep] = 0;
    }
}

} // namespace

int node::ParmObjVec(int use, int attr, int access, const char* key, std::vector<node*>* refs, node* root)
{
    if (!CnfgMode || !refs)
        return 0;
    const int r = Parm(use, attr, access, key, refs);
    switch (r) {
    case ParmPutPositional:
        *CnfgOut << ' ' << refs->size();
        // References are written as paths from root because a pointer has no meaning to another
        // process or a later run.
        for (node* n : *refs)
            *CnfgOut << ' ' << ParmPath(n, root);
        break;
    case ParmPutLine: {
        if (refs->empty()) {
            ParmNoLine();
            break;
        }
        ParmBeginLine(key);
        *CnfgOut << refs->size();
        ParmEndLine();
        if (CnfgMode & Cnfg::CountsOnly)
            break;
        for (node* n : *refs)
            *CnfgOut << "                 " << ParmPath(n, root) << '\n';
        break;
    }
    case ParmGetPositional:
    case ParmGetKeyword: {
        int count = 0;
        std::vector<node*> items;
        bool complete = ReadCount(count);
        if (complete && !(CnfgMode & Cnfg::CountsOnly)) {
            for (int i = 0; i < count; ++i) {
                std::string word;
                if (!CnfgReadWord(word)) {
                    complete = false;
                    break;
                }
                node* found = nullptr;
                ParmResolve(word.c_str(), root, &found); // unknown paths become none
                // A path that names nothing still takes its place as a null pointer, so the
                // references after it keep their index and the size equals the count. Users of the
                // vector must expect null entries.
                items.push_back(found);
            }
        }
        // The vector holds plain pointers, so replacing its contents deletes none of the nodes it
        // referred to before.
        if (!AcceptItems(r, complete))
            break;
        if (CnfgMode & Cnfg::CountsOnly)
            refs->resize(size_t(count), nullptr);
        else
            *refs = std::move(items);
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        SkipItems(false);
        break;
    default:
        break;
    }
    return r;
}

int node::ParmTextVec(int use, int attr, int access, const char* key, CMatrix* texts, int width)
{
    // width counts the closing zero of a row, and the reading and resizing below both compute
    // width - 1, hence the test for a positive width.
    if (!CnfgMode || !texts || width <= 0)
        return 0;
    const int r = Parm(use, attr, access, key, texts);
    switch (r) {
    case ParmPutPositional:
        PutTextsPositional(key, MatrixTexts(*texts));
        break;
    case ParmPutLine:
        if (texts->Rows() <= 0 || !texts->Data()) {
            ParmNoLine();
            break;
        }
        PutTexts(key, MatrixTexts(*texts), 5);
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        std::vector<std::string> items;
        int count = 0;
        const bool complete = ReadTexts(items, count, width);
        if (!AcceptItems(r, complete))
            break;
        // From here on each row is width characters long, which is why the row offsets below use
        // width.
        ResizeMatrix(*texts, count, width);
        if (!(CnfgMode & Cnfg::CountsOnly) && texts->Data()) {
            for (int i = 0; i < count && i < int(items.size()); ++i) {
                char* row = texts->Data() + static_cast<long long>(i) * width;
                // The copy includes the closing zero. It fits because ReadTexts has cut each text
                // to width - 1 characters: with width 8, at most 7 + 1 are copied.
                std::memcpy(row, items[size_t(i)].c_str(), items[size_t(i)].size() + 1);
            }
        }
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        // Texts are skipped as tokens, the way ReadTexts reads them; skipping by words could stop
        // at another place in the input.
        SkipItems(true);
        break;
    default:
        break;
    }
    return r;
}

int node::ParmStringVec(int use, int attr, int access, const char* key, std::vector<std::string>* texts,
                        int widthLimit, int perLine)
{
    (void)widthLimit;
    if (!CnfgMode || !texts)
        return 0;
    const int r = ParmText(use, attr, access, key);
    switch (r) {
    case ParmPutPositional:
        PutTextsPositional(key, *texts);
        break;
    case ParmPutLine:
        if (texts->empty()) {
            ParmNoLine();
            break;
        }
        PutTexts(key, *texts, perLine);
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        std::vector<std::string> items;
        int count = 0;
        // Capacity 0 keeps the texts at their full length, since strings have no fixed row to fit
        // into.
        const bool complete = ReadTexts(items, count, 0);
        if (!AcceptItems(r, complete))
            break;
        if (CnfgMode & Cnfg::CountsOnly)
            texts->resize(size_t(count));
        else
            *texts = std::move(items);
        break;
    }
    case ParmDropPositional:
    case ParmSkipKeyword:
        SkipItems(true);
        break;
    default:
        break;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Histories

namespace {

// A status holds for a sample when all its bits are set; status 0 holds
// for a bad sample.
bool Holds(const smpl& s, int status)
{
    return s.Has(status);
}

// Applies a member update of a history: the new value, or a change
// scheduled over the steps N+a to N+b when two numbers follow. A value
// farther than the change limit from the one at N (from the operator's own,
// when one stands behind it) is refused, and the log says why (key and
// owner name it).
void UpdateHistory(bffr* h, float value, int status, float limit, const char* key, node* owner, const smpl* own)
{
    const int N = CurN();
    const smpl atN = (*h)(N);
    const double from = own ? double(own->value) : double(atN.value);
    if (!ParmChangeAllowed(from, value, limit)) {
        // The refusal replaces the whole mode word, so the caller sees only this result. The
        // history is unchanged, and schedule numbers that may follow the value are left unread.
        CnfgMode = Cnfg::ChangeTooLarge;
        LogPrintf("** %s **\n", ParmChangeRefusal(key, double(value), from, double(limit), NameOf(owner)).c_str());
        return;
    }
    smpl s;
    s.Set(value, status);
    if (CnfgNumberFollows(CnfgIn)) {
        int a = 0;
        int b = 0;
        const bool got = CnfgReadNumber(a) && CnfgReadNumber(b);
        if (CnfgReadCheck() || !got)
            return;
        // The ring must hold the whole schedule together with step N.
        if (a < 0 || b < a || b >= h->n) {
            CnfgMode |= Cnfg::Unreadable;
            return;
        }
        // The steps before the change starts take the value at N together with the new status, so
        // the schedule leaves no gap ahead of it.
        smpl hold;
        hold.Set(atN.value, status);
        // Steps more than a ring length back would be overwritten anyway.
        long long from = (long long)h->n2 + 1;
        if (from < (long long)N + a - h->n)
            from = (long long)N + a - h->n;
        // With h->n 100, h->n2 and N both 1000, a = 5 and b = 8, the held value goes to steps 1001
        // to 1004 and the new one to 1005 to 1008. When h->n2 already reaches N+a-1 or beyond,
        // this loop does nothing.
        for (long long i = from; i <= (long long)N + a - 1; ++i)
            h->put(int(i), hold);
        for (long long i = (long long)N + a; i <= (long long)N + b; ++i)
            h->put(int(i), s);
    } else if (h->n2 > N && h->T == 0) {
        h->put(h->n2, s);
    } else {
        h->putt(s);
    }
    // Reached only when the value was stored; the refusals above return earlier and leave a mode
    // other than 0 behind.
    CnfgMode = 0;
}

} // namespace

int node::ParmHist(int use, int attr, int access, const char* stem, bffr* history, const char* suffix1,
                   int status1, const char* suffix2, int status2, float changeLimit, const smpl* own)
{
    if (!CnfgMode || !history || !history->HasData() || !stem)
        return 0;
    // The full keywords are made from stem and suffix: "High" with "On=" and "Off=" gives
    // "HighOn=" and "HighOff=". The suffix thus carries the status, and the text after it only the
    // value.
    std::string key1 = std::string(stem) + (suffix1 ? suffix1 : "");
    std::string key2 = std::string(stem) + (suffix2 ? suffix2 : "");
    const int type = access | ParmType::Buffer;
    // Kept because CnfgMode can change while the declaration is processed; the later tests for
    // Write and Update need the mode the call started with.
    const int mode = CnfgMode;
    int r;
    int status = status1;
    const char* matched = key1.c_str();
    // For writing and listing the stem alone is passed, as the suffix is known only once the
    // sample's status has been looked at.
    if (mode & (Cnfg::Write | Cnfg::List)) {
        r = Parm(use, attr, type, stem, history);
    } else {
        r = suffix1 ? Parm(use, attr, type, key1.c_str(), history) : 0;
        // With a status1 of -999, a match of the first keyword stores status2 as well.
        if (status1 == -999)
            status = status2;
        // The second keyword is tried only if the first call returned nothing, so a positional
        // value is never taken twice by one declaration.
        if (r == ParmNothing && suffix2 && CnfgMode) {
            r = Parm(use, attr, type, key2.c_str(), history);
            status = status2;
            matched = key2.c_str();
        }
    }
    // A history with more than two statuses is declared in several calls on one stem. Its
    // positional value is exchanged once, in the call carrying the Last bit; the writing, reading
    // and dropping cases must all keep to this or the positions shift.
    const bool last = (use & ParmUse::Last) != 0;
    switch (r) {
    case ParmPutLine: {
        // A configuration written out may hold another sample than the
        // current one (the operator's own); a listing shows the current.
        const bool substitute = own && (mode & Cnfg::Write);
        const smpl atN = substitute ? *own : (*history)(CurN());
        const char* key = nullptr;
        if (suffix1 && Holds(atN, status1))
            key = key1.c_str();
        // Tested after the first suffix, so the second one wins if both statuses hold.
        if (suffix2 && Holds(atN, status2))
            key = key2.c_str();
        // Neither status of this call fits the sample, so it writes no line; another call on the
        // same stem may have the fitting suffix.
        if (!key) {
            ParmNoLine();
            break;
        }
        ParmBeginLine(key);
        // Read back in single precision.
        *CnfgOut << ParmRealText(substitute ? own->value : history->Now().value, true,
                                 int(CnfgOut->precision()));
        ParmEndLine();
        break;
    }
    case ParmPutPositional:
        if (last) {
            const smpl now = history->Now();
            // A following sample changes with its computed value, so it is sent with the stream's
            // digits even where ParmLinkWhole asks for the whole number.
            const bool following = (attr & ParmAttr::Follows) && !Holds(now, status1);
            if (ParmLinkWhole(attr, access) && !following)
                *CnfgOut << ' ' << ParmRealText(now.value, true, int(CnfgOut->precision()));
            else
                *CnfgOut << ' ' << float(CnfgLimited(now.value));
            *CnfgOut << ' ' << now.status;
        }
        break;
    case ParmGetPositional:
        if (last) {
            double v = 0;
            int st = 0;
            // The sample is stored only when both value and status were read. The change limit
            // plays no part here.
            if (CnfgReadNumber(v) && CnfgReadNumber(st)) {
                smpl s;
                s.Set(v, st);
                history->putt(s);
            }
        }
        break;
    case ParmDropPositional:
        if (last) {
            // Two words, because the positional form is a value followed by a status.
            ParmSkipWord();
            ParmSkipWord();
        }
        break;
    case ParmSkipKeyword:
        // One word only: in keyword text the status is part of the keyword.
        ParmSkipWord();
        break;
    case ParmGetKeyword: {
        float v = 0;
        const bool got = CnfgReadNumber(v);
        if (CnfgReadCheck() || !got)
            break;
        // Only a member update is held to the change limit and may carry a schedule; a value read
        // from a file is stored directly. UpdateHistory also ends the keyword pass itself.
        if (mode & Cnfg::Update) {
            UpdateHistory(history, v, status, changeLimit, matched, this, own);
            break;
        }
        smpl s;
        s.Set(v, status);
        history->putt(s);
        CnfgMode = 0;
        break;
    }
    default:
        break;
    }
    // The result tells what Parm decided, not whether a value was stored: a refused update returns
    // ParmGetKeyword too, and the caller has to look at CnfgMode.
    return r;
}
