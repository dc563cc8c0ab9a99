/*
 * Creates the main window's fixed parts in its constructor, then leaves the file, help and other
 * action slots to derived windows. The bodies here only pass their own signature to
 * notImplemented(). No signal is connected in this code, so a slot runs only when a derived window
 * or other code connects or calls it.
 */
#include "mainformbase.h"

mainFormBase::mainFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    // The window always has a status bar; asking for it creates it.
    (void)statusBar();
    build(name);
    finish();
}

void mainFormBase::languageChange()
{
    retranslate();
}

void mainFormBase::fileExit()
{
    notImplemented("fileExit()");
}

void mainFormBase::fileNew()
{
    notImplemented("fileNew()");
}

void mainFormBase::fileOpen()
{
    notImplemented("fileOpen()");
}

void mainFormBase::filePrint()
{
    notImplemented("filePrint()");
}

void mainFormBase::fileSave()
{
    notImplemented("fileSave()");
}

void mainFormBase::fileSaveAs()
{
    notImplemented("fileSaveAs()");
}

void mainFormBase::helpAbout()
{
    notImplemented("helpAbout()");
}

void mainFormBase::helpContents()
{
    notImplemented("helpContents()");
}

void mainFormBase::helpIndex()
{
    notImplemented("helpIndex()");
}

void mainFormBase::slotLogonChanged(QAction*)
{
    notImplemented("slotLogonChanged(QAction*)");
}

// The signature is plain text, so a renamed slot or changed parameter has to be altered here by
// hand.
void mainFormBase::slotRunChanged(QAction*)
{
    notImplemented("slotRunChanged(QAction*)");
}

void mainFormBase::slotEventsChanged(QAction*)
{
    notImplemented("slotEventsChanged(QAction*)");
}

void mainFormBase::slotRunActivated()
{
    notImplemented("slotRunActivated()");
}
