#include "fdtaproc.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "infile.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "mssg.h"
#include "parm.h"
#include "xvr.h"

#include "cvr.h"
#include "mvr.h"
#include "svr.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The largest data file played: the rows are read one by one, so the
// limit only keeps a runaway file (one endless line) from the memory.
constexpr long long MaxPlaybackFileBytes = 256LL * 1024 * 1024;
// A header line is read up to this many characters (a column line of the
// data logs is its number, its name and the variable's text; the rest of a
// longer line is passed over), and a header of more column lines than
// this is refused: every row would hold that many numbers.
constexpr size_t MaxHeaderLine = 65536;
constexpr long MaxColumnLines = 100000;

// Reads a line into text, keeping at most cap characters; cut tells
// whether more were passed over (without being kept anywhere). False at
// the end of the input.
bool ReadCappedLine(std::istream& in, std::string& text, bool& cut, size_t cap = MaxHeaderLine)
{
    text.clear();
    cut = false;
    std::streambuf* buf = in.rdbuf();
    int c = buf ? buf->sbumpc() : EOF;
    if (c == EOF) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    for (; c != EOF && c != '\n'; c = buf->sbumpc()) {
        if (text.size() < cap) {
            text.push_back(char(c));
            continue;
        }
        // The rest of the line is passed over in the stream's own steps.
        cut = true;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (in.eof())
            in.clear(std::ios::eofbit);
        return true;
    }
    if (c == EOF)
        in.setstate(std::ios::eofbit);
    return true;
}

// ---- Setters

// Puts a value into a history at N: either as a good sample (the
// measurement, the base case, the nominal value, the model value) or as the
// history's current sample with its value replaced and its status kept (the
// limits, the ideal value, the set point, whose status says whether they
// are on).
class FdtaColHistory : public FdtaCol {
public:
    enum Status { Good, Kept };
    FdtaColHistory(Xvr* var, int column, bffr* history, Status status, const char* target)
        : FdtaCol(var, column), history_(history), status_(status), target_(target)
    {
    }
    bool Set(double value) override
    {
        if (history_->HasData()) {
            smpl s;
            if (status_ == Kept)
                s = history_->Now();
            s.Set(value, status_ == Kept ? s.status : 1);
            history_->putt(s);
        }
        return true;
    }
    void SetBad() override
    {
        if (status_ != Good || !history_->HasData())
            return;
        smpl s = (*history_)(CurN() - 1);
        s.status = 0;
        history_->putt(s);
    }
    const char* Target() const override { return target_; }

private:
    bffr* history_;
    Status status_;
    const char* target_;
};

// The measurement's status word; 1.0 changes nothing.
class FdtaColState : public FdtaCol {
public:
    using FdtaCol::FdtaCol;
    bool Set(double value) override
    {
        if (value == 1.0)
            return true;
        if (!(value > double(INT_MIN) - 1.0 && value < double(INT_MAX) + 1.0))
            return false;
        if (Var->Meas.HasData()) {
            smpl s = Var->Meas.Now();
            s.status = int(value); // truncated
            Var->Meas.putt(s);
        }
        return true;
    }
    const char* Target() const override { return "STATE"; }
};

// "Mode=": STOPPED 0, TRACKING 1 or ACTIVE 3 (truncated).
class FdtaColMode : public FdtaCol {
public:
    using FdtaCol::FdtaCol;
    bool Set(double value) override
    {
        const double mode = std::trunc(value);
        if (mode != XvrMode::STOPPED && mode != XvrMode::TRACKING && mode != XvrMode::ACTIVE)
            return false;
        Var->Mode = int(mode);
        return true;
    }
    const char* Target() const override { return "MODE"; }
};

// The final status is the application's: the column is read and not used.
class FdtaColFs : public FdtaCol {
public:
    using FdtaCol::FdtaCol;
    bool Set(double) override { return true; }
    const char* Target() const override { return "FS"; }
};

// The setter of a field column, or null when the field does not apply to
// the variable's kind (or the text names no field).
std::unique_ptr<FdtaCol> FieldSetter(Xvr* var, int n, const std::string& field)
{
    if (field == "HI")
        return std::make_unique<FdtaColHistory>(var, n, &var->High, FdtaColHistory::Kept, "HI");
    if (field == "LO")
        return std::make_unique<FdtaColHistory>(var, n, &var->Low, FdtaColHistory::Kept, "LO");
    if (field == "STATE")
        return std::make_unique<FdtaColState>(var, n);
    if (field == "MODE")
        return std::make_unique<FdtaColMode>(var, n);
    if (field == "FS")
        return std::make_unique<FdtaColFs>(var, n);
    if (field == "IV") {
        auto* mvr = var->IsKind(XvrKind::Mvr) ? dynamic_cast<Mvr*>(var) : nullptr;
        return mvr ? std::make_unique<FdtaColHistory>(var, n, &mvr->Iv, FdtaColHistory::Kept, "IV") : nullptr;
    }
    if (field == "SP" || field == "NV") {
        auto* cvr = var->IsKind(XvrKind::Cvr) ? dynamic_cast<Cvr*>(var) : nullptr;
        if (!cvr)
            return nullptr;
        if (field == "SP")
            return std::make_unique<FdtaColHistory>(var, n, &cvr->SetPnt, FdtaColHistory::Kept, "SP");
        return std::make_unique<FdtaColHistory>(var, n, &cvr->NomVal, FdtaColHistory::Good, "NV");
    }
    if (field == "ModelValue") {
        auto* svr = var->IsKind(XvrKind::Svr) ? dynamic_cast<Svr*>(var) : nullptr;
        return svr ? std::make_unique<FdtaColHistory>(var, n, &svr->ModelValue, FdtaColHistory::Good, "ModelValue") : nullptr;
    }
    return nullptr;
}

bool IsField(const std::string& text)
{
    static const char* const fields[] = {"HI", "LO", "STATE", "MODE", "FS", "IV", "SP", "NV", "ModelValue"};
    for (const char* f : fields)
        if (text == f)
            return true;
    return false;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a]))
        ++a;
    while (b > a && IsBlank(text[b - 1]))
        --b;
    return text.substr(a, b - a);
}

// A number of the data: the whole word, finite and within the range the
// histories hold.
bool ReadNumber(const std::string& word, double* value)
{
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || *end || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
        return false;
    *value = v;
    return true;
}

} // namespace

// ---- FdtaProc

FdtaProc::FdtaProc(const char* name)
{
    kind = Kind::ProcessConnection | 0x0e;
    if (name)
        SetName(name);
}

FdtaProc::~FdtaProc() { Close(); }

int FdtaProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmCstr(ParmUse::ReadWrite, ParmAttr::Send | ParmAttr::State, 0x0f, "Separator=", &Separator);
    ParmEnum(ParmUse::ReadWrite, 0, 0x0f, "Mode=", &Mode, "BaseCase", BaseCase, "Playback", Playback);
    return 0;
}

std::string FdtaProc::ColumnPattern(const std::string& separator)
{
    // The separator is outside input (configuration text, link values): it
    // is matched as text, never as a pattern.
    const QString sep = QRegularExpression::escape(QString::fromLatin1(separator.empty() ? "." : separator.c_str()));
    return QStringLiteral("Col_([0-9]+)=\\s*(\\w+(?:%1)?\\w*)").arg(sep).toLatin1().toStdString();
}

int FdtaProc::Calc(int flags)
{
    if (flags & CalcFlag::Init)
        Open();
    if ((flags & CalcFlag::ReadInputs) && CurN() != 0 && ready)
        ApplyRow();
    return 0;
}

void FdtaProc::Close()
{
    Columns.clear();
    Block.clear();
    if (file.is_open())
        file.close();
    ready = false;
    ColumnCount = 0;
    RowIndex = -1;
    BlockEnd = 0;
    ahead.clear();
    skipSteps = 0;
    Layout.clear();
    placing = Placing::OneLine;
}

void FdtaProc::Open()
{
    Close();
    // Configurations name files with either separator.
    std::string path = RawName() ? RawName() : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Only a regular file: a FIFO would block the open, a device such as
    // /dev/zero would be one endless line. The file is read row by row, so
    // it may be far larger than a configuration. The stream opens the file
    // that was checked, whatever the name meant meanwhile.
    std::FILE* probe = nullptr;
    std::string problem;
    const InputFile kind = OpenInputFile(path, &probe, problem, MaxPlaybackFileBytes);
    if (kind != InputFile::Read && kind != InputFile::Missing) {
        LogPrintf("** FdtaProc %s not played: it %s **\n", Name(), problem.c_str());
        PostMsg(1, this, (std::string("Cannot open FdtaProc file ") + Name()).c_str());
        return;
    }
    if (kind == InputFile::Read) {
        file.open(OpenedFileName(probe, path), std::ios::in | std::ios::binary);
        std::fclose(probe);
    }
    if (!file.is_open()) {
        PostMsg(1, this, (std::string("Cannot open FdtaProc file ") + Name()).c_str());
        return;
    }
    if (!Separator.Text()[0])
        Separator.Set(".");
    std::map<long long, HeaderColumn> columns;
    if (!ReadHeader(columns))
        return;
    if (ColumnCount == 0) {
        LogPrintf("** FdtaProc %s: no column lines in the header, nothing is played **\n", Name());
        PostMsg(1, this, (std::string("No columns in FdtaProc file ") + Name()).c_str());
        return;
    }
    MakeSetters(columns);
    lineCap = RowLineCap(ColumnCount);
    if (!LearnLayout())
        return;
    Block.assign(size_t(BlockRows) * size_t(ColumnCount), 0.0);
    Skipped.assign(size_t(BlockRows), 0);
    reports = 0;
    ready = true;
}

bool FdtaProc::ReadHeader(std::map<long long, HeaderColumn>& columns)
{
    const QRegularExpression pattern(QString::fromLatin1(ColumnPattern(Separator.Text()).c_str()),
                                     QRegularExpression::UseUnicodePropertiesOption);
    std::string text;
    long number = 0;
    long cutLines = 0;
    long firstCut = 0;
    bool cut = false;
    for (;;) {
        const std::streampos start = file.tellg();
        if (!ReadCappedLine(file, text, cut)) {
            // Only header lines: no data.
            file.clear();
            file.seekg(0, std::ios::end);
            DataStart = file.tellg();
            dataStartLine = number + 1;
            break;
        }
        ++number;
        // A header line cut at its cap is said once the header is read (a
        // long first data line is the data's, not the header's).
        auto headerLine = [&] {
            if (cut && cutLines++ == 0)
                firstCut = number;
        };
        std::string t = Trimmed(text);
        if (t.empty()) {
            headerLine();
            continue;
        }
        const bool comment = t.compare(0, 2, "//") == 0;
        if (comment) {
            for (size_t at; (at = t.find("//")) != std::string::npos;)
                t.erase(at, 2);
        }
        // Latin-1: every byte is one character and comes back unchanged.
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(t.data(), int(t.size())));
        if (!m.hasMatch()) {
            if (comment) {
                headerLine();
                continue;
            }
            // The first data line.
            file.clear();
            file.seekg(start);
            DataStart = start;
            dataStartLine = number;
            break;
        }
        if (ColumnCount >= MaxColumnLines) {
            LogPrintf("** FdtaProc %s: more than %ld column lines in the header, nothing is played **\n", Name(),
                      MaxColumnLines);
            PostMsg(1, this, (std::string("Too many columns in FdtaProc file ") + Name()).c_str());
            return false;
        }
        headerLine();
        ++ColumnCount;
        bool ok = false;
        long long n = m.captured(1).toLongLong(&ok);
        if (!ok)
            n = LLONG_MAX; // beyond every row
        HeaderColumn& c = columns[n];
        c.text = m.captured(2).toLatin1().toStdString();
        c.commented = comment;
        c.line = int(number);
    }
    if (cutLines > 0)
        LogPrintf("** FdtaProc %s: %ld header line%s longer than %zu characters (the first line %ld), each read up "
                  "to there **\n",
                  Name(), cutLines, cutLines > 1 ? "s" : "", MaxHeaderLine, firstCut);
    if (DataStart == std::streampos(-1) || !file) {
        LogPrintf("** FdtaProc %s: the file cannot be read **\n", Name());
        return false;
    }
    lineNo = dataStartLine - 1;
    return true;
}

void FdtaProc::MakeSetters(const std::map<long long, HeaderColumn>& columns)
{
    Appl* const root = CurSystem;
    const std::string sep = Separator.Text();
    for (const auto& entry : columns) {
        const HeaderColumn& c = entry.second;
        if (entry.first < 1 || entry.first > ColumnCount) {
            LogPrintf("** FdtaProc %s: line %d: column %s of %s is not one of the %d columns of a row, not used **\n",
                      Name(), c.line, entry.first == LLONG_MAX ? "(too large)" : std::to_string(entry.first).c_str(),
                      c.text.c_str(), ColumnCount);
            continue;
        }
        if (c.commented)
            continue;
        const int n = int(entry.first);
        // A field column: the text after the last separator names a field;
        // the variable is the text before the first separator.
        const size_t last = c.text.rfind(sep);
        const bool field = last != std::string::npos && IsField(c.text.substr(last + sep.size()));
        const std::string name = field ? c.text.substr(0, c.text.find(sep)) : c.text;
        if (field && Mode == BaseCase)
            continue;
        auto* var = root ? dynamic_cast<Xvr*>(root->FindXvr(name.c_str())) : nullptr;
        if (!var)
            continue;
        std::unique_ptr<FdtaCol> setter;
        if (field)
            setter = FieldSetter(var, n, c.text.substr(last + sep.size()));
        else if (Mode == BaseCase)
            setter = std::make_unique<FdtaColHistory>(var, n, &var->BaseCase, FdtaColHistory::Good, "base case");
        else
            setter = std::make_unique<FdtaColHistory>(var, n, &var->Meas, FdtaColHistory::Good, "measurement");
        if (setter)
            Columns.push_back(std::move(setter));
    }
}

void FdtaProc::Report(const std::string& text)
{
    ++reports;
    if (reports <= MaxReports)
        LogPrintf("** FdtaProc %s: %s **\n", Name(), text.c_str());
    if (reports == 1)
        PostMsg(2, this, (std::string("Bad data in FdtaProc file ") + Name() + ", see the log").c_str());
    if (reports == MaxReports)
        LogPrintf("** FdtaProc %s: further errors of this pass through the file are not reported **\n", Name());
}

void FdtaProc::ApplyRow()
{
    if (RowIndex < 0 || RowIndex >= BlockEnd) {
        // A block that was not filled held the last rows of the file.
        const bool used = RowIndex >= 0 && BlockEnd < BlockRows;
        if (!used)
            ReadBlock();
        if (used || BlockEnd == 0) {
            // Every row has been applied: stop the run, and start again from
            // the first row at the next run. This step has no row of its
            // own: its played values are bad, as a damaged row's, so that
            // no step is recorded with the last row's values as read.
            for (const auto& c : Columns)
                c->SetBad();
            if (CurMainForm)
                CurMainForm->stopRun();
            LogPrintf("FdtaProc %s: end of the data at step %d, run stopped, file rewound\n", Name(), CurN());
            Rewind();
            return;
        }
    }
    if (Skipped[size_t(RowIndex)]) {
        // A damaged row (reported when it was read) leaves its step without
        // data: the played values are bad there.
        for (const auto& c : Columns)
            c->SetBad();
        ++RowIndex;
        return;
    }
    const double* row = &Block[size_t(RowIndex) * size_t(ColumnCount)];
    for (const auto& c : Columns)
        if (!c->Set(row[c->Column - 1]))
            Report("step " + std::to_string(CurN()) + ": " + std::to_string(row[c->Column - 1]) + " in column " +
                   std::to_string(c->Column) + " is no " + c->Target() + " of " + c->Var->Name() + ", not set");
    ++RowIndex;
}

void FdtaProc::ReadBlock()
{
    BlockEnd = 0;
    RowIndex = 0;
    while (BlockEnd < BlockRows) {
        const int r = ReadRow(&Block[size_t(BlockEnd) * size_t(ColumnCount)]);
        if (r < 0)
            break;
        Skipped[size_t(BlockEnd)] = r == 0;
        ++BlockEnd;
    }
}

void FdtaProc::Rewind()
{
    file.clear();
    file.seekg(DataStart);
    lineNo = dataStartLine - 1;
    ahead.clear();
    skipSteps = 0;
    RowIndex = -1;
    BlockEnd = 0;
    reports = 0;
}

size_t FdtaProc::RowLineCap(int columns)
{
    // A number as the system writes it takes some 13 characters, one with
    // every digit of a double 24; fixed-width columns pad it further.
    constexpr size_t PerNumber = 64;
    constexpr size_t Margin = 256;
    return size_t(std::max(columns, 0)) * PerNumber + Margin;
}

bool FdtaProc::ReadLine(DataLine& line)
{
    std::string text;
    bool cut = false;
    while (ReadCappedLine(file, text, cut, lineCap)) {
        ++lineNo;
        line.words.clear();
        line.count = 0;
        line.number = lineNo;
        line.tooLong = cut;
        if (cut)
            return true; // its words were not all read: none are taken
        // A line that holds more words than a row is judged by their
        // number alone: the words beyond the row's count and one are
        // counted, not copied (a line of many short words within the cap
        // would otherwise make millions of them).
        const size_t keep = size_t(std::max(ColumnCount, 0)) + 1;
        for (size_t at = 0; at < text.size();) {
            while (at < text.size() && IsBlank(text[at]))
                ++at;
            const size_t begin = at;
            while (at < text.size() && !IsBlank(text[at]))
                ++at;
            if (at > begin) {
                if (line.words.size() < keep)
                    line.words.emplace_back(text, begin, at - begin);
                ++line.count;
            }
        }
        if (line.count > 0)
            return true;
    }
    return false;
}

const FdtaProc::DataLine* FdtaProc::Peek(size_t i)
{
    while (ahead.size() <= i) {
        DataLine line;
        if (!ReadLine(line))
            return nullptr;
        ahead.push_back(std::move(line));
    }
    return &ahead[i];
}

namespace {

std::string LinesText(long first, long last)
{
    return first == last ? "line " + std::to_string(first)
                         : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

std::string NumbersText(long long n) { return std::to_string(n) + (n == 1 ? " number" : " numbers"); }

std::string LayoutText(const std::vector<int>& layout)
{
    std::string text;
    for (int n : layout)
        text += (text.empty() ? "" : " + ") + std::to_string(n);
    return text;
}

// Whether the layout repeats a shorter run of counts (2 + 2, 2 + 1 + 2 + 1):
// a line lost or added between such runs leaves every count in place.
bool Repeats(const std::vector<int>& layout)
{
    const size_t k = layout.size();
    for (size_t period = 1; period < k; ++period)
        if (k % period == 0 && std::equal(layout.begin() + long(period), layout.end(), layout.begin()))
            return true;
    return false;
}

// How many lines of counts a layout explains read from the start (rows
// whose lines have the layout's counts, anything else passed over a line
// at a time), and how many runs of lines it passes over.
struct LayoutFit {
    size_t lines = 0;
    size_t gaps = 0;
};

LayoutFit FitOf(const std::vector<int>& counts, const std::vector<int>& layout)
{
    LayoutFit fit;
    const size_t k = layout.size();
    bool inGap = false;
    for (size_t at = 0; at < counts.size();) {
        if (at + k <= counts.size() && std::equal(layout.begin(), layout.end(), counts.begin() + long(at))) {
            fit.lines += k;
            at += k;
            inGap = false;
            continue;
        }
        if (!inGap)
            ++fit.gaps;
        inGap = true;
        ++at;
    }
    return fit;
}

} // namespace

bool FdtaProc::LearnLayout()
{
    // The counts of numbers on the first lines of the data.
    constexpr size_t ScanLines = 1000;
    constexpr size_t ScanStarts = 64;
    std::vector<int> counts;
    DataLine line;
    while (counts.size() < ScanLines && ReadLine(line))
        counts.push_back(line.Count());
    Rewind();
    // The candidates: a row a line, and every run of lines from one of the
    // first lines that holds a row. The layout is the candidate that
    // explains the most of these lines (a damaged first row does not set
    // it), then the one that passes over the fewest runs of lines, then
    // the one whose last line is the shortest (a writer that wraps its rows
    // leaves the rest of a row to its last line).
    std::vector<std::vector<int>> candidates{{ColumnCount}};
    for (size_t start = 0; start < counts.size() && start < ScanStarts; ++start) {
        std::vector<int> lines;
        long long sum = 0;
        for (size_t i = start; i < counts.size() && sum < ColumnCount && counts[i] > 0; ++i) {
            lines.push_back(counts[i]);
            sum += counts[i];
        }
        if (sum == ColumnCount && lines.size() > 1 &&
            std::find(candidates.begin(), candidates.end(), lines) == candidates.end())
            candidates.push_back(lines);
    }
    LayoutFit best;
    Layout = candidates.front();
    for (const std::vector<int>& c : candidates) {
        const LayoutFit fit = FitOf(counts, c);
        const bool better = fit.lines != best.lines ? fit.lines > best.lines
                            : fit.gaps != best.gaps ? fit.gaps < best.gaps
                                                    : c.back() < Layout.back();
        if (&c == &candidates.front() || better) {
            best = fit;
            Layout = c;
        }
    }
    if (Layout.size() == 1) {
        placing = Placing::OneLine;
        return true;
    }
    // No line of a row holds more numbers than the layout's longest.
    lineCap = RowLineCap(*std::max_element(Layout.begin(), Layout.end()));
    const std::string rows = "rows over " + std::to_string(Layout.size()) + " lines of " + LayoutText(Layout) +
                             " numbers";
    if (!Repeats(Layout)) {
        if (Layout.front() != Layout.back()) {
            placing = Placing::Checked;
            return true;
        }
        // A row's last line lost lets the next row's first take its place:
        // the line after a row must begin the next one.
        placing = Placing::Unchecked;
        LogPrintf("** FdtaProc %s: %s: the first and last lines of a row hold as many numbers, so a line lost or "
                  "added next to them may not be found; rows are placed by the counts of their lines **\n",
                  Name(), rows.c_str());
        PostMsg(2, this, RowsText("cannot all be checked, see the log").c_str());
        return true;
    }
    // Lines that repeat within a row cannot show a lost or added line: the
    // rows are placed by their position, which holds only when the data
    // make whole rows. Count the data's lines once.
    long lines = 0;
    while (ReadLine(line))
        ++lines;
    Rewind();
    const long k = long(Layout.size());
    if (lines % k != 0) {
        LogPrintf("** FdtaProc %s: %s, and the %ld lines of its data make no whole number of rows: a line is lost "
                  "or added (or the last row cut short), and these rows cannot show where; nothing is played **\n",
                  Name(), rows.c_str(), lines);
        PostMsg(1, this, RowsText("cannot be placed, nothing is played").c_str());
        return false;
    }
    placing = Placing::ByPosition;
    LogPrintf("** FdtaProc %s: %s: a line lost or added could not be found between such lines; the %ld lines of its "
              "data make %ld whole rows, each placed by its position **\n",
              Name(), rows.c_str(), lines, lines / k);
    PostMsg(2, this, RowsText("cannot be checked line by line, see the log").c_str());
    return true;
}

std::string FdtaProc::RowsText(const char* what)
{
    return std::string("Rows of FdtaProc file ") + Name() + " " + what;
}

int FdtaProc::ReadRow(double* row)
{
    if (skipSteps > 0) {
        // Lines that made no row take the steps of the rows they held.
        --skipSteps;
        return 0;
    }
    switch (placing) {
    case Placing::OneLine: return ReadLineRow(row);
    case Placing::ByPosition: return ReadPlacedRow(row);
    default: return ReadCountedRow(row);
    }
}

bool FdtaProc::TakeNumbers(double* row, size_t lines)
{
    int held = 0;
    bool ok = true;
    for (size_t j = 0; j < lines; ++j) {
        const DataLine& line = ahead.front();
        for (size_t i = 0; ok && i < line.words.size(); ++i)
            if (!ReadNumber(line.words[i], &row[held + int(i)])) {
                Report("line " + std::to_string(line.number) + ": \"" + line.words[i].substr(0, 40) +
                       "\" is not a number, row skipped");
                ok = false;
            }
        held += int(line.words.size());
        ahead.pop_front();
    }
    return ok;
}

int FdtaProc::ReadLineRow(double* row)
{
    const std::string numbers = std::to_string(ColumnCount) + " numbers of a row";
    const DataLine* line = Peek(0);
    if (!line)
        return -1;
    const std::string at = "line " + std::to_string(line->number);
    const int got = line->Count();
    if (line->tooLong) {
        Report(at + " is longer than a row of " + std::to_string(ColumnCount) + " numbers can be (more than " +
               std::to_string(lineCap) + " characters), row skipped");
        ahead.pop_front();
        return 0;
    }
    if (got < ColumnCount && !Peek(1)) {
        // A row that the data end in is their end, not a row.
        Report(at + ": the last row holds " + std::to_string(got) + " of the " + numbers + ", not used");
        ahead.pop_front();
        return -1;
    }
    if (got != ColumnCount) {
        Report(at + (got < ColumnCount ? " holds " + std::to_string(got) + " of the " : " holds more than the ") +
               numbers + ", row skipped");
        ahead.pop_front();
        return 0;
    }
    return TakeNumbers(row, 1) ? 1 : 0;
}

int FdtaProc::ReadPlacedRow(double* row)
{
    const size_t k = Layout.size();
    if (!Peek(0))
        return -1;
    std::string fault;
    size_t lines = 0;
    for (; lines < k; ++lines) {
        const DataLine* line = Peek(lines);
        if (!line)
            break;
        const int want = Layout[lines];
        if (fault.empty() && line->Count() != want)
            fault = "line " + std::to_string(line->number) +
                    (line->tooLong ? " is longer than a line of a row can be"
                                   : " holds " + NumbersText(line->Count())) +
                    " where line " + std::to_string(lines + 1) + " of a row holds " + std::to_string(want);
    }
    if (lines < k) {
        // The data were counted whole rows at the start: a file changed
        // since ends here.
        Report(LinesText(ahead.front().number, ahead.back().number) + ": the last row is cut short, not used");
        ahead.clear();
        return -1;
    }
    if (!fault.empty()) {
        Report(fault + ", row skipped");
        ahead.erase(ahead.begin(), ahead.begin() + long(k));
        return 0;
    }
    return TakeNumbers(row, k) ? 1 : 0;
}

bool FdtaProc::CountsFitAt(size_t at)
{
    for (size_t j = 0; j < Layout.size(); ++j) {
        const DataLine* line = Peek(at + j);
        if (!line || line->Count() != Layout[j])
            return false;
    }
    return true;
}

bool FdtaProc::RowFitsAt(size_t at)
{
    const size_t k = Layout.size();
    if (!CountsFitAt(at))
        return false;
    const DataLine* next = Peek(at + k);
    if (!next)
        return true;
    const int count = next->Count();
    if (placing == Placing::Unchecked)
        // The first and last lines of a row hold as many: only a line that
        // begins a row may follow one, or the row may hold the next one's.
        return count == Layout.front();
    // A lone line of the count of a row's last line, and a row after it:
    // the row may hold a line put in place of its own last one, which
    // follows it. Its numbers are not known to be its own.
    return count != Layout.back() || !CountsFitAt(at + k + 1);
}

int FdtaProc::ReadCountedRow(double* row)
{
    if (!Peek(0))
        return -1;
    if (RowFitsAt(0))
        return TakeNumbers(row, Layout.size()) ? 1 : 0;
    // Lines that make no row of the layout: passed over up to where its
    // rows begin again.
    const size_t k = Layout.size();
    const long first = ahead.front().number;
    long last = first;
    long long numbers = 0;
    size_t lines = 0;
    std::string misfit; // the first line of a row's lines that does not fit
    const DataLine* line = nullptr;
    do {
        const DataLine& l = ahead.front();
        if (lines < k && misfit.empty() && l.Count() != Layout[lines])
            misfit = "line " + std::to_string(l.number) +
                     (l.tooLong ? std::string(" is longer than a line of a row can be")
                                : " holds " + NumbersText(l.Count())) +
                     " where line " + std::to_string(lines + 1) + " of a row holds " +
                     std::to_string(Layout[lines]);
        numbers += std::max(0, l.Count());
        last = l.number;
        ++lines;
        ahead.pop_front();
    } while ((line = Peek(0)) != nullptr && !RowFitsAt(0));
    const std::string held = LinesText(first, last) + (first == last ? " holds " : " hold ");
    const std::string ofRow = " of the " + std::to_string(ColumnCount) + " numbers of a row";
    if (!line) {
        // The data end in them.
        Report(held + std::to_string(numbers) + ofRow +
               (numbers < ColumnCount ? ", the last row not used" : ", the last rows not used"));
        return -1;
    }
    // As many rows as the numbers make, to the nearest (a row with a line
    // lost or added is one), one at least.
    const long long rows = std::max(1LL, (2 * numbers + ColumnCount) / (2LL * ColumnCount));
    skipSteps = int(std::min<long long>(rows - 1, INT_MAX));
    if (lines == k && !misfit.empty())
        Report(misfit + ", row skipped");
    else if (lines < k)
        Report(held + std::to_string(numbers) + ofRow + " (a line lost), row skipped");
    else
        Report(held + std::to_string(numbers) + " numbers on " + std::to_string(lines) +
               " lines where a row holds " + std::to_string(ColumnCount) + " on " + std::to_string(k) + " (" +
               LayoutText(Layout) + "): a line lost or added, " +
               (rows == 1 ? std::string("row skipped") : std::to_string(rows) + " rows skipped"));
    return 0;
}
