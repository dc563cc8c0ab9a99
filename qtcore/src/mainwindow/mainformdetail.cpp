// The main window's detail views: the large form of one object (a
// variable, an application, the system, a calculated variable, a model,
// multi-variable plots) shown in the central stack in place of the group
// frame, and the way back to the group.
//
// The group frame is never deleted for a detail view: it stays in the
// stack, hidden, with its forms, so that "Group plot" returns to the same
// frame. A detail view that is replaced or left goes with deleteLater,
// since the call may come from inside it (its own "Group plot").
#include "mainform.h"

#include "applpropertyform.h"
#include "calcforms.h"
#include "groupitems.h"
#include "layoutplot.h"
#include "modeldetailform.h"
#include "modelplotform.h"
#include "multixvrplotform.h"
#include "systemforms.h"
#include "xvrdetailform.h"
#include "xvrplotform.h"

#include "appl.h"
#include "baseappl.h"
#include "calcmodl.h"
#include "cvr.h"
#include "dvr.h"
#include "mvr.h"
#include "sampletvr.h"
#include "stepmodl.h"
#include "svr.h"
#include "tvr.h"
#include "vmpcappl.h"
#include "xvr.h"

#include <QFrame>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr KindWord MpcKind = 0x300101;   // VmpcAppl
constexpr KindWord DummyKind = 0x300003; // DmmyAppl
constexpr KindWord PrbsKind = 0x300004;  // PrbsAppl
constexpr KindWord ExprModel = 0x500100; // ExprModl
constexpr KindWord CalcModel = 0x500212; // CalcModl

// The variable's detail form by its kind (a SampleTvr before a Tvr); null
// for a kind without one.
XvrDetailForm* MakeXvrDetail(FormHost& host, node* v, QWidget* parent)
{
    if (v->IsKind(Kind::Mvr))
        return new MvrDetailForm(host, static_cast<Mvr*>(v), parent);
    if (v->IsKind(Kind::Cvr))
        return new CvrDetailForm(host, static_cast<Cvr*>(v), parent);
    if (v->IsKind(Kind::Dvr))
        return new DvrDetailForm(host, static_cast<Dvr*>(v), parent);
    if (v->IsKind(Kind::SampleTvr))
        return new SampleTvrDetailForm(host, static_cast<SampleTvr*>(v), parent);
    if (v->IsKind(Kind::Tvr))
        return new TvrDetailForm(host, static_cast<Tvr*>(v), parent);
    if (v->IsKind(Kind::Evr))
        return new EvrDetailForm(host, static_cast<Evr*>(v), parent);
    if (v->IsKind(Kind::Svr))
        return new SvrDetailForm(host, static_cast<Svr*>(v), parent);
    return nullptr;
}

// The first object find gives under a Modls child of that kind, per
// application; a later application's hit wins over an earlier one's.
template <class Find>
node* LastApplicationHit(Appl* sys, KindWord kind, Find find)
{
    node* hit = nullptr;
    for (node* a = sys && sys->appls ? sys->appls->First() : nullptr; a; a = a->Next()) {
        auto* appl = dynamic_cast<BaseAppl*>(a);
        for (node* m = appl && appl->Modls ? appl->Modls->First() : nullptr; m; m = m->Next()) {
            node* found = m->IsKind(kind) ? find(m) : nullptr;
            if (found) {
                hit = found;
                break;
            }
        }
    }
    return hit;
}

// The box of stacked multi-variable plots.
class MultiPlotBox : public QWidget {
public:
    explicit MultiPlotBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("multiPlotView"));
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
    }
    void add(QWidget* form)
    {
        layout()->addWidget(form);
        form->show();
    }
};

} // namespace

void MainForm::showDetailView(QWidget* view)
{
    if (detailView != view)
        dropDetailView();
    detailView = view;
    if (stack->indexOf(view) < 0)
        stack->addWidget(view);
    stack->setCurrentWidget(view);
    view->show();
}

void MainForm::dropDetailView()
{
    QWidget* view = detailView;
    if (!view)
        return;
    detailView = nullptr;
    stack->removeWidget(view);
    retireForm(view);
}

void MainForm::slotExpandDialog(QString name, KorvanGui::DialogType type)
{
    openDetailView(name, type, sender());
}

void MainForm::openDetailView(const QString& name, KorvanGui::DialogType type, QObject* asker)
{
    Appl* sys = system();
    const QByteArray latin = name.toLatin1();
    QWidget* view = nullptr;
    bool tellEveryone = false; // the level to every receiver, not the view only
    switch (type) {
    case KorvanGui::DtXvr: {
        node* v = sys ? sys->FindXvr(latin.constData()) : nullptr;
        XvrDetailForm* form = v ? MakeXvrDetail(*this, v, this) : nullptr;
        if (!form)
            break;
        connect(this, &MainForm::userChanged, form, &XvrDetailForm::slotUserChanged);
        form->slotUserChanged(userLevel);
        // The group plot that asked follows what the view changes.
        if (auto* plot = qobject_cast<XvrPlotForm*>(asker)) {
            connect(form, &XvrDetailForm::propertyChanged, plot, &XvrPlotForm::slotReplot);
            connect(form, &XvrDetailForm::valueChanged, plot, &XvrPlotForm::slotValueChanged);
        }
        view = form;
        break;
    }
    case KorvanGui::DtAppl: {
        node* a = sys && sys->appls ? sys->appls->Child(latin.constData()) : nullptr;
        ApplDetailFormBase* form = nullptr;
        if (a && a->IsKind(MpcKind))
            form = new MPCApplDetailForm(*this, static_cast<VmpcAppl*>(a), this);
        else if (a && (a->IsKind(DummyKind) || a->IsKind(PrbsKind)))
            form = new ApplDetailForm(*this, static_cast<BaseAppl*>(a), this);
        if (!form)
            break;
        connect(this, &MainForm::userChanged, form, &ApplDetailFormBase::slotUserChanged);
        view = form;
        tellEveryone = true;
        break;
    }
    case KorvanGui::DtMultiXvrPlot: {
        GuiGroup* group = currentGroupObject();
        auto* item = group ? dynamic_cast<MultiXvrPlotGroupItem*>(group->findItem(name)) : nullptr;
        if (!item || item->kind() != KorvanGui::DtMultiXvrPlot)
            break;
        // A second plot joins the box of the first, shown or hidden.
        auto* box = dynamic_cast<MultiPlotBox*>(detailView.data());
        if (!box)
            box = new MultiPlotBox(this);
        box->add(new MultiXvrPlotForm(*this, &item->layout(), 0, box));
        view = box;
        break;
    }
    case KorvanGui::DtCalcPvr: {
        auto* pvr = dynamic_cast<CalcPvr*>(
            LastApplicationHit(sys, CalcModel, [&](node* m) { return m->Find(latin.constData()); }));
        if (!pvr)
            break;
        auto* form = new CalcPvrDetailForm(*this, pvr, this);
        connect(this, &MainForm::userChanged, form, &CalcPvrDetailForm::slotUserChanged);
        form->slotUserChanged(userLevel);
        if (auto* table = qobject_cast<CalcModelTableForm*>(asker))
            connect(form, &CalcPvrDetailForm::valueChanged, table, &CalcModelTableForm::slotUpdate);
        view = form;
        break;
    }
    case KorvanGui::DtModel: {
        const QByteArray path = GroupRules::modelPath(sys, name).toLatin1();
        auto* model = dynamic_cast<StepModl*>(
            LastApplicationHit(sys, ExprModel, [&](node* m) { return m->Find(path.constData()); }));
        if (!model)
            break;
        auto* form = new ModelDetailForm(*this, model, this);
        connect(this, &MainForm::userChanged, form, &ModelDetailForm::slotUserChanged);
        form->slotUserChanged(userLevel);
        connect(form, &ModelDetailForm::propertyChanged, this, &MainForm::slotUpdateModelPlot);
        view = form;
        break;
    }
    default: break;
    }
    if (!view)
        return; // nothing to show: the group stays, with its tool bar
    groupToolBar->hide();
    showDetailView(view);
    groupFrame->hide();
    if (tellEveryone)
        emit userChanged(userLevel);
}

void MainForm::openSystemDetail()
{
    slotExpandSystem();
}

void MainForm::slotExpandSystem()
{
    Appl* sys = system();
    if (!sys)
        return;
    auto* form = new SystemDetailForm(*this, sys, this);
    connect(this, &MainForm::userChanged, form, &SystemDetailForm::slotUserChanged);
    form->slotUserChanged(userLevel);
    showDetailView(form);
    groupFrame->hide();
}

void MainForm::slotShowMultiPlot()
{
    if (detailView)
        detailView->hide();
    stack->setCurrentWidget(groupFrame);
    groupFrame->show();
    groupToolBar->show();
}

void MainForm::slotUpdateModelPlot()
{
    if (!currentGroupObject())
        return;
    const QList<ModelPlotForm*> plots = groupFrame->findChildren<ModelPlotForm*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = plots.size() - 1; i >= 0; --i)
        plots[i]->slotUpdate();
}
