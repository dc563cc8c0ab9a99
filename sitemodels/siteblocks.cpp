/*
 * Filters values through small lag, delay and gain blocks that read and write shared cells. Each
 * concrete block's Calc settles which phase bits mean re-initialise or step, and RunPhases then
 * runs re-initialisation, restore, step and save in that order. A step shifts the newest input
 * into a history, picks the delayed sample and blends it into X with the pole from LagPole. A
 * block stays idle until a re-initialisation has found its cells bound.
 */
#include "siteblocks.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "node.h"
#include "parm.h"
#include "subrmodl.h"

#include <cmath>
#include <string>

namespace {

// Half a step in minutes per second of step length: the single-precision
// 1/120 (0.0083333338, slightly above 1/120), as the lag pole has always
// used it. Its excess is what keeps the pole of a lag of at most half a
// step above 0.
const double HalfStepPerSecond = double(1.0f / 120.0f);

double PoleOf(double r)
{
    // Infinity divided by infinity would be NaN, so the limit is returned directly.
    if (std::isinf(r))
        return 1.0;
    return (r - 1.0) / (r + 1.0);
}

// The keywords of a block: settings are read from and written to
// configuration text, kept in saved state and sent to the peer, seen by
// every level, changed by Manager and Root; shown values travel in saved
// state and over the link only and are changed by none.
constexpr int SettingUse = ParmUse::ReadWrite;
constexpr int ShownUse = ParmUse::ListOnly;
constexpr int BlockAttr = ParmAttr::State | ParmAttr::Send;
constexpr int SettingAccess = 0xcf;
constexpr int ShownAccess = 0x0f;

// Drops the oldest sample of a history and stores the newest at index 0.
template <class T>
void Shift(T* h, T newest)
{
    for (int k = BlockHistory - 1; k > 0; --k)
        h[k] = h[k - 1];
    h[0] = newest;
}

template <class T>
void CopyHistory(T* to, const T* from)
{
    for (int k = 0; k < BlockHistory; ++k)
        to[k] = from[k];
}

} // namespace

const double LagPoleFloor = PoleOf(HalfStepPerSecond * 120.0);
int NetworkReInit = 0;

double LagPole(double T)
{
    const double nsecs = CurSystem ? double(CurSystem->Nsecs) : 0.0;
    if (!(nsecs > 0.0) || std::isinf(nsecs))
        return LagPoleFloor;
    const double m = nsecs * HalfStepPerSecond;
    // A time constant below half a step, or none (NaN), is half a step.
    const double t = T > m ? T : m;
    // With T = 1 minute and 30 s steps the ratio is 1 * 120 / 30 = 4 and the pole 3 / 5 = 0.6, so
    // a new sample enters with weight 0.4.
    return PoleOf(t * 120.0 / nsecs);
}

bool NetworkReinitPhase(int phase)
{
    return (phase & SubrPhase::Init) || ((phase & SubrPhase::Step) && CurN() <= StartupSteps) ||
           ((phase & SubrPhase::Updt) && NetworkReInit == 1);
}

// Complements NetworkReinitPhase on the step number: a step phase at N = 5 refills the blocks, and
// the one at N = 6 is the first to filter.
bool NetworkStepPhase(int phase)
{
    return (phase & SubrPhase::Step) && CurN() > StartupSteps;
}

bool ValidityTest(double flag)
{
    double t = std::trunc(flag);
    if (flag - t > 0.5)
        t += 1.0;
    return t == 1.0;
}

// ---------------------------------------------------------------------------
// SiteBlock

SiteBlock::SiteBlock(const char* typeWord, const char* word) : name(typeWord), messageWord(word) {}

SiteBlock::~SiteBlock() = default;

// The owner must name the block before declaring its keywords, since their prefix is taken from
// the name at that moment.
void SiteBlock::SetBlockName(const std::string& text)
{
    name = text;
    ParamSet::SetName(QString::fromLatin1(text.c_str()));
}

QString SiteBlock::Title() const
{
    return QString::fromLatin1(name.c_str());
}

void SiteBlock::LogLine(const std::string& text) const
{
    LogPrintf("%d: %s %s%s\n", CurN(), messageWord, name.c_str(), text.c_str());
}

// Overwrites the caller's setting, so a second call finds it in range and logs nothing: 35 becomes
// 28 and -2 becomes 0. UsedDelay, by contrast, leaves the configured value alone.
void SiteBlock::ClampDelayInPlace(int& delay, const char* key) const
{
    constexpr int largest = BlockHistory - 2;
    if (delay >= 0 && delay <= largest)
        return;
    const int used = delay < 0 ? 0 : largest;
    LogLine(std::string(" ") + key + " " + std::to_string(delay) + " outside 0.." + std::to_string(largest) +
            ", set to " + std::to_string(used));
    delay = used;
}

void SiteBlock::LogNotConnected() const
{
    LogLine(" not appropriately connected (input/output)");
}

void SiteBlock::DeclareDouble(node* owner, const char* key, double* value, bool setting) const
{
    if (owner)
        owner->ParmDouble(setting ? SettingUse : ShownUse, BlockAttr, setting ? SettingAccess : ShownAccess,
                          (name + "->" + key).c_str(), value);
}

void SiteBlock::DeclareInt(node* owner, const char* key, int* value, bool setting) const
{
    if (owner)
        owner->ParmInt(setting ? SettingUse : ShownUse, BlockAttr, setting ? SettingAccess : ShownAccess,
                       (name + "->" + key).c_str(), value);
}

void SiteBlock::RunPhases(int phase, bool reinit, bool step)
{
    if (reinit) {
        // The bindings are checked only here, so a cell bound later takes effect at the next
        // re-initialisation; until then restore, step and save are skipped too.
        connected = Bound() ? 1 : 0;
        if (!connected) {
            LogNotConnected();
            return;
        }
        Reinit(phase);
    }
    if (!connected)
        return;
    if (phase & SubrPhase::Restore)
        RestoreState();
    if (step)
        StepState();
    if (phase & SubrPhase::Save)
        SaveState();
}

// ---------------------------------------------------------------------------
// DelayLagBlock

DelayLagBlock::DelayLagBlock(const char* typeWord, const char* word, int defaultDelay, int largest)
    : SiteBlock(typeWord, word)
    , Delay(defaultDelay)
    , maxDelay(largest)
    , lagParam("Lag", "Model Lag [mins]     ")
    , delayParam("Delay", "Model Delay [samples]")
{
    lagParam.minimum = 0.0;
    lagParam.maximum = 1000.0;
    lagParam.description = "Tidskonstant i minutt";
    delayParam.minimum = 0;
    delayParam.maximum = 28;
    delayParam.description = "Tidsforsinkelse i antall samples";
    params << &lagParam << &delayParam;
}

DelayLagBlock::~DelayLagBlock() = default;

double DelayLagBlock::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("Lag"))
        return Known(Lag, ok);
    return ParamSet::GetDouble(key, ok);
}

int DelayLagBlock::GetInt(const QString& key, bool* ok) const
{
    if (key == QLatin1String("Delay"))
        return Known(Delay, ok);
    return ParamSet::GetInt(key, ok);
}

void DelayLagBlock::DeclareKeywords(node* owner)
{
    DelayLagKeywords(owner, *this);
}

int DelayLagBlock::UsedDelay(bool reinit)
{
    if (Delay >= 0 && Delay <= maxDelay) {
        delayReported = false;
        return Delay;
    }
    const int used = Delay < 0 ? 0 : maxDelay;
    // With a limit of 28, a delay of 40 is used as 28 and logged once. Changing it to 41 logs
    // again, and so does 40 after a spell within range.
    if (reinit || !delayReported || reportedDelay != Delay) {
        LogLine(" Delay " + std::to_string(Delay) + " outside 0.." + std::to_string(maxDelay) + ", used as " +
                std::to_string(used));
        delayReported = true;
        reportedDelay = Delay;
    }
    return used;
}

void DelayLagKeywords(node* owner, DelayLagBlock& block)
{
    block.DeclareDouble(owner, "Lag=", &block.Lag);
    block.DeclareInt(owner, "Delay=", &block.Delay);
}

// ---------------------------------------------------------------------------
// HistoryBlock and LagDelayFilter

void HistoryBlock::RestoreState()
{
    X = Xs;
    CopyHistory(H, Hs);
}

void HistoryBlock::SaveState()
{
    Xs = X;
    CopyHistory(Hs, H);
}

void HistoryBlock::RunNetworkPhases(int phase)
{
    RunPhases(phase, NetworkReinitPhase(phase), NetworkStepPhase(phase));
}

LagDelayFilter::LagDelayFilter(const char* typeWord, const char* word, int defaultDelay, int largest, bool saved)
    : HistoryBlock(typeWord, word, defaultDelay, largest), reinitSaved(saved)
{
}

// Filling everything with the present input puts the filter at rest: while the input u holds, a
// step gives (1 - a) * u + a * u = u.
void LagDelayFilter::Reinit(int phase)
{
    for (int k = 0; k < BlockHistory; ++k)
        H[k] = Hs[k] = *input;
    X = *input;
    // The saved history was overwritten above in either case; without this flag Xs keeps the value
    // it had before.
    if (reinitSaved)
        Xs = X;
    *output = X;
    UsedDelay((phase & SubrPhase::Init) != 0);
}

void LagDelayFilter::StepState()
{
    // The shift comes first, so a delay of 0 uses the input of this very step.
    Shift(H, *input);
    const double a = LagPole(Lag);
    X = (1.0 - a) * H[UsedDelay(false)] + a * X;
    *output = X;
}

// ---------------------------------------------------------------------------
// DELAYLAGMODEL

DELAYLAGMODEL::DELAYLAGMODEL() : LagDelayFilter("DELAYLAGMODEL", "Model", 8, BlockHistory - 1, true) {}

void DELAYLAGMODEL::Calc(int phase)
{
    // A new-blend step both re-initialises and steps in one call. The history then holds only the
    // present input, so the step leaves the output there. With no flag bound, only init
    // re-initialises.
    const bool newBlendStep = (phase & SubrPhase::Step) && newBlend && *newBlend == 1;
    RunPhases(phase, (phase & SubrPhase::Init) || newBlendStep, (phase & SubrPhase::Step) != 0);
}

// ---------------------------------------------------------------------------
// SISOMODEL

SISOMODEL::SISOMODEL()
    : HistoryBlock("SISOMODEL", "Model", 0, BlockHistory - 2)
    , gainParam("Gain", "Model Gain           ")
{
    params.prepend(&gainParam);
}

SISOMODEL::~SISOMODEL() = default;

double SISOMODEL::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("Gain"))
        return Known(Gain, ok);
    return DelayLagBlock::GetDouble(key, ok);
}

void SISOMODEL::DeclareKeywords(node* owner)
{
    DeclareDouble(owner, "Gain=", &Gain);
    DelayLagKeywords(owner, *this);
}

void SISOMODEL::Calc(int phase)
{
    RunNetworkPhases(phase);
}

void SISOMODEL::Reinit(int phase)
{
    const int ok = ValidityTest(*valid) ? 1 : 0;
    for (int k = 0; k < BlockHistory; ++k) {
        H[k] = Hs[k] = *input;
        L[k] = Ls[k] = ok;
    }
    // A refilled history contains no change, so X starts at 0. The output is not touched, because
    // this block only adds to it.
    X = 0.0;
    UsedDelay((phase & SubrPhase::Init) != 0);
}

void SISOMODEL::RestoreState()
{
    HistoryBlock::RestoreState();
    CopyHistory(L, Ls);
}

void SISOMODEL::StepState()
{
    Shift(H, *input);
    Shift(L, ValidityTest(*valid) ? 1 : 0);
    const double a = LagPole(Lag);
    const int d = UsedDelay(false);
    // A change counts only between two valid samples, so a jump into or out of an invalid spell
    // adds nothing. The delay limit of 28 keeps d + 1 within the 30 samples.
    const double u = (L[d] == 1 && L[d + 1] == 1) ? H[d] - H[d + 1] : 0.0;
    // A single change of 2 with Gain 2 and a = 0.6 adds 1.6, then 0.96, then 0.576 and so on; the
    // sum tends to 1.6 / 0.4 = 4, the gain times the change.
    X = (1.0 - a) * Gain * u + a * X;
    *output += X;
}

void SISOMODEL::SaveState()
{
    HistoryBlock::SaveState();
    CopyHistory(Ls, L);
}

// ---------------------------------------------------------------------------
// PROPFILTER

PROPFILTER::PROPFILTER() : LagDelayFilter("PROPFILTER", "PropFilter", 0, BlockHistory - 2, false) {}

void PROPFILTER::Calc(int phase)
{
    // Through step 5 the output simply follows the input; filtering starts at step 6, from a
    // history filled by the latest re-initialisation.
    RunNetworkPhases(phase);
}
