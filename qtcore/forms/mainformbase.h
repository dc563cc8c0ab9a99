// Designed base of the main window: a status bar, the caption, the size
// and the file and help slots. Menus, tool bars, actions and the central
// widget belong to the derived main window (see formkit.h on
// setCentralWidget, which deletes the previous central widget).
#pragma once

#include "formbase.h"
#include "ui_mainformbase.h"

class QAction;

class mainFormBase
    : public FormKit::FormBase<mainFormBase, QMainWindow, Ui::mainFormBase> {
    Q_OBJECT
public:
    mainFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                 Qt::WindowFlags fl = Qt::WindowFlags());

public slots:
    virtual void fileExit();
    virtual void fileNew();
    virtual void fileOpen();
    virtual void filePrint();
    virtual void fileSave();
    virtual void fileSaveAs();
    virtual void helpAbout();
    virtual void helpContents();
    virtual void helpIndex();

protected slots:
    void languageChange() override;
    virtual void slotLogonChanged(QAction*);
    virtual void slotRunChanged(QAction*);
    virtual void slotEventsChanged(QAction*);
    virtual void slotRunActivated();

};
