/*
 * Lets a user edit the texts and settings of a step model and, when the model is an ExprIvr, its
 * transfer function parameters, and run commands on its A, B and C responses. The plain fields go
 * through binders in slotValueChanged(); the transfer function fields and the model length have
 * slots of their own. Menu and tool bar commands pass through runCommand(), which checks the user
 * level and the source response first. Transfer function edits and commands that alter the model
 * end in changed(), which reads the model back into the form and emits propertyChanged().
 * slotUserChanged() sets the level that fields, actions and commands depend on.
 */
#include "modelpropertyform.h"

#include "formfit.h"

#include "appl.h"
#include "exprmodl.h"
#include "fieldbinder.h"
#include "formsupport.h"
#include "plotformkit.h"
#include "stepmodl.h"

#include <QAction>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolBar>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Levels: U(ser), O(perator), M(anager), R(oot).
constexpr bool No = false, Yes = true;

// The colours of the three responses, as the model plot draws them.
const QColor colourA(Qt::magenta);
const QColor colourB(Qt::black);
const QColor colourC(Qt::blue);

using IconText = std::vector<std::pair<QString, QColor>>;

// A tool-bar picture of coloured texts side by side (letters and arrows),
// centred, in a bold font that fits the picture.
QIcon textIcon(const IconText& parts, const QColor& background = Qt::transparent, int size = 22)
{
    QPixmap picture(size, size);
    picture.fill(background);
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(11);
    QString whole;
    for (const auto& part : parts)
        whole += part.first;
    // Smaller until the whole text fits.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(whole) > size - 1)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    const QFontMetrics fm(font);
    // The whole text is centred, not each part. In a picture of 22, a text 16 wide starts at x =
    // 3; with an ascent of 10 and a descent of 3 the baseline is at (22 + 10 - 3) / 2 = 14, so the
    // letters lie between 4 and 17. A text still too wide at the smallest font gets a negative x
    // and is cut on both sides.
    int x = (size - fm.horizontalAdvance(whole)) / 2;
    const int y = (size + fm.ascent() - fm.descent()) / 2;
    for (const auto& part : parts) {
        p.setPen(part.second);
        p.drawText(x, y, part.first);
        x += fm.horizontalAdvance(part.first);
    }
    return QIcon(picture);
}

// Source letter, arrow, target letter (x for a deletion).
QIcon copyIcon(const QString& from, const QColor& fromColour, const QString& to, const QColor& toColour)
{
    return textIcon({{from, fromColour}, {QStringLiteral("\u2192"), Qt::black}, {to, toColour}});
}

// The outline of a step response in blue.
QIcon stepIcon()
{
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(colourC, 2));
    const QPoint outline[] = {{2, 18}, {8, 18}, {8, 5}, {20, 5}};
    p.drawPolyline(outline, 4);
    return QIcon(picture);
}

// An upward arrow, black on white.
QIcon upIcon()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The corners mirror each other about x = 16: the head spans 5 to 27 and the shaft 12 to 20.
    const QPoint arrow[] = {{16, 4}, {27, 16}, {20, 16}, {20, 28}, {12, 28}, {12, 16}, {5, 16}};
    p.drawPolygon(arrow, 7);
    return QIcon(picture);
}

} // namespace

ModelPropertyForm::ModelPropertyForm(FormHost& host, StepModl* model, QWidget* parent, const char* name,
                                     Qt::WindowFlags fl)
    : modelPropertyFormBase(parent, name, fl), host(host), model(model), tf(dynamic_cast<ExprIvr*>(model))
{
    using S = StepModl;
    // The four flags stand for the levels in the order given above, so user and operator cannot
    // change these fields, while manager and root can.
    const auto text = [this](QLineEdit* edit, void (S::*set)(const char*), const char* (S::*get)() const) {
        binders.insert(new StringFieldBinder<S>(edit, set, get, No, No, Yes, Yes));
    };
    text(text1LE, &S::SetText1, &S::GetText1);
    text(text2LE, &S::SetText2, &S::GetText2);
    text(aTextLE, &S::SetAtext, &S::GetAtext);
    text(bTextLE, &S::SetBtext, &S::GetBtext);
    text(cTextLE, &S::SetCtext, &S::GetCtext);
    // The real settings refuse with the message of the integer fields, as
    // the operators know it from this form.
    const auto number = [this](QLineEdit* edit, void (S::*set)(double), double (S::*get)() const) {
        binders.insert(new NumericFieldBinder<S, double>(edit, set, get, No, No, Yes, Yes,
                                                         BinderMessage::notAnIntegerInRange()));
    };
    number(filtFactorLE, &S::SetFiltFactor, &S::GetFiltFactor);
    number(firsmoothLE, &S::SetFIRsmooth, &S::GetFIRsmooth);
    number(arxNuLE, &S::SetArxNu, &S::GetArxNu);
    number(arxNyLE, &S::SetArxNy, &S::GetArxNy);
    number(arxNdLE, &S::SetArxNd, &S::GetArxNd);

    const QPalette palette = readablePalette(text1LE, false);
    for (QLineEdit* e : {text1LE, text2LE, aTextLE, bTextLE, cTextLE})
        prepareText(e, palette);
    for (QLineEdit* e : {filtFactorLE, firsmoothLE, arxNuLE, arxNyLE, arxNdLE, nModlLE, amplLE, lag1LE, lag2LE,
                         lead1LE, delayLE})
        prepareNumeric(e, palette);
    for (QLineEdit* e : {cvrLE, ivrLE, scaleLE, aSizeLE, bSizeLE, cSizeLE})
        e->setPalette(palette);
    // This validator admits any integer; the allowed range is checked in slotNmodl(), which
    // refuses with a message.
    nModlLE->setValidator(new QIntValidator(nModlLE));
    auto* real = new QDoubleValidator(this);
    for (QLineEdit* e : {amplLE, lag1LE, lag2LE, lead1LE, delayLE})
        e->setValidator(real);

    // Must come before updateModelState(), which enables and disables the actions made here.
    buildCommands();

    if (model) {
        text1LE->setText(QString::fromLatin1(model->GetText1()));
        text2LE->setText(QString::fromLatin1(model->GetText2()));
        // Three significant digits are shown, so the text can differ from the setting: 0.12345
        // appears as 0.123. updateModelState() does not renew these fields or the two texts above.
        const std::pair<QLineEdit*, double> settings[] = {
            {filtFactorLE, model->GetFiltFactor()}, {firsmoothLE, model->GetFIRsmooth()},
            {arxNuLE, model->GetArxNu()},           {arxNyLE, model->GetArxNy()},
            {arxNdLE, model->GetArxNd()},
        };
        for (const auto& s : settings)
            s.first->setText(QString::number(s.second, 'g', 3));
    }
    if (tf) {
        ivrLE->setText(QString::fromLatin1(tf->IvrName()));
        cvrLE->setText(QString::fromLatin1(tf->CvrName()));
    }
    updateModelState();
}

ModelPropertyForm::~ModelPropertyForm()
{
    // The capture and extend buttons are children of the tool bar and go with it.
    delete tools; // the main window holds it; null when gone
}

void ModelPropertyForm::buildCommands()
{
    // The form is passed as the owner of the actions; action() relies on this, as it searches the
    // form's direct children by name.
    const auto make = [this](const char* name, const QString& text, const QString& menuText, const QIcon& icon,
                             void (ModelPropertyForm::*slot)()) {
        QAction* a = PlotFormKit::makeAction(this, name, text, menuText, icon);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const QIcon none;
    QAction* back = make("backaction", tr("Back to group"), tr("Group plot"), upIcon(),
                         &ModelPropertyForm::slotShowGroup);
    QAction* showX = PlotFormKit::makeAction(this, "showXvrs", tr("Show Cv/Mv"), tr("Show Cv/Mv of this model"),
                                             textIcon({{QStringLiteral("Cv/Mv"), Qt::black}}));
    showX->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_S));
    // The action must be checkable before it can be checked, and it is checked before the
    // connection is made, so that setting the initial state emits no showXvrs().
    showX->setCheckable(true);
    showX->setChecked(true);
    connect(showX, &QAction::toggled, this, &ModelPropertyForm::slotShowXvrs);

    saveModel = make("savemodel", tr("Save model to file"), tr("Save model"), none, &ModelPropertyForm::slotSaveModel);
    loadModel =
        make("loadmodel", tr("Load model from file"), tr("Load model"), none, &ModelPropertyForm::slotLoadModel);

    const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C");
    backupA = make("backupamodl", tr("Backup active model"), tr("Backup active (A->B)"),
                   copyIcon(A, colourA, B, colourB), &ModelPropertyForm::slotBackupAmodl);
    backupC = make("backupcmodl", tr("Backup calculated model"), tr("Backup calculated (C->B)"),
                   copyIcon(C, colourC, B, colourB), &ModelPropertyForm::slotBackupCmodl);
    editA = make("editamodel", tr("Edit active model"), tr("Edit active (A->C)"), copyIcon(A, colourA, C, colourC),
                 &ModelPropertyForm::slotEditAmodl);
    editB = make("editbmodel", tr("Edit backup"), tr("Edit backup (B->C)"), copyIcon(B, colourB, C, colourC),
                 &ModelPropertyForm::slotEditBmodl);
    deleteB = make("deleteBmodl", tr("Delete backup"), tr("Delete backup (B->x)"),
                   copyIcon(B, colourB, QStringLiteral("x"), Qt::black), &ModelPropertyForm::slotDeleteBmodl);
    deleteC = make("deleteCmodl", tr("Delete calculated model"), tr("Delete calculated (C->x)"),
                   copyIcon(C, colourC, QStringLiteral("x"), Qt::black), &ModelPropertyForm::slotDeleteCmodl);
    applyC = make("applyCmodl", tr("Apply calculated model"), tr("Apply calulated (C<->A)"),
                  textIcon({{C, colourC}, {QStringLiteral("\u21c4"), Qt::black}, {A, colourA}}),
                  &ModelPropertyForm::slotApplyCmodl);

    capture = make("capture", tr("Capture data for modelling"), tr("Capture"), none,
                   &ModelPropertyForm::slotCaptureData);
    append = make("append", tr("Append data for modelling"), tr("Append"), none, &ModelPropertyForm::slotExtendData);
    lastStep = make("lastStep", tr("Generate model from last step"), tr("Generate model, last step (x->C)"),
                    stepIcon(), &ModelPropertyForm::slotLastStep);
    fir = make("FIR", tr("Generate model, FIR"), tr("Generate model, FIR (x->C)"),
               textIcon({{QStringLiteral("FIR"), colourC}}), &ModelPropertyForm::slotFIR);
    arx = make("ARX", tr("Generate model, ARX"), tr("Generate model, ARX (x->C)"),
               textIcon({{QStringLiteral("ARX"), colourC}}), &ModelPropertyForm::slotARX);
    sim = make("SIM", tr("Sim C model"), tr("Simulate C model"), textIcon({{QStringLiteral("SIM"), Qt::white}}, colourC),
               &ModelPropertyForm::slotSimCmodel);
    // These two stay disabled until slotUserChanged() brings a level that allows them.
    fir->setEnabled(false);
    arx->setEnabled(false);

    menu = new QMenu(tr("Model"), this);
    menu->addActions({back, showX});
    menu->addSeparator();
    menu->addActions({saveModel, loadModel});
    menu->addSeparator();
    menu->addActions({backupA, backupC, editA, editB, deleteB, deleteC, applyC});
    menu->addSeparator();
    menu->addActions({capture, append, lastStep, fir, arx, sim});

    tools = host.addFormToolBar(tr("Model tools"));
    tools->setObjectName(QStringLiteral("model operations"));
    // The push buttons stand for "Capture" and "Append" in the tool bar.
    captureBtn = new QPushButton(tr("Capture data"), tools);
    // The button shares its name with the capture action. action() still finds the action, as it
    // looks for QAction objects directly under the form.
    captureBtn->setObjectName(QStringLiteral("capture"));
    connect(captureBtn, &QPushButton::clicked, this, &ModelPropertyForm::slotCaptureData);
    extendBtn = new QPushButton(tr("Extend data"), tools);
    extendBtn->setObjectName(QStringLiteral("extend"));
    extendBtn->setFixedSize(extendBtn->sizeHint());
    connect(extendBtn, &QPushButton::clicked, this, &ModelPropertyForm::slotExtendData);
    // The tool bar and the menu hold the same action objects, so enabling or checking one shows in
    // both places. The two push buttons are separate widgets and need their own enabling in
    // slotUserChanged(). Saving and loading are offered in the menu alone.
    tools->addActions({back, showX});
    tools->addSeparator();
    tools->addActions({backupA, backupC, editA, editB, deleteB, deleteC, applyC});
    tools->addSeparator();
    auto* label = new QLabel(tr("Modelling:"), tools);
    label->setObjectName(QStringLiteral("modellingLabel"));
    tools->addWidget(label);
    tools->addWidget(captureBtn);
    tools->addWidget(extendBtn);
    tools->addActions({lastStep, fir, arx, sim});
    host.addFormMenu(menu);
}

QAction* ModelPropertyForm::action(const QString& name) const
{
    // The loop returns at the first match. Without one the result is null, so a caller must test
    // it.
    for (QAction* a : findChildren<QAction*>(name, Qt::FindDirectChildrenOnly))
        return a;
    return nullptr;
}

// Brings the form in line with the model and the present level. It can be called at any time after
// buildCommands(), and it does nothing without a model.
void ModelPropertyForm::updateModelState()
{
    if (!model)
        return;
    for (QLineEdit* e : {aTextLE, bTextLE, cTextLE})
        if (EditBinder<StepModl>* b = binders.find(e->objectName()))
            b->update(model);
    const bool M = isManager();
    const bool R = isRoot();
    // One row for each response ties its size to the fields that show it and to the actions that
    // read or delete it. A new action that needs a filled response belongs in this table, with the
    // same level and source in its runCommand() call.
    struct Response {
        int size;
        QLineEdit* sizeEdit;
        QLineEdit* textEdit;
        std::vector<std::pair<QAction*, bool>> actions; // and whether the level allows it
    } const responses[] = {
        {model->A.Size(), aSizeLE, aTextLE, {{editA, M}, {backupA, M}}},
        {model->B.Size(), bSizeLE, bTextLE, {{editB, M}, {deleteB, M}}},
        {model->C.Size(), cSizeLE, cTextLE, {{backupC, M}, {deleteC, M}, {applyC, R}}},
    };
    for (const Response& v : responses) {
        // An action needs both a filled response and the level. With 40 coefficients in C and
        // manager but not root rights, the size field shows 40 and C can be backed up or deleted,
        // but not applied. An empty response shows a blank size instead of 0.
        const bool filled = v.size >= 1;
        v.sizeEdit->setText(filled ? QString::number(v.size) : QString());
        v.textEdit->setEnabled(filled && M);
        for (const auto& a : v.actions)
            a.first->setEnabled(filled && a.second);
    }
    fitTextEdits();
    if (const Appl* sys = host.system())
        setUnlessEditing(nModlLE, QString::number(sys->GetNmodl()));
    if (tf) {
        scaleLE->setText(QString::number(tf->GetScale(), 'g', 3));
        const std::pair<QLineEdit*, double> fields[] = {
            {amplLE, tf->GetAmpl()},   {lag1LE, tf->GetLag1()},   {lag2LE, tf->GetLag2()},
            {lead1LE, tf->GetLead1()}, {delayLE, tf->GetDelay()},
        };
        // A field the user is still typing in keeps its text, so a refresh caused by something
        // else does not wipe out a half-typed entry.
        for (const auto& f : fields)
            setUnlessEditing(f.first, floatEntryText(f.second)); // kept in single precision
    }
}

void ModelPropertyForm::fitTextEdits()
{
    // The texts arrive after the form was fitted to its design (and change
    // with each identification): the fields and the boxes around them
    // widen to what the texts need, so that the identification plots
    // beside the form never squeeze a text.
    FormKit::fitToTexts(this);
}

void ModelPropertyForm::slotUserChanged(KorvanGui::UserLevel newLevel)
{
    // The level is stored first because isManager(), isRoot() and updateModelState() below depend
    // on it.
    level = newLevel;
    binders.setUserLevel(level);
    const bool M = isManager();
    for (QLineEdit* e : {nModlLE, amplLE, lag1LE, lag2LE, lead1LE, delayLE})
        e->setEnabled(M);
    updateModelState();
    // These actions depend on the level alone. Those that also need a filled response were set by
    // updateModelState() just before.
    for (QAction* a : {lastStep, fir, arx, saveModel, capture, append, sim})
        a->setEnabled(M);
    // The buttons live in the host's tool bar and may be gone before the form, hence the test for
    // null.
    for (QPushButton* b : {captureBtn.data(), extendBtn.data()})
        if (b)
            b->setEnabled(M);
    loadModel->setEnabled(isRoot());
}

void ModelPropertyForm::slotModelPlotChanged()
{
    updateModelState();
}

void ModelPropertyForm::changed()
{
    // The form is refreshed before the signal goes out, so receivers find its fields already in
    // step with the model.
    updateModelState();
    emit propertyChanged();
}

void ModelPropertyForm::slotValueChanged()
{
    // The edited field is known just from sender(), so this slot has to be reached through a line
    // edit's signal; a plain call has no sender and does nothing.
    if (!qobject_cast<QLineEdit*>(sender()) || !model)
        return;
    // The signal goes out only when the binder reports that it applied the entry.
    if (binders.applyFrom(sender(), model, host))
        emit propertyChanged();
}

double ModelPropertyForm::tfValue(const QLineEdit* edit, bool* ok)
{
    // The negated comparison also catches NaN, which fails any comparison. 1e39 is a valid double
    // but exceeds the largest float, about 3.4e38, and is refused. The value is returned even
    // then, so callers must look at ok before they use it.
    const double v = edit->text().toDouble(ok);
    // "inf" and "nan" convert, but are no parameter; the parameters are
    // single-precision values.
    if (*ok && !(std::fabs(v) <= double(FLT_MAX)))
        *ok = false;
    return v;
}

// Ends the edit of a transfer function field whether or not the entry was accepted. After a
// refused entry the model still has its former parameter, and the refresh puts that back into the
// field.
void ModelPropertyForm::tfDone(QLineEdit* edit)
{
    // Committed first, so that the refresh shows what the model took.
    BinderDetail::commit(edit, Qt::AlignRight);
    if (tf)
        changed();
}

void ModelPropertyForm::slotAmpl()
{
    if (tf && isManager()) {
        // Read before SetAmpl() replaces it, as RescaleGain() needs both values.
        const double old = tf->GetAmpl();
        bool ok = false;
        const double v = tfValue(amplLE, &ok);
        if (ok)
            tf->SetAmpl(v);
        // With a positive first lag the response is calculated anew from the parameters. Otherwise
        // the existing response is rescaled, and just for an accepted value that differs: going
        // from 2 to 3 calls RescaleGain(2, 3), while entering 2 again does nothing.
        if (tf->GetLag1() > 0.0f)
            tf->CalcStepResp();
        else if (ok && v != old)
            tf->RescaleGain(float(old), float(v));
    }
    tfDone(amplLE);
}

// The common path of the lag, lead and delay slots, which differ just in the field and the setter
// they pass. The setter runs before CalcStepResp(), so that the response is calculated with the
// new value; after a refused entry it is calculated again from the unchanged parameters.
void ModelPropertyForm::tfParameter(QLineEdit* edit, void (ExprIvr::*setter)(double))
{
    if (tf && isManager()) {
        bool ok = false;
        const double v = tfValue(edit, &ok);
        if (ok)
            (tf->*setter)(v);
        tf->CalcStepResp();
    }
    tfDone(edit);
}

void ModelPropertyForm::slotLag1()
{
    tfParameter(lag1LE, &ExprIvr::SetLag1);
}

void ModelPropertyForm::slotLag2()
{
    tfParameter(lag2LE, &ExprIvr::SetLag2);
}

void ModelPropertyForm::slotLead1()
{
    tfParameter(lead1LE, &ExprIvr::SetLead1);
}

void ModelPropertyForm::slotDelay()
{
    tfParameter(delayLE, &ExprIvr::SetDelay);
}

void ModelPropertyForm::slotNmodl()
{
    // The length belongs to the system and not to this model, so this slot works without a model
    // but not without a system.
    Appl* sys = host.system();
    if (!sys || !isManager())
        return;
    bool ok = false;
    // Base 10 is fixed, so "010" is read as 10, and "0x10" or "12.5" is refused. A refused entry
    // leaves the system as it was and emits nothing.
    const int n = nModlLE->text().toInt(&ok, 10);
    // The plots and the transfer functions need at least one coefficient.
    if (!ok || n < 1 || n > MaxModelLength) {
        BinderDetail::reject(host, nModlLE, BinderMessage::notAnIntegerInRange());
        return;
    }
    sys->SetNmodl(n);
    BinderDetail::commit(nModlLE, Qt::AlignRight);
    emit propertyChanged();
}

// ---- Model commands. Each checks the level its action needs and that its
// source is filled, so that no way round a disabled action reaches the
// model.

bool ModelPropertyForm::runCommand(int minLevel, FVector StepModl::*source,
                                   const std::function<void(StepModl&)>& op, bool refresh)
{
    // A null source means the command needs no filled response. The test of the level works on the
    // number itself, so a value above Root is refused too. For example, applying C as manager
    // returns false before the model is touched.
    if (!model || level < minLevel || level > KorvanGui::Root || (source && (model->*source).Size() < 1))
        return false;
    op(*model);
    if (refresh)
        changed();
    // True means that the command was run, not that it succeeded; op reports nothing back. By now
    // propertyChanged() has been emitted if a refresh was wanted, so a signal the caller emits
    // next comes after it.
    return true;
}

void ModelPropertyForm::slotSaveModel()
{
    // Writing the file changes nothing the form shows, so the refresh is turned off.
    runCommand(KorvanGui::Manager, nullptr, [](StepModl& m) { m.WriteModelFile(); }, false);
}

void ModelPropertyForm::slotLoadModel()
{
    // Loading changes the model itself, so it needs root and is followed by a refresh, where
    // saving needs manager and none.
    runCommand(KorvanGui::Root, nullptr, [](StepModl& m) { m.ReadModelFile(); });
}

void ModelPropertyForm::slotBackupAmodl()
{
    runCommand(KorvanGui::Manager, &StepModl::A, [](StepModl& m) { m.BackupAmodl(); });
}

void ModelPropertyForm::slotBackupCmodl()
{
    runCommand(KorvanGui::Manager, &StepModl::C, [](StepModl& m) { m.BackupCmodl(); });
}

void ModelPropertyForm::slotEditAmodl()
{
    // The source is the response copied from, here A. The candidate C need not exist beforehand.
    runCommand(KorvanGui::Manager, &StepModl::A, [](StepModl& m) { m.EditAmodl(); });
}

void ModelPropertyForm::slotEditBmodl()
{
    runCommand(KorvanGui::Manager, &StepModl::B, [](StepModl& m) { m.EditBmodl(); });
}

void ModelPropertyForm::slotDeleteBmodl()
{
    // For a deletion the source is the response to be deleted, so an empty one is left alone and
    // no change is announced.
    runCommand(KorvanGui::Manager, &StepModl::B, [](StepModl& m) { m.DeleteBmodl(); });
}

void ModelPropertyForm::slotDeleteCmodl()
{
    runCommand(KorvanGui::Manager, &StepModl::C, [](StepModl& m) { m.DeleteCmodl(); });
}

void ModelPropertyForm::slotApplyCmodl()
{
    // Applying changes the active model, hence root instead of manager, in line with the level
    // given for applyC in updateModelState().
    runCommand(KorvanGui::Root, &StepModl::C, [](StepModl& m) { m.ApplyCmodl(); });
}

void ModelPropertyForm::slotLastStep()
{
    // No source is required, as the new model comes from the last step and not from A, B or C.
    runCommand(KorvanGui::Manager, nullptr, [](StepModl& m) { m.MakeLastStepModel(); });
}

void ModelPropertyForm::slotCaptureData()
{
    // updateFirArx() is emitted just when the command was allowed and run, and after the data has
    // been written, so that receivers can pick up the new state.
    if (runCommand(KorvanGui::Manager, nullptr, [](StepModl& m) { m.WriteCaptureData(); }))
        emit updateFirArx();
}

void ModelPropertyForm::slotExtendData()
{
    if (runCommand(KorvanGui::Manager, nullptr, [](StepModl& m) { m.WriteExtendData(); }))
        emit updateFirArx();
}

void ModelPropertyForm::slotSimCmodel()
{
    if (runCommand(KorvanGui::Manager, nullptr, [](StepModl& m) { m.WriteCmodlSim(); }))
        emit updateFirArx();
}

// The empty operation makes runCommand() serve as the check of model and level. It still refreshes
// the form and emits propertyChanged() before createFIR() goes out.
void ModelPropertyForm::slotFIR()
{
    // The identification itself runs in the detail view, on the slices.
    if (runCommand(KorvanGui::Manager, nullptr, [](StepModl&) {}))
        emit createFIR();
}

void ModelPropertyForm::slotARX()
{
    if (runCommand(KorvanGui::Manager, nullptr, [](StepModl&) {}))
        emit createARX();
}

void ModelPropertyForm::slotShowXvrs(bool on)
{
    emit showXvrs(on);
}

void ModelPropertyForm::slotShowGroup()
{
    // The tool bar and the menu were added to the host's window, so they are passed along with the
    // host.
    PlotFormKit::showGroup(host, tools, menu);
}
