// The tables the form-base tests run over. Each new form base adds its row
// to FormClasses() and one row per default slot to DefaultSlots().
#include "formtestkit.h"

#include "freecellbase.h"
#include "mainformbase.h"
#include "messageviewbase.h"
#include "passworddialogbase.h"
#include "statedialogbase.h"
#include "vectordialogbase.h"

#include <cstring>

namespace {

template <class W>
QWidget* makeWidget(const char* name)
{
    return new W(nullptr, name, Qt::WindowFlags());
}

template <class D>
QWidget* makeDialog(const char* name)
{
    return new D(nullptr, name, false, Qt::WindowFlags());
}

}  // namespace

const std::vector<FormClass>& FormClasses()
{
    static const std::vector<FormClass> classes = {
        {"mainFormBase", makeWidget<mainFormBase>, QSize(600, 457), 9},
        {"messageViewBase", makeWidget<messageViewBase>, QSize(424, 306), 0},
        {"passwordDialogBase", makeDialog<passwordDialogBase>, QSize(201, 75), 0},
        {"freeCellBase", makeWidget<freeCellBase>, QSize(600, 483), 0},
        {"stateDialogBase", makeDialog<stateDialogBase>, QSize(196, 182), 0},
        {"vectorDialogBase", makeDialog<vectorDialogBase>, QSize(257, 316), 0},
    };
    return classes;
}

const FormClass* FindFormClass(const char* name)
{
    for (const FormClass& c : FormClasses())
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

const std::vector<DefaultSlot>& DefaultSlots()
{
    static const std::vector<DefaultSlot> table = {
        {"mainFormBase", "fileExit()"},
        {"mainFormBase", "fileNew()"},
        {"mainFormBase", "fileOpen()"},
        {"mainFormBase", "filePrint()"},
        {"mainFormBase", "fileSave()"},
        {"mainFormBase", "fileSaveAs()"},
        {"mainFormBase", "helpAbout()"},
        {"mainFormBase", "helpContents()"},
        {"mainFormBase", "helpIndex()"},
        {"mainFormBase", "slotLogonChanged(QAction*)"},
        {"mainFormBase", "slotRunChanged(QAction*)"},
        {"mainFormBase", "slotEventsChanged(QAction*)"},
        {"mainFormBase", "slotRunActivated()"},
        {"passwordDialogBase", "slotOk()"},
        {"vectorDialogBase", "slotSizeChanged(int)"},
    };
    return table;
}

const std::vector<DefaultSlot>& PublicSlots()
{
    static const std::vector<DefaultSlot> table = {
        {"mainFormBase", "fileExit()"},     {"mainFormBase", "fileNew()"},
        {"mainFormBase", "fileOpen()"},     {"mainFormBase", "filePrint()"},
        {"mainFormBase", "fileSave()"},     {"mainFormBase", "fileSaveAs()"},
        {"mainFormBase", "helpAbout()"},    {"mainFormBase", "helpContents()"},
        {"mainFormBase", "helpIndex()"},
    };
    return table;
}
