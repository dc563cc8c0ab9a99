// The example column as an operator runs it, offscreen: start, log on,
// open a group, change a limit through a plot's change dialog, step, look
// at the model and a calculated variable in their detail views, save and
// exit. Its pictures are group.png and detailview.png.
#include "baseappl.h"
#include "calcforms.h"
#include "groupitems.h"
#include "layoutplot.h"
#include "modeldetailform.h"
#include "modelplotform.h"
#include "mvr.h"
#include "pictures.h"
#include "scopedclock.h"
#include "windowfixture.h"
#include "xvrchangedialog.h"
#include "xvrdetailform.h"
#include "xvrplotform.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// The window with its questions answered in code: exit is confirmed at once and the exit code is
// only recorded, so the test goes on after slotExit and can look at it.
class ExampleForm : public MainForm {
public:
    bool confirmExit() override { return true; }
    void endProcess(int code) override { exitCodes.push_back(code); }
    // Answers with the two lists the test has filled in beforehand and returns true. The
    // application passed in plays no part.
    bool askModelMatrix(BaseAppl*, QStringList* cvrs, QStringList* inputs) override
    {
        *cvrs = matrixCvrs;
        *inputs = matrixInputs;
        return true;
    }
    std::vector<int> exitCodes;
    QStringList matrixCvrs, matrixInputs;
};

// Finds the plot form of one variable by exact name among the frame's direct children, not deeper
// ones. Forms without a variable are passed over, and null comes back when none matches.
template <class T>
T* FormOf(QFrame* frame, const char* variable)
{
    for (T* f : frame->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly))
        if (f->variable() && qstrcmp(f->variable()->RawName(), variable) == 0)
            return f;
    return nullptr;
}

class ExampleRun : public LoadedWindow {
protected:
    ScopedClock clock;
    // The assertion leaves only this helper: a picture that cannot be saved fails the test, but
    // its later steps still run.
    void Picture(QWidget& w, const char* file)
    {
        ASSERT_TRUE(Pictures::save(w.grab(), QLatin1String(file)));
    }
};

TEST_F(ExampleRun, StartLogOnOpenChangeStepSaveExit)
{
    CopyExampleFiles(dir);
    ExampleForm form;
    form.resize(1280, 900);
    // The text added at the end brings a second application with the calculated variable spread,
    // which is opened in its detail view further down.
    LoadFile(form, "mpc_column.cfg",
             ReadTextFile(TestDataPath("../../examples/mpc_column.cfg")) +
                 "\nDmmyAppl: checks\nNhist= 20\nCalcModl: calc\nCalcPvr: spread Alg= \"2\" Text1= \"Composition spread\"\n");
    Appl* sys = Systems[0].root;
    ASSERT_EQ(form.groupList().size(), 3u);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("mpccolumn - Column"));

    // Log on as operator (the example has no passwords).
    form.slotLogonChanged(KorvanGui::Operator);
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Operator);

    // The process group, then back to the column.
    form.slotDisplayGroupActivated(form.groupList()[1]->menuId());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("mpccolumn - Process"));
    form.slotDisplayGroupActivated(form.groupList()[0]->menuId());
    // Taken once the column group is back on show. The detail view steps below reuse this pointer,
    // and returning from them must bring the same frame back.
    QFrame* frame = form.groupFrameObject();
    XvrPlotForm* steam = FormOf<XvrPlotForm>(frame, "Steam");
    ASSERT_NE(steam, nullptr);

    // The steam's high limit through its change dialog.
    bool answered = false;
    // Set before slotChange, since the modal dialog holds that call until it closes. A failed
    // assertion in here leaves only the lambda, so answered stays false and the check after
    // slotChange reports it.
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<MvrChangeDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->highLE->setText(QStringLiteral("1.9"));
        // setText alone does not count as typing in Qt; the Return key enters the value as an
        // operator would before OK is pressed.
        QTest::keyClick(dialog->highLE, Qt::Key_Return);
        dialog->okButton->click();
        answered = true;
    });
    steam->slotChange();
    EXPECT_TRUE(answered);
    auto* mvr = dynamic_cast<Mvr*>(sys->FindXvr("Steam"));
    ASSERT_NE(mvr, nullptr);
    EXPECT_FLOAT_EQ(mvr->High.Now().value, 1.9f);

    const int start = CurN();
    for (int i = 0; i < 20; ++i) {
        // One pending step for each run, so 20 passes must move the step counter by exactly 20.
        form.setPendingSteps(1);
        form.run();
    }
    EXPECT_EQ(CurN(), start + 20);
    // The measurement is a float that may rest on the limit, so it may pass 1.9 by 0.0001 for
    // rounding.
    EXPECT_LE(mvr->Meas.Now().value, 1.9f + 1e-4f);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Picture(form, "group.png");

    // A variable's detail view from its group plot, and back.
    XvrPlotForm* top = FormOf<XvrPlotForm>(frame, "TopComp");
    ASSERT_NE(top, nullptr);
    // Emitting the plot's own signal, rather than calling the window's slot, also tests that the
    // window is connected to the form.
    emit top->expandDialog(QStringLiteral("TopComp"), KorvanGui::DtXvr);
    ASSERT_NE(qobject_cast<CvrDetailForm*>(form.detailViewObject()), nullptr);
    form.setPendingSteps(1);
    form.run();
    Picture(form, "detailview.png");
    form.slotShowCurrentGroup();
    EXPECT_EQ(form.centralStack()->currentWidget(), frame);

    // The model and a calculated variable in their detail views.
    const QString element = QStringLiteral("TopComp_Reflux");
    form.slotExpandDialog(element, KorvanGui::DtModel);
    auto* model = qobject_cast<ModelDetailForm*>(form.detailViewObject());
    ASSERT_NE(model, nullptr) << element.toStdString();
    form.slotExpandDialog(QStringLiteral("spread"), KorvanGui::DtCalcPvr);
    EXPECT_NE(qobject_cast<CalcPvrDetailForm*>(form.detailViewObject()), nullptr);
    form.slotShowCurrentGroup();

    // The models of the top composition and of the reflux into the
    // automatic process group, then a model matrix of both.
    form.slotDisplayGroupActivated(form.groupList()[1]->menuId());
    GuiGroup& process = *form.currentGroupObject();
    // Looks up a menu entry's id by its kind and first name. value(0) gives an empty string for an
    // entry without names. When nothing matches, the failure is recorded and 0 returned, but the
    // test continues.
    const auto entry = [&](int kind, const char* name) {
        for (const auto& e : form.menuEntryList())
            if (e.kind == kind && e.names.value(0) == QLatin1String(name))
                return e.id;
        ADD_FAILURE() << kind << " " << name;
        return 0;
    };
    // Names come in item order, so the comparisons below check the order as well as the content.
    const auto models = [&] {
        QStringList names;
        for (const auto& item : process.itemList())
            if (item->kind() == KorvanGui::DtModel)
                names << item->name();
        return names;
    };
    form.slotMenuActivated(entry(KorvanGui::DtRowAllModels, "TopComp"));
    EXPECT_EQ(models(), QStringList({"TopComp_Reflux", "TopComp_Steam", "TopComp_FeedFlow"}));
    // Reflux has models with both compositions, but TopComp_Reflux is already in the group, so
    // only BottomComp_Reflux joins at the end: 3 + 1 = 4 models, each with one plot.
    form.slotMenuActivated(entry(KorvanGui::DtGroupAllModels, "Reflux"));
    EXPECT_EQ(models(), QStringList({"TopComp_Reflux", "TopComp_Steam", "TopComp_FeedFlow", "BottomComp_Reflux"}));
    EXPECT_EQ(process.itemList().back()->kind(), KorvanGui::DtModel);
    EXPECT_EQ(form.groupFrameObject()->findChildren<ModelPlotForm*>().size(), 4);
    form.slotExpandDialog(element, KorvanGui::DtModel);
    auto* again = qobject_cast<ModelDetailForm*>(form.detailViewObject());
    ASSERT_NE(again, nullptr);
    emit again->propertyChanged(); // the group's model plots re-read theirs
    form.slotShowCurrentGroup();

    // The lists must be filled before the menu entry is activated, because askModelMatrix reads
    // them during that call.
    form.matrixCvrs = QStringList{QStringLiteral("TopComp")};
    form.matrixInputs = QStringList{QStringLiteral("Reflux"), QStringLiteral("Steam")};
    form.slotMenuActivated(entry(KorvanGui::DtFullModelMatrix, "Full matrix"));
    auto* matrix = dynamic_cast<ModelMatrixGroupItem*>(process.itemList().back().get());
    ASSERT_NE(matrix, nullptr);
    // The six digits are not fixed in advance, so the whole name is matched against a pattern.
    EXPECT_TRUE(QRegExp(QStringLiteral("ModelMatrix_\\d{6}")).exactMatch(matrix->name())) << matrix->name().toStdString();
    EXPECT_EQ(matrix->layout().GetCvrIds(), std::vector<std::string>({"TopComp"}));
    EXPECT_EQ(matrix->layout().GetMvrDvrIds(), std::vector<std::string>({"Reflux", "Steam"}));
    EXPECT_EQ(matrix->row(), -1);
    form.slotDisplayGroupActivated(form.groupList()[0]->menuId());

    // Save, then exit.
    form.slotSaveAppl();
    // The saved file takes its name from the system, mpccolumn as in the window title, with _s
    // added, not from the loaded mpc_column.cfg.
    const std::string saved = ReadTextFile(dir.Path("mpccolumn_s.cfg"));
    EXPECT_NE(saved.find("DisplayGroup:  Column"), std::string::npos);
    EXPECT_NE(saved.find("HighOn=  1.9"), std::string::npos) << "the changed limit is saved";
    form.slotExit();
    // Comparing the whole list proves that the process was ended once, with code 0; a second call
    // would give two entries.
    EXPECT_EQ(form.exitCodes, std::vector<int>({0}));
}

} // namespace
