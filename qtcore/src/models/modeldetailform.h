// The detail view of one step-response model element, shown by the main
// window in place of the display group:
//
//   row 1  the model plot (the candidate drawable with the mouse) | the
//          trend plots of the element's input (Mvr or Dvr) and, below
//          it, of its Cv, in a column 200 to 400 pixels wide
//   row 2  the model property form | the identification data plots, made
//          on the first capture, extension, simulation or identification
//
// It relays between them: a change of the properties redraws the model
// plot, a candidate drawn in the model plot refreshes the property form,
// and both tell the main window through propertyChanged() (which redraws
// the model plots of the current group). The property form's "Generate
// model" commands come here, so that the slices' marks reach the use
// flags before the identification runs.
#pragma once

#include "korvangui.h"

#include <QWidget>

class FirArxPlotForm;
class FormHost;
class ModelPlotForm;
class ModelPropertyForm;
class QContextMenuEvent;
class StepModl;
class XvrPlotForm;

class ModelDetailForm : public QWidget {
    Q_OBJECT
public:
    // Heights the variable plots take once the identification plots show.
    static constexpr int VariablePlotHeight = 120;
    static constexpr int VariableBoxHeight = 250;

    // host: the window the view is shown in, handed on to its forms.
    ModelDetailForm(FormHost& host, StepModl* model, QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());

    StepModl* model() const { return modl; }
    ModelPlotForm* plotForm() const { return plot; }
    ModelPropertyForm* propertyForm() const { return property; }
    // Null until first needed.
    FirArxPlotForm* firArxForm() const { return firArx; }
    // The input's and the Cv's trend plots (null when the element has no
    // such variable) and the column holding them.
    XvrPlotForm* inputPlot() const { return ivrPlot; }
    XvrPlotForm* cvPlot() const { return cvrPlot; }
    QWidget* variableBox() const { return xvrBox; }
    QWidget* secondRow() const { return row2; }

signals:
    void propertyChanged();

public slots:
    void slotShowXvrs(bool on);
    void slotShowFirArx(bool on);
    // Makes the identification plots when there are none, redraws and
    // shows them, and gives the variable plots their smaller heights.
    void slotUpdateFirArx();
    void slotCreateFIR();
    void slotCreateARX();
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotPropertyChanged();
    void slotModelPlotChanged();

protected:
    // The property form's "Model" menu at the pointer.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The model plot, the property form and the main window told of the
    // new candidate.
    void afterIdentification();

    FormHost& host;
    StepModl* modl;
    ModelPlotForm* plot = nullptr;
    ModelPropertyForm* property = nullptr;
    FirArxPlotForm* firArx = nullptr;
    XvrPlotForm* ivrPlot = nullptr;
    XvrPlotForm* cvrPlot = nullptr;
    QWidget* xvrBox = nullptr;
    QWidget* row2 = nullptr;
};
