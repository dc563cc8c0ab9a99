#include "stepmodl.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "htmldoc.h"
#include "infile.h"
#include "logfile.h"
#include "mssg.h"
#include "outfile.h"
#include "parm.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

// Unknown words of one model file that are posted one by one; the rest are
// counted in one line, so that a file of garbage cannot flood the messages.
constexpr int MaxUnknownShown = 10;
// A comment is skipped up to its newline, at most this many characters.
constexpr int MaxCommentSkip = 20000;
// Model files larger than this are refused unread.
constexpr long long MaxModelFileSize = MaxInputFileBytes;
// A resampled model longer than this is refused (the coefficient count the
// vector reader accepts).
constexpr double MaxResampledCount = 1000000.0;

const char* const ModelsDir = "models";

// The element's previous model, given back when a file turns out bad.
struct Saved {
    float nsecs = 0.0f;
    FVector a, b, c;
    cstr atext, btext, text1, text2;
};

void Save(StepModl& e, Saved& s)
{
    s.nsecs = e.Nsecs;
    s.a.Assign(e.A);
    s.b.Assign(e.B);
    s.c.Assign(e.C);
    s.atext = e.Atext;
    s.btext = e.Btext;
    s.text1 = e.Text1;
    s.text2 = e.Text2;
}

void Restore(StepModl& e, Saved& s)
{
    e.Nsecs = s.nsecs;
    e.A.Swap(s.a);
    e.B.Swap(s.b);
    e.C.Swap(s.c);
    e.Atext = s.atext;
    e.Btext = s.btext;
    e.Text1 = s.text1;
    e.Text2 = s.text2;
}

void Report(int level, const std::string& text)
{
    PostMsg(level, CurRoot(), text.c_str());
    LogPrintf("** %s **\n", text.c_str());
}

// Whether the resampled length of a vector stays reasonable: not beyond the
// count the vector reader accepts, and not down to fewer than two
// coefficients from a response that had more (a step time far below the
// system's would collapse the model to its first point).
double ResampledCount(int size, float from, float to)
{
    return std::floor(double(size) * double(from) / double(to)) + 1.0;
}

bool ResampleFits(const FVector& v, float from, float to)
{
    if (v.Size() == 0)
        return true;
    const double count = ResampledCount(v.Size(), from, to);
    return count <= MaxResampledCount && (count >= 2.0 || v.Size() < 2);
}

void ResampleTo(FVector& v, float from, float to)
{
    if (v.Size() <= 0)
        return;
    FVector old;
    old.Swap(v);
    v.Resize(int(ResampledCount(old.Size(), from, to)));
    StepModl::Resample(old, from, v, to);
}

} // namespace

// ---------------------------------------------------------------------------
// File names

bool ModelFileNameSafe(const char* name)
{
    if (!name || !*name)
        return false;
    return !std::strstr(name, "..") && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

std::string ModelFileName(const char* name, const char* ext)
{
    return std::string("models//") + (name ? name : "") + (ext ? ext : "");
}

// The one place where the system's "models//" names become native paths.
std::string NativeModelPath(const char* name, const char* ext)
{
    return std::string(ModelsDir) + "/" + (name ? name : "") + (ext ? ext : "");
}

// ---------------------------------------------------------------------------
// Construction and declarations

StepModl::StepModl()
{
    kind = Kind::StepElement;
    PlotMax = 0.0f;
}

StepModl::~StepModl() = default;

int StepModl::Draw(int type)
{
    return grph::Draw(type);
}

int StepModl::Keywords()
{
    cell::Keywords();
    ParmCount(0);
    const bool a = A.Size() > 0;
    const bool b = B.Size() > 0;
    const bool c = C.Size() > 0;
    constexpr int Shown = ParmAttr::State | ParmAttr::Relay;
    ParmCstr(a ? ParmUse::ReadWrite : ParmUse::ReadOnly, a ? Shown : 0, a ? 0x8f : 0, "Atext=", &Atext);
    ParmCstr(b ? ParmUse::ReadWrite : ParmUse::ReadOnly, b ? Shown : 0, b ? 0x8f : 0, "Btext=", &Btext);
    ParmCstr(ParmUse::ListOnly, 0, c ? 0x8f : 0, "Ctext=", &Ctext);
    ParmCount(1);
    ParmFloat(ParmUse::ReadWrite, 0, 0, "Nsecs=", &Nsecs);
    ParmFloatVec(ParmUse::ReadWrite, 0, 0x0f, "Amodl=", &A);
    ParmFloatVec(ParmUse::ReadWrite, 0, 0x0c, "Bmodl=", &B);
    ParmFloatVec(ParmUse::ListOnly, 0, 0x0c, "Cmodl=", &C);
    if (Appl* root = CurSystem)
        ParmInt(ParmUse::ListOnly, 0, 0xcf, "Nmodl=", &root->Nmodl);
    return 0;
}

void StepModl::ModelChanged() {}

void StepModl::CandidatePeak(float) {}

// ---------------------------------------------------------------------------
// Copies between the versions

void StepModl::BackupAmodl()
{
    B.Assign(A);
    Btext = Atext;
}

void StepModl::EditAmodl()
{
    C.Assign(A);
    Ctext = Atext;
    CLength = C.Size();
    ModelChanged();
}

void StepModl::EditBmodl()
{
    C.Assign(B);
    Ctext = Btext;
    CLength = C.Size();
    ModelChanged();
}

void StepModl::BackupCmodl()
{
    const int n = CLength < C.Size() ? (CLength > 0 ? CLength : 0) : C.Size();
    B.Resize(n);
    for (int i = 0; i < n; ++i)
        B[i] = C[i];
    Btext = Ctext;
}

void StepModl::DeleteBmodl()
{
    B.Resize(0);
    Btext.Set(nullptr);
}

void StepModl::DeleteCmodl()
{
    C.Resize(0);
    Ctext.Set(nullptr);
    ModelChanged();
}

// ---------------------------------------------------------------------------
// Model files

bool StepModl::BelowProcs() const
{
    const node* top = this;
    while (top->Parent())
        top = top->Parent();
    const auto* root = dynamic_cast<const Appl*>(top);
    return root && const_cast<StepModl*>(this)->IsWithin(root->procs);
}

bool StepModl::NameRefused() const
{
    const char* name = RawName();
    if (ModelFileNameSafe(name))
        return false;
    Report(1, std::string("Model file name refused: ") + (name ? name : "") +
                  " (\"..\", \"/\" and \"\\\" may not appear in it)");
    return true;
}

namespace {
ModelFileReport* CurrentReport = nullptr;

// The names of the model files in their folder (".mdf", ".pdf").
const char* const ModelFileKind = "*.[mp]df";

bool ModelsFolderExists()
{
    return QFileInfo(QString::fromLatin1(ModelsDir)).isDir();
}

void SayModelsFolderMissing()
{
    PostMsg(1, CurRoot(), "MISSING 'models' direcory");
    LogPrintf("MISSING 'models' direcory\n");
}
} // namespace

ModelFileReport::ModelFileReport(const char* model)
    : model_(model ? model : "?")
    , outer_(CurrentReport)
{
    CurrentReport = this;
    // Model files that writers cut off left in the folder go first, once.
    WholeFile::TidyFolderOnce(ModelsDir, ModelFileKind);
}

ModelFileReport::~ModelFileReport()
{
    CurrentReport = outer_;
    if (pairs_ > MaxNamed)
        LogPrintf("** Model files of %s: %lld more pairs without a response (their files missing or without "
                  "coefficients), %lld in all **\n",
                  model_.c_str(), pairs_ - MaxNamed, pairs_);
}

ModelFileReport* ModelFileReport::Current()
{
    return CurrentReport;
}

bool ModelFileReport::FolderExists()
{
    if (folder_ < 0) {
        folder_ = ModelsFolderExists() ? 1 : 0;
        if (!folder_)
            SayModelsFolderMissing();
    }
    return folder_ == 1;
}

void ModelFileReport::NoResponse(const std::string& line)
{
    if (++pairs_ <= MaxNamed)
        LogPrintf("%s\n", line.c_str());
}

int StepModl::ReadModelFile()
{
    if (NameRefused())
        return -1;
    if (ModelFileReport* report = ModelFileReport::Current()) {
        report->FolderExists();
    } else {
        // Model files that writers cut off left in the folder go first, once.
        WholeFile::TidyFolderOnce(ModelsDir, ModelFileKind);
        if (!ModelsFolderExists())
            SayModelsFolderMissing();
    }
    FileExt[0] = 0;
    const char* const procExts[] = {".pdf", ".mdf"};
    const char* const modlExts[] = {".mdf"};
    const bool proc = BelowProcs();
    const char* const* exts = proc ? procExts : modlExts;
    const int count = proc ? 2 : 1;
    for (int k = 0; k < count; ++k) {
        // A file that cannot be opened is missing (nothing reported; the
        // next name is tried); only a regular file up to the size limit is
        // read.
        std::string raw;
        std::string problem;
        const InputFile got = ReadInputFile(NativeModelPath(RawName(), exts[k]), raw, problem, MaxModelFileSize);
        if (got == InputFile::Missing)
            continue;
        std::strcpy(FileExt, exts[k]);
        if (got == InputFile::TooLarge) {
            Report(1, "Model file too large: " + ModelFileName(RawName(), exts[k]));
            return -1;
        }
        if (got != InputFile::Read) {
            Report(1, "Model file " + ModelFileName(RawName(), exts[k]) + " not read: it " + problem);
            return -1;
        }
        std::istringstream in(WithLfLineEnds(raw));
        return ReadModl(in) < 0 ? -1 : 1;
    }
    return 0;
}

void StepModl::UnknownKey(const char* token, int& count)
{
    if (++count > MaxUnknownShown)
        return;
    PostMsg(1, CurRoot(), (std::string("UNKNOWN model file key ") + token).c_str());
}

int StepModl::ReadModl(std::istream& in)
{
    Saved saved;
    Save(*this, saved);
    int unknown = 0;
    std::string badKey;
    {
        CnfgInputScope scope(&in);
        const bool remote = CurSystem && CurSystem->IsRemoteDisplay();
        while (CnfgReadWord(CnfgTokenBuf, sizeof CnfgTokenBuf)) {
            const char* token = CnfgTokenBuf;
            const size_t len = std::strlen(token);
            const char last = len ? token[len - 1] : 0;
            if (remote && std::strcmp(token, "MODL") == 0) {
                // The next model of a "MODL" batch begins here.
                in.clear(in.rdstate() & ~std::ios::failbit);
                in.seekg(-4, std::ios::cur);
                break;
            }
            if (last == '/' || last == '\\') {
                for (int k = 0; k < MaxCommentSkip; ++k) {
                    const int c = in.get();
                    if (c == '\n' || c == EOF)
                        break;
                }
                in.clear(in.rdstate() & ~std::ios::failbit);
                continue;
            }
            if (last == '=') {
                const std::string key(token);
                CnfgMode = Cnfg::ReadObject;
                StepModl::Keywords();
                // A keyword no declaration takes is passed over; its value
                // is read as the next word.
                if (in.fail() || (CnfgMode & (Cnfg::Unreadable | Cnfg::UnknownWord | Cnfg::ChangeTooLarge))) {
                    badKey = key;
                    break;
                }
                continue;
            }
            UnknownKey(token, unknown);
        }
    }
    if (unknown > MaxUnknownShown) {
        PostMsg(1, CurRoot(), "UNKNOWN model file keys not shown:");
        PostMsgInt(unknown - MaxUnknownShown);
    }

    // The coefficients are kept at the system's step time.
    const float S = CurSystem ? CurSystem->Nsecs : 0.0f;
    // A step time must be positive and finite; 0 (also what a file without
    // "Nsecs=" leaves) stands for the system's own.
    if (badKey.empty() && (!std::isfinite(Nsecs) || Nsecs < 0.0f))
        badKey = "Nsecs=";
    if (badKey.empty()) {
        if (Nsecs == 0.0f)
            Nsecs = S;
        if (S > 0.0f && S != Nsecs) {
            if (!ResampleFits(A, Nsecs, S) || !ResampleFits(B, Nsecs, S) || !ResampleFits(C, Nsecs, S)) {
                badKey = "Nsecs=";
            } else {
                PostMsg(3 | MsgLevel::ReplaceBit, CurAppl ? CurAppl : CurRoot(), "Model reduction:");
                PostMsgFloat(Nsecs);
                PostMsgText(" ->");
                PostMsgFloat(S);
                ResampleTo(A, Nsecs, S);
                ResampleTo(B, Nsecs, S);
                ResampleTo(C, Nsecs, S);
                Nsecs = S;
            }
        }
    }
    if (!badKey.empty()) {
        Restore(*this, saved);
        Report(1, "ILLEGAL model file value for " + badKey + " in " + Name() + ", model kept");
    }
    CalcPlotRange();
    return badKey.empty() ? 0 : -1;
}

int StepModl::WriteModelFile()
{
    if (NameRefused())
        return 0;
    if (Appl* root = CurSystem)
        Nsecs = root->Nsecs;
    if (!QFileInfo(QString::fromLatin1(ModelsDir)).isDir())
        QDir().mkdir(QString::fromLatin1(ModelsDir));
    const char* ext = BelowProcs() ? ".pdf" : ".mdf";
    std::strcpy(FileExt, ext);
    const std::string path = ModelFileName(RawName(), ext);

    std::ostringstream body;
    body.precision(5);
    body << "//        File=  " << path << '\n';
    {
        CnfgOutputScope scope(&body, Cnfg::WriteObject);
        StepModl::Keywords();
    }
    const std::string text = body.str();

    // The new file replaces the old one only once it is complete.
    WholeFile f;
    if (!f.Open(NativeModelPath(RawName(), ext), false, ModelFileKind)) {
        LogPrintf("** UNABLE to open file %s **\n", path.c_str());
        return 0;
    }
    f << text;
    if (!f.Commit()) {
        LogPrintf("** UNABLE to write file %s **\n", path.c_str());
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Plot range, settling, resampling

void StepModl::CalcPlotRange()
{
    float upper = 0.0f;
    float lower = 0.0f;
    for (int i = 0; i < C.Size(); ++i) {
        if (C[i] > upper)
            upper = C[i];
        if (C[i] < lower)
            lower = C[i];
    }
    CandidatePeak(upper > -lower ? upper : lower);
    for (const FVector* v : {&A, &B})
        for (int i = 0; i < v->Size(); ++i) {
            if ((*v)[i] > upper)
                upper = (*v)[i];
            if ((*v)[i] < lower)
                lower = (*v)[i];
        }
    PlotMax = upper;
    PlotMin = lower;
}

void StepModl::HtmlImage(std::ostream& out)
{
    ::HtmlImage(out, this);
}

int StepModl::Doc(int level)
{
    WholeFile out;
    if (DocHead(out, "Sprangresponsmodell")) {
        HtmlImage(out);
        DocParams(out);
        DocTail(out);
    }
    return node::Doc(level);
}

int StepModl::SettleLength(const FVector& v)
{
    const int n = v.Size();
    if (n < 1)
        return n;
    float F = 0.0f; // filtered value
    float P = 0.0f; // peak magnitude
    float Q = 0.0f; // value at the settling point
    int R = n;
    for (int i = 0; i < n; ++i) {
        const float x = v[i];
        F = 0.3f * x + 0.7f * F;
        if (std::fabs(x) > P)
            P = std::fabs(x);
        if (i > 3 && R == n && std::fabs(F - x) < 0.005f * P) {
            R = i + 1;
            Q = x;
        }
        if (R < i + 1 && (std::fabs(F - x) > 0.005f * P || std::fabs(Q - x) > 0.01f * std::fabs(x)))
            R = n;
    }
    return R;
}

void StepModl::Resample(const FVector& source, float sourceStep, FVector& target, float targetStep)
{
    const int n = source.Size();
    if (n <= 0 || !(sourceStep > 0.0f))
        return;
    for (int i = 0; i < target.Size(); ++i) {
        const float t = float(i + 1) * targetStep;
        const float q = t / sourceStep;
        // Past the end every index is the last one (also for huge times).
        const int e = q >= float(n) ? n : int(q);
        const float f = e == 0 ? 0.0f : source[e - 1 < n ? e - 1 : n - 1];
        const float g = source[e < n ? e : n - 1];
        target[i] = f + (t - float(e) * sourceStep) * (g - f) / sourceStep;
    }
}
