#include "mainformbase.h"

#include "formkit.h"

#include <QEvent>
#include <QStatusBar>

mainFormBase::mainFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QMainWindow(parent, fl)
{
    // The window always has a status bar; asking for it creates it.
    (void)statusBar();
    FormKit::nameForm(this, name, staticMetaObject);
    languageChange();
    FormKit::resizeToDesign(this, QSize(600, 457));
}

mainFormBase::~mainFormBase() = default;

void mainFormBase::languageChange()
{
    setWindowTitle(tr("Korvan Qt demoversjon"));
    FormKit::clearTips(this);
}

void mainFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QMainWindow::changeEvent(e);
}

void mainFormBase::fileExit()
{
    FormKit::notImplemented(staticMetaObject, "fileExit()");
}

void mainFormBase::fileNew()
{
    FormKit::notImplemented(staticMetaObject, "fileNew()");
}

void mainFormBase::fileOpen()
{
    FormKit::notImplemented(staticMetaObject, "fileOpen()");
}

void mainFormBase::filePrint()
{
    FormKit::notImplemented(staticMetaObject, "filePrint()");
}

void mainFormBase::fileSave()
{
    FormKit::notImplemented(staticMetaObject, "fileSave()");
}

void mainFormBase::fileSaveAs()
{
    FormKit::notImplemented(staticMetaObject, "fileSaveAs()");
}

void mainFormBase::helpAbout()
{
    FormKit::notImplemented(staticMetaObject, "helpAbout()");
}

void mainFormBase::helpContents()
{
    FormKit::notImplemented(staticMetaObject, "helpContents()");
}

void mainFormBase::helpIndex()
{
    FormKit::notImplemented(staticMetaObject, "helpIndex()");
}

void mainFormBase::slotLogonChanged(QAction*)
{
    FormKit::notImplemented(staticMetaObject, "slotLogonChanged(QAction*)");
}

void mainFormBase::slotRunChanged(QAction*)
{
    FormKit::notImplemented(staticMetaObject, "slotRunChanged(QAction*)");
}

void mainFormBase::slotEventsChanged(QAction*)
{
    FormKit::notImplemented(staticMetaObject, "slotEventsChanged(QAction*)");
}

void mainFormBase::slotRunActivated()
{
    FormKit::notImplemented(staticMetaObject, "slotRunActivated()");
}
