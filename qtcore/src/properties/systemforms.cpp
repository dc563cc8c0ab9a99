/*
 * Plots how long the engine's steps took and lets an operator view and change the root's settings.
 * On signalStep the plot form shifts its history left, fetches the steps it has not seen and moves
 * the time axis, while the property form rereads the engine through its binders and a few direct
 * calls. Edits go the other way, through the binders, the root's setters or the host. The detail
 * view joins the two: a new plot maximum in the property form makes the plot set up its value axis
 * again. Index nHist - 1 of the plot's arrays is the present.
 */
#include "systemforms.h"

#include "appl.h"
#include "formfit.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "plotformkit.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "xvrpropertykit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_draw.h>

namespace {

// The duration of step s; -1 (never fetched) while the root keeps no
// duration history.
double durationAt(Appl* system, int s)
{
    return system->dT.HasData() ? system->dT(s).value : -1.0;
}

} // namespace

// ---- SystemPlotForm

SystemPlotForm::SystemPlotForm(FormHost& host, Appl* system, int mode, QWidget* parent, const char* name)
    : systemPlotFormBase(parent, name), host(host), system(system), formMode(mode)
{
    PlotFormKit::setUpCanvas(plot);
    setMinimumSize(100, 100);

    nameLabel->setText(QStringLiteral("System info: ") + QString::fromLatin1(system ? system->Name() : ""));
    nameLabel->setToolTip(QString::fromLatin1(system ? system->GetText1() : ""));

    if (system) {
        nHist = system->GetNhist();
        nPred = system->GetNpred();
    }
    stepSecs = host.stepSeconds();
    // At least the current step in the history and the whole history on
    // the x axis (the curve reads nHist x values), and a step shorter than
    // a second drawn one second wide rather than collapsing the axis.
    nHist = std::max(nHist, 1);
    nPred = std::max(nPred, 0);
    // The present belongs to both history and prediction, hence the - 1. With nHist 5, nPred 3 and
    // stepSecs 10 there are 7 points, and x runs from -40 to 20 with 0, the present, at index 4.
    // With nPred 0 the sum would give 4, one short of the history, so nHist wins.
    nPoints = std::max(nHist + nPred - 1, nHist);
    stepSecs = std::max(stepSecs, 1);
    x.resize(size_t(nPoints));
    for (int j = 0; j < nPoints; ++j)
        x[size_t(j)] = double((j - nHist + 1) * stepSecs);
    // Just the history has values. The x entries after it stretch the time axis over the
    // prediction span, and the curve does not read them.
    y.assign(size_t(nHist), -1.0);

    plot->setAxisScale(QwtPlot::yLeft, 0.0, system ? system->GetPlotMax() : 1.0);

    now = new NowMarker(plot);
    PlotFormKit::setNowLine(now, 1.0);
    now->setLabelAlignment(Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter);

    dTime = new QwtPlotCurve(QStringLiteral("dTime"));
    dTime->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    dTime->setPen(QPen(Qt::red, 2, Qt::SolidLine));
    // The arrays are changed in place and never reallocated while shown.
    dTime->setRawSamples(x.data(), y.data(), nHist);
    dTime->attach(plot);

    // The grid and the x values must exist before the mode's set-up below: slotXGrid and slotYGrid
    // use the grid at once, and slotXAxis reaches setTimeAxis, which reads the first and last x.
    grid = PlotFormKit::addGrid(plot);

    if (formMode == GroupMode)
        setUpGroup();
    else
        setUpDetail();
    plot->show();

    if (system) {
        // Fills the history up to the present at once, so that the plot does not stay empty until
        // the next signalStep.
        slotUpdate(system->GetN());
        connect(system, &Appl::signalStep, this, &SystemPlotForm::slotUpdate);
    }
}

// In group mode no tool bar was ever made, so the pointer is null and the delete does nothing.
SystemPlotForm::~SystemPlotForm()
{
    delete tools; // the main window holds it; null when gone
}

// Goes through the axis and grid slots rather than setting the plot directly, so that the flags
// they keep match what is drawn.
void SystemPlotForm::setUpGroup()
{
    slotXAxis(false);
    slotYAxis(false);
    slotXGrid(false);
    slotYGrid(false);
    popup = new QMenu(this);
    QAction* expand = PlotFormKit::makeAction(this, "expand", tr("Show details"), tr("Details"));
    QAction* remove = PlotFormKit::makeAction(this, "remove", tr("Remove from group plot"), tr("Remove"));
    connect(expand, &QAction::triggered, this, &SystemPlotForm::slotExpandSystem);
    connect(remove, &QAction::triggered, this, &SystemPlotForm::slotRemoveFromGroup);
    popup->addAction(expand);
    popup->addSeparator();
    popup->addAction(remove);
    // The canvas is a child widget and gets the mouse events first; the filter lets eventFilter
    // see a double click there.
    plot->canvas()->installEventFilter(this);
}

// The menu and the tool bar share one action, so both lead to slotShowGroup. The menu is not
// opened by this form in detail mode: contextMenuEvent passes the event on and the detail form
// opens it through popupMenu().
void SystemPlotForm::setUpDetail()
{
    slotXAxis(true);
    slotYAxis(true);
    slotXGrid(true);
    slotYGrid(true);
    popup = new QMenu(this);
    QAction* back = PlotFormKit::makeAction(this, "backaction", tr("Up to group"), tr("Group plot"),
                                            QApplication::style()->standardIcon(QStyle::SP_ArrowUp));
    connect(back, &QAction::triggered, this, &SystemPlotForm::slotShowGroup);
    popup->addAction(back);
    tools = host.addFormToolBar(QString::fromUtf8("System verktøy"));
    tools->setObjectName(QStringLiteral("xvr operations"));
    tools->addAction(back);
}

void SystemPlotForm::slotUpdate(int step)
{
    if (!system || step <= last)
        return;
    // After a gap longer than the history only the steps inside it are
    // fetched; steps before 0 are never fetched.
    int first = last < 0 ? std::max(0, step - nHist + 1) : last + 1;
    // A gap wider than the history is cut here. With nHist 5, last 7 and step 20, first goes from
    // 8 to 16 and the whole array is rewritten.
    first = std::max(first, step - nHist + 1);
    // k is the number of steps to fetch, at most nHist. With nHist 5, last 7 and step 9, first is
    // 8 and k is 2: the rotation moves the old values two places left, and steps 8 and 9 land at
    // indexes 3 and 4. No rotation is needed when k fills the array, nor when first is 0, as the
    // array then still holds nothing but -1.
    const int k = step - first + 1;
    if (first > 0 && k < nHist)
        std::rotate(y.begin(), y.begin() + k, y.end());
    for (int s = first; s <= step; ++s)
        y[size_t(nHist - 1 - (step - s))] = durationAt(system, s);
    // In group mode x is relative to now and stays as the constructor set it. In detail mode it
    // moves with the step: with nHist 5, stepSecs 10 and step 100, x runs from 960 at index 0 to
    // 1000, the present, at index 4. Multiplying by a double keeps the product from overflowing an
    // int in a long run.
    if (formMode == DetailMode) {
        for (int j = 0; j < nPoints; ++j)
            x[size_t(j)] = double(stepSecs) * (j + step - nHist + 1);
        nowX = double(step) * stepSecs;
        now->setXValue(nowX);
    }
    // Recorded after the fetch. A repeated call for the same step returns at the top, which
    // matters in the detail view, where both this form and the detail form react to signalStep.
    last = step;
    now->setLabel(QwtText(QString::number(FormSupport::currentSample(system->dT).value, 'g', 3)));
    setTimeAxis();
    plot->replot();
}

// Depends on x and nowX, so slotUpdate calls it after moving both. If the bottom axis has a scale
// draw of another type, the cast gives null and just the scale division is set.
void SystemPlotForm::setTimeAxis()
{
    // In detail mode x counts seconds from step 0: the labels count from
    // the present's value.
    if (auto* draw = dynamic_cast<TimeScaleDraw*>(plot->axisScaleDraw(QwtPlot::xBottom)))
        draw->setNowPosition(nowX);
    plot->setAxisScaleDiv(QwtPlot::xBottom, TimeScaleDraw::division(x.front(), x.back(), stepSecs, nowX));
}

void SystemPlotForm::slotXGrid(bool on)
{
    xGrid = on;
    grid->enableX(on);
}

void SystemPlotForm::slotYGrid(bool on)
{
    yGrid = on;
    grid->enableY(on);
}

// The time axis is set again last, so that the scale draw in place after the switch learns the
// position of the present.
void SystemPlotForm::slotXAxis(bool on)
{
    xAxis = on;
    PlotFormKit::showTimeAxis(host, plot, on, QTime(0, 0), stepSecs);
    setTimeAxis();
}

// The plot takes ownership of a scale draw and deletes the one before it, so a new one is made on
// every switch. Turning the axis on also applies the current scale mode again.
void SystemPlotForm::slotYAxis(bool on)
{
    yAxis = on;
    if (on) {
        plot->setAxisScaleDraw(QwtPlot::yLeft, new QwtScaleDraw);
        slotAutoScale(autoscale);
    } else {
        plot->setAxisScaleDraw(QwtPlot::yLeft, new HiddenScaleDraw);
    }
    plot->enableAxis(QwtPlot::yLeft, on);
}

void SystemPlotForm::slotAutoScale(bool on)
{
    autoscale = on;
    if (on)
        plot->setAxisAutoScale(QwtPlot::yLeft);
    else
        plot->setAxisScale(QwtPlot::yLeft, 0.0, system ? system->GetPlotMax() : 1.0);
    // Qwt takes a changed scale into use at the next replot, so without this the curve would keep
    // its old scale until the next step.
    plot->replot();
}

void SystemPlotForm::slotReplot()
{
    // The operator changed "PlotMax=" in the detail view: the open plot
    // takes it at once.
    slotAutoScale(autoscale);
}

void SystemPlotForm::slotRemoveFromGroup()
{
    host.requestRemoval(QString::fromLatin1(system ? system->Name() : ""), KorvanGui::DtSystem);
}

void SystemPlotForm::slotExpandSystem()
{
    emit systemExpand();
}

void SystemPlotForm::slotShowGroup()
{
    PlotFormKit::showGroup(host, tools, popup);
}

bool SystemPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    if (formMode == GroupMode && watched == plot->canvas() && event->type() == QEvent::MouseButtonDblClick) {
        emit systemExpand();
        // The event ends here. Passed on, an unhandled double click would travel up to
        // mouseDoubleClickEvent and could emit systemExpand a second time.
        return true;
    }
    return systemPlotFormBase::eventFilter(watched, event);
}

void SystemPlotForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (formMode == GroupMode)
        emit systemExpand();
    else
        systemPlotFormBase::mouseDoubleClickEvent(event);
}

void SystemPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (formMode != GroupMode || !popup) {
        // An ignored event goes on to the parent widget; in the detail view that is
        // SystemDetailForm, whose handler opens this form's menu.
        event->ignore(); // the detail view's own menu
        return;
    }
    event->accept();
    popup->popup(QCursor::pos());
}

// ---- SystemPropertyForm

namespace {
constexpr bool No = false, Yes = true;
} // namespace

SystemPropertyForm::SystemPropertyForm(FormHost& host, Appl* system, QWidget* parent, const char* name,
                                       Qt::WindowFlags fl)
    : systemPropertyFormBase(parent, name, fl), host(host), system(system), remote(system && system->IsRemoteDisplay())
{
    using A = Appl;
    // One binder entry serves three paths: slotUpdate refreshes its field, slotUserChanged gates
    // it by user level, and slotValueChanged applies the edit that sent the signal.
    binders.insert(new StringFieldBinder<A>(text1LE, &A::SetText1, &A::GetText1, No, No, Yes, Yes));
    binders.insert(new StringFieldBinder<A>(text2LE, &A::SetText2, &A::GetText2, No, No, Yes, Yes));
    binders.insert(new IntFieldBinder<A>(debugNRLE, &A::SetDebugNR, &A::GetDebugNR, No, No, Yes, Yes,
                                         BinderMessage::notAnIntegerInRange()));
    binders.insert(new IntFieldBinder<A>(nmodlLE, &A::SetNmodl, &A::GetNmodl, No, No, No, Yes,
                                         BinderMessage::notAnIntegerInRange()));
    // Bound for its refresh and its gate; Return in it is not connected.
    binders.insert(new IntFieldBinder<A>(TErrLE, &A::SetTerr, &A::GetTerr, No, No, Yes, Yes,
                                         BinderMessage::notAnIntegerInRange()));

    const QPalette palette = readablePalette(text1LE, false);
    for (QLineEdit* e : {text1LE, text2LE})
        prepareText(e, palette);
    for (QLineEdit* e : {debugNRLE, TErrLE, nmodlLE})
        prepareNumeric(e, palette);
    for (QWidget* w : std::initializer_list<QWidget*>{currNLE, deltaTLE, nhistLE, npredLE, nstepLE, nxupdSB,
                                                      logOnLE, maxLogonLE})
        w->setPalette(palette);
    // The two switches only show: their labels stay black too.
    QPalette boxes = palette;
    boxes.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    boxes.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
    changeLogCB->setPalette(boxes);
    eventCB->setPalette(boxes);
    // This field has no binder. Its text is set at the end of this constructor and by slotPlotMax,
    // and slotUpdate leaves it alone, so a step does not overwrite a number being typed.
    plotMaxLE->installEventFilter(LineEditFilter::instance());
    // The designs drew the numeric fields for a few digits at a small font.
    const auto fitFor = [](QLineEdit* edit, const char* sample) {
        // Widths grow but never shrink. The maximum is raised first so that the new minimum fits
        // under it: a field designed for 30 to 40 pixels whose sample needs 85 ends with both
        // limits at 85.
        const int width = FormKit::lineEditSizeFor(edit, QLatin1String(sample)).width();
        edit->setMaximumWidth(std::max(edit->maximumWidth(), width));
        edit->setMinimumWidth(std::max(edit->minimumWidth(), width));
    };
    fitFor(deltaTLE, "1.23457e-05");
    fitFor(currNLE, "99999999");
    for (QLineEdit* e : {nhistLE, npredLE, nmodlLE, nstepLE, debugNRLE})
        fitFor(e, "100000");
    fitFor(TErrLE, "-86400");
    fitFor(plotMaxLE, "1.23457e+06");
    // Their boxes widen to hold them.
    for (QWidget* box : std::initializer_list<QWidget*>{infoGB, userInfoGB, configurationGB, divTL, masterDebugBG})
        box->setMaximumWidth(std::max(box->maximumWidth(), box->minimumSizeHint().width()));

    buildLockTable();

    if (remote)
        masterDebugPlotCB->hide();
    else
        remoteDebugBG->hide();
    if (system) {
        // The sizes, the highest log-on level and the plot maximum are read here once; slotUpdate
        // does not read them again.
        nhistLE->setText(QString::number(system->GetNhist()));
        npredLE->setText(QString::number(system->GetNpred()));
        changeLogCB->setChecked(system->IsChngLogOn());
        maxLogonLE->setText(levelName(system->GetMaxLogon()));
        plotMaxLE->setText(floatEntryText(system->GetPlotMax()));
        // Lowering the maximum can clamp the box's value and emit valueChanged, which must not
        // count as an operator's choice of history size.
        const QSignalBlocker quiet(histSizeSB);
        histSizeSB->setMaximum(system->GetNhist());
    }
    // The step argument is unused: the refresh reads the current state from the root.
    slotUpdate(0);
    // Gated from the start; the creator passes every later level.
    slotUserChanged(host.currentUserLevel());
}

// Compares the whole mask, not single bits, so a value that is none of the four levels, such as
// two of them combined, gives "NONE".
QString SystemPropertyForm::levelName(int mask)
{
    switch (mask) {
    case UserLevel::USER: return QStringLiteral("USER");
    case UserLevel::OPER: return QStringLiteral("OPER");
    case UserLevel::MNGR: return QStringLiteral("MNGR");
    case UserLevel::ROOT: return QStringLiteral("ROOT");
    default: return QStringLiteral("NONE");
    }
}

// Lays the groups out ten to a row, numbered from 1. The division and remainder by 10 must match
// slotGroupLockChanged, which turns row and column back into a bit: group 25 sits at row 2, column
// 4, and stands for bit 24.
void SystemPropertyForm::buildLockTable()
{
    const int groups = system ? std::max(system->GetNgrps(), 0) : 0;
    const unsigned lock = system ? unsigned(system->GetGrpLock()) : 0u;
    FormKit::Table* table = groupLockTable;
    table->clear();
    table->setRowCount(groups / 10 + 1);
    table->setColumnCount(groups >= 10 ? 10 : groups);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The cells only toggle; nothing in them is typed.
    table->setReadOnly(true);
    for (int n = 1; n <= groups; ++n) {
        auto* cell = new QTableWidgetItem(QString::number(n) + QLatin1Char(' '));
        // Group n has bit n - 1, so the shift stays within 0 to 31, and the unsigned 1 keeps the
        // shift to bit 31 well defined.
        if (n <= LockBits) {
            cell->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            cell->setCheckState(lock & (1u << (n - 1)) ? Qt::Checked : Qt::Unchecked);
        } else {
            cell->setFlags(Qt::ItemIsUserCheckable); // no bit of its own: disabled
            cell->setCheckState(Qt::Unchecked);
        }
        table->setItem((n - 1) / 10, (n - 1) % 10, cell);
    }
    // Every cell shows its box and number whole, without scroll bars: the
    // columns share at least the widest cell's width, the rows their height.
    const QAbstractItemView* view = table;
    // The size hints are public in QAbstractItemView but protected in QTableView, hence the
    // pointer to the base class.
    int width = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        width = std::max(width, view->sizeHintForColumn(c));
    int height = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        height += std::max(table->rowHeight(r), view->sizeHintForRow(r));
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame is drawn on both sides, so its width counts twice; without it the last column
    // would be cut, with no scroll bar to reach it.
    table->setMinimumWidth(width * table->columnCount() + 2 * table->frameWidth());
    table->setFixedHeight(height + 2 * table->frameWidth());
}

void SystemPropertyForm::slotUpdate(int)
{
    if (!system)
        return;
    binders.updateAll(system);
    currNLE->setText(QString::number(system->GetN()));
    deltaTLE->setText(QString::number(FormSupport::currentSample(system->dT).value, 'g', 6));
    {
        // Showing the value is no operator's change: it must not go back
        // to the main window (nor be clamped into the box's range there).
        const QSignalBlocker quiet(nxupdSB);
        nxupdSB->setValue(system->GetNxupd());
    }
    nstepLE->setText(QString::number(system->GetNsecs()));
    changeLogCB->setChecked(system->IsChngLogOn());
    eventCB->setChecked(system->IsEventOn());
    logOnLE->setText(levelName(system->GetLogOn()));

    const int master = system->GetDebugON();
    // Bit 1 is data change, 2 is plot and 4 is file: a value of 5 checks the first and the last.
    // slotMasterDebugClicked builds the number the same way, so the two must change together.
    masterDebugDataChangeCB->setChecked(master & 1);
    masterDebugPlotCB->setChecked(master & 2);
    masterDebugFileCB->setChecked(master & 4);
    if (remote) {
        // GetDebugOn and GetDebugON differ only in the case of the last letter: this one is the
        // remote display's own setting, the other the master's.
        const int own = system->GetDebugOn();
        remoteDebugDataChangeCB->setChecked(own & 1);
        remoteDebugPlotCB->setChecked(own & 2);
    }
}

void SystemPropertyForm::slotUserChanged(KorvanGui::UserLevel level)
{
    binders.setUserLevel(level);
    const bool root = level == KorvanGui::Root;
    nxupdSB->setEnabled(root);
    groupLockTable->setEnabled(root);
    // The master's debug switches are the system's debug settings like the
    // remote ones: Manager and Root only.
    XvrPropertyKit::gateForManager(
        level, {remoteDebugBG, masterDebugDataChangeCB, masterDebugPlotCB, masterDebugFileCB});
}

// Relies on sender(), so it works just as the slot of an edit's signal; a direct call finds no
// sender and does nothing.
void SystemPropertyForm::slotValueChanged()
{
    if (qobject_cast<QLineEdit*>(sender()))
        binders.applyFrom(sender(), system, host);
}

void SystemPropertyForm::slotPlotMax()
{
    bool ok = false;
    const double v = parseDouble(plotMaxLE->text(), 0.0, 0.0, &ok);
    // The root keeps the maximum as a float: a larger number would be
    // stored as infinity.
    if (!ok || std::fabs(v) > double(FLT_MAX) || !system) {
        // A number such as 1e39 is a valid double but lies above FLT_MAX, about 3.4e38, and is
        // rejected here like a text that is no number.
        BinderDetail::reject(host, plotMaxLE, QString::fromUtf8("Plottegrense må være flyttall"));
        return;
    }
    // The engine keeps the maximum above 0, where the plot's value axis
    // starts: a refusal shows its reason and the field the engine's value.
    const bool taken = sendEntry(host, [&] { system->SetPlotMax(float(v)); });
    BinderDetail::commit(plotMaxLE, Qt::AlignRight);
    if (!taken) {
        plotMaxLE->setText(floatEntryText(system->GetPlotMax()));
        return;
    }
    // Reached only when the engine took the value; in the detail view this makes the plot apply
    // the new maximum.
    emit propertyChanged();
}

void SystemPropertyForm::slotNxUpdate(int n)
{
    if (n <= 0)
        return;
    host.setNxUpdate(n);
}

void SystemPropertyForm::slotHistSize(int n)
{
    host.setHistSize(n);
}

// Rebuilds the number from the three boxes. In a remote display the plot box is hidden but still
// follows slotUpdate, so its bit is kept when another box is clicked.
void SystemPropertyForm::slotMasterDebugClicked()
{
    if (!system)
        return;
    const int bits = (masterDebugDataChangeCB->isChecked() ? 1 : 0) + (masterDebugPlotCB->isChecked() ? 2 : 0) +
                     (masterDebugFileCB->isChecked() ? 4 : 0);
    system->SetDebugON(bits);
    host.applyPlotDebug();
}

void SystemPropertyForm::slotRemoteDebugClicked()
{
    if (!system)
        return;
    const int bits = (remoteDebugDataChangeCB->isChecked() ? 1 : 0) + (remoteDebugPlotCB->isChecked() ? 2 : 0);
    system->SetDebugOn(bits);
    // Called after the new setting is stored, so that the host acts on the new value.
    host.applyPlotDebug();
}

void SystemPropertyForm::slotGroupLockChanged(int row, int column)
{
    const int k = row * 10 + column;
    const QTableWidgetItem* cell = groupLockTable->item(row, column);
    if (!system || !cell || column < 0 || column >= 10 || k < 0 || k >= LockBits ||
        !(cell->flags() & Qt::ItemIsEnabled))
        return;
    // Starts from the engine's present mask and changes one bit, so the other groups' locks
    // survive even if the table is out of date. Row 1, column 2 gives k 12, which is group 13 and
    // the value 4096.
    unsigned bits = unsigned(system->GetGrpLock());
    if (cell->checkState() == Qt::Checked)
        bits |= 1u << k;
    else
        bits &= ~(1u << k);
    system->SetGrpLock(int(bits));
}

// ---- SystemDetailForm

SystemDetailForm::SystemDetailForm(FormHost& host, Appl* system, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl), system(system)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    plot = new SystemPlotForm(host, system, SystemPlotForm::DetailMode, this);
    properties = new SystemPropertyForm(host, system, this);
    FormSupport::stackDetailView(this, plot, properties);
    if (system)
        connect(system, &Appl::signalStep, this, &SystemDetailForm::slotUpdate);
    // Carries an accepted plot maximum from the property form to the plot through
    // slotPropertyChanged.
    connect(properties, &SystemPropertyForm::propertyChanged, this, &SystemDetailForm::slotPropertyChanged);
}

// The plot is also connected to signalStep by its own constructor; the later of its two calls for
// a step returns at once.
void SystemDetailForm::slotUpdate(int step)
{
    properties->slotUpdate(step);
    plot->slotUpdate(step);
}

void SystemDetailForm::slotUserChanged(KorvanGui::UserLevel level)
{
    properties->slotUserChanged(level);
}

void SystemDetailForm::slotPropertyChanged()
{
    plot->slotReplot();
    emit propertyChanged();
}

// Receives the right click that the plot ignores in detail mode. The menu is null once
// slotShowGroup has run, hence the test.
void SystemDetailForm::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (QMenu* menu = plot->popupMenu())
        menu->popup(QCursor::pos());
}
