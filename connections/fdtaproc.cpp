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

// Reads a line into text, keeping at most MaxHeaderLine characters; cut
// tells whether more were passed over. False at the end of the input.
bool ReadCappedLine(std::istream& in, std::string& text, bool& cut)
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
        if (text.size() < MaxHeaderLine)
            text.push_back(char(c));
        else
            cut = true;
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
    pending = false;
    Layout.clear();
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
    LearnLayout();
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
            // the first row at the next run.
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
    pending = false;
    RowIndex = -1;
    BlockEnd = 0;
    reports = 0;
}

bool FdtaProc::NextLine(std::vector<std::string>& words, long& number)
{
    if (pending) {
        pending = false;
        words.swap(pendingWords);
        number = pendingNo;
        return true;
    }
    std::string text;
    while (std::getline(file, text)) {
        ++lineNo;
        words.clear();
        for (size_t at = 0; at < text.size();) {
            while (at < text.size() && IsBlank(text[at]))
                ++at;
            const size_t begin = at;
            while (at < text.size() && !IsBlank(text[at]))
                ++at;
            if (at > begin)
                words.emplace_back(text, begin, at - begin);
        }
        if (!words.empty()) {
            number = lineNo;
            return true;
        }
    }
    return false;
}

void FdtaProc::PushBack(const std::vector<std::string>& words, long number)
{
    pending = true;
    pendingWords = words;
    pendingNo = number;
}

void FdtaProc::LearnLayout()
{
    // The counts of numbers on the first lines of the data.
    constexpr size_t ScanLines = 1000;
    constexpr size_t ScanStarts = 64;
    std::vector<int> counts;
    std::vector<std::string> words;
    long number = 0;
    while (counts.size() < ScanLines && NextLine(words, number))
        counts.push_back(int(words.size()));
    Rewind();
    Layout.assign(1, ColumnCount);
    if (counts.empty() || std::find(counts.begin(), counts.end(), ColumnCount) != counts.end())
        return;
    // No line holds a whole row: a row runs over several lines. Its layout
    // is the first run of lines that holds a row and is repeated by the
    // lines after it (or ends the data), tried from each of the first
    // lines in turn, so that a damaged first row does not set it.
    for (size_t start = 0; start < counts.size() && start < ScanStarts; ++start) {
        std::vector<int> lines;
        int sum = 0;
        for (size_t i = start; i < counts.size() && sum < ColumnCount; ++i) {
            lines.push_back(counts[i]);
            sum += counts[i];
        }
        if (sum != ColumnCount)
            continue;
        const size_t next = start + lines.size();
        const bool repeated =
            counts.size() >= next + lines.size() && std::equal(lines.begin(), lines.end(), counts.begin() + long(next));
        if (repeated || next == counts.size()) {
            Layout = lines;
            return;
        }
    }
}

namespace {
std::string LinesText(long first, long last)
{
    return first == last ? "line " + std::to_string(first)
                         : "lines " + std::to_string(first) + " to " + std::to_string(last);
}
} // namespace

int FdtaProc::ReadRow(double* row)
{
    const std::string numbers = std::to_string(ColumnCount) + " numbers of a row";
    const int rowLines = int(Layout.size());
    std::vector<std::string> words;
    long number = 0, first = 0, last = 0;
    int held = 0;      // numbers on the row's lines read so far
    bool tooFew = false; // the row holds too few numbers
    std::string fault; // the first thing wrong with the row
    for (int j = 0; j < rowLines; ++j) {
        if (!NextLine(words, number)) {
            if (j == 0)
                return -1;
            Report(LinesText(first, last) + ": the last row holds " + std::to_string(held) + " of the " + numbers +
                   ", not used");
            return -1;
        }
        const int want = Layout[size_t(j)];
        const int got = int(words.size());
        if (j > 0 && got != want && got == Layout[0]) {
            // The line begins the next row: this one was cut short.
            PushBack(words, number);
            if (fault.empty())
                fault = LinesText(first, last) + (first == last ? " holds " : " hold ") + std::to_string(held) +
                        " of the " + numbers;
            tooFew = true;
            break;
        }
        if (j == 0)
            first = number;
        last = number;
        if (fault.empty() && got != want) {
            tooFew = got < want;
            if (rowLines == 1)
                fault = "line " + std::to_string(number) +
                        (got < want ? " holds " + std::to_string(got) + " of the " : " holds more than the ") + numbers;
            else
                fault = "line " + std::to_string(number) + " holds " + std::to_string(got) +
                        (got == 1 ? " number" : " numbers") + " where line " + std::to_string(j + 1) +
                        " of a row holds " + std::to_string(want);
        }
        for (int i = 0; fault.empty() && i < got; ++i)
            if (!ReadNumber(words[size_t(i)], &row[held + i]))
                fault = "line " + std::to_string(number) + ": \"" + words[size_t(i)].substr(0, 40) +
                        "\" is not a number";
        held += got;
    }
    if (fault.empty())
        return 1;
    // A row that the data end in is their end, not a row.
    if (tooFew) {
        if (!NextLine(words, number)) {
            Report(LinesText(first, last) + ": the last row holds " + std::to_string(held) +
                   " of the " + numbers + ", not used");
            return -1;
        }
        PushBack(words, number);
    }
    Report(fault + ", row skipped");
    return 0;
}
