#include "exprmodl.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "mvr.h"
#include "parm.h"
#include "stepmodl.h"
#include "updtline.h"
#include "xvr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr KindWord KindBits = Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask;

smpl Good(double value)
{
    smpl s;
    s.Set(value, SmplBit::Good);
    return s;
}

// The step k steps after n as a long long (loops over windows never
// overflow).
long long After(long long n, long long k)
{
    return n + k;
}

// The elements under a link, in order: an exact type test first, which
// costs far less than a cast through the class tree.
template <class F>
void EachElement(node* link, F f)
{
    for (node* c = link->First(); c; c = c->Next()) {
        if (typeid(*c) == typeid(ExprIvr))
            f(*static_cast<ExprIvr*>(c));
        else if (auto* e = dynamic_cast<ExprIvr*>(c))
            f(*e);
    }
}

// The input as an Mvr, or null.
Mvr* AsMvr(Xvr* input)
{
    return input && input->IsKind(XvrKind::Mvr) ? dynamic_cast<Mvr*>(input) : nullptr;
}

// The change of an input at step i: its measurement change (measured, the
// read and write passes) or, for an Mvr, its planned move (the forward
// run).
double ChangeOf(Xvr* input, int i, bool measured)
{
    if (!input)
        return 0.0;
    if (!measured)
        if (Mvr* mvr = AsMvr(input))
            return mvr->GetMove(i);
    return input->Meas.getdv(i, input->Status);
}

// A manual move of an input that is not under control is its next
// measurement (the write pass).
void ApplyManualMove(Xvr* input, int N)
{
    if (input && input->Mode <= XvrMode::TRACKING && input->Deas.HasData()) {
        const smpl manual = input->Deas(N);
        if (manual.status & SmplBit::Good)
            input->Meas.put(StepAfter(N, 1), Good(manual.value));
    }
}

// Asks for the lines of n floats from a into the cache.
inline void PrefetchCoefficients(const float* a, int n)
{
    constexpr int PerLine = 64 / sizeof(float);
    for (int k = 0; k < n; k += PerLine)
        __builtin_prefetch(a + k);
}

// How many elements ahead a walk over a link's elements asks for the
// parts of an element it is going to read: the elements are nodes of their
// own, each a cache miss away, and asked for early their misses overlap.
constexpr size_t ElementsAhead = 8;

typedef float F4 __attribute__((vector_size(16)));
typedef double D2 __attribute__((vector_size(16)));

// The increments of a step response, (a[k + 1] - a[k]) * scale in single
// precision, for k < end, four at a time.
inline F4 Increments(const float* a, int k, F4 scale)
{
    F4 a0, a1;
    std::memcpy(&a0, a + k, sizeof a0);
    std::memcpy(&a1, a + k + 1, sizeof a1);
    return (a1 - a0) * scale;
}

// next[k] += du * double((a[k + 1] - a[k]) * scale) for k < end, the same
// operations on every element as one at a time.
void AddIncrements(double* next, const float* a, float scale, double du, int end)
{
    const F4 sc = {scale, scale, scale, scale};
    const D2 dv = {du, du};
    int k = 0;
    for (; k + 4 <= end; k += 4) {
        const F4 inc = Increments(a, k, sc);
        const D2 lo = {double(inc[0]), double(inc[1])};
        const D2 hi = {double(inc[2]), double(inc[3])};
        D2 n0, n1;
        std::memcpy(&n0, next + k, sizeof n0);
        std::memcpy(&n1, next + k + 2, sizeof n1);
        n0 += dv * lo;
        n1 += dv * hi;
        std::memcpy(next + k, &n0, sizeof n0);
        std::memcpy(next + k + 2, &n1, sizeof n1);
    }
    for (; k < end; ++k)
        next[k] += du * double((a[k + 1] - a[k]) * scale);
}

// Whether every increment (a[k + 1] - a[k]) * scale, k < end, is finite: a
// move of 0 adds nothing then (else it adds a NaN, as a product with 0).
bool IncrementsFinite(const float* a, float scale, int end)
{
    const F4 sc = {scale, scale, scale, scale};
    F4 bad = {0, 0, 0, 0};
    int k = 0;
    for (; k + 4 <= end; k += 4) {
        const F4 inc = Increments(a, k, sc);
        bad += inc - inc; // 0 where finite, NaN elsewhere
    }
    float rest = 0.0f;
    for (; k < end; ++k) {
        const float inc = (a[k + 1] - a[k]) * scale;
        rest += inc - inc;
    }
    return bad[0] == 0.0f && bad[1] == 0.0f && bad[2] == 0.0f && bad[3] == 0.0f && rest == 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// The step response of a transfer function

bool TransferStepResp(float ampl, float lag1, float lag2, float lead1, float delay, float dt, int n, FVector& out)
{
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return false;
    const float L = lag1 / dt;
    const float M = lag2 / dt;
    const float D = lead1 / dt;
    const float q = delay / dt;
    if (!std::isfinite(q))
        return false;
    // The delay in whole steps; a delay beyond the response leaves it 0.
    const int d = q >= float(n) ? n : (q <= 0.0f ? 0 : int(q));
    const float o = 1.0f / ((1.0f + L) * (1.0f + M));
    const float r = (2.0f * L * M + L + M) * o;
    const float u = -L * M * o;
    const float t = ampl * (1.0f + D) * o;
    const float w = -ampl * D * o;
    if (!std::isfinite(o) || !std::isfinite(r) || !std::isfinite(u) || !std::isfinite(t) || !std::isfinite(w))
        return false;
    FVector y(n);
    if (y.Size() != (n > 0 ? n : 0))
        return false;
    float y1 = 0.0f; // y[i - 1]
    float y2 = 0.0f; // y[i - 2]
    for (int i = 0; i < n; ++i) {
        const float s = i >= d ? 1.0f : 0.0f;
        const float sPrev = (i >= 1 && i - 1 >= d) ? 1.0f : 0.0f;
        const float yi = t * s + w * sPrev + r * y1 + u * y2;
        if (!std::isfinite(yi))
            return false;
        y[i] = yi;
        y2 = y1;
        y1 = yi;
    }
    out.Swap(y);
    return true;
}

// ---------------------------------------------------------------------------
// ExprModl

ExprModl::ExprModl()
{
    kind |= 0x100;
}

int ExprModl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

int ExprModl::Calc(int flags)
{
    if (flags & (CalcFlag::Init | CalcFlag::Reload))
        Build(flags);
    else
        RunPass(flags);
    return 0;
}

int ExprModl::RunPass(int flags)
{
    // A pass inside a pass (a link that runs its model) shares the outer
    // one's values: the inputs do not change in between.
    if (inPass)
        return node::Calc(flags);
    ++pass;
    inPass = true;
    const int r = node::Calc(flags);
    inPass = false;
    return r;
}

int ExprModl::SharedInput(Xvr* input)
{
    if (!input)
        return -1;
    const auto found = inputIndex.find(input);
    if (found != inputIndex.end())
        return found->second;
    const int k = int(inputs.size());
    inputs.push_back(input);
    inputIndex.emplace(input, k);
    manualPass.push_back(-1);
    storedPass.push_back(-1);
    changes.clear(); // resized for the new count when next needed
    return k;
}

double ExprModl::SharedChange(int k, Xvr* input, int i, bool measured)
{
    const size_t count = inputs.size();
    if (changes.size() != count * ChangeSlots)
        changes.assign(count * ChangeSlots, Change());
    Change& c = changes[size_t(unsigned(i) % ChangeSlots) * count + size_t(k)];
    if (c.pass != pass || c.step != i || c.measured != measured) {
        c.pass = pass;
        c.step = i;
        c.measured = measured;
        c.value = ChangeOf(input, i, measured);
    }
    return c.value;
}

bool ExprModl::FirstInPass(int k, InputTask task)
{
    long long& done = task == InputTask::ManualMove ? manualPass[size_t(k)] : storedPass[size_t(k)];
    if (done == pass)
        return false;
    done = pass;
    return true;
}

int ExprModl::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups)
        return node::Draw(type);
    return 0;
}

void ExprModl::Build(int flags)
{
    auto* appl = dynamic_cast<BaseAppl*>(CurAppl);
    if (!appl)
        return;
    // A structure built before (a process connection is initialised again
    // on every reload) is replaced, so that each Cvr has one link.
    for (node* c = First(); c;) {
        node* next = c->Next();
        if (dynamic_cast<ExprCvr*>(c))
            delete c;
        c = next;
    }
    inputs.clear();
    inputIndex.clear();
    changes.clear();
    manualPass.clear();
    storedPass.clear();
    // The model files of its pairs are said in a few lines; a start whose
    // bound the elements pass stops building them.
    ModelFileReport files(Name());
    for (node* c = appl->Cvrs->First(); c && !CnfgStopped(); c = c->Next()) {
        auto* cvr = dynamic_cast<Cvr*>(c);
        if (!cvr)
            continue;
        auto* link = new ExprCvr;
        link->SetName(cvr->RawName());
        link->xvr = cvr;
        Append(link);
        for (node* list : {appl->Mvrs, appl->Dvrs}) {
            for (node* v = list->First(); v && !CnfgStopped(); v = v->Next()) {
                auto* input = dynamic_cast<Xvr*>(v);
                if (!input)
                    continue;
                char name[Cnfg::TokenSize];
                std::snprintf(name, sizeof name, "%s_%s", cvr->Name(), input->Name());
                auto* element = new ExprIvr;
                element->SetName(name);
                element->Ivr = input;
                link->Append(element);
            }
        }
        if ((flags & CalcFlag::Init) && !CnfgStopped())
            link->Calc(CalcFlag::Init);
    }
}

ExprCvr* ExprModl::FindCvr(const char* name)
{
    return name ? dynamic_cast<ExprCvr*>(Child(name)) : nullptr;
}

ExprIvr* ExprModl::FindElement(const char* cvr, const char* input)
{
    ExprCvr* link = FindCvr(cvr);
    if (!link || !input)
        return nullptr;
    const std::string name = std::string(cvr) + "_" + input;
    return dynamic_cast<ExprIvr*>(link->Child(name.c_str()));
}

void ExprModl::DocModelRows(node* var, std::vector<DocModelRow>& rows)
{
    for (node* c = First(); c; c = c->Next()) {
        auto* link = dynamic_cast<ExprCvr*>(c);
        if (!link)
            continue;
        node* cvr = link->GetCvr();
        for (node* e = link->First(); e; e = e->Next()) {
            auto* element = dynamic_cast<ExprIvr*>(e);
            if (!element || element->A.Size() <= 0 || !element->Ivr)
                continue;
            if (var == cvr)
                rows.push_back({element->Ivr, element});
            else if (var == element->Ivr && cvr)
                rows.push_back({cvr, element});
        }
    }
}

void ExprModl::CtrlSetup(int n)
{
    if (CtrlHooks* hooks = InstalledCtrlHooks(CtrlFamily::StepResponse))
        hooks->Setup(*this, n);
}

void ExprModl::CtrlHorizons()
{
    if (CtrlHooks* hooks = InstalledCtrlHooks(CtrlFamily::StepResponse))
        hooks->Horizons(*this);
}

void ExprModl::CvrAmats()
{
    if (CtrlHooks* hooks = InstalledCtrlHooks(CtrlFamily::StepResponse))
        hooks->Amats(*this);
}

// ---------------------------------------------------------------------------
// ExprProc

ExprProc::ExprProc()
{
    kind |= 0x400100;
}

int ExprProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

int ExprProc::Calc(int flags)
{
    if (!(flags & CalcFlag::Init))
        return RunPass(flags);
    node* const saved = CurAppl;
    Appl* root = CurSystem;
    node* appl = root && RawName() ? root->FindAppl(RawName()) : nullptr;
    if (appl) {
        CurAppl = appl;
        ExprModl::Calc(CalcFlag::Init);
    } else {
        PostMsg(1, this, "** NO APPL for ExprProc **");
    }
    CurAppl = saved;
    return 0;
}

int ExprProc::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups)
        return cell::Draw(type);
    return 0;
}

// ---------------------------------------------------------------------------
// ExprCvr

ExprCvr::ExprCvr()
{
    kind |= 0x801;
}

int ExprCvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    return 0;
}

int ExprCvr::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups)
        return grph::Draw(type);
    return 0;
}

Cvr* ExprCvr::GetCvr() const
{
    return dynamic_cast<Cvr*>(xvr);
}

const std::vector<ExprCvr::Element>& ExprCvr::Elements()
{
    if (laidOut && First() == laidFirst && (!laidLast || !laidLast->Next()))
        return elements;
    auto* model = dynamic_cast<ExprModl*>(parent);
    elements.clear();
    EachElement(this, [&](ExprIvr& e) {
        Element el;
        el.e = &e;
        el.input = e.Ivr;
        el.mvr = AsMvr(e.Ivr);
        el.shared = model ? model->SharedInput(e.Ivr) : -1;
        elements.push_back(el);
    });
    laidFirst = First();
    laidLast = nullptr;
    for (node* c = laidFirst; c; c = c->Next())
        laidLast = c;
    laidOut = true;
    return elements;
}

ExprModl* ExprCvr::PassModel() const
{
    auto* model = static_cast<ExprModl*>(nullptr);
    if (parent && (typeid(*parent) == typeid(ExprModl) || typeid(*parent) == typeid(ExprProc)))
        model = static_cast<ExprModl*>(parent);
    else
        model = dynamic_cast<ExprModl*>(parent);
    return model && model->InPass() ? model : nullptr;
}

void ExprCvr::ResizeHorizon()
{
    int h = 0;
    const std::vector<Element>& all = Elements();
    for (size_t t = 0; t < all.size(); ++t) {
        if (t + ElementsAhead < all.size())
            __builtin_prefetch(&all[t + ElementsAhead].e->A);
        h = std::max(h, all[t].e->A.Size());
    }
    if (h == Horizon && Pred.Size() == h && PredSaved.Size() == h)
        return;
    for (FVector* v : {&Pred, &PredSaved}) {
        FVector old;
        old.Swap(*v);
        v->Resize(h);
        for (int k = 0; k < h && k < old.Size(); ++k)
            (*v)[k] = old[k];
    }
    Horizon = Pred.Size();
}

double ExprCvr::ElementChange(ExprModl* model, const Element& el, int i, bool measured)
{
    Xvr* input = el.e->Ivr;
    if (model && el.shared >= 0 && input == el.input)
        return model->SharedChange(el.shared, input, i, measured);
    return ChangeOf(input, i, measured);
}

void ExprCvr::ModelStep(int i, bool measured, int extra)
{
    if (Horizon <= 0)
        return;
    ExprModl* const model = PassModel();
    const int N = CurN();
    // The elements with a response and their inputs' moves, with what the
    // sums below read of each element, in one walk over the elements; what
    // the caller needs done per element comes first.
    moves.clear(); // keeps its room: no allocation after the first step
    const std::vector<Element>& all = Elements();
    for (size_t t = 0; t < all.size(); ++t) {
        if (t + ElementsAhead < all.size()) {
            const ExprIvr* ahead = all[t + ElementsAhead].e;
            __builtin_prefetch(&ahead->A);
            __builtin_prefetch(&ahead->Scale);
            if (extra & MarkInUse)
                __builtin_prefetch(&ahead->InUse, 1);
        }
        const Element& el = all[t];
        ExprIvr& e = *el.e;
        if (extra & ManualMoves) {
            Xvr* input = e.Ivr;
            const bool shared = model && el.shared >= 0 && input == el.input;
            if (!shared || model->FirstInPass(el.shared, ExprModl::InputTask::ManualMove))
                ApplyManualMove(input, N);
        }
        const int n = e.A.Size();
        if (n > 0) {
            if (extra & MarkInUse)
                e.InUse = 1;
            PrefetchCoefficients(e.A.Data(), n);
            moves.push_back({e.A.Data(), n, e.GetScale(), ElementChange(model, el, i, measured)});
        }
    }
    // StepCoef(0) of each element.
    double S = 0.0;
    for (const Move& m : moves)
        S += m.du * double(m.a[0] * m.scale);
    const Cvr* cvr = GetCvr();
    if (cvr && cvr->Integ != 0) {
        Integral = float(Integral + S + Pred[0]);
        ModelVal = ModelVal + Integral;
    } else {
        ModelVal = float(ModelVal + Pred[0] + S);
    }
    // Pred[k] := Pred[k + 1] + the inputs' moves times their increments at
    // k + 1, summed in double over the elements in order: element by
    // element over the whole horizon, which gives the same sums.
    const int last = Horizon - 1;
    next.resize(size_t(Horizon));
    for (int k = 0; k < last; ++k)
        next[size_t(k)] = Pred[k + 1];
    for (const Move& m : moves) {
        // StepIncr(k + 1), zero from the end of the response on (where only
        // a move that is no number changes the sum). An input that did not
        // move adds nothing (the forward run of a plan held constant moves
        // none), unless an increment is no number.
        const int end = std::min(last, m.n - 1);
        const double du = m.du;
        if (du == 0.0 && IncrementsFinite(m.a, m.scale, end))
            continue;
        AddIncrements(next.data(), m.a, m.scale, du, end);
        if (!std::isfinite(du))
            for (int k = std::max(end, 0); k < last; ++k)
                next[size_t(k)] += du * 0.0;
    }
    for (int k = 0; k < last; ++k)
        Pred[k] = float(next[size_t(k)]);
    Pred[last] = 0.0f;
}

void ExprCvr::StorePrediction(Cvr* cvr, int i)
{
    if (!cvr->PredSeries.HasData())
        return;
    const double bias = cvr->Bias(i).value;
    const double value = cvr->Integ != 0 ? double(After(i, -(long long)CalcWinStart)) * bias + ModelVal
                                         : cvr->InvTransform(double(ModelVal) + bias);
    cvr->PredSeries.put(i, value);
}

void ExprCvr::ForwardRun(Cvr* cvr)
{
    const int N = CurN();
    const StepSpan window = CalcWinSteps();
    // The last step with an input move: the end of the move plan.
    long long E = N;
    if (!MvrHoldFlag)
        for (const Element& el : Elements()) {
            const ExprIvr& e = *el.e;
            if (e.A.Size() > 0)
                if (Mvr* mvr = e.Ivr == el.input ? el.mvr : AsMvr(e.Ivr))
                    E = std::max(E, After(After(mvr->lastpert, N), 1));
        }
    E = std::min(E, window.last);
    if (CurAppl && (CurAppl->kind & KindBits) == ApplKind::Prbs)
        E = window.last;
    const bool integ = cvr->Integ != 0;
    for (long long i = window.first; i <= E; ++i) {
        ModelStep(int(i), false, MarkInUse);
        StorePrediction(cvr, int(i));
    }
    // Beyond the last move only the free response remains.
    for (long long j = std::max(After(E, 1), window.first); j <= window.last; ++j) {
        const long long k = j - E - 1;
        const float inc = k < Horizon - 1 ? Pred[int(k)] : 0.0f;
        if (integ) {
            Integral += inc;
            ModelVal += Integral;
        } else {
            ModelVal += inc;
        }
        StorePrediction(cvr, int(j));
    }
}

int ExprCvr::Calc(int flags)
{
    Cvr* cvr = GetCvr();
    if (!cvr)
        return 0;
    const int N = CurN();
    const bool integ = cvr->Integ != 0;

    if (flags & CalcFlag::Init) {
        EachElement(this, [cvr](ExprIvr& e) {
            // A pair without a response would leave the model (and the
            // controller) without that input's effect: say so, one line
            // each (while the model is built, the first few, then a count).
            const int got = e.ReadModelFile();
            if (got == 0 || (got > 0 && e.A.Size() == 0)) {
                const bool proc = e.BelowProcs();
                const std::string file = got > 0 ? ModelFileName(e.Name(), e.GetFileExt())
                                                 : ModelFileName(e.Name(), proc ? ".pdf" : ".mdf") +
                                                       (proc ? " (or .mdf)" : "");
                const std::string line = "** Model file " + file + " " +
                                         (got == 0 ? "missing" : "holds no coefficients") + ": no response of " +
                                         cvr->Name() + " to " + (e.Ivr ? e.Ivr->Name() : "?") + " **";
                if (ModelFileReport* report = ModelFileReport::Current())
                    report->NoResponse(line);
                else
                    LogPrintf("%s\n", line.c_str());
            }
        });
        ResizeHorizon();
        ModelVal = ModelValSaved = float(cvr->Transform(cvr->Meas(N).value));
    }
    if (Horizon == 0)
        return 0;

    if (flags & CalcFlag::ColdStart) {
        InitPending = 1;
        Integral = IntegralSaved = 0.0f;
        Pred.Fill(0.0f);
        PredSaved.Fill(0.0f);
        if (N >= 1)
            cvr->Bias.put(N - 1, Good(0.0));
        cvr->Bias.put(N, Good(0.0));
    }

    if (flags & (CalcFlag::WriteOutputs | CalcFlag::RestoreState)) {
        ResizeHorizon();
        if (Horizon == 0)
            return 0;
    }

    if (flags & CalcFlag::ReadInputs) {
        cvr->PutProcValue(float(cvr->InvTransform(ModelVal)), this);
        // The inputs are stored again, with the quality of their status
        // (once in a pass of the model: storing the same again changes
        // nothing).
        ExprModl* const model = PassModel();
        for (const Element& el : Elements()) {
            Xvr* input = el.e->Ivr;
            if (!input)
                continue;
            if (model && el.shared >= 0 && input == el.input &&
                !model->FirstInPass(el.shared, ExprModl::InputTask::StoreMeas))
                continue;
            input->PutProcValue(float(input->Meas(N).value), nullptr);
        }
    }

    if (flags & CalcFlag::WriteOutputs) {
        // The manual moves of the inputs not under control first (their
        // next measurements), then the step on the measurement changes.
        ModelStep(StepAfter(N, 1), true, ManualMoves);
    }

    if (flags & CalcFlag::RestoreState) {
        if (InitPending) {
            const auto* appl = dynamic_cast<BaseAppl*>(CurAppl);
            const int nstep = appl ? appl->Nstep : 1;
            const smpl start = cvr->Meas(StepAfter(CalcWinStart, -(long long)nstep));
            if (start.status & SmplBit::Good) {
                ModelVal = ModelValSaved = float(cvr->Transform(start.value));
                InitPending = 0;
            }
        } else {
            ModelVal = ModelValSaved;
            if (integ)
                Integral = IntegralSaved;
            Pred.Assign(PredSaved);
        }
    }

    if ((flags & CalcFlag::Step) && !InitPending)
        ForwardRun(cvr);

    if (flags & CalcFlag::Measure) {
        const smpl meas = cvr->Meas(N);
        if (meas.status & SmplBit::Good) {
            if (!integ) {
                cvr->UpdBias(ModelVal, float(cvr->Transform(meas.value)));
            } else {
                ModelVal = float(meas.value);
                cvr->UpdBias(Integral, float(meas.value - cvr->Meas(StepAfter(N, -1)).value));
            }
        }
        cvr->NomVal.put(N, Good(integ ? Integral : ModelVal));
    }

    if (flags & CalcFlag::SaveState) {
        ModelValSaved = ModelVal;
        if (integ)
            IntegralSaved = Integral;
        Pred.Swap(PredSaved);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// ExprIvr

ExprIvr::ExprIvr()
{
    kind |= 0x1401;
}

int ExprIvr::Keywords()
{
    DefKeyword(this);
    ParmCount(0);
    // The structure is fixed by the model: these references are shown only.
    auto* link = dynamic_cast<ExprCvr*>(parent);
    node* cvr = link ? link->xvr : nullptr;
    node* input = Ivr;
    ParmObj(ParmUse::ListOnly, 0, 0x0c, "Cvr=", &cvr, CurRoot());
    ParmObj(ParmUse::ListOnly, 0, 0x0c, "Ivr=", &input, CurRoot());
    ParmCount(1);
    StepModl::Keywords();
    ParmFloat(ParmUse::ListOnly, ParmAttr::State, 0x0c, "Scale=", &Scale);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "ampl=", &ampl);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "lag1=", &lag1);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "lag2=", &lag2);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "lead1=", &lead1);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "delay=", &delay);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "FiltFactor=", &FiltFactor);
    ParmFloat(ParmUse::ListOnly, 0, 0x8c, "FIRsmooth=", &FIRsmooth);
    ParmInt(ParmUse::ListOnly, 0, 0x8c, "ArxNu=", &ArxNu);
    ParmInt(ParmUse::ListOnly, 0, 0x8c, "ArxNy=", &ArxNy);
    ParmInt(ParmUse::ListOnly, 0, 0x8c, "ArxNd=", &ArxNd);
    return 0;
}

int ExprIvr::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups)
        return StepModl::Draw(type);
    return 0;
}

void ExprIvr::ModelChanged()
{
    ampl = lag1 = lag2 = lead1 = delay = 0.0f;
}

void ExprIvr::CandidatePeak(float peak)
{
    ampl = peak;
}

float ExprIvr::StepCoef(int i) const
{
    const int n = A.Size();
    if (n == 0 || i < 0)
        return 0.0f;
    return A[std::min(i, n - 1)] * Scale;
}

float ExprIvr::StepIncr(int i) const
{
    const int n = A.Size();
    if (n == 0 || i < 0 || i >= n)
        return 0.0f;
    if (i == 0)
        return A[0] * Scale;
    return (A[i] - A[i - 1]) * Scale;
}

float ExprIvr::StepSum(int n) const
{
    const int count = A.Size();
    if (count == 0 || n < 0)
        return 0.0f;
    float sum = A[0];
    for (int i = 1; i < n; ++i)
        sum += A[std::min(i, count - 1)];
    return sum * Scale;
}

void ExprIvr::Transfer(float a, float l1, float l2, float ld, float dl)
{
    Appl* root = CurSystem;
    const int n = root ? root->Nmodl : C.Size();
    if (Nsecs == 0.0f && root)
        Nsecs = root->Nsecs;
    FVector response;
    if (!TransferStepResp(a, l1, l2, ld, dl, Nsecs / 60.0f, n, response)) {
        std::string text = std::string("No step response from the transfer function of ") + Name();
        PostMsg(3, this, text.c_str());
        return;
    }
    C.Swap(response);
    CLength = SettleLength(C);
    char text[Cnfg::TokenSize];
    std::snprintf(text, sizeof text, " lag1=%g lag2=%g lead1=%g delay=%g", double(lag1), double(lag2),
                  double(lead1), double(delay));
    Ctext.Set(text);
}

void ExprIvr::CalcStepResp()
{
    if (lag1 <= 0.0f)
        return;
    Transfer(ampl, lag1, lag2, lead1, delay);
}

void ExprIvr::SetTransfer(float a, float l1, float l2, float ld, float dl, int apply)
{
    if (apply != 1 || l1 <= 0.0f)
        return;
    Transfer(a, l1, l2, ld, dl);
}

void ExprIvr::RescaleGain(float oldGain, float newGain)
{
    if (!(std::fabs(oldGain) > 9e-10f) || !(std::fabs(newGain) > 9e-10f))
        return;
    const float f = newGain / oldGain;
    for (int i = 0; i < C.Size(); ++i)
        C[i] *= f;
}

void ExprIvr::SetAmpl(double v)
{
    UpdtLine("ampl=").Float(v).Send(this, MmbrFlag::Setter);
}

void ExprIvr::SetLag1(double v)
{
    UpdtLine("lag1=").Float(v).Send(this, MmbrFlag::Setter);
}

void ExprIvr::SetLag2(double v)
{
    UpdtLine("lag2=").Float(v).Send(this, MmbrFlag::Setter);
}

void ExprIvr::SetLead1(double v)
{
    UpdtLine("lead1=").Float(v).Send(this, MmbrFlag::Setter);
}

void ExprIvr::SetDelay(double v)
{
    UpdtLine("delay=").Float(v).Send(this, MmbrFlag::Setter);
}

const char* ExprIvr::IvrName() const
{
    return Ivr ? Ivr->Name() : "";
}

const char* ExprIvr::CvrName() const
{
    auto* link = dynamic_cast<ExprCvr*>(parent);
    return link && link->xvr ? link->xvr->Name() : "";
}
