// The tables the form-base tests run over. Each new form base adds its row
// to FormClasses() and one row per default slot to DefaultSlots().
#include "formtestkit.h"

#include "applplotformbase.h"
#include "applprioritytableformbase.h"
#include "applpropertyformbase.h"
#include "calcmodeltableformbase.h"
#include "freecellbase.h"
#include "mainformbase.h"
#include "messageviewbase.h"
#include "mpcapplpropertyformbase.h"
#include "passworddialogbase.h"
#include "statedialogbase.h"
#include "systempropertyformbase.h"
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
        // System, MPC and generic application property forms; application
        // panel, priority table and calculation-model table.
        {"systemPropertyFormBase", makeWidget<systemPropertyFormBase>, QSize(855, 601), 1},
        {"mpcApplPropertyFormBase", makeWidget<mpcApplPropertyFormBase>, QSize(756, 290), 0},
        {"applPropertyFormBase", makeWidget<applPropertyFormBase>, QSize(772, 348), 0},
        {"applPlotFormBase", makeWidget<applPlotFormBase>, QSize(560, 206), 0},
        {"applPriorityTableFormBase", makeWidget<applPriorityTableFormBase>, QSize(536, 383), 0},
        {"calcModelTableFormBase", makeWidget<calcModelTableFormBase>, QSize(424, 309), 0},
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
        // System, MPC and generic application property forms; application
        // panel, priority table and calculation-model table.
        {"systemPropertyFormBase", "slotAutoscale(bool)"},
        {"systemPropertyFormBase", "slotValueChanged()"},
        {"systemPropertyFormBase", "slotNModel()"},
        {"systemPropertyFormBase", "slotNxUpdate(int)"},
        {"systemPropertyFormBase", "slotPlotMax()"},
        {"systemPropertyFormBase", "slotDebugLevel()"},
        {"systemPropertyFormBase", "slotMasterDebugClicked()"},
        {"systemPropertyFormBase", "slotRemoteDebugClicked()"},
        {"systemPropertyFormBase", "slotGroupLockChanged(int,int)"},
        {"systemPropertyFormBase", "slotHistSize(int)"},
        {"mpcApplPropertyFormBase", "slotValueChanged()"},
        {"mpcApplPropertyFormBase", "slotOpenFlagChanged()"},
        {"applPropertyFormBase", "slotText1()"},
        {"applPropertyFormBase", "slotText2()"},
        {"applPropertyFormBase", "slotMasterSwitch()"},
        {"applPropertyFormBase", "slotPrbsGen()"},
        {"applPropertyFormBase", "slotPrbsTavg()"},
        {"applPropertyFormBase", "slotPrbsN0()"},
        {"applPlotFormBase", "slotChangeClicked()"},
        {"applPriorityTableFormBase", "slotReturnPressed(QListViewItem*)"},
        {"applPriorityTableFormBase", "slotcontextMenu(QListViewItem*,const QPoint&,int)"},
        {"calcModelTableFormBase", "slotReturnPressed(QListViewItem*)"},
        {"calcModelTableFormBase", "slotcontextMenu(QListViewItem*,const QPoint&,int)"},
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
        // System property form.
        {"systemPropertyFormBase", "slotAutoscale(bool)"},
    };
    return table;
}
