/*
 * Shows a variable's plot above its property form and keeps the two in step with the engine and
 * with each other. The constructors at the end choose the pair of forms for each kind; place()
 * lays a pair out and connects it to signalStep. A changed property makes the plot draw again, and
 * for the controlled kinds a value changed in one form is passed to the other before valueChanged
 * goes out.
 */
#include "xvrdetailform.h"

#include "appl.h"
#include "cvr.h"
#include "cvrplotform.h"
#include "cvrpropertyform.h"
#include "dvr.h"
#include "dvrpropertyform.h"
#include "formsupport.h"
#include "mvr.h"
#include "mvrpropertyform.h"
#include "sampletvr.h"
#include "sampletvrpropertyform.h"
#include "svr.h"
#include "tvr.h"
#include "tvrpropertyform.h"
#include "xvrkindplots.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QVBoxLayout>
#include <qwt_plot.h>

// ---- XvrDetailForm

XvrDetailForm::XvrDetailForm(FormHost& host, Xvr* variable, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl), host(host), xvr(variable), generation(host.loadGeneration())
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
}

void XvrDetailForm::place(XvrPlotForm* plotForm, QWidget* propertyForm, bool first)
{
    // The flag sets the order of refresh in slotUpdate, not the layout: the plot is on top either
    // way.
    plot = plotForm;
    properties = propertyForm;
    propertiesFirst = first;
    // The plot takes the room the window gives; the property form keeps the
    // height its fields need, so that no row of it is cut.
    QSizePolicy fixedHeight = properties->sizePolicy();
    fixedHeight.setVerticalPolicy(QSizePolicy::Fixed);
    properties->setSizePolicy(fixedHeight);
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->addWidget(plot, 1);
    box->addWidget(properties, 0);
    if (Appl* root = host.system())
        connect(root, &Appl::signalStep, this, &XvrDetailForm::slotUpdate);
    // Key presses go to the plot at first, not to an edit field of the property form.
    plot->setFocus();
}

void XvrDetailForm::slotUpdate(int step)
{
    // After a reload the variable may be gone; the main window replaces
    // the view.
    if (host.loadGeneration() != generation)
        return;
    if (propertiesFirst)
        refreshProperties(step);
    plot->slotUpdate(step);
    if (!propertiesFirst)
        refreshProperties(step);
}

// Unlike slotUpdate, the order here is fixed: the property form first, then the plot.
void XvrDetailForm::slotUserChanged(KorvanGui::UserLevel level)
{
    levelProperties(level);
    plot->slotUserChanged(level);
}

void XvrDetailForm::slotPropertyChanged()
{
    plot->slotReplot();
    emit propertyChanged();
}

// A menu asked for from the keyboard has nothing to do with the mouse position, so it opens at the
// plot's top edge, 30 pixels in from the left.
QPoint XvrDetailForm::contextMenuPos(const QContextMenuEvent* event) const
{
    if (event->reason() == QContextMenuEvent::Mouse)
        return QCursor::pos();
    return plot->plot->mapToGlobal(QPoint(30, 0));
}

void XvrDetailForm::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The menu's "Group plot" may end this view: nothing follows the menu.
    FormSupport::execMenu(host, plot->popupMenu(), contextMenuPos(event));
}

// ---- ControlledDetailForm

void ControlledDetailForm::connectPlotValue()
{
    connect(plotForm(), &XvrPlotForm::valueChanged, this, &ControlledDetailForm::slotPlotValueChanged);
}

void ControlledDetailForm::slotUserChanged(KorvanGui::UserLevel level)
{
    XvrDetailForm::slotUserChanged(level);
    // Focus returns to the plot after a level change, whichever form held it before.
    plotForm()->setFocus();
}

// The property form's half of the exchange: the plot is brought up to date before listeners hear
// of the change. slotPlotValueChanged is the other half and rereads the fields instead.
void ControlledDetailForm::slotValueChanged()
{
    plotForm()->slotValueChanged();
    emit valueChanged();
}

void ControlledDetailForm::slotPlotValueChanged()
{
    reread();
    emit valueChanged();
}

// ---- The kinds

MvrDetailForm::MvrDetailForm(FormHost& host, Mvr* mvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : ControlledDetailForm(host, mvr, parent, name, fl), form(buildControlled<MvrPlotForm, MvrPropertyForm>(mvr, true))
{
}

CvrDetailForm::CvrDetailForm(FormHost& host, Cvr* cvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : ControlledDetailForm(host, cvr, parent, name, fl), form(buildControlled<CvrPlotForm, CvrPropertyForm>(cvr))
{
}

DvrDetailForm::DvrDetailForm(FormHost& host, Dvr* dvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : ControlledDetailForm(host, dvr, parent, name, fl)
{
    buildControlled<DvrPlotForm, DvrPropertyForm>(dvr);
}

TvrDetailForm::TvrDetailForm(FormHost& host, Tvr* tvr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : XvrDetailForm(host, tvr, parent, name, fl)
{
    // The cast passes the variable as the Xvr pointer that TvrPropertyForm's constructor takes.
    build<TvrPlotForm, TvrPropertyForm>(static_cast<Xvr*>(tvr));
}

SampleTvrDetailForm::SampleTvrDetailForm(FormHost& host, SampleTvr* lab, QWidget* parent, const char* name,
                                         Qt::WindowFlags fl)
    : XvrDetailForm(host, lab, parent, name, fl)
{
    // A lab sample is plotted like a trend variable; just its property form is its own.
    build<TvrPlotForm, SampleTvrPropertyForm>(lab);
}

EvrDetailForm::EvrDetailForm(FormHost& host, Evr* evr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : XvrDetailForm(host, evr, parent, name, fl)
{
    build<EvrPlotForm, EvrPropertyForm>(evr);
}

SvrDetailForm::SvrDetailForm(FormHost& host, Svr* svr, QWidget* parent, const char* name, Qt::WindowFlags fl)
    : XvrDetailForm(host, svr, parent, name, fl)
{
    build<SvrPlotForm, SvrPropertyForm>(static_cast<Xvr*>(svr));
}
