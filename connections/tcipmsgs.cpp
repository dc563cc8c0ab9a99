/*
 * Writes and reads the payloads that keep a master and its remote systems in step: configuration,
 * current values, histories, named measurements and model elements. Apart from names, the payloads
 * carry bare values without labels, so writer and reader must walk the same objects in the same
 * order and both sides must hold the same configuration. Most values pass through the objects' own
 * Keywords declarations, switched between writing and reading by CnfgMode; the Put and Get pairs
 * add what those leave out. A reader stops at the first value it cannot read, because nothing
 * after it could be matched to its place.
 */
#include "tcipmsgs.h"

#include "appl.h"
#include "basemodl.h"
#include "cnfg.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "mssg.h"
#include "mvr.h"
#include "parm.h"
#include "stepmodl.h"
#include "svr.h"
#include "tciplink.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <istream>
#include <ostream>
#include <string>

namespace {

// Kinds the messages tell apart.
constexpr KindWord LinearModel = 0x500100;  // transfer-function model
constexpr KindWord LinearIncrements = 0x500208;
constexpr KindWord CalcModel = 0x500212;
constexpr KindWord SiteModels[] = {0x500603, 0x500621, 0x500619}; // blend, gas-oil blend, rundown network
// Sub-kinds with limit histories: Mvr, Cvr and the model variables.
constexpr KindWord LimitKinds = 0x68c00;

// ---- Walks shared by writers and readers.

template <class F>
void ForEachVariable(node* appl, F f)
{
    for (node* list = appl->First(); list; list = list->Next())
        if (list->IsKind(Kind::VarList | Kind::Variable))
            for (node* v = list->First(); v; v = v->Next())
                if (auto* x = dynamic_cast<Xvr*>(v))
                    f(*x);
}

bool IsMpc(node* appl)
{
    return appl->IsKind(ApplKind::Mpc);
}

bool IsBlend(node* appl)
{
    return appl->IsKind(ApplKind::Btch);
}

bool IsPrbs(node* appl)
{
    return appl->IsKind(ApplKind::Prbs);
}

// The models of an application whose link values travel: a calculated
// model through its children, a site model itself.
template <class F>
void ForEachLinkedModel(node* appl, F f)
{
    auto* a = dynamic_cast<BaseAppl*>(appl);
    if (!a || !a->Modls)
        return;
    for (node* m = a->Modls->First(); m; m = m->Next()) {
        if (m->IsKind(CalcModel)) {
            for (node* c = m->First(); c; c = c->Next())
                f(*c);
            continue;
        }
        // A model that matches several of these kinds is still visited once; a second visit would
        // shift every value after it in the message.
        for (KindWord k : SiteModels)
            if (m->IsKind(k)) {
                f(*m);
                break;
            }
    }
}

// A message box serves an application (or any object but the root): a
// display keeps its own lines there.
bool TiedBox(Mssg& box, Appl* root)
{
    return box.anchor && box.anchor != root;
}

// ---- Writing values.

void PutReal(std::ostream& out, double v)
{
    out << ' ' << CnfgLimited(v);
}

double At(bddr& h, int step)
{
    // A history without data yields 0 instead of being skipped, so that the field is still written
    // and the later ones keep their places.
    return h.HasData() ? h(step) : 0.0;
}

smpl At(bffr& h, int step)
{
    return h.HasData() ? h(step) : smpl();
}

void PutValue(std::ostream& out, bffr& h, int step)
{
    PutReal(out, At(h, step).value);
}

void PutSample(std::ostream& out, bffr& h, int step)
{
    const smpl s = At(h, step);
    PutReal(out, s.value);
    out << ' ' << s.status;
}

// The object's link values (declarations marked Send or Receive).
void PutLinkValues(node& obj)
{
    // Keywords does the writing: the mode makes the declarations put their values on the output
    // stream, which the caller must have installed with a CnfgOutputScope.
    CnfgMode = Cnfg::LinkWrite;
    obj.Keywords();
}

// ---- Reading values: the payload is installed as CnfgIn.

bool GetReal(double& v)
{
    return CnfgReadNumber(v);
}

bool GetInt(int& v)
{
    return CnfgReadNumber(v);
}

bool ReadOk()
{
    return CnfgIn && !CnfgIn->fail() && !(CnfgMode & Cnfg::Unreadable);
}

// Reads the object's link values; dropped (read, not stored) with hold.
bool GetLinkValues(node& obj, bool hold)
{
    // The hold is saved and put back, so that it covers this object alone. With hold false the
    // present setting stays, and a hold set further out remains in force.
    const int saved = ParmLinkHold;
    if (hold)
        ParmLinkHold = 1;
    CnfgMode = Cnfg::LinkRead;
    obj.Keywords();
    ParmLinkHold = saved;
    return ReadOk();
}

void Store(bffr& h, int step, double v, int status)
{
    // A value for a history without data is dropped here, after the caller has read it, so the
    // reading position stays right. The sample is fetched and changed rather than built anew,
    // which keeps whatever else it holds.
    if (h.HasData()) {
        smpl s = h(step);
        s.Set(v, status);
        h.put(step, s);
    }
}

void Store(bddr& h, int step, double v)
{
    if (h.HasData())
        h.put(step, v);
}

// A count of future values: at most one ring's worth (negative: none).
bool GetCount(int& c, int ring)
{
    // The bound keeps a damaged count from starting a huge loop: a ring of 120 accepts at most
    // 119, a ring of 0 at most 0. Negative counts pass and make the callers' loops run zero times.
    return GetInt(c) && c < (ring > 0 ? ring : 1);
}

// Linear interpolation between the points (p, vp) and (q, vq) for the
// steps after p up to and including q, at most one ring's worth.
template <class Put>
void Interpolate(int p, double vp, int q, double vq, int ring, Put put)
{
    if (q <= p)
        return;
    // From (101, 10) to (104, 16) this puts 12, 14 and 16 at steps 102, 103 and 104. The start
    // point is left to the caller. The sums are made in 64 bits because the distance between two
    // steps may not fit an int.
    long long from = (long long)p + 1;
    // Only the newest steps that fit the ring are computed, as older ones would be overwritten at
    // once: from 100 to 400 with a ring of 120, the loop begins at 281 and still uses the full
    // slope.
    if (ring > 0 && (long long)q - from >= ring)
        from = (long long)q - ring + 1;
    for (long long i = from; i <= q; ++i)
        put(int(i), vp + (vq - vp) * double(i - p) / double((long long)q - p));
}

// ---- The variables' own parts of "CALC".

void PutCvr(std::ostream& out, node* appl, Cvr& c, int N)
{
    // The predictions are sent only at the next step and at the evaluation points, and GetCvr
    // fills the steps between by interpolation. With points at 103 and 110 after step 100 the
    // order is: LinPred, values at 101, values at 103, LinPred, values at 110. The number of
    // points is not sent; the reader takes it from its own Eval.
    if (IsMpc(appl) || IsBlend(appl)) {
        const int points = c.Eval.Size();
        for (int k = 0; k < points; ++k) {
            PutReal(out, k < c.LinPred.Size() ? c.LinPred[k] : 0.0f);
            const int next = StepAfter(N, 1);
            if (k == 0) {
                PutReal(out, At(c.PredSeries, next));
                PutValue(out, c.Bias, next);
            }
            const int q = StepAfter(N, c.Eval[k]);
            PutReal(out, At(c.PredSeries, q));
            PutValue(out, c.Bias, q);
        }
        // The filtered setpoints follow in a loop of their own after all predictions, and for Mpc
        // alone; GetCvr repeats both the split and the condition.
        if (IsMpc(appl))
            for (int k = 0; k < points; ++k) {
                if (k == 0)
                    PutValue(out, c.SetPntFilt, StepAfter(N, 1));
                PutValue(out, c.SetPntFilt, StepAfter(N, c.Eval[k]));
            }
    } else if (IsPrbs(appl)) {
        // Here the count travels, since it depends on how far the series reaches. It is the
        // distance to the last step, so 5 means six values, step N included, and -1 means that no
        // values follow.
        const int ahead = c.PredSeries.HasData() ? int((long long)c.PredSeries.n2 - N) : -1;
        out << ' ' << ahead;
        for (int i = 0; i <= ahead; ++i)
            PutReal(out, At(c.PredSeries, StepAfter(N, i)));
    }
}

bool GetCvr(node* appl, Cvr& c, int N)
{
    if (IsMpc(appl) || IsBlend(appl)) {
        const int points = c.Eval.Size();
        // LinPred is only ever enlarged here; entries beyond the evaluation points are left as
        // they are.
        if (c.LinPred.Size() < points)
            c.LinPred.Resize(points);
        const int next = StepAfter(N, 1);
        const int predRing = c.PredSeries.n;
        const int biasRing = c.Bias.n;
        // p, pred and bias are the left end of the stretch to be interpolated. They begin at the
        // next step, whose values come with the first point.
        int p = next;
        double pred = 0, bias = 0;
        for (int k = 0; k < points; ++k) {
            double closed = 0;
            if (!GetReal(closed))
                return false;
            c.LinPred[k] = float(closed);
            if (k == 0) {
                if (!GetReal(pred) || !GetReal(bias))
                    return false;
                Store(c.PredSeries, next, pred);
                Store(c.Bias, next, bias, 1);
            }
            double predQ = 0, biasQ = 0;
            if (!GetReal(predQ) || !GetReal(biasQ))
                return false;
            const int q = StepAfter(N, c.Eval[k]);
            Interpolate(p, pred, q, predQ, predRing, [&](int i, double v) { Store(c.PredSeries, i, v); });
            Interpolate(p, bias, q, biasQ, biasRing, [&](int i, double v) { Store(c.Bias, i, v, 1); });
            // A point that is not later than the left end, such as a first point that is the next
            // step itself, has its values read but not stored. Leaving the left end alone then
            // keeps the following stretch starting from the latest stored step.
            if (q > p) {
                p = q;
                pred = predQ;
                bias = biasQ;
            }
        }
        if (IsMpc(appl)) {
            // The filtered setpoint is rebuilt in the same way, with a left end of its own,
            // because its values arrive only after the predictions of every point.
            const int ring = c.SetPntFilt.n;
            int pf = next;
            double filt = 0;
            for (int k = 0; k < points; ++k) {
                if (k == 0) {
                    if (!GetReal(filt))
                        return false;
                    Store(c.SetPntFilt, next, filt, 1);
                }
                double filtQ = 0;
                if (!GetReal(filtQ))
                    return false;
                const int q = StepAfter(N, c.Eval[k]);
                Interpolate(pf, filt, q, filtQ, ring, [&](int i, double v) { Store(c.SetPntFilt, i, v, 1); });
                if (q > pf) {
                    pf = q;
                    filt = filtQ;
                }
            }
        }
    } else if (IsPrbs(appl)) {
        int ahead = 0;
        if (!GetCount(ahead, c.PredSeries.n))
            return false;
        for (int i = 0; i <= ahead; ++i) {
            double v = 0;
            if (!GetReal(v))
                return false;
            Store(c.PredSeries, StepAfter(N, i), v);
        }
    }
    return true;
}

void PutMvr(std::ostream& out, node* appl, Mvr& m, int N)
{
    if (IsMpc(appl) || IsBlend(appl)) {
        // One value is written for each block even when ParVal is shorter, with 0 for the rest,
        // because the reader expects as many as its own Blocking has entries.
        for (int b = 0; b < m.Blocking.Size(); ++b)
            PutReal(out, b < m.ParVal.Size() ? m.ParVal[b] : 0.0f);
        out << ' ' << m.ParStep;
    } else if (IsPrbs(appl)) {
        // The count covers steps after N only, so 5 means five values, unlike the predictions and
        // model values, which include step N. Without data it is 0.
        const int ahead = m.Meas.HasData() ? int((long long)m.Meas.n2 - N) : 0;
        out << ' ' << ahead;
        for (int i = 1; i <= ahead; ++i)
            PutValue(out, m.Meas, StepAfter(N, i));
    }
}

bool GetMvr(node* appl, Mvr& m, int N)
{
    if (IsMpc(appl) || IsBlend(appl)) {
        const int blocks = m.Blocking.Size();
        // ParVal is made to fit exactly, so its length equals the number of blocks even if a later
        // value turns out unreadable.
        if (m.ParVal.Size() != blocks)
            m.ParVal.Resize(blocks);
        for (int b = 0; b < blocks; ++b) {
            double v = 0;
            if (!GetReal(v))
                return false;
            m.ParVal[b] = float(v);
        }
        return GetInt(m.ParStep);
    }
    if (IsPrbs(appl)) {
        int ahead = 0;
        if (!GetCount(ahead, m.Meas.n))
            return false;
        for (int i = 1; i <= ahead; ++i) {
            double v = 0;
            if (!GetReal(v))
                return false;
            // Future values arrive without a status and are stored with status 1, as are the other
            // values sent alone.
            Store(m.Meas, StepAfter(N, i), v, 1);
        }
    }
    return true;
}

void PutSvr(std::ostream& out, Svr& s, int N)
{
    // The values run from step N to the last one held, which makes one more than the count; -1
    // stands for an empty history.
    const int ahead = s.ModelValue.HasData() ? int((long long)s.ModelValue.n2 - N) : -1;
    out << ' ' << ahead;
    for (int i = 0; i <= ahead; ++i)
        PutValue(out, s.ModelValue, StepAfter(N, i));
}

bool GetSvr(Svr& s, int N)
{
    int ahead = 0;
    // A refused count fails the whole message, because without it the number of values to pass
    // over is unknown.
    if (!GetCount(ahead, s.ModelValue.n))
        return false;
    for (int i = 0; i <= ahead; ++i) {
        double v = 0;
        if (!GetReal(v))
            return false;
        Store(s.ModelValue, StepAfter(N, i), v, 1);
    }
    return true;
}

// The levels of a box's lines travel after the values of every box: one
// word per box, a hexadecimal digit for each ring slot, slot 0 first. The
// lines' own values carry no level.
void PutLineLevels(std::ostream& out, node& box)
{
    static const char digits[] = "0123456789abcdef";
    auto* b = dynamic_cast<Mssg*>(&box);
    out << ' ';
    // An object in the list that is not a message box still gets a full word of zeros, so the
    // words and the boxes stay paired.
    for (int i = 0; i < Mssg::Lines; ++i)
        out << digits[b ? b->LineLevel(i) & 0xf : 0];
}

// The next word of the payload, up to its NUL; false at its end.
bool GetWord(std::string& word)
{
    word.clear();
    std::istream& in = *CnfgIn;
    int c;
    // The characters are peeked at and taken only when they belong here. The NUL that ends the
    // payload is therefore left in the stream, and a further call finds it again and returns
    // false.
    while ((c = in.peek()) != EOF && c != '\0' && std::isspace(c))
        in.get();
    while ((c = in.peek()) != EOF && c != '\0' && !std::isspace(c))
        word.push_back(char(in.get()));
    return !word.empty();
}

// Reads one box's word of levels; false when it is not one.
bool GetLineLevels(const std::string& word, int (&levels)[Mssg::Lines])
{
    // The length must match exactly. On a bad digit the earlier entries are already filled in, so
    // the caller may use levels only when the result is true.
    if (word.size() != size_t(Mssg::Lines))
        return false;
    for (int i = 0; i < Mssg::Lines; ++i) {
        const char c = word[size_t(i)];
        if (c >= '0' && c <= '9')
            levels[i] = c - '0';
        else if (c >= 'a' && c <= 'f')
            levels[i] = c - 'a' + 10;
        else
            return false;
    }
    return true;
}

void Unreadable(const char* kind, const char* where)
{
    // A missing name is printed as a question mark, since a null pointer must not reach the %s.
    LogPrintf("** %s message unreadable at %s, rest of it ignored **\n", kind, where ? where : "?");
}

} // namespace

// ---------------------------------------------------------------------------
// "INIT"

void TcipPutInit(std::ostream& out, bool mayWrite)
{
    if (Appl* root = CurSystem) {
        // The passwords go as verifiers to a display that may change the
        // master, as marks alone to any other (Appl::sendVerifiers).
        root->sendVerifiers = mayWrite;
        WriteCnfg(&out, Cnfg::PositionalDump, root);
        root->sendVerifiers = false;
    }
    // The terminator is written even without a system, so the payload is then empty but still
    // properly ended.
    out << '\0';
}

void TcipLoadInit(std::istream& in)
{
    Appl* root = CurSystem;
    if (!root)
        return;
    // The payload becomes the configuration input for as long as this scope lives, so the reload
    // has to run inside it.
    CnfgInputScope input(&in);
    root->Calc(CalcFlag::Reload);
}

// ---------------------------------------------------------------------------
// "CALC"

void TcipPutCalc(std::ostream& out)
{
    Appl* root = CurSystem;
    if (root) {
        CnfgOutputScope scope(&out, Cnfg::LinkWrite);
        const int N = root->N;
        // The step goes first because the reader needs it to place all the future values that
        // follow.
        out << ' ' << N;
        PutLinkValues(*root);
        for (node* appl = root->appls->First(); appl; appl = appl->Next()) {
            PutLinkValues(*appl);
            ForEachVariable(appl, [&](Xvr& v) {
                PutLinkValues(v);
                // The kind decides which extra part follows a variable's link values, and the
                // first match wins. TcipGetCalc tests the kinds in the same order; changing one
                // side alone would misalign the rest of the message.
                if (v.kind & Kind::Cvr) {
                    if (auto* c = dynamic_cast<Cvr*>(&v))
                        PutCvr(out, appl, *c, N);
                } else if (v.kind & Kind::Mvr) {
                    if (auto* m = dynamic_cast<Mvr*>(&v))
                        PutMvr(out, appl, *m, N);
                } else if (v.kind & Kind::Svr) {
                    if (auto* s = dynamic_cast<Svr*>(&v))
                        PutSvr(out, *s, N);
                }
            });
            ForEachLinkedModel(appl, [&](node& m) { PutLinkValues(m); });
        }
        for (node* box = root->mssgs->First(); box; box = box->Next())
            PutLinkValues(*box);
        for (node* box = root->mssgs->First(); box; box = box->Next())
            PutLineLevels(out, *box);
    }
    out << '\0';
}

bool TcipGetCalc(std::istream& in)
{
    Appl* root = CurSystem;
    if (!root)
        return false;
    CnfgInputScope input(&in);
    CnfgMode = Cnfg::LinkRead;
    int N = 0;
    if (!GetInt(N)) {
        Unreadable("CALC", "the step");
        return false;
    }
    // The step is taken over before the rest is read. A message that fails later leaves the new
    // step and all values stored up to that point in place; nothing is rolled back.
    root->N = N;
    if (!GetLinkValues(*root, false)) {
        Unreadable("CALC", root->Name());
        return false;
    }
    for (node* appl = root->appls->First(); appl; appl = appl->Next()) {
        if (!GetLinkValues(*appl, false)) {
            Unreadable("CALC", appl->Name());
            return false;
        }
        // The walks cannot be left from inside the callback. After a failure the remaining calls
        // return without reading, so one message logs one unreadable object, and the application
        // loop ends after the walks.
        bool ok = true;
        ForEachVariable(appl, [&](Xvr& v) {
            if (!ok)
                return;
            ok = GetLinkValues(v, false);
            if (ok && (v.kind & Kind::Cvr)) {
                if (auto* c = dynamic_cast<Cvr*>(&v))
                    ok = GetCvr(appl, *c, N);
            } else if (ok && (v.kind & Kind::Mvr)) {
                if (auto* m = dynamic_cast<Mvr*>(&v))
                    ok = GetMvr(appl, *m, N);
            } else if (ok && (v.kind & Kind::Svr)) {
                if (auto* s = dynamic_cast<Svr*>(&v))
                    ok = GetSvr(*s, N);
            }
            // The stream and the mode are checked once more after the variable's own part, which
            // catches a failure that the single reads did not return.
            ok = ok && ReadOk();
            if (!ok)
                Unreadable("CALC", v.Name());
        });
        ForEachLinkedModel(appl, [&](node& m) {
            if (ok && !(ok = GetLinkValues(m, false)))
                Unreadable("CALC", m.Name());
        });
        if (!ok)
            return false;
    }
    // Every box of the master's is in the message; a box tied to an
    // application consumes its own without storing them, so that the boxes
    // after it read theirs. A display's own boxes (of its own configuration,
    // or the one it made for itself) are not in it.
    const bool display = root->remoteLink != nullptr;
    // A display counts only its positional boxes, while a system without a remote link counts them
    // all. Both loops below use this one test, so that the words of levels meet the same boxes as
    // the lines did.
    const auto sent = [display](node* b) { return !display || (b->kind & Kind::Positional); };
    for (node* b = root->mssgs->First(); b; b = b->Next()) {
        auto* box = dynamic_cast<Mssg*>(b);
        if (!sent(b))
            continue;
        if (!GetLinkValues(*b, box && TiedBox(*box, root))) {
            Unreadable("CALC", b->Name());
            return false;
        }
    }
    // The levels of the lines, taken where the lines were; a master that
    // sends none (an older one) ends its message before them, and the
    // lines keep the levels they have.
    bool first = true;
    for (node* b = root->mssgs->First(); b; b = b->Next()) {
        if (!sent(b))
            continue;
        std::string word;
        // Finding nothing is accepted only at the first box that is counted. If the words run out
        // later, the empty word fails the length check in GetLineLevels and the message is
        // reported as unreadable.
        if (!GetWord(word) && first)
            return true;
        first = false;
        int levels[Mssg::Lines];
        if (!GetLineLevels(word, levels)) {
            Unreadable("CALC", "the levels of the messages");
            return false;
        }
        auto* box = dynamic_cast<Mssg*>(b);
        // The word has been read by now, whether or not it is used, which keeps the next box in
        // its place. Levels do not pass through GetLinkValues, so its two reasons for not storing,
        // a tied box and a hold, are tested here again.
        if (box && !TiedBox(*box, root) && !ParmLinkHold)
            std::copy(std::begin(levels), std::end(levels), box->levels);
    }
    return true;
}

// ---------------------------------------------------------------------------
// "HIST"

namespace {

// The histories of one record in their order, for the writer and the
// reader alike: visit.Value(h) for a value alone, visit.Sample(h) for a
// value with its status.
template <class Visit>
void HistRecord(Appl* root, Visit& visit)
{
    // Writing and reading share this walk, so a history added or moved here changes both sides at
    // once. It also changes the message itself, so the systems at both ends must have the same
    // walk.
    visit.Value(root->dT);
    for (node* appl = root->appls->First(); appl; appl = appl->Next()) {
        auto* a = dynamic_cast<BaseAppl*>(appl);
        if (!a)
            continue;
        visit.Value(a->DynIter);
        ForEachVariable(appl, [&](Xvr& v) {
            visit.Sample(v.Meas);
            // One matching bit is enough. The test looks at the kind and not at the data: a limit
            // history that is empty still takes its two fields, value and status.
            if (v.kind & LimitKinds) {
                visit.Sample(v.High);
                visit.Sample(v.Low);
            }
            if (auto* c = (v.kind & Kind::Cvr) ? dynamic_cast<Cvr*>(&v) : nullptr) {
                visit.Sample(c->SetPnt);
                visit.Sample(c->CalcSetPnt);
                visit.Value(c->NomVal);
                visit.Value(c->SetPntFilt);
                visit.Value(c->Bias);
            }
            if (auto* m = (v.kind & Kind::Mvr) ? dynamic_cast<Mvr*>(&v) : nullptr) {
                visit.Sample(m->Iv);
                visit.Value(m->IvFilt);
                visit.Sample(m->IvCalc);
                visit.Sample(m->ProcessValue);
            }
            if (auto* s = (v.kind & Kind::Svr) ? dynamic_cast<Svr*>(&v) : nullptr)
                visit.Sample(s->ModelValue);
        });
    }
}

struct HistWriter {
    std::ostream& out;
    int k;
    void Value(bffr& h) { PutValue(out, h, k); }
    void Sample(bffr& h) { PutSample(out, h, k); }
};

// A value alone is stored as good; a value with its status as sent. The
// first value that cannot be read ends the record.
struct HistReader {
    int k;
    bool ok = true;
    void Value(bffr& h)
    {
        double v = 0;
        // After the first failure ok stays false and the remaining visits do nothing, so the walk
        // runs to its end harmlessly and later histories keep what they had.
        if (ok && (ok = GetReal(v)))
            Store(h, k, v, 1);
    }
    void Sample(bffr& h)
    {
        double v = 0;
        int status = 0;
        // Value and status must both be read before either is stored, so a record cut off between
        // them does not leave a value with a wrong status.
        if (ok && (ok = GetReal(v) && GetInt(status)))
            Store(h, k, v, status);
    }
};

} // namespace

void TcipPutHist(std::ostream& out, int k)
{
    if (Appl* root = CurSystem) {
        out << ' ' << k;
        HistWriter writer{out, k};
        HistRecord(root, writer);
    }
    out << '\0';
}

bool TcipGetHist(std::istream& in)
{
    Appl* root = CurSystem;
    if (!root)
        return false;
    CnfgInputScope input(&in);
    CnfgMode = Cnfg::LinkRead;
    int k = 0;
    if (!GetInt(k)) {
        Unreadable("HIST", "the step");
        return false;
    }
    // The main window is told the step before the values are read, so it hears of a record even
    // when the rest proves unreadable.
    if (CurMainForm)
        CurMainForm->setRemoteHistCount(k);
    HistReader reader{k};
    HistRecord(root, reader);
    // The reader's flag reports a value that was missing, the second test a stream or mode left in
    // a failed state; either rejects the record, though the values already stored remain.
    if (!reader.ok || !ReadOk()) {
        Unreadable("HIST", std::to_string(k).c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// "TCIP" / "TCiP"

void TcipPutVars(std::ostream& out, int step)
{
    Appl* root = CurSystem;
    if (root) {
        out << ' ' << step;
        for (node* appl = root->appls->First(); appl; appl = appl->Next()) {
            const bool blend = IsBlend(appl);
            ForEachVariable(appl, [&](Xvr& v) {
                // Mvr variables of a blend application are left out entirely, name included. This
                // does not upset the others, since each entry carries its own quoted name, as in
                // "TI101" 3.5 1.
                if (blend && (v.kind & Kind::Mvr))
                    return;
                const smpl s = At(v.Meas, step);
                out << " \"" << v.Name() << "\"";
                PutReal(out, s.value);
                out << ' ' << s.status;
            });
        }
    }
    out << '\0';
}

// ---------------------------------------------------------------------------
// "MODL"

std::vector<StepModl*> TcipLinearElements(Appl* root)
{
    std::vector<StepModl*> elements;
    if (!root)
        return elements;
    for (node* appl = root->appls->First(); appl; appl = appl->Next()) {
        auto* a = dynamic_cast<BaseAppl*>(appl);
        // Only transfer-function models are collected here, whereas TcipGetModl also accepts
        // LinearIncrements models. The result runs by application, then by child of the model,
        // then by element, and holds plain pointers to objects the models keep.
        if (!a || !a->model || !a->model->IsKind(LinearModel))
            continue;
        for (node* c = a->model->First(); c; c = c->Next())
            for (node* e = c->First(); e; e = e->Next())
                if (auto* element = dynamic_cast<StepModl*>(e))
                    elements.push_back(element);
    }
    return elements;
}

StepModl* TcipGetModl(std::istream& in)
{
    Appl* root = CurSystem;
    char name[Cnfg::TokenSize] = {0};
    // The width limits the word to one character less than the buffer, leaving room for the NUL. A
    // longer name is cut, and its remainder would stay in the stream as the next input.
    if (!root || !(in >> std::setw(sizeof name) >> name))
        return nullptr;
    for (node* appl = root->appls->First(); appl; appl = appl->Next()) {
        auto* a = dynamic_cast<BaseAppl*>(appl);
        BaseModl* model = a ? a->model : nullptr;
        if (!model || !(model->IsKind(LinearModel) || model->IsKind(LinearIncrements)))
            continue;
        for (node* c = model->First(); c; c = c->Next()) {
            node* e = c->Child(name);
            // A child of that name but of another kind is passed over and the search goes on; the
            // first step element found ends it, whether or not it can be read.
            if (!e || (e->kind & Kind::FamilyMask) != Kind::StepElement)
                continue;
            auto* element = dynamic_cast<StepModl*>(e);
            if (!element)
                return nullptr;
            // The stream stands just after the name, where the element's own data begin.
            // ModelChanged is called only after a successful read, so a failed one returns null
            // without announcing a change.
            if (element->ReadModl(in) != 0)
                return nullptr;
            element->ModelChanged();
            return element;
        }
    }
    return nullptr;
}
