/*
 * Advances compiled models by passing a routine the addresses of a working array and its saved
 * copy, with a flag for the phase to run. At Init, Calc picks the routine, lets it fill the arrays
 * and then binds the links, which keep pointers straight into the working array. Later passes move
 * values between variables and elements through those pointers, with routine calls in between. The
 * working array must therefore stay where it is once the links are bound.
 */
#include "subrmodl.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "parm.h"
#include "xvr.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr KindWord SubrKind = 0x500200;
constexpr KindWord SubrSubKind = 0x200;

// Allocates a zeroed array of n doubles when *p is null.
void Allocate(double** p, int n)
{
    if (p && !*p)
        *p = new double[n]();
}

void Copy(double* to, const double* from, int n)
{
    if (to && from)
        std::memcpy(to, from, sizeof(double) * size_t(n));
}

// The restore-pending flag of SubrModel3: the first 32-bit word of
// element 23.
constexpr int Model3Pending = 23;

int32_t PendingFlag(const double* state)
{
    int32_t flag = 0;
    // Copying the bytes avoids reading a double through an int32_t pointer, which the aliasing
    // rules forbid. Lying inside the array, the flag travels along when the whole state is copied.
    std::memcpy(&flag, &state[Model3Pending], sizeof flag);
    return flag;
}

void SetPendingFlag(double* state, int32_t flag)
{
    std::memcpy(&state[Model3Pending], &flag, sizeof flag);
}

// A routine the model can choose by its name, with its array length and
// element names.
struct NamedRoutine {
    const char* name;
    SubrRoutine routine;
    int size;
    const char* const* names;
};

// ChooseRoutine takes size as StateSize, the limit for element indexes, so it must equal the
// length the routine itself uses.
const NamedRoutine namedRoutines[] = {
    {"model3", &SubrModel3, SubrModel3Size, nullptr},
    {"model4", &SubrModel4, SubrModel4Size, SubrModel4Names},
    {"dmmy_modl", &SubrDmmyModl, SubrDmmyModlSize, nullptr},
};

// An element in single precision; one beyond its range becomes an infinity
// of its sign (NaN stays NaN), which is no measurement wherever it goes.
float SingleOf(double e)
{
    // NaN must leave here: it fails e > 0 and would otherwise come out as minus infinity.
    if (HistHolds(e) || std::isnan(e))
        return float(e);
    return e > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

// Calls f on every link that is bound to a variable and has an element.
template <class F>
void EachLink(node* model, F f)
{
    // f gets the element by reference, so assigning to it changes State directly.
    for (node* c = model->First(); c; c = c->Next())
        if (auto* link = dynamic_cast<SubrXvr*>(c))
            if (link->xvr && link->Data)
                f(*link, *link->xvr, *link->Data);
}

} // namespace

// ---------------------------------------------------------------------------
// The demonstration routines

const char* const SubrModel4Names[] = {
    "Nsecs", "qin1",   "qout1",  "A1",     "h1",     "hdiff1", "Heat1",  "T1",     "cp1",    "ro1",
    "L1",    "Ldiff1", "dmy1a",  "dmy1b",  "dmy1c",  "dmy1d",  "dmy1e",  "dmy1f",  "dmy1g",  "dmy1h",
    "dmy1i", "qin2",   "qout2",  "A2",     "h2",     "hdiff2", "Heat2",  "T2",     "cp2",    "ro2",
    "L2",    "Ldiff2", "dmy2a",  "dmy2b",  "dmy2c",  "dmy2d",  "dmy2e",  "dmy2f",  "dmy2g",  "dmy2h",
    "dmy2i", "Tin",    "Fin",    "F1",     "F2",     ""};

void SubrModel3(double** state, double** saved, int flags)
{
    if (flags & SubrPhase::Init) {
        Allocate(state, SubrModel3Size);
        Allocate(saved, SubrModel3Size);
        double* s = *state;
        // Element 0 (the sample time) belongs to the model.
        const double initial[SubrModel3Size] = {0,   10,  40,  50, 30, 90, 120, 100, 100, 1,  0,  0,
                                                1,   100, 100, 1,  0,  0,  1,   90,  120, 90, 120, 0};
        for (int i = 1; i < SubrModel3Size; ++i)
            s[i] = initial[i];
        SetPendingFlag(s, 0);
        // A restore before the first save starts from the initial state.
        Copy(*saved + 1, s + 1, SubrModel3Size - 1);
        return;
    }
    if (!state || !*state || !saved || !*saved)
        return;
    double* s = *state;
    if (flags & SubrPhase::Restore) {
        Copy(s, *saved, SubrModel3Size);
        // Set after the copy, which overwrites element 23 with the saved flag.
        SetPendingFlag(s, 1);
    }
    if (flags & SubrPhase::Step) {
        // The first step after a restore takes both temperatures from elements 19 and 20. This
        // discards what links have stored in 5 and 6 since the restore, as Calc does just before
        // each step of its window.
        if (PendingFlag(s)) {
            SetPendingFlag(s, 0);
            s[5] = s[19];
            s[6] = s[20];
        }
        // With the initial values the first tank gets 10*50/100 + 0.9*90 + 10*40/100 = 5 + 81 + 4
        // = 90, its old temperature, so the model starts in a steady state.
        const double F = s[1], Tin = s[2], Q1 = s[3], Q2 = s[4];
        const double V1 = s[7], V2 = s[8], cp = s[9], b1 = s[10], b2 = s[11], k = s[12];
        // Kept because s[5] is overwritten before the second tank is computed, and that tank takes
        // in the temperature from before this step.
        const double T1 = s[5];
        // A tank without volume or heat capacity has no equation: its
        // temperature is held rather than made infinite.
        if (V1 * k != 0 && V1 * k * cp != 0)
            s[5] = 10 * Q1 / (V1 * k * cp) + (1 - F / (V1 * k)) * T1 + F * Tin / (V1 * k) + b1;
        if (V2 * k != 0 && V2 * k * cp != 0)
            s[6] = 10 * Q2 / (V2 * k * cp) + (1 - F / (V2 * k)) * s[6] + F * T1 / (V2 * k) + b2;
    }
    if (flags & SubrPhase::Save) {
        // Refreshed before the copy, so that the saved array holds the temperatures which the
        // first step after a restore reads.
        s[19] = s[5];
        s[20] = s[6];
        Copy(*saved, s, SubrModel3Size);
    }
}

void SubrModel4(double** state, double** saved, int flags)
{
    // The second tank's elements lie 20 above the first tank's (qin1 is 1, qin2 is 21), which lets
    // Init fill both in one loop. The positions must match SubrModel4Names.
    enum {
        qin1 = 1, qout1, A1, h1, hdiff1, Heat1, T1, cp1, ro1, L1, Ldiff1,
        qin2 = 21, qout2, A2, h2, hdiff2, Heat2, T2, cp2, ro2, L2, Ldiff2,
        Tin = 41, Fin, F1, F2
    };
    if (flags & SubrPhase::Init) {
        Allocate(state, SubrModel4Size);
        Allocate(saved, SubrModel4Size);
        double* s = *state;
        for (int tank : {0, 20}) {
            s[qin1 + tank] = 10;
            s[qout1 + tank] = 10;
            s[A1 + tank] = 100;
            s[h1 + tank] = 4;
            s[hdiff1 + tank] = 0;
            s[Heat1 + tank] = 50;
            s[T1 + tank] = 90;
            s[cp1 + tank] = 1;
            s[ro1 + tank] = 1;
            s[L1 + tank] = (4 - 3) * 50;
            s[Ldiff1 + tank] = 0;
        }
        s[Heat2] = 30;
        s[T2] = 120;
        s[Tin] = 40;
        s[Fin] = 10;
        s[F1] = 10;
        s[F2] = 10;
        // A restore before the first save starts from the initial state.
        Copy(*saved + 1, s + 1, SubrModel4Size - 1);
        return;
    }
    if (!state || !*state || !saved || !*saved)
        return;
    double* s = *state;
    if (flags & SubrPhase::Restore)
        Copy(s, *saved, SubrModel4Size);
    if (flags & SubrPhase::Step) {
        // Each flow closes 30 percent of its gap per step: if Fin jumps from 10 to 20, qin1 goes
        // from 10 to 13 and then 15.1.
        s[qin1] = 0.7 * s[qin1] + 0.3 * s[Fin];
        s[qout1] = 0.7 * s[qout1] + 0.3 * s[F1];
        // A tank without area or density has no level equation: its level
        // is held rather than made infinite.
        const double h1Before = s[h1];
        if (s[ro1] * s[A1] != 0) {
            s[hdiff1] = (s[qin1] - s[qout1]) / (s[ro1] * s[A1]);
            s[h1] = h1Before + s[hdiff1];
        }
        // Uses the height before this step. From the initial values m1 is 0.25 * 1 * 100 * 4 =
        // 100, and T1 becomes 90 - 5 + 5 = 90.
        const double m1 = 0.25 * s[ro1] * s[A1] * h1Before;
        if (h1Before > 0 && m1 != 0 && m1 * s[cp1] != 0)
            s[T1] = s[T1] + s[qin1] * (s[Tin] - s[T1]) / m1 + 10 * s[Heat1] / (m1 * s[cp1]);
        s[L1] = (s[h1] - 3) * 50;
        s[Ldiff1] = s[hdiff1] * 50;

        // The second tank is fed by qout1 and T1 as just updated in this step, whereas SubrModel3
        // feeds its second tank the old temperature. The step neither reads nor writes qin2.
        s[qout2] = 0.7 * s[qout2] + 0.3 * s[F2];
        const double h2Before = s[h2];
        if (s[ro2] * s[A2] != 0) {
            s[hdiff2] = (s[qout1] - s[qout2]) / (s[ro2] * s[A2]);
            s[h2] = h2Before + s[hdiff2];
        }
        const double m2 = 0.25 * s[ro2] * s[A2] * h2Before;
        if (h2Before > 0 && m2 != 0 && m2 * s[cp2] != 0)
            s[T2] = s[T2] + s[qout1] * (s[T1] - s[T2]) / m2 + 10 * s[Heat2] / (m2 * s[cp2]);
        s[L2] = (s[h2] - 3) * 50;
        s[Ldiff2] = s[hdiff2] * 50;
    }
    if (flags & SubrPhase::Save)
        Copy(*saved, s, SubrModel4Size);
}

// Has no equations: elements keep what the links store in them, beginning with the value
// SubrXvr::Calc sets.
void SubrDmmyModl(double** state, double** saved, int flags)
{
    if (flags & SubrPhase::Init) {
        Allocate(state, SubrDmmyModlSize);
        Allocate(saved, SubrDmmyModlSize);
    }
}

// ---------------------------------------------------------------------------
// SubrModl

SubrModl::SubrModl()
{
    kind = SubrKind;
}

SubrModl::~SubrModl()
{
    // Called directly because CallSubr skips the routine when an array is missing, while Release
    // is sent regardless. It comes before the deletes, while the arrays still exist.
    if (Routine)
        Routine(&State, &Saved, SubrPhase::Release);
    delete[] State;
    delete[] IntData;
    delete[] Saved;
    State = Saved = nullptr;
    IntData = nullptr;
}

int SubrModl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

// The name must match a table entry exactly. Otherwise SubrDmmyModl is set but no arrays are
// allocated, so Calc goes on to report missing data unless the arrays already existed.
void SubrModl::ChooseRoutine()
{
    const char* name = RawName() ? RawName() : "";
    for (const NamedRoutine& r : namedRoutines) {
        if (std::strcmp(name, r.name) != 0)
            continue;
        Routine = r.routine;
        if (r.names)
            Names = r.names;
        // The model is the routine's: it gets the routine's arrays.
        if (!State && !Saved) {
            State = new double[r.size]();
            Saved = new double[r.size]();
            StateSize = r.size;
        }
        return;
    }
    Routine = &SubrDmmyModl;
    PostMsg(1, this, "** NO SUBR for SubrModl **");
}

void SubrModl::CallSubr(int flags)
{
    if (Routine && State && Saved)
        Routine(&State, &Saved, flags);
}

void SubrModl::NoData(const char* ix)
{
    std::string text = std::string("** No data for ix ") + ix + " of SubrModl " + Name();
    PostMsg(1, CurRoot(), text.c_str());
    LogPrintf("%d: FATAL ERROR, %s\n", CurN(), text.c_str());
}

// Under SubrModel4 both "T1" and "7" give 7, and so does "7x", since strtol stops at the first
// character that is no digit. A text that starts with a sign is looked up as a name.
int SubrModl::DataIndex(const char* ix)
{
    if (!ix)
        ix = "";
    if (std::isdigit((unsigned char)ix[0])) {
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number look too large. Where long has 32 bits, errno is what reveals the
        // overflow.
        errno = 0;
        const long v = std::strtol(ix, nullptr, 10);
        // A number beyond int is beyond every array: the caller refuses it.
        return (errno == ERANGE || v > INT_MAX) ? INT_MAX : int(v);
    }
    if (Names)
        for (int i = 0; Names[i] && Names[i][0]; ++i)
            if (std::strcmp(Names[i], ix) == 0)
                return i;
    NoData(ix);
    return 0;
}

double* SubrModl::DataElement(const char* ix)
{
    if (!State)
        return nullptr;
    const int i = DataIndex(ix);
    // Covers both a text that DataIndex has already reported and the sample time, so nothing is
    // reported here.
    if (i <= 0)
        return nullptr;
    if (i >= StateSize) {
        NoData(ix);
        return nullptr;
    }
    return &State[i];
}

int* SubrModl::IntElement(const char* ix)
{
    if (!IntData)
        return nullptr;
    const int i = DataIndex(ix);
    if (i <= 0)
        return nullptr;
    if (i >= IntSize) {
        NoData(ix);
        return nullptr;
    }
    return &IntData[i];
}

Xvr* SubrModl::IntRef(int index) const
{
    if (!IntData || index <= 0 || index >= IntSize)
        return nullptr;
    const int ref = IntData[index];
    if (ref <= 0 || ref > int(intRefs.size()))
        return nullptr;
    return intRefs[size_t(ref - 1)];
}

int SubrModl::Calc(int flags)
{
    CurModl = this;

    if (flags & CalcFlag::Init) {
        if (!Routine)
            ChooseRoutine();
        if (State && Saved) {
            const double nsecs = CurSystem ? CurSystem->Nsecs : 0.0;
            // Saved needs it too, because a Restore in the demonstration models copies element 0
            // back along with the rest.
            State[0] = Saved[0] = nsecs;
            CallSubr(SubrPhase::Init);
            // Emptied before the links bind again, so that a repeated Init numbers its references
            // from 1. Binding follows the routine's Init, so a value set by a link is not
            // overwritten by the routine.
            intRefs.clear();
            Pvr::InitLinks(this, CalcFlag::Init);
        } else {
            PostMsg(1, this, "** NO DATA for SubrModl **");
        }
    }

    if (flags & CalcFlag::RestoreState)
        CallSubr(SubrPhase::Restore);

    if (flags & CalcFlag::Step) {
        const StepSpan window = CalcWinSteps();
        // Both ends of the window are included; nothing runs when last is below first.
        for (long long i = window.first; i <= window.last; ++i) {
            EachLink(this, [i](SubrXvr&, Xvr& v, double& e) { v.GetValueAt(e, int(i)); });
            CallSubr(SubrPhase::Step);
            EachLink(this, [i](SubrXvr&, Xvr& v, double& e) { v.PutSimValue(e, int(i)); });
        }
    }

    if (flags & CalcFlag::Measure) {
        // The model's values become the nominal values; the routine may then
        // correct its state from the measurements and the nominal values.
        EachLink(this, [](SubrXvr&, Xvr& v, double& e) { v.Xvr::PutNomVal(e); });
        // The demonstration routines ignore this flag and the two after it, so with them this pass
        // only moves values between variables and elements.
        CallSubr(SubrPhase::PreUpdt);
        EachLink(this, [](SubrXvr&, Xvr& v, double& e) { v.GetNomValOrMeas(e); });
        CallSubr(SubrPhase::MeasMod);
        EachLink(this, [](SubrXvr&, Xvr& v, double& e) { v.GetNomVal(e); });
        CallSubr(SubrPhase::Updt);
        // The controlled variables take the updated value with their bias.
        EachLink(this, [](SubrXvr&, Xvr& v, double& e) {
            if (auto* cvr = dynamic_cast<Cvr*>(&v))
                cvr->PutNomVal(e);
        });
    }

    if (flags & CalcFlag::SaveState)
        CallSubr(SubrPhase::Save);

    // Done before the output branch, so a call with both flags hands out the values from before
    // the step.
    if (flags & CalcFlag::ReadInputs)
        EachLink(this, [](SubrXvr& link, Xvr& v, double& e) { v.PutProcValue(e, &link); });

    if (flags & CalcFlag::WriteOutputs) {
        EachLink(this, [](SubrXvr& link, Xvr& v, double& e) { e = v.GetProcValue(SingleOf(e), &link); });
        CallSubr(SubrPhase::Step);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// SubrProc

SubrProc::SubrProc()
{
    kind |= 0x400200;
}

int SubrProc::Keywords()
{
    DefKeyword(this);
    return 0;
}

// ---------------------------------------------------------------------------
// SubrXvr

SubrXvr::SubrXvr()
{
    kind = 0x8fff02;
}

int SubrXvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmChars(ParmUse::ReadWrite, 0, 0x0f, "DtaIx=", DtaIx, DtaIxSize);
    ParmDouble(ParmUse::ReadWrite, 0, 0x0f, "Init=", &Init);
    return 0;
}

// Data is not copied: the new link stays without an element until its own Init finds one in the
// model that owns it.
Pvr* SubrXvr::Clone()
{
    auto* copy = new SubrXvr;
    CopyBaseInto(copy);
    copy->Init = Init;
    std::memcpy(copy->DtaIx, DtaIx, sizeof DtaIx);
    return copy;
}

int SubrXvr::Calc(int flags)
{
    if (!(flags & CalcFlag::Init))
        return 0;
    // Cleared first, so that after a failed binding EachLink skips this link instead of using a
    // pointer from an earlier Init.
    Data = nullptr;
    auto* model = dynamic_cast<SubrModl*>(parent);
    // Subroutine models and their process twins (site models run as a
    // process carry the process family with the subroutine sub-kind).
    if (!model || !(parent->kind & SubrSubKind)) {
        LogPrintf("** MISSING SubrProc for SubrXvr %s **\n", Name());
        return 0;
    }
    Pvr::Calc(flags);
    if (!DtaIx[0]) {
        const char* own = RawName() ? RawName() : "";
        // strncpy adds no terminator when the name fills the count, hence the explicit zero. A
        // name longer than 19 characters is cut and looked up in that form.
        std::strncpy(DtaIx, own, DtaIxSize - 1);
        DtaIx[DtaIxSize - 1] = 0;
    }
    Data = model->DataElement(DtaIx);
    // An index that names no data element was reported just now.
    int* ref = (Data || !model->State) ? model->IntElement(DtaIx) : nullptr;
    if (ref) {
        // The reference is the list's size after the append: the first bound link stores 1, which
        // IntRef turns back into position 0. Without a variable it stores 0, which IntRef answers
        // with null.
        if (xvr) {
            model->intRefs.push_back(xvr);
            *ref = int(model->intRefs.size());
        } else {
            *ref = 0;
        }
    }
    // The other routines set their own initial values, which must not be overwritten here.
    if (model->Routine == &SubrDmmyModl && Data)
        *Data = Init;
    return 0;
}
