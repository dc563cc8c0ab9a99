/*
 * Lays out the detail view of one model element and passes changes between its forms. The
 * constructor builds both rows, leaving out a variable plot where the element has no fitting
 * variable, and then connects the signals. A change in the model plot or the property form
 * refreshes the other one and goes on to the window through propertyChanged. Both identification
 * slots first go through slotUpdateFirArx, which makes the data plots on demand, and end in
 * afterIdentification.
 */
#include "modeldetailform.h"

#include "cvrplotform.h"
#include "firarxplotform.h"
#include "modelplotform.h"
#include "modelpropertyform.h"
#include "pvr.h"
#include "stepmodl.h"
#include "xvr.h"
#include "xvrkindplots.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The Cv of an element: the variable of the link it hangs below.
Xvr* cvOf(StepModl* model)
{
    // A null model, a parent of another class and a variable that is not of kind Cvr all end in
    // null, so the caller has one result to test.
    auto* link = model ? dynamic_cast<Pvr*>(model->Parent()) : nullptr;
    Xvr* cv = link ? link->Variable() : nullptr;
    return cv && cv->IsKind(Kind::Cvr) ? cv : nullptr;
}

// The trend plot of an element's input: an Mvr's or a Dvr's; none for
// any other input.
XvrPlotForm* inputPlotFor(FormHost& host, Xvr* input, QWidget* parent)
{
    if (!input)
        return nullptr;
    if (input->IsKind(Kind::Mvr))
        return new MvrPlotForm(host, input, XvrPlotForm::GroupMode, parent, "inputPlot");
    if (input->IsKind(Kind::Dvr))
        return new DvrPlotForm(host, input, XvrPlotForm::GroupMode, parent, "inputPlot");
    return nullptr;
}

// The row gets a QHBoxLayout here, and slotUpdateFirArx relies on that when it casts the layout of
// row2 back.
QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

ModelDetailForm::ModelDetailForm(FormHost& host, StepModl* model, QWidget* parent, const char* name,
                                 Qt::WindowFlags flags)
    : QWidget(parent, flags), host(host), modl(model)
{
    setObjectName(QLatin1String(name ? name : "ModelDetailForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* row1 = new QWidget(this);
    row1->setObjectName(QStringLiteral("modelRow"));
    QHBoxLayout* first = rowLayout(row1);
    plot = new ModelPlotForm(host, model, 0, row1, "modelPlot");
    first->addWidget(plot, 1);
    xvrBox = new QWidget(row1);
    xvrBox->setObjectName(QStringLiteral("xvrBox"));
    xvrBox->setMinimumWidth(200);
    xvrBox->setMaximumWidth(400);
    auto* plots = new QVBoxLayout(xvrBox);
    plots->setContentsMargins(0, 0, 0, 0);
    // Added before the Cv's plot, so the input stands above it in the column.
    ivrPlot = inputPlotFor(host, model ? model->Ivr : nullptr, xvrBox);
    if (ivrPlot)
        plots->addWidget(ivrPlot);
    if (Xvr* cv = cvOf(model)) {
        cvrPlot = new CvrPlotForm(host, cv, XvrPlotForm::GroupMode, xvrBox, "cvPlot");
        plots->addWidget(cvrPlot);
    }
    first->addWidget(xvrBox);
    column->addWidget(row1, 1);

    row2 = new QWidget(this);
    row2->setObjectName(QStringLiteral("propertyRow"));
    QHBoxLayout* second = rowLayout(row2);
    property = new ModelPropertyForm(host, model, row2, "modelProperty");
    // The identification plots that join this row later take the room
    // that is left: the property form keeps the width its texts need.
    property->setSizePolicy(QSizePolicy::Minimum, property->sizePolicy().verticalPolicy());
    second->addWidget(property);
    column->addWidget(row2);

    // Connected once plot and property both exist, since the slots use them without a null test.
    connect(property, &ModelPropertyForm::propertyChanged, this, &ModelDetailForm::slotPropertyChanged);
    connect(property, &ModelPropertyForm::showXvrs, this, &ModelDetailForm::slotShowXvrs);
    connect(property, &ModelPropertyForm::updateFirArx, this, &ModelDetailForm::slotUpdateFirArx);
    connect(property, &ModelPropertyForm::createFIR, this, &ModelDetailForm::slotCreateFIR);
    connect(property, &ModelPropertyForm::createARX, this, &ModelDetailForm::slotCreateARX);
    connect(plot, &ModelPlotForm::modelChange, this, &ModelDetailForm::slotModelPlotChanged);
    plot->setFocus();
}

void ModelDetailForm::slotUserChanged(KorvanGui::UserLevel level)
{
    property->slotUserChanged(level);
}

void ModelDetailForm::slotPropertyChanged()
{
    plot->slotUpdate();
    emit propertyChanged();
}

void ModelDetailForm::slotModelPlotChanged()
{
    property->slotModelPlotChanged();
    emit propertyChanged();
}

void ModelDetailForm::slotShowXvrs(bool on)
{
    xvrBox->setVisible(on);
}

// Does nothing until the plots have been made; slotUpdateFirArx shows them whatever was asked here
// before.
void ModelDetailForm::slotShowFirArx(bool on)
{
    if (firArx)
        firArx->setVisible(on);
}

void ModelDetailForm::slotUpdateFirArx()
{
    // Made once and then reused. After this slot firArx is not null, which slotCreateFIR and
    // slotCreateARX depend on.
    if (!firArx) {
        firArx = new FirArxPlotForm(host, modl, row2, "firArxPlot");
        static_cast<QHBoxLayout*>(row2->layout())->addWidget(firArx, 1);
    }
    firArx->refreshData();
    firArx->show();
    // Either plot may be null. Two plots of 120 pixels take 240 of the box's 250 and leave 10 for
    // the layout's spacing.
    for (QWidget* w : {static_cast<QWidget*>(ivrPlot), static_cast<QWidget*>(cvrPlot)})
        if (w)
            w->setFixedHeight(VariablePlotHeight);
    xvrBox->setFixedHeight(VariableBoxHeight);
}

void ModelDetailForm::slotCreateFIR()
{
    slotUpdateFirArx();
    firArx->slotFIR();
    afterIdentification();
}

void ModelDetailForm::slotCreateARX()
{
    slotUpdateFirArx();
    firArx->slotARX();
    afterIdentification();
}

// The common end of both identification slots, called after slotFIR or slotARX has returned, so
// that the forms read the new candidate.
void ModelDetailForm::afterIdentification()
{
    plot->slotUpdate();
    // The property form refreshed before the identification ran: its C
    // length and the actions that need a candidate follow the new one, and
    // the group's model plots show it.
    property->slotModelPlotChanged();
    emit propertyChanged();
}

void ModelDetailForm::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a menu nothing pops up, but the event is still accepted and so does not travel on to
    // a parent widget.
    if (QMenu* menu = property->modelMenu())
        menu->popup(event->globalPos());
    event->accept();
}
