/*
 * Shows and edits the settings of an application and stacks them below its status strip. The
 * VmpcAppl form registers its editable fields as binders in one table, which then serves
 * refreshing, level gating and applying; the other form handles its few fields by hand. Engine
 * steps reach the detail view's slotUpdate, which passes them to the strip and then to the
 * property form, while edits run from a field's slot to a setter of the application. The detail
 * view's base class knows its form only through two stored functions, which addProperties sets in
 * the derived constructor before the steps are connected.
 */
#include "applpropertyform.h"

#include "applplotform.h"
#include "appl.h"
#include "formwidgets.h"
#include "formsupport.h"
#include "globals.h"
#include "prbsappl.h"
#include "vmpcappl.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QIntValidator>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Disabled fields stay readable: their text stays black.
QPalette readablePalette(const QWidget* from)
{
    // Only the Disabled group is changed, so an enabled field keeps the colours of the widget the
    // palette was taken from.
    QPalette palette = from->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    return palette;
}

// A transfer-function (expression) model: the last model of the
// application's list, as the controller chooses it.
bool runsExpressionModel(BaseAppl* appl)
{
    // The walk does not stop at the first match: each later model overwrites chosen. With an
    // expression model followed by another kind of model, the later one decides and the result is
    // false.
    node* chosen = nullptr;
    for (node* n = appl->Modls ? appl->Modls->First() : nullptr; n; n = n->Next())
        if (n->IsKind(Kind::Model))
            chosen = n;
    // An application without any model counts as an expression model, which keeps the physical
    // page disabled.
    return !chosen || chosen->IsKind(Kind::Model | 0x100);
}

// Levels: U(ser), O(perator), M(anager), R(oot).
constexpr bool No = false, Yes = true;

} // namespace

// ---- MPCApplPropertyForm

MPCApplPropertyForm::MPCApplPropertyForm(FormHost& host, VmpcAppl* appl, QWidget* parent, const char* name)
    : mpcApplPropertyFormBase(parent, name), host(host), appl(appl)
{
    // Decided once, here. The binders below, slotUpdate and the level gate all rely on this flag,
    // so it must be set before them and stay unchanged while the form lives.
    physical = !runsExpressionModel(appl);
    physicalTab->setEnabled(physical);

    using A = VmpcAppl;
    // Manager and Root.
    binders.insert(new CheckBoxBinder<A>(masterCB, &A::SetMasterOn, &A::IsMasterOn, No, No, Yes, Yes));
    binders.insert(new IntFieldBinder<A>(failMaxLE, &A::SetFailMax, &A::GetFailMax, No, No, Yes, Yes,
                                         BinderMessage::notAnIntegerInRange()));
    // Root only.
    binders.insert(new IntFieldBinder<A>(nStartLE, &A::SetNstart, &A::GetNstart, No, No, No, Yes,
                                         BinderMessage::notAnIntegerInRange()));
    binders.insert(new FloatFieldBinder<A>(feasTolLE, &A::SetFeasTol, &A::GetFeasTol, No, No, No, Yes));
    binders.insert(new CheckBoxBinder<A>(doStdSolveCB, &A::SetDoStdSolve, &A::GetDoStdSolve, No, No, No, Yes));
    binders.insert(new CheckBoxBinder<A>(unConstrndCB, &A::SetUnConstrnd, &A::GetUnConstrnd, No, No, No, Yes));
    binders.insert(new CheckBoxBinder<A>(newModlCB, &A::SetNewModl, &A::GetNewModl, No, No, No, Yes));
    binders.insert(new CheckBoxBinder<A>(coldStartCB, &A::SetColdStart, &A::GetColdStart, No, No, No, Yes));
    // The fields of the physical page get binders only when that page is in use. Without them the
    // table has no entry that would read or write these settings for a transfer-function model.
    if (physical) {
        binders.insert(new FloatFieldBinder<A>(relPertLE, &A::SetRelPert, &A::GetRelPert, No, No, No, Yes));
        binders.insert(
            new FloatFieldBinder<A>(linErrorLimLE, &A::SetLinErrorLim, &A::GetLinErrorLim, No, No, No, Yes));
        binders.insert(new FloatFieldBinder<A>(updateFiltLE, &A::SetUpdFilt, &A::GetUpdFilt, No, No, No, Yes));
        binders.insert(new IntFieldBinder<A>(iterQPMaxLE, &A::SetIterQpMax, &A::GetIterQpMax, No, No, No, Yes,
                                             BinderMessage::notAnIntegerInRange()));
        binders.insert(new IntFieldBinder<A>(iterLineMaxLE, &A::SetIterLineMax, &A::GetIterLineMax, No, No, No,
                                             Yes, BinderMessage::notAnIntegerInRange()));
        binders.insert(new CheckBoxBinder<A>(eachParamCB, &A::SetEachParam, &A::GetEachParam, No, No, No, Yes));
        binders.insert(
            new CheckBoxBinder<A>(iterNewSensCB, &A::SetIterNewSens, &A::GetIterNewSens, No, No, No, Yes));
        binders.insert(new CheckBoxBinder<A>(iterOptCB, &A::SetIterOpt, &A::GetIterOpt, No, No, No, Yes));
        binders.insert(
            new CheckBoxBinder<A>(simOptimalCB, &A::SetSimOptimal, &A::GetSimOptimal, No, No, No, Yes));
    }

    const QPalette palette = readablePalette(text1LE);
    // Fields are matched to binders by object name, so renaming a widget in the base form would
    // drop it from this loop. The two text fields are bound only after the loop; bound earlier,
    // they would also get the right alignment and the filter meant for numbers.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        if (binders.find(e->objectName())) {
            e->setPalette(palette);
            e->setAlignment(Qt::AlignRight);
            e->installEventFilter(LineEditFilter::instance());
        }
    }
    for (QCheckBox* b : findChildren<QCheckBox*>())
        if (binders.find(b->objectName()))
            b->setPalette(palette);
    // The horizon fields have no binder, so the loop above passes them by and they need the
    // palette set here.
    for (QLineEdit* e : {nHistLE, nPredLE, nHorzLE, nStepLE})
        e->setPalette(palette);
    openFlagBG->setPalette(palette);

    binders.insert(new StringFieldBinder<A>(text1LE, &A::SetText1, &A::GetText1, No, No, Yes, Yes));
    binders.insert(new StringFieldBinder<A>(text2LE, &A::SetText2, &A::GetText2, No, No, Yes, Yes));
    for (QLineEdit* e : {text1LE, text2LE}) {
        e->setAlignment(Qt::AlignLeft);
        e->installEventFilter(TextEditFilter::instance());
    }

    // The horizons are shown as they were when the form was built.
    nHistLE->setText(QString::number(appl->GetNhist()));
    nPredLE->setText(QString::number(appl->GetNpred()));
    nHorzLE->setText(QString::number(appl->GetNhorz()));
    nStepLE->setText(QString::number(appl->GetNstep()));
    // Fills the fields at once, so that the form does not stand empty until the first engine step.
    slotUpdate(-1);
}

void MPCApplPropertyForm::slotUpdate(int)
{
    binders.updateAll(appl);
    if (physical) {
        // Any mode other than CONSTMVR is shown as the optimising choice, so one of the two
        // buttons is set after each update.
        if (appl->GetOpenFlag() == OpenMode::CONSTMVR)
            constMvrRB->setChecked(true);
        else
            optMvrRB->setChecked(true);
    }
}

void MPCApplPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    binders.setUserLevel(level);
    if (physical)
        openFlagBG->setEnabled(level == KorvanGui::Root);
}

void MPCApplPropertyForm::slotValueChanged()
{
    // The table finds the edited field through sender(), so this slot works only when a widget's
    // signal invokes it; in a direct call sender() is null.
    binders.applyFrom(sender(), appl, host);
}

void MPCApplPropertyForm::slotOpenFlagChanged()
{
    if (!physical)
        return;
    appl->SetOpenFlag(constMvrRB->isChecked() ? OpenMode::CONSTMVR : OpenMode::OPTMVR);
}

// ---- ApplPropertyForm

ApplPropertyForm::ApplPropertyForm(FormHost& host, BaseAppl* appl, QWidget* parent, const char* name)
    : applPropertyFormBase(parent, name), host(host), appl(appl)
{
    // Stays null for an application that is not a PrbsAppl. The test-signal code checks this
    // pointer before each use.
    prbs = dynamic_cast<PrbsAppl*>(appl);
    for (QLineEdit* e : {text1LE, text2LE})
        e->installEventFilter(TextEditFilter::instance());
    nHistLE->setText(QString::number(appl->GetNhist()));
    nPredLE->setText(QString::number(appl->GetNpred()));
    nStepLE->setText(QString::number(appl->GetNstep()));

    const QPalette palette = readablePalette(text1LE);
    for (QWidget* w : std::initializer_list<QWidget*>{text1LE, text2LE, nStepLE, nHistLE, nPredLE, masterCB})
        w->setPalette(palette);
    if (prbs) {
        prbsGenCB->setPalette(palette);
        // One validator without limits serves both fields: it admits whole numbers over the full
        // int range. The form is its parent and deletes it.
        validator = new QIntValidator(this);
        for (QLineEdit* e : {prbsTavgLE, prbsN0LE}) {
            e->setAlignment(Qt::AlignRight);
            e->installEventFilter(LineEditFilter::instance());
            e->setValidator(validator);
        }
    } else {
        prbsGB->hide();
    }
    slotUpdate(-1);
}

void ApplPropertyForm::slotUpdate(int)
{
    // A text being typed is left alone; otherwise the next engine step would overwrite it with the
    // stored one. The two PRBS number fields below are guarded in the same way.
    if (!TextEditFilter::isEditing(text1LE))
        text1LE->setText(QString::fromLatin1(appl->GetText1()));
    if (!TextEditFilter::isEditing(text2LE))
        text2LE->setText(QString::fromLatin1(appl->GetText2()));
    masterCB->setChecked(appl->IsMasterOn());
    if (prbs) {
        prbsGenCB->setChecked(prbs->GetPrbsGen());
        if (!LineEditFilter::isEditing(prbsTavgLE))
            prbsTavgLE->setText(QString::number(prbs->GetPrbsTavg()));
        if (!LineEditFilter::isEditing(prbsN0LE))
            prbsN0LE->setText(QString::number(prbs->GetPrbsN0()));
    }
}

void ApplPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    // Levels are compared by name and not by order, so a new level would have to be added here to
    // gain access.
    const bool manager = level == KorvanGui::Manager || level == KorvanGui::Root;
    for (QWidget* w : std::initializer_list<QWidget*>{text1LE, text2LE, masterCB})
        w->setEnabled(manager);
    if (prbs)
        for (QWidget* w : std::initializer_list<QWidget*>{prbsGenCB, prbsTavgLE, prbsN0LE})
            w->setEnabled(level == KorvanGui::Root);
}

void ApplPropertyForm::sendText(QLineEdit* edit, bool first)
{
    // The check comes before any setter, so a rejected text leaves the application unchanged and
    // the message goes to the host.
    QString message;
    if (!checkUpdateText(edit->text(), MaxUpdateText, &message)) {
        BinderDetail::reject(host, edit, message);
        return;
    }
    // The named byte array keeps the characters alive while the setter reads them through
    // constData().
    const QByteArray text = edit->text().toLatin1();
    if (first)
        appl->SetText1(text.constData());
    else
        appl->SetText2(text.constData());
    BinderDetail::commit(edit, Qt::AlignLeft);
}

void ApplPropertyForm::slotText1()
{
    sendText(text1LE, true);
}

void ApplPropertyForm::slotText2()
{
    sendText(text2LE, false);
}

void ApplPropertyForm::slotMasterSwitch()
{
    appl->SetMasterOn(masterCB->isChecked());
}

void ApplPropertyForm::slotPrbsGen()
{
    if (prbs)
        prbs->SetPrbsGen(prbsGenCB->isChecked());
}

bool ApplPropertyForm::readPrbsField(QLineEdit* edit, int* value)
{
    // Surrounding blanks are ignored and the base is fixed at 10: " 12 " gives 12 and "010" gives
    // 10, while an empty field or "1e3" fails. On failure the value becomes 0, so callers must
    // look at the result before using it.
    bool ok = false;
    *value = edit->text().trimmed().toInt(&ok, 10);
    edit->setAlignment(Qt::AlignRight);
    edit->clearFocus();
    // Testing prbs here as well lets both callers use the pointer without a check of their own.
    return ok && prbs;
}

void ApplPropertyForm::slotPrbsTavg()
{
    int v = 0;
    if (readPrbsField(prbsTavgLE, &v))
        prbs->SetPrbsTavg(v);
}

void ApplPropertyForm::slotPrbsN0()
{
    int v = 0;
    if (readPrbsField(prbsN0LE, &v))
        prbs->SetPrbsN0(v);
}

// ---- Detail views

ApplDetailFormBase::ApplDetailFormBase(FormHost& host, BaseAppl* appl, QWidget* parent, const char* name,
                                       Qt::WindowFlags fl)
    : QWidget(parent, fl), host(host)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The strip is created and laid out in the base constructor, before any derived class makes
    // its property form, which is what puts it on top.
    plot = new ApplPlotForm(host, appl, 0, this);
    layout->addWidget(plot);
}

void ApplDetailFormBase::slotUpdate(int n)
{
    plot->slotUpdate(n);
    // Both stored functions are empty until addProperties has run, and calling an empty
    // std::function throws, hence the tests here and in slotUserChanged.
    if (updateForm)
        updateForm(n);
}

void ApplDetailFormBase::slotUserChanged(KorvanGui::UserLevel level)
{
    if (levelForm)
        levelForm(level);
    plot->slotUserChanged(level);
}

void ApplDetailFormBase::placeProperties(QWidget* form)
{
    // The steps are connected last, when strip and form both exist and the stored functions are
    // set. Without a system there is no connection, and the view changes only when slotUpdate is
    // called directly. Qt drops the connection when the view is destroyed.
    layout()->addWidget(form);
    if (Appl* root = host.system())
        connect(root, &Appl::signalStep, this, &ApplDetailFormBase::slotUpdate);
    // Starts with the focus on the strip, so that first keystrokes do not land in an edit field.
    plot->setFocus();
}

void ApplDetailFormBase::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting the event keeps it from travelling on to the parent widget, which might open a
    // menu of its own.
    event->accept();
    FormSupport::execMenu(host, plot->popup(), QCursor::pos());
}

MPCApplDetailForm::MPCApplDetailForm(FormHost& host, VmpcAppl* appl, QWidget* parent, const char* name,
                                     Qt::WindowFlags fl)
    : ApplDetailFormBase(host, appl, parent, name, fl), properties(new MPCApplPropertyForm(host, appl, this))
{
    // The stored functions keep a plain pointer to this form. That holds because the form is a
    // child of the view and is deleted with it.
    addProperties(properties);
}

ApplDetailForm::ApplDetailForm(FormHost& host, BaseAppl* appl, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : ApplDetailFormBase(host, appl, parent, name, fl), properties(new ApplPropertyForm(host, appl, this))
{
    addProperties(properties);
}
