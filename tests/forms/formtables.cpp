// The tables the form-base tests run over. Each new form base adds its row
// to FormClasses() and one row per default slot to DefaultSlots().
#include "formtestkit.h"

#include "applplotformbase.h"
#include "applprioritytableformbase.h"
#include "applpropertyformbase.h"
#include "calcmodeltableformbase.h"
#include "cvrpropertyformbase.h"
#include "freecellbase.h"
#include "mainformbase.h"
#include "messageviewbase.h"
#include "mpcapplpropertyformbase.h"
#include "mvrpropertyformbase.h"
#include "passworddialogbase.h"
#include "statedialogbase.h"
#include "systempropertyformbase.h"
#include "vectordialogbase.h"
// Plot forms, curve removal, display-group, change and model forms.
#include "gridgroupdialogbase.h"
#include "groupsettingsdialogbase.h"
#include "modelmatrixdialogbase.h"
#include "modelplotformbase.h"
#include "modelpropertyformbase.h"
#include "multixvrcurvedialogbase.h"
#include "multixvrplotformbase.h"
#include "pvrplotformbase.h"
#include "systemplotformbase.h"
#include "xvrchangedialogbase.h"
#include "xvrplotformbase.h"
#include "xyplotformbase.h"
// Disturbance, estimated, lab-sample, two-way, trend and calculated-variable
// property forms.
#include "calcpvrpropertyformbase.h"
#include "dvrpropertyformbase.h"
#include "evrpropertyformbase.h"
#include "sampletvrpropertyformbase.h"
#include "svrpropertyformbase.h"
#include "tvrpropertyformbase.h"

#include <cstring>

namespace {

// Supplies the data that drives the form-base tests: how to build each base, how to build its bare
// design for comparison, and which slots it must declare. The small templates turn a class into
// functions returning QWidget*, so that bases with different constructors and different Qt classes
// fit in one table. FormClasses() stores those functions beside the class name, and
// FindFormClass() gets from a name back to its row. DefaultSlots() and PublicSlots() refer to a
// base by that same name, so the spelling has to agree across all three tables.
template <class W>
QWidget* makeWidget(const char* name)
{
    // No parent is given, so the caller owns the widget and has to delete it. The name is passed
    // on as it comes, null and empty included, because the naming test relies on the constructor
    // itself choosing the default object name.
    return new W(nullptr, name, Qt::WindowFlags());
}

// Counterpart of makeWidget() for bases whose constructor takes a bool between the name and the
// window flags. Which of the two a row uses follows from the constructor of the base, not from its
// name.
template <class D>
QWidget* makeDialog(const char* name)
{
    // As in makeWidget(), there is no parent and the caller becomes the owner. The result is
    // handed on as a QWidget*, which is enough to delete it correctly since QWidget has a virtual
    // destructor.
    return new D(nullptr, name, false, Qt::WindowFlags());
}

// The tree of a base's .ui file on a plain widget of the base's Qt class:
// Design is uic's class, Base the class its setupUi() takes.
template <class Design, class Base>
QWidget* designOf(void (Design::*)(Base*))
{
    // A plain Base and not the form base itself: anything the form base's constructor does after
    // setupUi(), such as enlarging the window, must not show up in the size the tests compare
    // against.
    auto* form = new Base;
    // The Design object is a temporary that dies at the end of this statement. That is fine
    // because it merely holds pointers to the widgets; the widgets themselves are children of form
    // and live as long as it does.
    Design().setupUi(form);
    // The caller owns the whole tree; deleting the returned widget deletes its children with it.
    // The implicit conversion requires Base to be QWidget or a class derived from it.
    return form;
}

// Gives the design of form base F without naming uic's class or the Qt class in the table. A row
// therefore repeats the same F in both templates, and a mismatch between them would compare a form
// with the design of another one.
template <class F>
QWidget* design()
{
    // The type of &F::setupUi names the class that declares the function, not F, when F inherits
    // it. That is how designOf() deduces Design, and it takes Base from the parameter. A base that
    // declared a setupUi() of its own would hide the inherited one and change what is deduced
    // here.
    return designOf(&F::setupUi);
}

}  // namespace

// One row per form base: class name, factory, design factory, and the position of languageChange()
// among the slots the class declares. The name must be the exact C++ class name, since the tests
// compare it with the meta-object's class name, the default object name and the translation
// context. It also becomes the suffix of the test name, so it may appear once only. The order of
// the rows affects nothing but the order in which the tests run.
const std::vector<FormClass>& FormClasses()
{
    // The last number counts the slots declared before languageChange(). In mainFormBase the nine
    // file and help slots come first, so it is 9 and slotLogonChanged() follows; in
    // systemPropertyFormBase only slotAutoscale() precedes it, so it is 1. With 0,
    // languageChange() is the first slot of the class. In this table the number equals the count
    // of rows the class has in PublicSlots(), so making a slot public usually means changing both.
    static const std::vector<FormClass> classes = {
        {"mainFormBase", makeWidget<mainFormBase>, design<mainFormBase>, 9},
        {"messageViewBase", makeWidget<messageViewBase>, design<messageViewBase>, 0},
        {"passwordDialogBase", makeDialog<passwordDialogBase>, design<passwordDialogBase>, 0},
        {"freeCellBase", makeWidget<freeCellBase>, design<freeCellBase>, 0},
        {"stateDialogBase", makeDialog<stateDialogBase>, design<stateDialogBase>, 0},
        {"vectorDialogBase", makeDialog<vectorDialogBase>, design<vectorDialogBase>, 0},
        // System, MPC and generic application property forms; application
        // panel, priority table and calculation-model table.
        {"systemPropertyFormBase", makeWidget<systemPropertyFormBase>, design<systemPropertyFormBase>, 1},
        {"mpcApplPropertyFormBase", makeWidget<mpcApplPropertyFormBase>, design<mpcApplPropertyFormBase>, 0},
        {"applPropertyFormBase", makeWidget<applPropertyFormBase>, design<applPropertyFormBase>, 0},
        {"applPlotFormBase", makeWidget<applPlotFormBase>, design<applPlotFormBase>, 0},
        {"applPriorityTableFormBase", makeWidget<applPriorityTableFormBase>, design<applPriorityTableFormBase>, 0},
        {"calcModelTableFormBase", makeWidget<calcModelTableFormBase>, design<calcModelTableFormBase>, 0},
        // Plot forms, curve removal, display-group, change and model forms.
        {"xvrPlotFormBase", makeWidget<xvrPlotFormBase>, design<xvrPlotFormBase>, 0},
        {"multiXvrPlotFormBase", makeWidget<multiXvrPlotFormBase>, design<multiXvrPlotFormBase>, 0},
        {"modelPlotFormBase", makeWidget<modelPlotFormBase>, design<modelPlotFormBase>, 0},
        {"pvrPlotFormBase", makeWidget<pvrPlotFormBase>, design<pvrPlotFormBase>, 0},
        {"xyPlotFormBase", makeWidget<xyPlotFormBase>, design<xyPlotFormBase>, 0},
        {"systemPlotFormBase", makeWidget<systemPlotFormBase>, design<systemPlotFormBase>, 0},
        {"multiXvrCurveDialogBase", makeDialog<multiXvrCurveDialogBase>, design<multiXvrCurveDialogBase>, 0},
        {"groupSettingsDialogBase", makeDialog<groupSettingsDialogBase>, design<groupSettingsDialogBase>, 0},
        {"gridGroupDialogBase", makeDialog<gridGroupDialogBase>, design<gridGroupDialogBase>, 0},
        {"xvrChangeDialogBase", makeDialog<xvrChangeDialogBase>, design<xvrChangeDialogBase>, 0},
        {"modelMatrixDialogBase", makeDialog<modelMatrixDialogBase>, design<modelMatrixDialogBase>, 0},
        {"modelPropertyFormBase", makeWidget<modelPropertyFormBase>, design<modelPropertyFormBase>, 0},
        // Controlled- and manipulated-variable property forms.
        {"cvrPropertyFormBase", makeWidget<cvrPropertyFormBase>, design<cvrPropertyFormBase>, 0},
        {"mvrPropertyFormBase", makeWidget<mvrPropertyFormBase>, design<mvrPropertyFormBase>, 0},
        // Disturbance, estimated, lab-sample, two-way, trend and
        // calculated-variable property forms.
        {"dvrPropertyFormBase", makeWidget<dvrPropertyFormBase>, design<dvrPropertyFormBase>, 0},
        {"evrPropertyFormBase", makeWidget<evrPropertyFormBase>, design<evrPropertyFormBase>, 0},
        {"sampleTvrPropertyFormBase", makeWidget<sampleTvrPropertyFormBase>, design<sampleTvrPropertyFormBase>, 0},
        {"svrPropertyFormBase", makeWidget<svrPropertyFormBase>, design<svrPropertyFormBase>, 0},
        {"tvrPropertyFormBase", makeWidget<tvrPropertyFormBase>, design<tvrPropertyFormBase>, 0},
        {"calcpvrPropertyFormBase", makeWidget<calcpvrPropertyFormBase>, design<calcpvrPropertyFormBase>, 0},
    };
    // Returned by reference to a static that is never modified, so row addresses stay valid for
    // the rest of the program. FindFormClass() depends on this when it hands out pointers into the
    // table.
    return classes;
}

// Looks up a row by a linear search over the names and returns the first match. The comparison is
// on the characters and respects case, so any string with the right text works, whichever literal
// it comes from. The name must not be null, because strcmp() reads it. The caller does not own the
// result.
const FormClass* FindFormClass(const char* name)
{
    // The loop variable has to be a reference: with a copy, &c would point to a local object that
    // is gone once the function returns.
    for (const FormClass& c : FormClasses())
        if (std::strcmp(c.name, name) == 0)
            return &c;
    // An unknown name is not an error here. Callers check for null and report the name themselves,
    // which is how a misspelt class in another table shows up as a test failure.
    return nullptr;
}

// Each row serves two tests. One collects the rows of a class, in table order, and compares them
// with the slots the class declares; the other calls the slot and expects the class name and this
// signature in its message. Rows of one class must therefore follow its declaration order, while
// the order of the classes among themselves does not matter. languageChange() has no row, because
// it is inserted at the index given in FormClasses().
const std::vector<DefaultSlot>& DefaultSlots()
{
    // The signature is compared letter by letter with the printed message, so spacing and case
    // count: slotAutoScale(bool) in cvrPropertyFormBase and slotAutoscale(bool) in
    // dvrPropertyFormBase are both meant as written. The ten rows of systemPropertyFormBase, with
    // languageChange() inserted at index 1, give eleven expected slots. A class without rows, such
    // as messageViewBase, is expected to declare languageChange() and no other slot.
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
        // Plot forms, curve removal, display-group, change and model forms.
        {"xvrPlotFormBase", "slotChangeClicked()"},
        {"multiXvrPlotFormBase", "slotChangeClicked()"},
        {"multiXvrCurveDialogBase", "slotOK()"},
        {"groupSettingsDialogBase", "slotOk()"},
        {"xvrChangeDialogBase", "slotOk()"},
        {"xvrChangeDialogBase", "slotHigh()"},
        {"xvrChangeDialogBase", "slotSpIv()"},
        {"xvrChangeDialogBase", "slotLow()"},
        {"xvrChangeDialogBase", "slotModeChanged()"},
        {"xvrChangeDialogBase", "slotCancel()"},
        {"modelMatrixDialogBase", "slotOk()"},
        {"modelMatrixDialogBase", "slotSelectAllCv()"},
        {"modelMatrixDialogBase", "slotClearAllCv()"},
        {"modelMatrixDialogBase", "slotSelectAllMv()"},
        {"modelMatrixDialogBase", "slotClearAllMv()"},
        {"modelMatrixDialogBase", "slotSelectAllDv()"},
        {"modelMatrixDialogBase", "slotClearAllDv()"},
        {"modelMatrixDialogBase", "slotSelectCurrCv()"},
        {"modelMatrixDialogBase", "slotClearCurrCv()"},
        {"modelMatrixDialogBase", "slotClearCurrMv()"},
        {"modelMatrixDialogBase", "slotClearCurrDv()"},
        {"modelMatrixDialogBase", "slotSelectCurrMv()"},
        {"modelMatrixDialogBase", "slotSelectCurrDv()"},
        {"modelMatrixDialogBase", "slotCvUp()"},
        {"modelMatrixDialogBase", "slotCvDown()"},
        {"modelMatrixDialogBase", "slotMvUp()"},
        {"modelMatrixDialogBase", "slotMvDown()"},
        {"modelMatrixDialogBase", "slotDvUp()"},
        {"modelMatrixDialogBase", "slotDvDown()"},
        {"modelPropertyFormBase", "slotValueChanged()"},
        {"modelPropertyFormBase", "slotLag1()"},
        {"modelPropertyFormBase", "slotLag2()"},
        {"modelPropertyFormBase", "slotLead1()"},
        {"modelPropertyFormBase", "slotNmodl()"},
        {"modelPropertyFormBase", "slotDelay()"},
        {"modelPropertyFormBase", "slotAmpl()"},
        // Controlled- and manipulated-variable property forms.
        {"cvrPropertyFormBase", "slotLowReturnPressed()"},
        {"cvrPropertyFormBase", "slotLowClicked()"},
        {"cvrPropertyFormBase", "slotSetpointClicked()"},
        {"cvrPropertyFormBase", "slotHighReturnPressed()"},
        {"cvrPropertyFormBase", "slotSetpointReturnPressed()"},
        {"cvrPropertyFormBase", "slotHighClicked()"},
        {"cvrPropertyFormBase", "slotTabPageChanged()"},
        {"cvrPropertyFormBase", "slotPlotMin()"},
        {"cvrPropertyFormBase", "slotPlotMax()"},
        {"cvrPropertyFormBase", "slotAutoScale(bool)"},
        {"cvrPropertyFormBase", "slotNfix(int)"},
        {"cvrPropertyFormBase", "slotValueChanged()"},
        {"cvrPropertyFormBase", "slotPropertyValueChanged()"},
        {"cvrPropertyFormBase", "slotPlotSpan()"},
        {"cvrPropertyFormBase", "slotRelxParamClicked()"},
        {"cvrPropertyFormBase", "slotKeepTargetsClicked()"},
        {"cvrPropertyFormBase", "slotEvalPntClicked()"},
        {"mvrPropertyFormBase", "slotLowReturnPressed()"},
        {"mvrPropertyFormBase", "slotLowClicked()"},
        {"mvrPropertyFormBase", "slotPlotMin()"},
        {"mvrPropertyFormBase", "slotPlotMax()"},
        {"mvrPropertyFormBase", "slotHighReturnPressed()"},
        {"mvrPropertyFormBase", "slotIvReturnPressed()"},
        {"mvrPropertyFormBase", "slotHighClicked()"},
        {"mvrPropertyFormBase", "slotAutoScale(bool)"},
        {"mvrPropertyFormBase", "slotTabPageChanged()"},
        {"mvrPropertyFormBase", "slotNfix(int)"},
        {"mvrPropertyFormBase", "slotValueChanged()"},
        {"mvrPropertyFormBase", "slotIvClicked()"},
        {"mvrPropertyFormBase", "slotDeasClicked()"},
        {"mvrPropertyFormBase", "slotDeas()"},
        {"mvrPropertyFormBase", "slotPlotSpan()"},
        {"mvrPropertyFormBase", "slotPrbsActive()"},
        {"mvrPropertyFormBase", "slotBlockingClicked()"},
        // Disturbance, estimated, lab-sample, two-way, trend and
        // calculated-variable property forms.
        {"dvrPropertyFormBase", "slotPlotMin()"},
        {"dvrPropertyFormBase", "slotNfix(int)"},
        {"dvrPropertyFormBase", "slotAutoscale(bool)"},
        {"dvrPropertyFormBase", "slotDeas()"},
        {"dvrPropertyFormBase", "slotValueChanged()"},
        {"dvrPropertyFormBase", "slotPlotMax()"},
        {"dvrPropertyFormBase", "slotDeasClicked()"},
        {"dvrPropertyFormBase", "slotPlotSpan()"},
        {"evrPropertyFormBase", "slotText1()"},
        {"evrPropertyFormBase", "slotText2()"},
        {"evrPropertyFormBase", "slotUnit()"},
        {"evrPropertyFormBase", "slotPlotMin()"},
        {"evrPropertyFormBase", "slotPlotMax()"},
        {"evrPropertyFormBase", "slotNfix(int)"},
        {"evrPropertyFormBase", "slotAutoscale(bool)"},
        {"evrPropertyFormBase", "slotUserInput()"},
        {"evrPropertyFormBase", "slotUserMeas()"},
        {"evrPropertyFormBase", "slotPlotSpan()"},
        {"evrPropertyFormBase", "slotMinInput()"},
        {"evrPropertyFormBase", "slotMaxInput()"},
        {"sampleTvrPropertyFormBase", "slotText1()"},
        {"sampleTvrPropertyFormBase", "slotText2()"},
        {"sampleTvrPropertyFormBase", "slotUnit()"},
        {"sampleTvrPropertyFormBase", "slotPlotMin()"},
        {"sampleTvrPropertyFormBase", "slotPlotMax()"},
        {"sampleTvrPropertyFormBase", "slotNfix(int)"},
        {"sampleTvrPropertyFormBase", "slotAutoscale(bool)"},
        {"sampleTvrPropertyFormBase", "slotPlotSpan()"},
        {"sampleTvrPropertyFormBase", "slotManualSample()"},
        {"sampleTvrPropertyFormBase", "slotValueChanged()"},
        {"svrPropertyFormBase", "slotText1()"},
        {"svrPropertyFormBase", "slotText2()"},
        {"svrPropertyFormBase", "slotUnit()"},
        {"svrPropertyFormBase", "slotPlotMin()"},
        {"svrPropertyFormBase", "slotPlotMax()"},
        {"svrPropertyFormBase", "slotNfix(int)"},
        {"svrPropertyFormBase", "slotAutoscale(bool)"},
        {"svrPropertyFormBase", "slotPlotSpan()"},
        {"tvrPropertyFormBase", "slotText1()"},
        {"tvrPropertyFormBase", "slotText2()"},
        {"tvrPropertyFormBase", "slotUnit()"},
        {"tvrPropertyFormBase", "slotPlotMin()"},
        {"tvrPropertyFormBase", "slotPlotMax()"},
        {"tvrPropertyFormBase", "slotNfix(int)"},
        {"tvrPropertyFormBase", "slotAutoscale(bool)"},
        {"tvrPropertyFormBase", "slotPlotSpan()"},
        {"calcpvrPropertyFormBase", "slotText1()"},
        {"calcpvrPropertyFormBase", "slotText2()"},
        {"calcpvrPropertyFormBase", "slotAlg()"},
    };
    // The same static table is returned on each call, so the test suite can be instantiated from
    // it and the slot-order test can scan it again for every form without rebuilding it.
    return table;
}

// Names the slots that must be public; any other method a form base declares is expected to be
// protected. The check works both ways: a public slot missing here fails, and so does a listed
// slot that is protected. A row here adds to the one in DefaultSlots() and does not replace it,
// since the order and message tests never read this table.
const std::vector<DefaultSlot>& PublicSlots()
{
    // Rows are matched by class and by the slot name up to the opening bracket, so their order is
    // free and the parameters are not compared. The bracket keeps fileSave() from matching the row
    // of fileSaveAs(). Overloads sharing a name would also share one access level.
    static const std::vector<DefaultSlot> table = {
        {"mainFormBase", "fileExit()"},     {"mainFormBase", "fileNew()"},
        {"mainFormBase", "fileOpen()"},     {"mainFormBase", "filePrint()"},
        {"mainFormBase", "fileSave()"},     {"mainFormBase", "fileSaveAs()"},
        {"mainFormBase", "helpAbout()"},    {"mainFormBase", "helpContents()"},
        {"mainFormBase", "helpIndex()"},
        // System property form.
        {"systemPropertyFormBase", "slotAutoscale(bool)"},
    };
    // Classes absent from this table have no public slots of their own. That holds for most bases,
    // including cvrPropertyFormBase, whose slotAutoScale(bool) is expected to be protected
    // although the similar slot of systemPropertyFormBase is public.
    return table;
}
