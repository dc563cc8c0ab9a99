// The properties of one step-response model element, the upper part of the
// model detail view: its texts, the lengths and texts of its active (A),
// backup (B) and candidate (C) responses, the transfer-function data the
// candidate is computed from, the identification settings and the
// system's model length ("Nmodl=").
//
// It owns the model commands: the "Model" menu it puts into the main
// window's menu bar (also the detail view's context menu) and the "model
// operations" tool bar it adds to the main window. Both leave the main
// window when the operator goes back to the group (slotShowGroup) or the
// form is destroyed.
//
// Access by user level (the detail view passes the level):
//   the texts and settings, "Nmodl=", the transfer-function fields,
//   "Save model", the three identifications, "Capture", "Append" (menu
//   items and buttons) and "Simulate C model"     Manager, Root
//   "Load model"                                    Root
//   copies and deletions of A, B and C              Manager, Root, with
//                                                   the source filled
//   "Apply calulated (C<->A)"                       Root, with C filled
//   "Group plot", "Show Cv/Mv of this model"        always
// Capturing and simulating rewrite the identification data and the
// scripts under "modeldoc", so they are model editing like the rest.
//
// The texts and settings go out as member updates (applied, logged and
// sent to the master); "Nmodl=" is stored directly in the system (1 to
// MaxModelLength; anything else is refused in the status bar).
#pragma once

#include "fieldbinder.h"
#include "korvangui.h"
#include "modelpropertyformbase.h"

#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <functional>

class ExprIvr;
class FVector;
class FormHost;
class QAction;
class QMenu;
class StepModl;

class ModelPropertyForm : public modelPropertyFormBase {
    Q_OBJECT
public:
    // host: the window the form is shown in (its tool bar and menu go
    // there).
    ModelPropertyForm(FormHost& host, StepModl* model, QWidget* parent = nullptr, const char* name = nullptr,
                      Qt::WindowFlags fl = Qt::WindowFlags());
    ~ModelPropertyForm() override;

    // The longest model the form lets the operator set: as many
    // coefficients as a configuration vector may hold.
    static constexpr int MaxModelLength = 1000000;

    // The "Model" popup; null after slotShowGroup.
    QMenu* modelMenu() const { return menu; }
    // The "model operations" tool bar in the main window; null after
    // slotShowGroup.
    QToolBar* toolBar() const { return tools; }
    // An action of the menu and tool bar by object name; null when none.
    QAction* action(const QString& name) const;
    // The tool bar's push buttons; null once the tool bar is gone.
    QPushButton* captureButton() const { return captureBtn; }
    QPushButton* extendButton() const { return extendBtn; }
    int userLevel() const { return level; }
    StepModl* stepModel() const { return model; }
    const BinderTable<StepModl>& binderTable() const { return binders; }

signals:
    void propertyChanged();
    void showXvrs(bool on);
    void updateFirArx();
    void createFIR();
    void createARX();

public slots:
    virtual void slotUserChanged(KorvanGui::UserLevel level);
    // The refresh after the candidate was drawn in the model plot.
    void slotModelPlotChanged();
    void slotSaveModel();
    void slotLoadModel();
    void slotBackupAmodl();
    void slotBackupCmodl();
    void slotEditAmodl();
    void slotEditBmodl();
    void slotDeleteBmodl();
    void slotDeleteCmodl();
    void slotApplyCmodl();
    void slotLastStep();
    void slotCaptureData();
    void slotExtendData();
    void slotFIR();
    void slotARX();
    void slotSimCmodel();
    void slotShowXvrs(bool on);
    void slotShowGroup();

protected slots:
    void slotValueChanged() override;
    void slotLag1() override;
    void slotLag2() override;
    void slotLead1() override;
    void slotNmodl() override;
    void slotDelay() override;
    void slotAmpl() override;

private:
    void buildCommands();
    // The vector texts and lengths, the enabling that follows them, the
    // model length and the transfer-function fields.
    void updateModelState();
    // Widens the text fields to their texts.
    void fitTextEdits();
    bool isManager() const { return level == KorvanGui::Manager || level == KorvanGui::Root; }
    bool isRoot() const { return level == KorvanGui::Root; }
    // The end of a command: refresh, propertyChanged().
    void changed();
    // A model command: runs op when the level is at least minLevel and the
    // source response (when given) is filled, then by default the refresh
    // and propertyChanged(). True when it ran.
    bool runCommand(int minLevel, FVector StepModl::*source, const std::function<void(StepModl&)>& op,
                    bool refresh = true);
    // A transfer-function field: its number (finite, no decimal comma);
    // ok false when there is none.
    static double tfValue(const QLineEdit* edit, bool* ok);
    // The end of a transfer-function field's Return.
    void tfDone(QLineEdit* edit);
    // A lag, lead or delay: sends the number, recomputes the candidate.
    void tfParameter(QLineEdit* edit, void (ExprIvr::*setter)(double));

    FormHost& host;
    StepModl* model;
    ExprIvr* tf = nullptr;
    BinderTable<StepModl> binders;
    QMenu* menu = nullptr;
    QPointer<QToolBar> tools;
    // In the tool bar, which deletes them with itself.
    QPointer<QPushButton> captureBtn;
    QPointer<QPushButton> extendBtn;
    int level = 0;
    // The actions the enabling reaches.
    QAction* backupA = nullptr;
    QAction* backupC = nullptr;
    QAction* editA = nullptr;
    QAction* editB = nullptr;
    QAction* deleteB = nullptr;
    QAction* deleteC = nullptr;
    QAction* applyC = nullptr;
    QAction* saveModel = nullptr;
    QAction* loadModel = nullptr;
    QAction* capture = nullptr;
    QAction* append = nullptr;
    QAction* lastStep = nullptr;
    QAction* fir = nullptr;
    QAction* arx = nullptr;
    QAction* sim = nullptr;
};
