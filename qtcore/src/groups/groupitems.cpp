// The forms of the display-group items: each item finds its engine object,
// builds its form as a child of the group frame and wires it to the main
// window's FormHost (detail views, user level, probes) and to the engine's
// step. The name rules of the model and generic items are here too.
#include "groupitems.h"

#include "appl.h"
#include "applplotform.h"
#include "applprioritytableform.h"
#include "baseappl.h"
#include "calcforms.h"
#include "calcmodl.h"
#include "cvrplotform.h"
#include "formsupport.h"
#include "genericforms.h"
#include "imageform.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "logfile.h"
#include "messageview.h"
#include "modelmatrixform.h"
#include "modelplotform.h"
#include "multixvrplotform.h"
#include "mssg.h"
#include "paramset.h"
#include "stepmodl.h"
#include "pvrplotform.h"
#include "systemforms.h"
#include "tableform.h"
#include "vsimmodl.h"
#include "xvr.h"
#include "xvrkindplots.h"
#include "xvrmatrixform.h"
#include "xyplotform.h"

#include <QMetaObject>
#include <QWidget>

namespace {

// Kind words of the lookups (node::IsKind).
constexpr KindWord ExprModel = 0x500100;
constexpr KindWord CalcModel = 0x500212;
constexpr KindWord Simulator = 0x400220;
// The sub-kind bit of objects that offer generic properties.
constexpr KindWord GenericBit = 0x400;

// Null until SetBlendViewMaker stores a maker; while it is null, a blend matrix item builds no
// form.
BlendViewMaker blendViewMaker = nullptr;

// The engine's lookups take char strings. A constData() pointer into the returned temporary dies
// at the end of the full expression, so code that needs it longer, such as a visitor run for many
// models, keeps the array in a local first.
QByteArray Latin1(const QString& text)
{
    return text.toLatin1();
}

// ---- Wiring

void WireExpand(FormHost& host, QWidget* form)
{
    // These signatures are matched as text at run time: a form without exactly this signal still
    // compiles, but Qt then only prints a warning and connects nothing.
    QObject::connect(form, SIGNAL(expandDialog(QString, KorvanGui::DialogType)), host.hub(),
                     SLOT(slotExpandDialog(QString, KorvanGui::DialogType)));
}

// Without a system nothing is connected. Qt drops the connection when either side is destroyed, so
// a removed form needs no disconnect.
void WireStep(FormHost& host, QWidget* form)
{
    if (Appl* sys = host.system())
        QObject::connect(sys, SIGNAL(signalStep(int)), form, SLOT(slotUpdate(int)));
}

// userChanged to the form's slotUserChanged; with call, the slot is called
// at once with the current level.
void WireUser(FormHost& host, QWidget* form, bool call)
{
    QObject::connect(host.hub(), SIGNAL(userChanged(KorvanGui::UserLevel)), form,
                     SLOT(slotUserChanged(KorvanGui::UserLevel)));
    // The connection delivers only later emissions, so a form built now learns the current level
    // from this call. Invoking by name lets one helper serve unrelated form classes, and the
    // direct call has finished when this function returns.
    if (call)
        QMetaObject::invokeMethod(form, "slotUserChanged", Qt::DirectConnection,
                                  Q_ARG(KorvanGui::UserLevel, host.currentUserLevel()));
}

// The two probes both ways between the host's hub and a trend plot.
void WireProbes(FormHost& host, QWidget* form)
{
    QObject* hub = host.hub();
    QObject::connect(hub, SIGNAL(probePos(int)), form, SLOT(slotProbePos(int)));
    QObject::connect(hub, SIGNAL(probeActive(bool)), form, SLOT(slotProbe(bool)));
    // A signal chained to a signal: a probe moved in one plot is emitted again by the hub and so
    // reaches all plots wired here, the sender included. A slotProbePos that always emitted
    // probePos in turn would therefore recurse without end.
    QObject::connect(form, SIGNAL(probePos(int)), hub, SIGNAL(probePos(int)));
    QObject::connect(hub, SIGNAL(probe2Pos(int)), form, SLOT(slotProbe2Pos(int)));
    QObject::connect(hub, SIGNAL(probe2Active(bool)), form, SLOT(slotProbe2(bool)));
    QObject::connect(form, SIGNAL(probe2Pos(int)), hub, SIGNAL(probe2Pos(int)));
}

// ---- Lookups

BaseAppl* FindApplication(const FormHost& host, const QString& name)
{
    Appl* sys = host.system();
    node* obj = sys && sys->appls ? sys->appls->Child(Latin1(name).constData()) : nullptr;
    // A missing child and a child of another class both end as null here, so callers test only
    // once.
    return dynamic_cast<BaseAppl*>(obj);
}

Xvr* FindVariable(Appl* sys, const QString& name)
{
    return sys ? dynamic_cast<Xvr*>(sys->FindXvr(Latin1(name).constData())) : nullptr;
}

// Every Modls child of every application, in order, until visit says so.
template <class Visit>
node* EachModel(Appl* sys, Visit visit)
{
    if (!sys || !sys->appls)
        return nullptr;
    for (node* a = sys->appls->First(); a; a = a->Next()) {
        auto* appl = dynamic_cast<BaseAppl*>(a);
        // Children that are no BaseAppl, and applications without a model list, are passed over
        // without ending the walk.
        if (!appl || !appl->Modls)
            continue;
        // The first non-null result ends both loops. Next() is read after visit returns, so visit
        // must not delete or unlink the model it is given.
        for (node* m = appl->Modls->First(); m; m = m->Next())
            if (node* hit = visit(appl, m))
                return hit;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Name rules

QString GroupRules::modelPath(Appl* sys, const QString& name)
{
    // Stays the whole name when no leading part names a Cvr, or when there is no system: "FLOW"
    // becomes "FLOW/FLOW".
    QString prefix = name;
    int at = name.indexOf(QLatin1Char('_'));
    // Tries the text before each underscore, shortest first, and the first Cvr found wins. For
    // "T_1_F" it asks for "T", then "T_1"; if only the second is a Cvr, the path is "T_1/T_1_F".
    // The whole name itself is not tried.
    while (at >= 0) {
        const QString candidate = name.left(at);
        if (sys && sys->FindCvr(Latin1(candidate).constData())) {
            prefix = candidate;
            break;
        }
        at = name.indexOf(QLatin1Char('_'), at + 1);
    }
    return prefix + QLatin1Char('/') + name;
}

node* GroupRules::findModel(Appl* sys, const QString& name)
{
    const QByteArray path = Latin1(modelPath(sys, name));
    // A null from Find lets the walk go on to the next model, so the result is the first match in
    // application order.
    return EachModel(sys, [&](BaseAppl*, node* m) -> node* {
        return m->IsKind(ExprModel) ? m->Find(path.constData()) : nullptr;
    });
}

ParamSet* GroupRules::findGeneric(Appl* sys, const QString& name, bool* simulatorUnit)
{
    // Only the first slash splits: "A/B/C" gives a = "A" and b = "B/C". With no slash, or one at
    // the very start, the whole text goes to a and b stays empty.
    const int slash = name.indexOf(QLatin1Char('/'));
    const QByteArray a = Latin1(slash > 0 ? name.left(slash) : name);
    const QByteArray b = Latin1(slash > 0 ? name.mid(slash + 1) : QString());
    // Cleared before the search, so the flag is also defined when nothing is found or an
    // application's model is. Callers that don't need it may pass null.
    if (simulatorUnit)
        *simulatorUnit = false;
    // Applications are searched before simulators, so a model "A/B" hides a simulator unit with
    // the same two names. The ParamSet test is part of the match: a namesake of another class does
    // not stop the search.
    node* model = EachModel(sys, [&](BaseAppl* appl, node* m) -> node* {
        const char* applName = appl->RawName() ? appl->RawName() : "";
        const char* modelName = m->RawName() ? m->RawName() : "";
        return a == applName && b == modelName && m->IsKind(GenericBit) && dynamic_cast<ParamSet*>(m) ? m
                                                                                                       : nullptr;
    });
    if (model)
        return dynamic_cast<ParamSet*>(model);
    if (!sys || !sys->procs)
        return nullptr;
    for (node* p = sys->procs->First(); p; p = p->Next()) {
        auto* sim = p->IsKind(Simulator) ? dynamic_cast<VsimModl*>(p) : nullptr;
        // RawName() may be null, and it then compares as an empty name.
        if (!sim || a != (p->RawName() ? p->RawName() : ""))
            continue;
        // Controllers, then pressure nodes, then flow units.
        for (node* list : {sim->CModels, sim->PModels, sim->WModels}) {
            // A list may be null and is then skipped. The order of the lists decides between
            // namesakes: a controller is returned before a pressure node or flow unit of the same
            // name.
            for (node* unit = list ? list->First() : nullptr; unit; unit = unit->Next()) {
                auto* set = dynamic_cast<ParamSet*>(unit);
                if (set && unit->IsKind(GenericBit) && b == (unit->RawName() ? unit->RawName() : "")) {
                    if (simulatorUnit)
                        *simulatorUnit = true;
                    // The flag is set only on this path, and GenericUIGroupItem::createWidget
                    // picks its form class by it.
                    return set;
                }
            }
        }
    }
    return nullptr;
}

// The cast sits inside the visitor, so an object found under this path that is no CalcPvr counts
// as a miss and later models are still searched.
node* GroupRules::findCalcPvr(Appl* sys, const QString& name)
{
    const QByteArray path = Latin1(name);
    return EachModel(sys, [&](BaseAppl*, node* m) -> node* {
        return m->IsKind(CalcModel) ? dynamic_cast<CalcPvr*>(m->Find(path.constData())) : nullptr;
    });
}

// Compares the model's own name and not a path; of two calculation models with one name, the first
// in application order is returned.
node* GroupRules::findCalcModel(Appl* sys, const QString& name)
{
    const QByteArray wanted = Latin1(name);
    return EachModel(sys, [&](BaseAppl*, node* m) -> node* {
        return m->IsKind(CalcModel) && wanted == (m->RawName() ? m->RawName() : "") ? m : nullptr;
    });
}

// The maker is shared by the whole process and read when a blend item builds its form, so it must
// be set before then. A later call replaces it, and null turns these views off.
void SetBlendViewMaker(BlendViewMaker maker)
{
    blendViewMaker = maker;
}

// ---------------------------------------------------------------------------
// Forms per kind

QWidget* SystemGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    Appl* sys = host.system();
    if (!sys)
        return nullptr;
    auto* form = new SystemPlotForm(host, sys, 1, parent);
    QObject::connect(form, &SystemPlotForm::systemExpand, host.hub(), &FormHostHub::slotExpandSystem);
    return form;
}

QWidget* ApplGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    // The item holds only a name, so the engine object is looked up afresh at each build; null
    // tells the caller that there is no form to place.
    BaseAppl* appl = FindApplication(host, name());
    if (!appl)
        return nullptr;
    auto* form = new ApplPlotForm(host, appl, 1, parent);
    WireExpand(host, form);
    WireStep(host, form);
    WireUser(host, form, true);
    return form;
}

QWidget* ApplPriorityTableGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    BaseAppl* appl = FindApplication(host, name());
    if (!appl)
        return nullptr;
    auto* form = new ApplPriorityTableForm(host, appl, parent);
    WireExpand(host, form);
    WireStep(host, form);
    return form;
}

QWidget* XvrPlotGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    Xvr* xvr = FindVariable(host.system(), name());
    if (!xvr)
        return nullptr;
    // Stays null for a variable of a kind not listed below, which is then treated like a missing
    // one.
    XvrPlotForm* form = nullptr;
    if (xvr->IsKind(Kind::Mvr))
        form = new MvrPlotForm(host, xvr, 1, parent);
    else if (xvr->IsKind(Kind::Cvr))
        form = new CvrPlotForm(host, xvr, 1, parent);
    else if (xvr->IsKind(Kind::Dvr))
        form = new DvrPlotForm(host, xvr, 1, parent);
    else if (xvr->IsKind(Kind::Tvr)) // a SampleTvr too
        form = new TvrPlotForm(host, xvr, 1, parent);
    else if (xvr->IsKind(Kind::Evr))
        form = new EvrPlotForm(host, xvr, 1, parent);
    else if (xvr->IsKind(Kind::Svr))
        form = new SvrPlotForm(host, xvr, 1, parent);
    if (!form)
        return nullptr;
    WireExpand(host, form);
    WireUser(host, form, false);
    WireProbes(host, form);
    // The level is passed directly because XvrPlotForm declares the slot, hence the false given to
    // WireUser. It comes last, when the form is already wired to the hub.
    form->slotUserChanged(host.currentUserLevel());
    return form;
}

GridItem* XvrPlotGroupItem::writeConfig(Appl* system) const
{
    // A variable that is gone from the system yields null instead of a written item. Only its
    // existence counts here: one of a kind without a plot form is still written.
    return FindVariable(system, name()) ? NamedGroupItem::writeConfig(system) : nullptr;
}

QWidget* TableGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    // The table comes from the item's own copy, which must not be null. No engine lookup is made,
    // so unlike the named items this one always gets a form.
    const Table& t = *copy;
    auto* form = new TableForm(host, t.GetChildren(), t.GetNameColSize(), t.GetTextColSize(), t.GetValueColSize(),
                               t.GetGroupsColSize(), parent);
    WireExpand(host, form);
    WireUser(host, form, true);
    return form;
}

QWidget* XYPlotGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    // get() only lends the copy; ownership stays with the item.
    auto* form = new XYPlotForm(host, copy.get(), 1, parent);
    WireExpand(host, form);
    WireUser(host, form, true);
    return form;
}

QWidget* ModelPlotGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    // The cast comes after the search: if the first match is no StepModl, the result is null and
    // later models are not tried.
    auto* model = dynamic_cast<StepModl*>(GroupRules::findModel(host.system(), name()));
    if (!model)
        return nullptr;
    auto* form = new ModelPlotForm(host, model, 1, parent);
    WireExpand(host, form);
    return form;
}

QWidget* ModelMatrixGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    auto* form = new ModelMatrixForm(host, copy.get(), parent);
    WireExpand(host, form);
    return form;
}

QWidget* MessageViewGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    Appl* sys = host.system();
    // Each link may be missing (system, message list, box), and the cast below turns a null into a
    // null.
    node* obj = sys && sys->mssgs ? sys->mssgs->Child(Latin1(name()).constData()) : nullptr;
    auto* box = dynamic_cast<Mssg*>(obj);
    return box ? new MessageView(host, box, parent) : nullptr;
}

QWidget* PvrPlotGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    // findCalcPvr returns a plain node pointer, so the type is recovered here; the search has
    // already rejected other classes.
    auto* pvr = dynamic_cast<CalcPvr*>(GroupRules::findCalcPvr(host.system(), name()));
    if (!pvr)
        return nullptr;
    auto* form = new PvrPlotForm(host, pvr, 1, parent);
    WireExpand(host, form);
    return form;
}

QWidget* CalcModelTableGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    auto* model = dynamic_cast<CalcModl*>(GroupRules::findCalcModel(host.system(), name()));
    if (!model)
        return nullptr;
    auto* form = new CalcModelTableForm(host, model, parent);
    WireExpand(host, form);
    WireStep(host, form); // the form sends its own "AddXvrs" to the window
    return form;
}

QWidget* BrekkvikBlendMatrixGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    const QByteArray wanted = Latin1(name());
    QWidget* view = nullptr;
    // The visitor can return only a node, so the widget leaves through the captured view.
    // Returning m merely stops the walk. When the maker gives null for a model of this name, the
    // search goes on to the next one; no kind is checked here.
    EachModel(host.system(), [&](BaseAppl*, node* m) -> node* {
        if (blendViewMaker && wanted == (m->RawName() ? m->RawName() : ""))
            view = blendViewMaker(host, m, parent);
        return view ? m : nullptr;
    });
    return view;
}

QWidget* ImageGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    // Needs neither an engine object nor wiring, so it always returns a form.
    return new ImageForm(host, *copy, parent);
}

QWidget* MultiXvrPlotGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    auto* form = new MultiXvrPlotForm(host, copy.get(), 1, parent);
    // Ties this plot's probes to the same hub signals as the single-variable plots, so both sorts
    // move together.
    WireProbes(host, form);
    WireExpand(host, form);
    return form;
}

QWidget* XvrMatrixGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    auto* form = new XvrMatrixForm(host, *copy, parent);
    WireExpand(host, form);
    return form;
}

QWidget* GenericUIGroupItem::createWidget(FormHost& host, QWidget* parent)
{
    bool unit = false;
    ParamSet* set = GroupRules::findGeneric(host.system(), name(), &unit);
    if (!set)
        return nullptr;
    // A simulator unit gets the property form and an application's model the object form. The
    // casts give both branches one type, which the conditional operator needs; WireUser finds the
    // slot by name, so the common QWidget pointer is enough.
    QWidget* form = unit ? static_cast<QWidget*>(new GenericPropertyForm(host, parent, set))
                         : static_cast<QWidget*>(new GenericGUIObjectForm(host, parent, set));
    WireUser(host, form, true);
    return form;
}
