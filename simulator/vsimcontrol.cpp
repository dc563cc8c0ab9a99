// The controllers of the simulator (vsimcontrol.h).
//
// The reset at the output limits. While a continuous PID's unlimited
// output u = (b ref - yd) Kp + KpFF yFFf + I passes umin or umax, its
// integral I is reset so that u equals the limit (and outside AUTOMATIC
// it tracks the output, so that a switch back is bumpless). I is a state
// of the solver: the reset moves it at the first evaluation of each
// internal step only (VsimSolver::Starting), at the states the step
// starts from, and every method steps from what that evaluation leaves:
// EULER adds to the reset integral, RK4 combines its stages from it and
// IEULER solves from it, in the plant's run and in the run at half the
// step alike. A step that starts at a limit holds the integral in all its
// evaluations (RK4's stages, IEULER's Jacobian); in one that starts within
// the limits an RK4 stage that passes one holds it, while the Jacobian's
// evaluations all integrate, so that the Jacobian sees one set of
// equations. The integral thus follows the measurement while the output
// rests at its limit and integrates again from the step its output leaves
// it, under every method, converging to the same plant as dT= falls (at
// first order where the output meets or leaves a limit within a step). A
// sampled PID ("DescrOn= ON"), whose integral is no state, resets it at
// its samples as it computes them.
//
// The samples. A sampled PID samples at the instants k dT of its own "dT="
// from the model time of its build. Each instant's sample is taken at the
// first evaluation of the first internal step that starts at or after it
// (the very step that starts at it where dT= is a whole number of internal
// steps), and in that step's other evaluations (RK4's stages, IEULER's
// Jacobian) only the measurement path runs. The instant is found by
// counting internal steps, not by comparing the model time with it: the
// model time carries the rounding of its steps (summed from them, after
// some hundreds of steps of 0.1 it fell short of an instant by more than
// the 1e-12 once allowed, and the sample came one step late, after an
// input that moved at that instant; counted, VsimSolver::TimeAfter, it
// still rounds by more than that after some hours). At each sample the
// controller counts the steps to the next instant, dT less how far the
// step started past this one, in steps of the solver's "dT=" (ceil of
// their ratio, less a millionth of a step for the rounding of the ratio);
// a step starting within a millionth of a step of an instant counts as at
// it. Where the solver's step or the controller's dT= changes, the rest
// of the count is taken to the new values. The run at half the step
// counts its pairs of half steps as the run's steps, so its samples fall
// where the run's do. Instants that fall in one step (a dT= shorter than
// the internal step) are each sampled there in turn, at most MaxSamples of
// them. Evaluations outside the run's steps (a trial of another step
// length) take no sample, and the network solver's pass, which comes
// before the run's steps at the start of the engine step, is the run's
// first step of it (VsimModl::RunStep): a sample due there is taken in
// the pass and not again. A resumed plant's controller goes on from its
// last good state on its grid: the instants that fell in the stop pass
// without samples, and the next is sampled at the first internal step at
// or after it. A "dT=" set while running is held to the build's range.
#include "vsimcontrol.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimsolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int RW = ParmUse::ReadWrite;
constexpr int Shown = ParmUse::ListOnly;
constexpr int Alias = ParmUse::ReadOnly; // a second spelling: read, not written
constexpr int Tuning = 0xcf;             // Manager and Root may change

enum : unsigned { FaultTi = 1, FaultOutput = 2, FaultConnection = 4, FaultSamples = 8 };

// A step starting within this share of a step of a sample's instant is at
// it (the rounding of the count, not of the model time).
constexpr double SampleSlack = 1e-6;

// Where "Obj=" paths of controllers and addends start: the simulator with
// "XvrRelAddr=" TRUE, else the system root.
node* PathRoot(node* sim)
{
    auto* owner = dynamic_cast<VsimModl*>(sim);
    const VsimSettings& settings = owner ? owner->shared->settings : Vsim();
    return settings.XvrRelAddr ? sim : CurRoot();
}

} // namespace

// ---------------------------------------------------------------------------
// PIDCon

double PIDCon::Hysteresis::Apply(double x)
{
    if (x >= low && x <= high)
        return held;
    held = x;
    high = x + size;
    low = x - size;
    return x;
}

bool PIDCon::Lookup(const Vector& X, const Vector& G, double x, double& out)
{
    const int n = std::min(X.Size(), G.Size());
    if (n == 0)
        return false;
    if (x <= X[0]) {
        out = G[0];
        return true;
    }
    int c = 1;
    while (c < n && !(x <= X[c]))
        ++c;
    if (c >= n)
        out = G[n - 1];
    else if (X[c] == X[c - 1])
        out = G[c - 1];
    else
        out = (x - X[c - 1]) * (G[c] - G[c - 1]) / (X[c] - X[c - 1]) + G[c - 1];
    return true;
}

PIDCon::PIDCon()
    : CnfgClass(VsimType::PidCon)
{
    className = "PIDCon";
    GainVec.Resize(100);
    InputVec.Resize(100);
    TiVec.Resize(10);
    TiInputVec.Resize(10);
    AddParam(new RealParam("ymeas", "Measurement"));
    AddParam(new RealParam("ref", "Setpoint"));
    AddParam(new RealParam("uout", "Output"));
    AddParam(new PlainParam("g1-unused", ""));
    AddParam(new RealParam("Kp", "Gain"));
    AddParam(new RealParam("Ti", "Integration time"));
    QMap<QString, int> statuses;
    statuses.insert(QStringLiteral("AUTOMATIC"), AUTOMATIC);
    statuses.insert(QStringLiteral("MANUAL"), MANUAL);
    statuses.insert(QStringLiteral("NOCONTROL"), NOCONTROL);
    AddParam(new ChoiceParam("Status", "Controller status", statuses));
    auto* bumpless = new BoolParam("BumplessOn", "Bumpless");
    bumpless->onText = QStringLiteral("ON");
    AddParam(bumpless);
}

void PIDCon::Connection(int k, const char* objKey, const char* key, node* root)
{
    node* named = conUnit[k];
    ParmUnitRef(this, RW, 0, 0x0f, objKey, &named, root);
    if (named != conUnit[k]) {
        conUnit[k] = dynamic_cast<VsimUnit*>(named);
        con[k] = nullptr; // the value belonged to the unit named before
    }
    VsimRef ref(this, RW, 0, 0x0f, key, &con[k], &marks[k]);
    ref.Open();
    VsimUnit* unit = conUnit[k];
    auto* p = dynamic_cast<PModel*>(unit);
    auto* w = dynamic_cast<WModel*>(unit);
    switch (k) {
    case ConY:
        if (p)
            p->DefConY(ref);
        else if (w)
            w->DefConY(ref);
        break;
    case ConU:
        if (p)
            p->DefConU(ref);
        else if (w)
            w->DefConU(ref);
        break;
    case ConRef:
        if (auto* c = dynamic_cast<CModel*>(unit))
            c->DefConRef(ref);
        break;
    default:
        if (unit)
            unit->DefConIO(ref);
        break;
    }
    ref.Close();
}

void PIDCon::Cascade()
{
    auto* m = dynamic_cast<PIDCon*>(conUnit[ConRef]);
    if (!m || m == this || con[ConRef] != &m->u)
        return;
    slave = 1;
    m->master = 1;
    m->conUnit[ConU] = this;
    m->con[ConU] = &ref;
}

PIDCon* PIDCon::Master() const
{
    return slave ? dynamic_cast<PIDCon*>(conUnit[ConRef]) : nullptr;
}

PIDCon* PIDCon::Slave() const
{
    auto* s = master ? dynamic_cast<PIDCon*>(conUnit[ConU]) : nullptr;
    return s && s->slave && s->conUnit[ConRef] == this ? s : nullptr;
}

int PIDCon::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    node* root = PathRoot(parent ? parent->Parent() : nullptr);
    Connection(ConY, "ObjY=", "y=", root);
    Connection(ConU, "ObjU=", "u=", root);
    Connection(ConRef, "ObjRef=", "refslave=", root);
    Connection(ConYff, "ObjYFF=", "yff=", root);
    Cascade();
    ParmEnum(Alias, 0, Tuning, "AutoOn=", &Status, "ON", AUTOMATIC, "OFF", NOCONTROL);
    ParmEnum(ParmUse::First | ParmUse::Read | ParmUse::Write, 0, Tuning, "Status=", &Status, "AUTOMATIC", AUTOMATIC,
             "MANUAL", MANUAL);
    ParmEnum(ParmUse::Last | ParmUse::Read | ParmUse::Write, 0, Tuning, "Status=", &Status, "NOCONTROL", NOCONTROL,
             nullptr, 0);
    ParmEnum(RW, 0, 0x0f, "DescrOn=", &DescrOn, "OFF", 0, "ON", 1);
    ParmDouble(Shown, 0, 0x0f, "yin=", &yin);
    ParmDouble(RW, 0, Tuning, "ref=", &ref);
    ParmDouble(Shown, 0, Tuning, "uout=", &uout);
    ParmDouble(RW, 0, Tuning, "Kp=", &Kp);
    ParmDouble(RW, 0, Tuning, "Ti=", &Ti);
    ParmDouble(RW, 0, Tuning, "Td=", &Td);
    ParmDouble(RW, 0, 0x0f, "Tdf=", &Tdf);
    ParmDouble(RW, 0, 0x0f, "b=", &b);
    ParmDouble(RW, 0, 0x0f, "Taw=", &Taw);
    ParmDouble(RW, 0, 0x0f, "ymin=", &ymin);
    ParmDouble(RW, 0, 0x0f, "ymax=", &ymax);
    ParmDouble(RW, 0, 0x0f, "umin=", &umin);
    ParmDouble(RW, 0, 0x0f, "umax=", &umax);
    ParmDouble(RW, 0, 0x0f, "Iledd=", &I);
    ParmDouble(RW, 0, 0x0f, "Tmeas=", &Tmeas);
    ParmDouble(RW, 0, Tuning, "ymeas=", &ymeas);
    ParmDouble(RW, 0, 0x0f, "KpFF=", &KpFF);
    ParmDouble(RW, 0, 0x0f, "tauFF=", &tauFF);
    ParmDouble(Shown, 0, 0x0f, "yFFin=", &yFFin);
    ParmDouble(Shown, 0, 0x0f, "yFFf=", &yFFf);
    ParmDouble(RW, 0, 0x0f, "ydf=", &ydf);
    ParmDouble(RW, 0, 0x0f, "dT=", &dT);
    ParmEnum(RW, 0, Tuning, "BumplessOn=", &BumplessOn, "OFF", 0, "ON", 1);
    ParmEnum(RW, 0, 0x0f, "Hyst=", &hyst.on, "ON", 1, "OFF", 0);
    ParmDouble(RW, 0, 0x0f, "Hystsize=", &hyst.size);
    ParmEnum(RW, 0, 0x0f, "Wite=", &noise.Wite, "ON", 1, "OFF", 0);
    ParmFloat(RW, 0, 0x0f, "WiteMaxA=", &noise.WiteMaxA);
    ParmEnum(RW, 0, 0x0f, "Delay=", &delayOn, "ON", 1, "OFF", 0);
    ParmDouble(RW, 0, 0x0f, "Delaysize=", &delaySize);
    ParmEnum(RW, 0, 0x0f, "GainScheduleON=", &GainScheduleOn, "OFF", 0, "ON", 1);
    ParmEnum(Alias, 0, 0x0f, "GainScheduleOn=", &GainScheduleOn, "OFF", 0, "ON", 1);
    ParmDoubleVec(RW, 0, 0x0f, "GainVec=", &GainVec);
    ParmDoubleVec(RW, 0, 0x0f, "InputVec=", &InputVec);
    ParmEnum(RW, 0, 0x0f, "TiScheduleOn=", &TiScheduleOn, "OFF", 0, "ON", 1);
    ParmDoubleVec(RW, 0, 0x0f, "TiVec=", &TiVec);
    ParmDoubleVec(RW, 0, 0x0f, "TiInputVec=", &TiInputVec);
    if (GainScheduleOn)
        ScheduleGain();
    // While the configuration is read the set point may still be missing:
    // a Ti the table cannot give is held without a message.
    if (TiScheduleOn)
        ScheduleTi(false);
    return 0;
}

bool PIDCon::Buildable()
{
    if (!con[ConY] || !conUnit[ConY])
        return Refuse("y NOT connected (ObjY= and y=)");
    if (!con[ConU] || !conUnit[ConU])
        return Refuse("u NOT connected (ObjU= and u=)");
    if (GainScheduleOn && GainVec.Size() != InputVec.Size())
        LogPrintf(">>> ERROR: PIDCon %s: GainVec= holds %d values and InputVec= %d: the first %d are used\n", Name(),
                  GainVec.Size(), InputVec.Size(), std::min(GainVec.Size(), InputVec.Size()));
    if (TiScheduleOn && TiVec.Size() != TiInputVec.Size())
        LogPrintf(">>> ERROR: PIDCon %s: TiVec= holds %d values and TiInputVec= %d: the first %d are used\n", Name(),
                  TiVec.Size(), TiInputVec.Size(), std::min(TiVec.Size(), TiInputVec.Size()));
    return true;
}

void PIDCon::DefXvrs(VsimRef& r)
{
    r.Name("yin", &yin);
    r.Name("ymeas", &ydel);
    r.Name("ydf", &ydf);
    r.Name("yd", &yd);
    r.Name("y", &y);
    r.Name("uout", &uout);
    r.Name("ref", &ref);
    r.Name("u", &u);
    r.Name("yFFin", &yFFin);
    r.Name("yFFout", &yFFf);
    r.Name("Kp", &Kp);
    r.Name("Ti", &Ti);
}

void PIDCon::DefConRef(VsimRef& r)
{
    r.Name("u", &u);
}

double PIDCon::GetDouble(const QString& name, bool* ok) const
{
    const struct {
        const char* name;
        const double* value;
    } values[] = {{"ymeas", &ymeas}, {"ref", &ref}, {"uout", &uout}, {"Kp", &Kp}, {"Ti", &Ti}};
    for (const auto& v : values)
        if (name == QLatin1String(v.name)) {
            if (ok)
                *ok = true;
            return *v.value;
        }
    if (ok)
        *ok = false;
    return 0.0;
}

int PIDCon::GetInt(const QString& name, bool* ok) const
{
    const bool known = name == QLatin1String("Status");
    if (ok)
        *ok = known;
    return known ? Status : 0;
}

bool PIDCon::GetBool(const QString& name, bool* ok) const
{
    const bool known = name == QLatin1String("BumplessOn");
    if (ok)
        *ok = known;
    return known && BumplessOn != 0;
}

void PIDCon::Print()
{
    LogPrintf("\n>>> PIDCon model %s\n", Name());
    if (slave)
        LogPrintf("       Slave \n");
    if (master)
        LogPrintf("       Master\n");
    if (con[ConY] && conUnit[ConY])
        LogPrintf("       y     === %s (y= %g )\n", conUnit[ConY]->Name(), *con[ConY]);
    else
        LogPrintf("       y     ===  NOT connected\n");
    if (con[ConU] && conUnit[ConU])
        LogPrintf("       u     === %s (u= %g )\n", conUnit[ConU]->Name(), *con[ConU]);
    else
        LogPrintf("       u     ===  NOT connected\n");
    if (con[ConRef] && conUnit[ConRef])
        LogPrintf("       ref   === %s (ref= %g )\n", conUnit[ConRef]->Name(), *con[ConRef]);
    if (con[ConYff] && conUnit[ConYff])
        LogPrintf("       yff   === %s (yff= %g )\n", conUnit[ConYff]->Name(), *con[ConYff]);
    else
        LogPrintf("       yff   ===  NOT connected\n");
    if (GainScheduleOn) {
        for (int i = 0; i < std::min(InputVec.Size(), GainVec.Size()); ++i)
            LogPrintf(" Input = %g => Gain = %g\n", InputVec[i], GainVec[i]);
    } else {
        LogPrintf("       No gainscheduling\n");
    }
    if (TiScheduleOn) {
        for (int i = 0; i < std::min(TiInputVec.Size(), TiVec.Size()); ++i)
            LogPrintf(" TiInput = %g => Ti = %g\n", TiInputVec[i], TiVec[i]);
    } else {
        LogPrintf("       No integral time scheduling\n");
    }
}

void PIDCon::ScheduleGain()
{
    double k = Kp;
    if (Lookup(InputVec, GainVec, yd, k) && std::isfinite(k))
        Kp = k;
}

void PIDCon::ScheduleTi(bool report)
{
    double t = Ti;
    if (!Lookup(TiInputVec, TiVec, ref - yd, t))
        return;
    // The integral divides by Ti: a table value at or below the integral's
    // threshold is not taken.
    const bool bad = !(t > 0.0001) || !std::isfinite(t);
    if (!report && bad)
        return;
    if (Fault(FaultTi, bad, "the Ti table gives Ti= %g at e= %g: Ti= %g held", t, ref - yd, Ti))
        return;
    Ti = t;
}

double PIDCon::Delay(double x)
{
    if (!delayLine.On())
        return x;
    const VsimModl* sim = Sim();
    if (gate.NewStep(MainSolver(), sim && sim->NetPass()))
        return delayLine.Push(x);
    return delayLine.value;
}

const VsimSolver* PIDCon::Stepping() const
{
    const VsimModl* sim = Sim();
    return sim ? sim->Stepping() : nullptr;
}

bool PIDCon::Unconnected()
{
    return Fault(FaultConnection, !con[ConY] || !con[ConU], "y or u NOT connected: its values are held");
}

void PIDCon::Calc_Init()
{
    if (PIDCon* s = Slave())
        s->Init();
    if (Unconnected())
        return;
    integralOn = Ti > 0.0001;
    derivativeOn = Tdf > 0.0001;
    yin = *con[ConY];
    uout = *con[ConU];
    if (con[ConYff])
        yFFin = *con[ConYff];
    yFFf = yFFin;
    if (BumplessOn) {
        ymeas = yin;
        if (slave)
            ref = yin;
    }
    ydel = ymeas;
    const VsimSolver* solver = MainSolver();
    double length = delayOn ? delaySize : 0.0;
    delayLine.Start(ymeas, length, solver ? solver->dT : 0.0);
    if (delayOn)
        delaySize = length;
    gate.Reset(solver);
    y = Clamp(ydel, ymin, ymax);
    u = Clamp(uout, umin, umax);
    hyst.low = hyst.high = hyst.held = u;
    if (GainScheduleOn)
        ScheduleGain();
    if (TiScheduleOn)
        ScheduleTi(true);
    if (BumplessOn) {
        BumplessOn = 0;
        ydf = yd = y;
        I = Tracking(u);
    }
    // A sampled controller updates its integral and feedforward filter at
    // the samples; only a continuous one integrates them.
    if (Tmeas > 0.0001) {
        AddState(&ymeas, &dymeas);
        StableLag("Tmeas=", Tmeas);
    }
    integralState = integralOn && !Discrete();
    limited = false;
    if (integralState)
        AddState(&I, &dI);
    if (derivativeOn) {
        AddState(&ydf, &dydf);
        StableLag("Tdf=", Tdf);
    }
    if (tauFF > 0.0001 && !Discrete()) {
        AddState(&yFFf, &dyFFf);
        if (con[ConYff]) // without a feedforward the filter holds 0
            StableLag("tauFF=", tauFF);
    }
    // The last sample was one period before the start, and the first is
    // taken at the first internal step.
    if (Discrete()) {
        Param("dT=", dT, 1.0 / VsimRange::Time, VsimRange::Time, 1.0);
        VsimModl* sim = Sim();
        next = (sim ? sim->Time() : 0.0) - dT;
        count = SampleCount{1.0, 0.0, solver ? solver->dT : 0.0, dT};
        counted = std::numeric_limits<long long>::min();
    }
    savedNext = next;
    savedCount = count;
    savedHyst = hyst;
    savedI = I;
    savedFF = yFFf;
}

void PIDCon::Place(double rest, double step)
{
    const double slack = SampleSlack * step;
    if (rest <= slack) {
        count.wait = 0.0;
        count.lead = -rest;
        return;
    }
    count.wait = std::ceil(rest / step - SampleSlack);
    count.lead = count.wait * step - rest;
    if (std::fabs(count.lead) <= slack)
        count.lead = 0.0;
}

double PIDCon::DueSamples()
{
    // A "dT=" set while running (an event, an operator) is held to the
    // range the build holds it to, with the build's message and value.
    Param("dT=", dT, 1.0 / VsimRange::Time, VsimRange::Time, 1.0);
    const VsimSolver* solver = MainSolver();
    const VsimModl* sim = Sim();
    // The run's steps only (the run at half the step numbers each pair of
    // half steps as one of them, the network solver's pass is the run's
    // first step of the engine step); a trial of another step samples
    // nothing.
    if (!solver || (sim && sim->Trying()))
        return 0.0;
    const long long runStep = sim ? sim->RunStep() : solver->steps;
    if (runStep == counted)
        return 0.0;
    counted = runStep;
    const double step = solver->dT;
    if (!(step > 0) || !std::isfinite(step))
        return 0.0;
    if (count.wait > 0) {
        // A new step length, or a new "dT=" (its next instant that much
        // nearer or further): the rest of the count again.
        if (step == count.step && dT == count.period)
            count.wait -= 1.0;
        else
            Place((count.wait - 1.0) * count.step - count.lead + dT - count.period, step);
    }
    count.step = step;
    count.period = dT;
    if (count.wait > 0)
        return 0.0;
    // This step starts lead past the instant due: it takes that sample and
    // those of the instants after it up to its start.
    const double due = std::floor((count.lead + SampleSlack * step) / dT) + 1.0;
    next += due * dT;
    Place(due * dT - count.lead, step);
    if (Fault(FaultSamples, due > MaxSamples, "dT= %g gives %g samples in one internal step of %g: %g taken, the rest "
                                              "left out", dT, due, step, MaxSamples))
        return MaxSamples;
    return due;
}

void PIDCon::Calc_A()
{
    if (Unconnected())
        return;
    double samples = 1.0;
    if (Discrete()) {
        samples = DueSamples();
        if (samples == 0) {
            if (Tmeas <= 0.0001)
                ymeas = yin;
            ydel = Delay(ymeas);
            return;
        }
    }
    bool outside = false;
    for (double k = 0; k < samples; ++k)
        outside = Compute();
    // A saturated slave holds its master's integral back.
    if (PIDCon* m = Master(); m && (outside || limited) && m->Taw > 0)
        m->dI -= e / m->Taw;
}

bool PIDCon::Compute()
{
    integralOn = Ti > 0.0001;
    derivativeOn = Tdf > 0.0001;
    yin = *con[ConY];
    if (con[ConYff])
        yFFin = *con[ConYff];
    if (Tmeas <= 0.0001)
        ymeas = yin;
    ydel = Delay(ymeas);
    ydel += noise.Calc(CurN());
    y = Clamp(ydel, ymin, ymax);

    // The derivative filter follows the measurement in every status, so
    // that its state does not run on while the controller is not in
    // AUTOMATIC and the switch back is bumpless.
    if (derivativeOn) {
        dydf = (ydel - ydf) / Tdf;
        yd = ydf + dydf * Td;
    } else {
        ydf = yd = y;
    }

    if (Status == AUTOMATIC) {
        if (GainScheduleOn)
            ScheduleGain();
        e = ref - yd;
        if (TiScheduleOn)
            ScheduleTi(true);
        integralOn = Ti > 0.0001;
        if (Discrete() && integralOn)
            I = dT * Kp / Ti * e + I;
        if (tauFF > 0.0001 && Discrete())
            yFFf = yFFf + (yFFin - yFFf) * dT / tauFF;
        else if (tauFF <= 0.0001)
            yFFf = yFFin;
        const double v = (b * ref - yd) * Kp + KpFF * yFFf + I;
        if (!Fault(FaultOutput, !std::isfinite(v), "no output from e= %g, I= %g: output held", e, I)) {
            u = v;
            uout = hyst.on ? hyst.Apply(Clamp(u, umin, umax)) : Clamp(u, umin, umax);
        }
        *con[ConU] = uout;
    } else if (Status == MANUAL) {
        *con[ConU] = uout;
        u = uout;
    } else {
        u = *con[ConU];
        uout = Clamp(u, umin, umax);
    }

    // The integral is reset onto the output limit it passes (and tracks
    // the output outside AUTOMATIC) where it may move: a sampled integral,
    // or one the solver does not integrate, at every evaluation; one the
    // solver integrates at the first evaluation of each internal step
    // only, whose moves every method keeps (VsimSolver::Starting). A step
    // that starts at a limit holds the integral in all its evaluations; one
    // that starts within the limits holds it where an evaluation passes
    // one (an RK4 stage), but in the Jacobian's (IEULER): there a hair's
    // move of a state across the limit would drop the integral's rate to
    // 0, an entry of the rate over that hair.
    const bool outside = u < umin || u > umax;
    const VsimSolver* stepping = Stepping();
    const bool moves = !integralState || (stepping && stepping->Starting());
    const bool perturbing = stepping && stepping->Perturbing();
    if (Status == AUTOMATIC && integralOn) {
        if (moves)
            limited = outside;
        const double slope = Taw > 0 ? (uout - u) / Taw : 0.0;
        dI = Discrete() || limited || (outside && !perturbing) ? 0.0 : slope + Kp / Ti * e;
        if (outside) {
            u = Clamp(u, umin, umax);
            if (moves)
                I = Tracking(u);
        }
    } else {
        limited = false;
        dI = 0.0;
        if (Status != AUTOMATIC && moves)
            I = Tracking(u);
    }
    return outside;
}

void PIDCon::Calc_D()
{
    if (Unconnected())
        return;
    dymeas = Tmeas > 0.0001 ? (*con[ConY] - ymeas) / Tmeas : 0.0;
    if (Discrete()) {
        dyFFf = 0.0;
        dI = 0.0;
    } else {
        dyFFf = tauFF > 0.0001 ? (yFFin - yFFf) / tauFF : 0.0;
    }
}

void PIDCon::Calc_Save()
{
    savedNext = next;
    savedCount = count;
    savedHyst = hyst;
    delayLine.Save();
    savedI = I;
    savedFF = yFFf;
}

void PIDCon::Calc_Restore()
{
    next = savedNext;
    count = savedCount;
    hyst = savedHyst;
    delayLine.Restore();
    // A sampled controller's integral and feedforward filter are no
    // solver states: they travel with the saved state here.
    if (Discrete()) {
        I = savedI;
        yFFf = savedFF;
    }
}

// Every value Calc_A and Calc_D move besides the registered states (a
// sampled controller's integral and feedforward filter, the schedules'
// gain and integral time, the output it wrote into its manipulated unit)
// goes back, so that the run at half the step leaves the real run as it
// found it.
double* PIDCon::Moved(int k)
{
    double* values[] = {&yin, &ymeas, &ydel, &dymeas, &y, &yFFin, &yFFf, &dyFFf, &u,    &uout,
                        &Kp,  &Ti,    &I,    &dI,     &ydf, &dydf, &yd,  &e,    nullptr};
    return values[k];
}

void PIDCon::Calc_Resume(double late)
{
    const VsimSolver* solver = MainSolver();
    if (!Discrete() || !(late > 0) || !solver || !(solver->dT > 0) || !(count.step > 0) || !(count.period > 0))
        return;
    // The next instant of the count, from the resume's time on, and the
    // instants that fell in the stop passed over: the samples go on on
    // their grid, with no burst to catch up.
    const double step = solver->dT;
    double rest = (count.wait - 1.0) * count.step - count.lead - late;
    const double over = std::ceil((-rest - SampleSlack * step) / count.period);
    if (over > 0) {
        next += over * count.period;
        rest += over * count.period;
    }
    // Counted as from the step before the resume's: its first step counts
    // one off.
    Place(rest + step, step);
    count.step = step;
}

void PIDCon::HoldStep()
{
    // Noise that starts in this step starts before it: the run at half the
    // step and the run then draw from the same seed.
    if (con[ConY] && con[ConU])
        noise.Start(CurN());
    heldNext = next;
    heldCount = count;
    heldHyst = hyst;
    heldNoise = noise;
    delayLine.Hold();
    for (int k = 0; Moved(k); ++k)
        heldValues[k] = *Moved(k);
    heldFlags[0] = integralOn;
    heldFlags[1] = derivativeOn;
    heldFlags[2] = limited;
    heldOutput = con[ConU] ? *con[ConU] : 0.0;
}

void PIDCon::RewindStep()
{
    next = heldNext;
    count = heldCount;
    hyst = heldHyst;
    noise = heldNoise;
    delayLine.Rewind();
    for (int k = 0; Moved(k); ++k)
        *Moved(k) = heldValues[k];
    integralOn = heldFlags[0];
    derivativeOn = heldFlags[1];
    limited = heldFlags[2];
    if (con[ConU])
        *con[ConU] = heldOutput;
}

// ---------------------------------------------------------------------------
// SumCon

SumCon* SumCon::Current = nullptr;

SumCon::SumCon()
    : CnfgClass(VsimType::CalcCon)
{
    className = "SumCon";
    Addends = new node("Addends");
    AddChild(Addends);
    Current = this;
}

SumCon::~SumCon()
{
    if (Current == this)
        Current = nullptr;
}

int SumCon::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmDouble(Shown, 0, 0x0f, "Sum=", &Sum);
    return 0;
}

void SumCon::DefXvrs(VsimRef& ref)
{
    ref.Name("u", &Sum);
}

void SumCon::DefConIO(VsimRef& ref)
{
    ref.Name("u", &Sum);
}

void SumCon::Print()
{
    LogPrintf("\n>>> SumCon model %s\n", Name());
    LogPrintf("       Sum= %g\n", Sum);
    for (node* c = Addends->First(); c; c = c->Next()) {
        auto* a = dynamic_cast<Addend*>(c);
        if (a && a->Obj && a->Data)
            LogPrintf("       %s connected to %s (y= %g) (s= %g)\n", a->Name(), a->Obj->Name(), *a->Data, a->Scale);
        else
            LogPrintf("       %s NOT connected\n", c->Name());
    }
}

void SumCon::Add()
{
    double sum = 0.0;
    for (node* c = Addends->First(); c; c = c->Next())
        if (auto* a = dynamic_cast<Addend*>(c); a && a->Data)
            sum += a->Scale * *a->Data;
    Sum = sum;
}

void SumCon::Calc_Init()
{
    Add();
}

void SumCon::Calc_D()
{
    Add();
}

// ---------------------------------------------------------------------------
// Addend

node* Addend::OwnerList()
{
    SumCon* sum = SumCon::Current;
    return sum && CurVsim() && sum->Sim() == CurVsim() ? sum->Addends : nullptr;
}

int Addend::Keywords()
{
    DefKeyword(this);
    // Addend -> "Addends" -> SumCon -> "CModel" -> the simulator.
    node* sum = parent ? parent->Parent() : nullptr;
    node* list = sum ? sum->Parent() : nullptr;
    node* const before = Obj;
    ParmUnitRef(this, RW, 0, 0x0f, "Obj=", &Obj, PathRoot(list ? list->Parent() : nullptr));
    if (Obj != before)
        Data = nullptr;
    VsimRef ref(this, RW, 0, 0x0f, "Data=", &Data, &dataMark);
    ref.Open();
    if (auto* p = dynamic_cast<PModel*>(Obj))
        p->DefConIO(ref);
    else if (auto* w = dynamic_cast<WModel*>(Obj))
        w->DefConIO(ref);
    ref.Close();
    ParmDouble(RW, 0, 0x0f, "Scale=", &Scale);
    return 0;
}
