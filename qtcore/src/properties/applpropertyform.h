// The property forms of an application and its detail views.
//
// MPCApplPropertyForm: the settings of a VmpcAppl through field binders:
// texts, master switch and "FailMax=" at Manager and Root, the solver
// settings at Root only, and a second page for nonlinear physical models
// (disabled for a transfer-function model). ApplPropertyForm: texts and
// master switch of a DmmyAppl or PrbsAppl, and a PrbsAppl's test-signal
// generator at Root. The detail views put the application's status strip
// (detail mode) above the matching property form.
//
// "Nstart=" is stored directly in the application (no member update, no
// change-log line), as the engine's setter does.
#pragma once

#include "applpropertyformbase.h"
#include "fieldbinder.h"
#include "korvangui.h"
#include "mpcapplpropertyformbase.h"

#include <QWidget>
#include <functional>

class ApplPlotForm;
class BaseAppl;
class FormHost;
class PrbsAppl;
class QIntValidator;
class VmpcAppl;

class MPCApplPropertyForm : public mpcApplPropertyFormBase {
    Q_OBJECT
public:
    MPCApplPropertyForm(FormHost& host, VmpcAppl* appl, QWidget* parent = nullptr, const char* name = nullptr);

    bool hasPhysicalModel() const { return physical; }
    const BinderTable<VmpcAppl>& binderTable() const { return binders; }

public slots:
    void slotUpdate(int n);
    void slotUserChanged(KorvanGui::UserLevel level);

protected slots:
    void slotValueChanged() override;
    void slotOpenFlagChanged() override;

private:
    FormHost& host;
    VmpcAppl* appl;
    bool physical = false;
    BinderTable<VmpcAppl> binders;
};

class ApplPropertyForm : public applPropertyFormBase {
    Q_OBJECT
public:
    ApplPropertyForm(FormHost& host, BaseAppl* appl, QWidget* parent = nullptr, const char* name = nullptr);

public slots:
    void slotUpdate(int n);
    void slotUserChanged(KorvanGui::UserLevel level);

protected slots:
    void slotText1() override;
    void slotText2() override;
    void slotMasterSwitch() override;
    void slotPrbsGen() override;
    void slotPrbsTavg() override;
    void slotPrbsN0() override;

private:
    void sendText(QLineEdit* edit, bool first);
    // Reads a PRBS field as a decimal integer; true when it converts.
    bool readPrbsField(QLineEdit* edit, int* value);

    FormHost& host;
    BaseAppl* appl;
    PrbsAppl* prbs = nullptr;
    QIntValidator* validator = nullptr;
};

// A detail view: the status strip over a property form, refreshed by every
// engine step. A context menu anywhere opens the strip's "Group plot" menu.
class ApplDetailFormBase : public QWidget {
    Q_OBJECT
public:
    ApplPlotForm* strip() const { return plot; }

public slots:
    // The strip, then the property form.
    void slotUpdate(int n);
    // The property form, then the strip.
    void slotUserChanged(KorvanGui::UserLevel level);

protected:
    // host: the window the view is shown in, handed on to both forms.
    ApplDetailFormBase(FormHost& host, BaseAppl* appl, QWidget* parent, const char* name, Qt::WindowFlags fl);
    // Adds the property form below the strip and connects the steps.
    template <class Form>
    void addProperties(Form* form)
    {
        updateForm = [form](int n) { form->slotUpdate(n); };
        levelForm = [form](KorvanGui::UserLevel level) { form->slotUserChanged(level); };
        placeProperties(form);
    }
    void contextMenuEvent(QContextMenuEvent* event) override;

    FormHost& host;
    ApplPlotForm* plot;

private:
    void placeProperties(QWidget* form);

    std::function<void(int)> updateForm;
    std::function<void(KorvanGui::UserLevel)> levelForm;
};

class MPCApplDetailForm : public ApplDetailFormBase {
    Q_OBJECT
public:
    MPCApplDetailForm(FormHost& host, VmpcAppl* appl, QWidget* parent = nullptr, const char* name = nullptr,
                      Qt::WindowFlags fl = Qt::WindowFlags());
    MPCApplPropertyForm* propertyForm() const { return properties; }

private:
    MPCApplPropertyForm* properties;
};

class ApplDetailForm : public ApplDetailFormBase {
    Q_OBJECT
public:
    ApplDetailForm(FormHost& host, BaseAppl* appl, QWidget* parent = nullptr, const char* name = nullptr,
                   Qt::WindowFlags fl = Qt::WindowFlags());
    ApplPropertyForm* propertyForm() const { return properties; }

private:
    ApplPropertyForm* properties;
};
