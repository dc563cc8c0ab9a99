// Saved state and the rotating data logs of the system root.
//
// Both write a configuration file (the whole system in save mode) beside a
// table of the variables' histories. The table is also the input of the
// data-file playback, which relies on its header layout: a time line, one
// line per column (number, name as the first word after "=", a comment with
// the tag, the free text), an empty line, then one row of numbers per step:
//
//   // Mon Dec 14 16:18:40 2026  1797265120
//      Col_1= N.sample                    // Nsample = 1;                    % Sample no
//      Col_2= Dsec.time                   // Dsectime = 2;                   % Delta time (sec)
//      Col_3= FI101                       // TagFI101 = 3;                      % Feed flow
//      Col_4= FI101.STATE                 // TagFI101State = 4;                 % Feed flow
//   ...
//
//   0 0.012 10.5 1 ...
//
// The name field is 28 characters wide for columns 1 to 9, 27 for 10 to 99
// and 26 from 100 on; a variable's extra columns share the field width of
// its first extra column.
#include "appl.h"

#include "baseappl.h"
#include "cnfg.h"
#include "datalog.h"
#include "globals.h"
#include "infile.h"
#include "logfile.h"
#include "mssg.h"
#include "outfile.h"
#include "parm.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The variable lists of an application: list attribute, variable family and
// any variable sub-kind.
constexpr KindWord VariableLists = Kind::VarList | Kind::Variable | 0xfff00;

// Data-log messages update their line in place.
constexpr int DataLogLevel = 4 | MsgLevel::ReplaceBit;

// Width of the name field of column n; name and padding of the comment field
// together take the same width.
int ColumnWidth(int n)
{
    return n < 10 ? 28 : (n < 100 ? 27 : 26);
}

// Text left-justified in width characters (longer text is not cut).
void Left(std::ostream& out, const char* text, int width)
{
    out << text;
    for (int k = int(std::strlen(text)); k < width; ++k)
        out << ' ';
}

// A free text on one header line: a line break in it would end the header
// for a reader, so breaks become blanks.
std::string OneLine(const char* text)
{
    std::string line(text ? text : "");
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

// Every logged variable of every variable list of every application, in
// order: f(variable node, its data-log side).
template <class F>
void EachLoggedVariable(node* appls, F f)
{
    for (node* a = appls->First(); a; a = a->Next())
        for (node* list = a->First(); list; list = list->Next()) {
            if (!list->IsAnyKind(VariableLists))
                continue;
            for (node* v = list->First(); v; v = v->Next())
                if (auto* logged = dynamic_cast<DataLogVariable*>(v))
                    f(v, logged);
        }
}

void PostPair(node* on, const char* text, const char* piece)
{
    PostMsg(DataLogLevel, on, text);
    PostMsgText(piece);
}

} // namespace

// ---------------------------------------------------------------------------
// Table

void Appl::DataLogHeader(std::ostream& out)
{
    CurSystemScope current(this);
    out.precision(6);
    out << "// " << TimeText(0) << "  " << stampSec << '\n';
    out << "   Col_1= ";
    Left(out, "N.sample", ColumnWidth(1));
    out << "// Nsample = 1";
    Left(out, ";", 21);
    out << "% Sample no \n";
    out << "   Col_2= ";
    Left(out, "Dsec.time", ColumnWidth(2));
    out << "// Dsectime = 2";
    Left(out, ";", 20);
    out << "% Delta time (sec) \n";

    int n = 3;
    EachLoggedVariable(appls, [&](node* var, DataLogVariable* logged) {
        const char* name = var->Name();
        const int len = int(std::strlen(name));
        auto* texts = dynamic_cast<cell*>(var);
        const std::string text = OneLine(texts ? texts->GetText1() : "");

        out << "   Col_" << n << "= ";
        Left(out, name, ColumnWidth(n));
        out << "// Tag" << name << " = " << n;
        Left(out, ";", ColumnWidth(n) - len);
        out << "% " << text << '\n';
        ++n;

        const DataLogColumn* columns = nullptr;
        const int extra = logged->DataLogColumns(&columns);
        // Name and suffix fill the name field of the first extra column.
        const int w = ColumnWidth(n) - len;
        for (int i = 0; i < extra && columns; ++i, ++n) {
            const DataLogColumn& c = columns[i];
            out << "   Col_" << n << "= " << name;
            Left(out, c.suffix, w);
            out << "// Tag" << name << c.tag << " = " << n;
            Left(out, ";", w - c.tagWidth);
            out << "% " << text << '\n';
        }
    });
    out << '\n';
}

void Appl::DataLogRow(std::ostream& out)
{
    CurSystemScope current(this);
    out << N << ' ' << Dsec;
    const int k = N;
    EachLoggedVariable(appls, [&](node*, DataLogVariable* logged) {
        const DataLogColumn* columns = nullptr;
        const int extra = logged->DataLogColumns(&columns);
        for (int i = 0; i <= extra; ++i) {
            out << ' ';
            logged->DataLogValue(out, i, k);
        }
    });
    out << '\n';
}

// ---------------------------------------------------------------------------
// Saved state

bool Appl::HasPassword() const
{
    return RootPwd[0] || MngrPwd[0] || OperPwd[0] || UserPwd[0];
}

int Appl::FirstSavedStep()
{
    CurSystemScope current(this);
    bool any = false;
    int first = 0;
    for (node* a = appls->First(); a; a = a->Next()) {
        auto* appl = dynamic_cast<BaseAppl*>(a);
        if (!appl)
            continue;
        const int s = appl->FirstStoredStep();
        if (!any || s > first)
            first = s;
        any = true;
    }
    return any ? first : 0;
}

namespace {

// Whether a saved configuration is whole: it ends with its closing line.
bool EndsWhole(const std::string& file)
{
    std::FILE* f = nullptr;
    std::string problem;
    if (OpenInputFile(file, &f, problem, Cnfg::MaxFileBytes) != InputFile::Read)
        return false;
    const std::string tail = std::string("\n") + Cnfg::ClosingLine + "\n";
    std::string end(tail.size(), '\0');
    const bool whole = std::fseek(f, -long(tail.size()), SEEK_END) == 0 &&
                       std::fread(&end[0], 1, end.size(), f) == end.size() && end == tail;
    std::fclose(f);
    return whole;
}

// The file's time of modification in nanoseconds; -1 when it is not there.
long long ModifiedAt(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return -1;
    return (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
}

} // namespace

std::vector<std::string> Appl::TidySavedPair(const std::string& cfgName)
{
    std::vector<std::string> said;
    const std::string cfgEnd = "_s.cfg";
    if (cfgName.size() <= cfgEnd.size() || cfgName.compare(cfgName.size() - cfgEnd.size(), cfgEnd.size(), cfgEnd) != 0)
        return said;
    const std::string dtaName = cfgName.substr(0, cfgName.size() - 3) + "dta";
    // A save cut off between its two renames put its table in place and left
    // its configuration, whole, beside the older one: that one gives way to
    // it, so that the pair is again one save's. The table was written after
    // the configuration was finished, so it is not older than it. The file
    // is held while it is looked at and moved, so that no writer takes it up.
    const long long cfgTime = ModifiedAt(cfgName);
    const long long dtaTime = ModifiedAt(dtaName);
    std::string newer;
    long long newerTime = -1;
    for (const std::string& temp : WholeFile::LeftBehind(cfgName)) {
        const long long t = ModifiedAt(temp);
        if (t > cfgTime && t <= dtaTime && t > newerTime && EndsWhole(temp)) {
            newer = temp;
            newerTime = t;
        }
    }
    if (!newer.empty()) {
        WholeFile::Hold hold(newer);
        if (hold.Held() && EndsWhole(newer)) {
            const std::string what = "The last save was cut off between " + dtaName + " and " + cfgName + ": " +
                                     newer + ", the configuration saved with " + dtaName;
            if (WholeFile::PutInPlace(newer, cfgName))
                said.push_back(what + ", now takes the place of the older " + cfgName);
            else
                said.push_back(what + ", cannot take the place of the older " + cfgName + ": " +
                               std::strerror(errno));
        }
    }
    const int removed = WholeFile::RemoveLeftBehind(cfgName) + WholeFile::RemoveLeftBehind(dtaName);
    if (removed > 0)
        said.push_back("Removed " + std::to_string(removed) + " temporary file" + (removed > 1 ? "s" : "") +
                       " of saves of " + cfgName + " and " + dtaName + " that were cut off");
    for (const std::string& text : said)
        LogPrintf("** %s **\n", text.c_str());
    return said;
}

void Appl::SaveState()
{
    CurSystemScope current(this);
    LogScope log;
    const std::string stem(Name());
    const bool plain = IsPlainFileStem(stem);

    auto report = [&](const char* what, const std::string& file, const std::string& why) {
        PostMsg(2, this, what);
        PostMsgText(file.c_str());
        LogPrintf("** %s%s%s%s **\n", what, file.c_str(), why.empty() ? "" : ": ", why.c_str());
    };
    auto failed = [&](const char* what, const WholeFile& file) { report(what, file.Name(), file.Error()); };

    // Both files are written whole beside the saved pair, and replace it
    // only when both are on the disk: a full disk, a file-size limit or the
    // program's end in the middle leaves the last good pair as it was.
    const std::string cfgName = stem + "_s.cfg";
    const std::string dtaName = stem + "_s.dta";
    // What saves that were cut off left beside the pair goes first.
    if (plain) {
        WholeFile::RemoveLeftBehind(cfgName);
        WholeFile::RemoveLeftBehind(dtaName);
    }
    WholeFile cfg;
    WholeFile dta;
    if (!plain) {
        report("Cannot open save file: ", cfgName, "the system name holds a path");
        report("Cannot open save file: ", dtaName, "the system name holds a path");
    } else if (!cfg.Open(cfgName, HasPassword())) {
        failed("Cannot open save file: ", cfg);
    } else {
        WriteCnfgFile(&cfg, Cnfg::SaveStateDump, this);
        if (!cfg.Finish()) {
            failed("Cannot write save file: ", cfg);
        } else if (!dta.Open(dtaName, false)) {
            failed("Cannot open save file: ", dta);
        } else {
            DataLogHeader(dta);
            // Each row reads the histories at its own step.
            const int first = FirstSavedStep();
            const int last = N;
            for (long long k = first; k <= last && dta.good(); ++k) {
                N = int(k);
                DataLogRow(dta);
            }
            N = last;
            if (!dta.Commit())
                failed("Cannot write save file: ", dta);
            else if (!cfg.Replace())
                failed("Cannot write save file: ", cfg);
        }
    }
}

// ---------------------------------------------------------------------------
// Data logs

namespace {
// A data-log file of a stem: "<stem>_<digit><extension>".
std::string DataLogFile(const std::string& stem, int digit, const char* extension)
{
    return stem + "_" + std::to_string(digit) + extension;
}
} // namespace

std::string Appl::DataLogName(int digit, const char* extension) const
{
    return DataLogFile(dtaStem.empty() ? std::string(name.Text()) : dtaStem, digit, extension);
}

int Appl::FreeOrOldestDataLogDigit(const std::string& stem)
{
    // The first digit 1, 2, ..., 9, 0 without a table; else the oldest table
    // (the first of equal times).
    int chosen = 1;
    QDateTime oldest;
    for (int i = 1; i <= 10; ++i) {
        const int digit = i % 10;
        const QFileInfo info(QString::fromLocal8Bit(DataLogFile(stem, digit, ".dta").c_str()));
        if (!info.exists())
            return digit;
        const QDateTime t = info.lastModified();
        if (i == 1 || t < oldest) {
            oldest = t;
            chosen = digit;
        }
    }
    return chosen;
}

void Appl::ChooseDataLogSlot()
{
    if (!dtaStem.empty() && dtaStemOf != name.Text())
        ReleaseDataLogStem();
    const std::string stem = dtaStem.empty() ? std::string(name.Text()) : dtaStem;
    const int chosen = IsPlainFileStem(stem) ? FreeOrOldestDataLogDigit(stem) : 1;
    // The next opening advances to the chosen digit.
    logSlot = (chosen + 9) % 10;
}

void Appl::CloseDataLog()
{
    if (dtaLog)
        dtaLog->close();
    if (cfgLog)
        cfgLog->close();
    dtaLog.reset();
    cfgLog.reset();
}

void Appl::WriteWithoutLock(FileLock& lock, const char* what, const std::string& file)
{
    lock.Release();
    LogPrintf("** %s %s cannot be locked: a second program of the same system name would write into it too **\n",
              what, file.c_str());
}

void Appl::ReleaseDataLogStem()
{
    for (FileLock& lock : dtaLocks)
        lock.Release();
    dtaStem.clear();
    dtaStemOf.clear();
}

bool Appl::ClaimDataLogStem()
{
    // Another program in this folder may log a system of the same name: a
    // name of which it holds a table is its own, and this system takes the
    // next free one for the whole run, as the change log does.
    const std::string base = name.Text();
    constexpr int MaxNames = 100;
    for (int k = 1; k <= MaxNames; ++k) {
        const std::string stem = k == 1 ? base : base + "_" + std::to_string(k);
        bool held = false;
        for (int digit = 0; digit <= 9 && !held; ++digit)
            held = FileLock::HeldElsewhere(DataLogFile(stem, digit, ".dta"));
        if (held)
            continue;
        if (k > 1) {
            LogPrintf("** Data logs %s_<digit>.dta are written by another program or system: this system writes "
                      "%s_<digit>.dta **\n",
                      base.c_str(), stem.c_str());
            // The pair to open is the stem's own next one.
            logSlot = FreeOrOldestDataLogDigit(stem);
        }
        dtaStem = stem;
        dtaStemOf = base;
        return true;
    }
    LogPrintf("** Data log not written: the data logs of %s and of the next %d names are written by others **\n",
              base.c_str(), MaxNames - 1);
    return false;
}

bool Appl::ClaimDataLogSlot()
{
    // A table of the stem that another program took after all (between the
    // look at the stem and the lock) makes the stem theirs: the next free
    // one is claimed. Bounded: each round is such a race lost.
    for (int round = 0; round < 3; ++round) {
        if (dtaStem.empty() && !ClaimDataLogStem())
            return false;
        const std::string table = DataLogName(logSlot, ".dta");
        FileLock& lock = dtaLocks[logSlot];
        const FileLock::Result r = lock.Take(table);
        if (r == FileLock::Taken)
            return true;
        if (r == FileLock::Unlocked) {
            WriteWithoutLock(lock, "Data log", table);
            return true;
        }
        LogPrintf("** Data log %s is written by another program or system **\n", table.c_str());
        ReleaseDataLogStem();
    }
    LogPrintf("** Data log not written: every data-log name of %s is taken by others **\n", Name());
    return false;
}

bool Appl::DataLogHealthy()
{
    if (!dtaLog || !cfgLog || !dtaLog->is_open() || !cfgLog->is_open())
        return false;
    if (dtaLog->good() && cfgLog->good())
        return true;
    // The rows stop; say so once for this pair.
    if (!dataLogFault) {
        dataLogFault = true;
        const std::string& file = dtaLog->good() ? cfgLogName : dtaLogName;
        PostMsg(2, this, "Data log write ERROR: ");
        PostMsgText(file.c_str());
        LogPrintf("** Data log write ERROR on %s, logging stopped **\n", file.c_str());
    }
    return false;
}

bool Appl::WriteDataLogRow()
{
    // The row is made whole first and written through, so that a reader
    // sees whole rows and a write error shows at once. A row the file could
    // take only part of (a full disk, a file-size limit) is cut off again:
    // the table ends with its last whole row, which the playback can read.
    std::ostringstream row;
    row.copyfmt(*dtaLog);
    DataLogRow(row);
    const std::streamoff end = dtaLog->tellp();
    *dtaLog << row.str();
    dtaLog->flush();
    if (DataLogHealthy()) {
        ++logRows;
        return true;
    }
    if (end >= 0)
        QFile::resize(QString::fromLocal8Bit(dtaLogName.c_str()), end);
    return false;
}

int Appl::DataLog()
{
    CurSystemScope current(this);
    node* const on = CurAppl ? CurAppl : this;

    if ((DebugOn ^ lastDebugOn) & 1) {
        if (!(DebugOn & 1) || dtaLog || cfgLog) {
            PostPair(on, "Current dta log file: ", "Closed");
            PostPair(on, "Current cfg log file: ", "Closed");
            CloseDataLog();
        }
        if (DebugOn & 1) {
            logRows = 0;
            logSlot = ((logSlot % 10 + 10) % 10 + 1) % 10;
            const bool claimed = IsPlainFileStem(name.Text()) && ClaimDataLogSlot();
            dtaLogName = DataLogName(logSlot, ".dta");
            cfgLogName = DataLogName(logSlot, ".cfg");
            PostPair(on, "Current dta log file: ", dtaLogName.c_str());
            PostPair(on, "Current cfg log file: ", cfgLogName.c_str());
            dtaLog = std::make_unique<std::ofstream>();
            // Unbuffered: each row goes to the file in one write, and no
            // piece of a row that failed is left behind to be written later.
            dtaLog->rdbuf()->pubsetbuf(nullptr, 0);
            cfgLog = std::make_unique<std::ofstream>();
            const bool ok = claimed && OpenOutputFile(*dtaLog, dtaLogName, false) &&
                            OpenOutputFile(*cfgLog, cfgLogName, HasPassword());
            if (!ok) {
                PostPair(on, "Current dta log file: ", "Open ERROR");
                PostPair(on, "Current cfg log file: ", "Open ERROR");
                CloseDataLog();
                // Logging stops; a master would take the bit back from its
                // link copy at the next step and retry every step.
                DebugOn &= ~1;
                if (masterLink)
                    DebugON &= ~1;
            } else {
                dataLogFault = false;
                WriteCnfgFile(cfgLog.get(), Cnfg::SaveStateDump, this);
                cfgLog->flush();
                std::ostringstream header;
                DataLogHeader(header);
                *dtaLog << header.str();
                dtaLog->flush();
            }
        }
    }

    if ((DebugOn & 1) && DataLogHealthy() && WriteDataLogRow())
        PostPair(on, "Data logging in progress: ", std::to_string(logRows).c_str());

    lastDebugOn = DebugOn;
    if (logRows >= DebugNR)
        lastDebugOn &= ~1; // the next step closes this pair and opens the next
    return lastDebugOn;
}
