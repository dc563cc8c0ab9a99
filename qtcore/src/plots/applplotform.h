// The status strip of one application: its name, its desired and actual
// mode as one short text ("Act/TRK"), and lamps for the state of its first
// eight sub-application groups, a "Desired" row (every critical member in
// the mode the group needs) and a "Final" row (the group as the controller
// runs it). The change button opens the state dialog in which a user sets
// the desired mode ("DesMode=").
//
// Mode 1: an item of a display group (focus as one unit, a context menu,
// double click for the details). Mode 0: the head of an application's
// detail view, with a "Group plot" tool bar in the main window that
// returns to the group.
#pragma once

#include "applplotformbase.h"
#include "korvangui.h"

#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>

class BaseAppl;
class FormHost;
class QAction;

class ApplPlotForm : public applPlotFormBase {
    Q_OBJECT
public:
    // host: the window the form is shown in.
    ApplPlotForm(FormHost& host, BaseAppl* appl, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    ~ApplPlotForm() override;

    QMenu* popup() const { return popupMenu; }
    QAction* changeAction() const { return changeAct; }
    QToolBar* toolBar() const { return tools; }

    // The mode text of a desired mode and a status: "Act/TRK", ...; a
    // status outside -1..3 gives "STATE".
    static QString modeText(int desMode, int status);
    // The lamp colours, black, blue, green, yellow, red.
    enum Lamp { NoLamp = -1, Black, Blue, Green, Yellow, Red };
    static QColor lampColor(Lamp lamp);
    // The lamp of a row ("Desired" 0, "Final" 1) and group column 0..7 as
    // the last refresh set it.
    Lamp lampAt(int row, int column) const;

signals:
    void expandDialog(QString name, KorvanGui::DialogType type);

public slots:
    void slotUpdate(int n);
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotRemoveFromGroup();
    void slotExpandAppl();
    void slotShowGroup();

protected slots:
    void slotChangeClicked() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void showMode();
    void setLamp(int row, int column, Lamp lamp);
    QString applName() const;

    QPointer<QMenu> popupMenu;
    QAction* changeAct = nullptr;
    QPointer<QToolBar> tools;
    FormHost& host;
    BaseAppl* appl;
    int mode;
    QPixmap lamps[5];
    int generation = -1;
};
