// The detail view of one variable, which the main window shows in place of
// the display group: the kind's trend plot (detail mode) over its property
// form. The view relays the engine step and the user level to both, keeps
// them in step when one of them changes the variable, passes the changes on
// to whoever opened it and gives the plot's context menu to the whole view.
//
//   kind       plot          property form            refresh order    value relays
//   Mvr        MvrPlotForm   MvrPropertyForm          property, plot   yes
//   Cvr        CvrPlotForm   CvrPropertyForm          plot, property   yes
//   Dvr        DvrPlotForm   DvrPropertyForm          plot, property   yes
//   Tvr        TvrPlotForm   TvrPropertyForm          plot, property   no
//   SampleTvr  TvrPlotForm   SampleTvrPropertyForm    plot, property   no
//   Evr        EvrPlotForm   EvrPropertyForm          plot, property   no
//   Svr        SvrPlotForm   SvrPropertyForm          plot, property   no
//
// The kinds with value relays (ControlledDetailForm) emit valueChanged()
// when either form changed a limit, set point or manual value, and give
// the keyboard focus back to the plot after a user-level change; the others
// only ever emit propertyChanged().
#pragma once

#include "korvangui.h"

#include <QWidget>

#include <functional>

class Cvr;
class Dvr;
class Evr;
class FormHost;
class Mvr;
class SampleTvr;
class Svr;
class Tvr;
class Xvr;
class XvrPlotForm;
class QContextMenuEvent;

class XvrDetailForm : public QWidget {
    Q_OBJECT
public:
    Xvr* variable() const { return xvr; }
    XvrPlotForm* plotForm() const { return plot; }
    QWidget* propertyForm() const { return properties; }
    // Where a context menu of the view opens: for a keyboard request 30
    // pixels right of the plot's top-left corner, else at the pointer.
    QPoint contextMenuPos(const QContextMenuEvent* event) const;

signals:
    void propertyChanged();
    void valueChanged();

public slots:
    // Both forms with the step, in the kind's order.
    virtual void slotUpdate(int step);
    // The property form, then the plot.
    virtual void slotUserChanged(KorvanGui::UserLevel level);
    // The property form changed texts or plot settings: the plot redraws.
    void slotPropertyChanged();

protected:
    // host: the window the view is shown in, handed on to both forms.
    XvrDetailForm(FormHost& host, Xvr* xvr, QWidget* parent, const char* name, Qt::WindowFlags fl);

    // Places the kind's plot over its property form, follows the engine's
    // steps and relays the property form's propertyChanged(); the focus goes
    // to the plot.
    template <class Plot, class Properties, class V>
    Properties* build(V* v, bool propertiesFirst = false)
    {
        auto* p = new Plot(host, v, 0, this);
        auto* f = new Properties(host, v, this);
        refreshProperties = [f](int step) { f->slotUpdate(step); };
        levelProperties = [f](KorvanGui::UserLevel level) { f->slotUserChanged(level); };
        connect(f, &Properties::propertyChanged, this, &XvrDetailForm::slotPropertyChanged);
        place(p, f, propertiesFirst);
        return f;
    }

    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void place(XvrPlotForm* plotForm, QWidget* propertyForm, bool propertiesFirst);

    FormHost& host;
    Xvr* xvr;
    int generation;
    QWidget* properties = nullptr;
    XvrPlotForm* plot = nullptr;
    bool propertiesFirst = false;
    std::function<void(int)> refreshProperties;
    std::function<void(KorvanGui::UserLevel)> levelProperties;
};

// The kinds whose forms change limits, set points or manual values.
class ControlledDetailForm : public XvrDetailForm {
    Q_OBJECT
public slots:
    // Then the focus goes back to the plot.
    void slotUserChanged(KorvanGui::UserLevel level) override;
    // The property form changed a value: the plot re-reads it.
    void slotValueChanged();
    // The plot changed a value (a dragged limit, a change dialog): the
    // property form re-reads its limit and set-point edits.
    void slotPlotValueChanged();

protected:
    using XvrDetailForm::XvrDetailForm;

    // build() and the two value relays.
    template <class Plot, class Properties, class V>
    Properties* buildControlled(V* v, bool propertiesFirst = false)
    {
        Properties* f = build<Plot, Properties>(v, propertiesFirst);
        reread = [f] { f->slotControlValueChanged(); };
        connect(f, &Properties::valueChanged, this, &ControlledDetailForm::slotValueChanged);
        connectPlotValue();
        return f;
    }

private:
    void connectPlotValue();

    std::function<void()> reread;
};

class MvrPropertyForm;
class CvrPropertyForm;
class DvrPropertyForm;

class MvrDetailForm : public ControlledDetailForm {
    Q_OBJECT
public:
    MvrDetailForm(FormHost& host, Mvr* mvr, QWidget* parent = nullptr, const char* name = nullptr,
                  Qt::WindowFlags fl = Qt::WindowFlags());
    MvrPropertyForm* mvrProperties() const { return form; }

private:
    MvrPropertyForm* form;
};

class CvrDetailForm : public ControlledDetailForm {
    Q_OBJECT
public:
    CvrDetailForm(FormHost& host, Cvr* cvr, QWidget* parent = nullptr, const char* name = nullptr,
                  Qt::WindowFlags fl = Qt::WindowFlags());
    CvrPropertyForm* cvrProperties() const { return form; }

private:
    CvrPropertyForm* form;
};

class DvrDetailForm : public ControlledDetailForm {
    Q_OBJECT
public:
    DvrDetailForm(FormHost& host, Dvr* dvr, QWidget* parent = nullptr, const char* name = nullptr,
                  Qt::WindowFlags fl = Qt::WindowFlags());
};

class TvrDetailForm : public XvrDetailForm {
    Q_OBJECT
public:
    TvrDetailForm(FormHost& host, Tvr* tvr, QWidget* parent = nullptr, const char* name = nullptr,
                  Qt::WindowFlags fl = Qt::WindowFlags());
};

// Shown with the trend plot of a Tvr: a lab sample has no plot of its own.
class SampleTvrDetailForm : public XvrDetailForm {
    Q_OBJECT
public:
    SampleTvrDetailForm(FormHost& host, SampleTvr* lab, QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());
};

class EvrDetailForm : public XvrDetailForm {
    Q_OBJECT
public:
    EvrDetailForm(FormHost& host, Evr* evr, QWidget* parent = nullptr, const char* name = nullptr,
                  Qt::WindowFlags fl = Qt::WindowFlags());
};

class SvrDetailForm : public XvrDetailForm {
    Q_OBJECT
public:
    SvrDetailForm(FormHost& host, Svr* svr, QWidget* parent = nullptr, const char* name = nullptr,
                  Qt::WindowFlags fl = Qt::WindowFlags());
};
