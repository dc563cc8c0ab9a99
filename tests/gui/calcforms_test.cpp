// The calculated-variable forms on a loaded system: the variables an
// expression names, the model table's rows, values and menu, the property
// form's fields, gates and member updates, and the detail view.
#include "calcforms.h"
#include "calcmodl.h"
#include "formfit.h"
#include "formwidgets.h"
#include "groupitems.h"
#include "guifixture.h"
#include "pvrplotform.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <qwt_plot.h>

#include <memory>

namespace {

// "duty" writes a variable shown with 3 decimals, "ghost" writes none,
// "duty.PlotMax" a member of it and cannot be evaluated.
const char* const Plant = "MsgBox: plant\n"
                          "DmmyAppl: a\nNhist= 20\n"
                          "Tvr: duty Nfix= 3\n"
                          "CalcModl: calc\n"
                          "CalcPvr: duty Alg= \"2\" Text1= \"Heater duty\" Text2= \"kW\"\n"
                          "CalcPvr: ghost Alg= \"2\" Text1= \"Writes nothing\"\n"
                          "CalcPvr: duty.PlotMax Alg= \"a + 2*sqrt(b)\"\n";

// Loading is left to the test body, so a test calls LoadPlant() before it uses Model() or Pvr().
// Both look the object up afresh in the first system and return a plain pointer into its tree,
// which the caller must not delete.
class CalcForms : public LoadedForms {
protected:
    // The change log is switched on here because the property test reads plant.chg through
    // ChangeLog(). The tests expect calculated values straight after this call, hence the one step
    // at the end.
    void LoadPlant()
    {
        Load(std::string("ChngLogOn= ON\n") + Plant);
        Step();
    }
    static CalcModl* Model()
    {
        return dynamic_cast<CalcModl*>(Systems[0].root->Find("/Appls/a/Modls/calc"));
    }
    // The name is appended to the model's path. An object of another type gives null through the
    // cast, and the callers use the result unchecked, so the name must be one that Plant
    // configures.
    static CalcPvr* Pvr(const char* name)
    {
        return dynamic_cast<CalcPvr*>(Systems[0].root->Find((std::string("/Appls/a/Modls/calc/") + name).c_str()));
    }
    std::string ChangeLog() { return ReadTextFile(dir.Path("plant.chg")); }
};

} // namespace

TEST(CalcResolution, AnExpressionGivesTheRowsVariableAndTheNamesItReads)
{
    // The names are compared in order and with their repeats: first the row's own variable, cut at
    // the dot, then the operands as the expression reads them from left to right.
    struct Case {
        const char* row;
        const char* expression;
        QStringList names;
    };
    // In "a + 2*sqrt(b)" the 2 is dropped as a number and sqrt as a function, which leaves c, a,
    // b. In "feed-out" the minus separates two names, whereas in "2.5e-3" it belongs to the
    // number. An empty expression still yields the row's own variable.
    const Case cases[] = {
        {"c", "a + 2*sqrt(b)", {"c", "a", "b"}},
        {"c", "sqrt(2)+3.5*max(4,1)", {"c"}},        // numbers and functions only
        {"y", "2.5e3*x1 + x1", {"y", "x1", "x1"}},   // a number dropped, a repeat kept
        {"Tank.Level", "feed-out", {"Tank", "feed", "out"}},
        {"y", "if(a>=b,a,b)/2", {"y", "a", "b", "a", "b"}},
        {"y", "2.5e-3*x + 1E+2", {"y", "x"}},        // signed exponents are numbers too
        {"y", "", {"y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcModelTableForm::resolveXvrs(QLatin1String(c.row), QLatin1String(c.expression)), c.names)
            << c.expression;
}

TEST_F(CalcForms, TableRowsShowTextValueAndQualityAndKeepTheExpression)
{
    LoadPlant();
    CalcModelTableForm table(host, Model());
    EXPECT_EQ(table.groupBox->title(), QLatin1String("calc"));
    ASSERT_EQ(table.rowCount(), 3);
    // A null value means that the text of the value column is not compared for that row.
    struct Row {
        const char* name;
        const char* desc;
        const char* value;
        const char* status;
        const char* alg;
    };
    // The same result 2 reads "2.000" for duty, whose variable has Nfix= 3, and "2" for ghost,
    // which has no variable to take decimals from. The rows stand in the order of the
    // configuration.
    const Row rows[] = {
        {"duty", "Heater duty", "2.000", "GOOD", "2"},
        {"ghost", "Writes nothing", "2", "GOOD", "2"},
        {"duty.PlotMax", "", nullptr, "BAD", "a + 2*sqrt(b)"},
    };
    for (int i = 0; i < 3; ++i) {
        const CalcPvrRow* row = table.row(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(0), QLatin1String(rows[i].name));
        EXPECT_EQ(row->text(1), QLatin1String(rows[i].desc)) << i;
        if (rows[i].value) {
            EXPECT_EQ(row->text(2), QLatin1String(rows[i].value)) << i;
        }
        EXPECT_EQ(row->text(3), QLatin1String(rows[i].status)) << i;
        EXPECT_EQ(row->text(4), QLatin1String(rows[i].alg)) << i;
        // The alignment may carry vertical flags as well, so the horizontal part is masked out
        // before the comparison.
        EXPECT_EQ(row->textAlignment(2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_EQ(row->textAlignment(3) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    EXPECT_TRUE(table.calcpvrLV->isColumnHidden(4)) << "the expression has no column of its own";
    EXPECT_FALSE(table.calcpvrLV->isColumnHidden(3));

    // A refresh reads the engine again.
    Pvr("duty")->Val = 2.5;
    // Value and quality are written straight into the engine's objects with no Step() in between,
    // since a step would calculate the expression again and could replace them. The new texts can
    // therefore come only from slotUpdate() reading the objects.
    Pvr("ghost")->Qal = 0;
    table.slotUpdate(1);
    EXPECT_EQ(table.row(0)->text(2), QLatin1String("2.500"));
    EXPECT_EQ(table.row(1)->text(3), QLatin1String("BAD"));

    table.show();
    // The list of texts that do not fit is joined into one string, so that a failure prints the
    // texts themselves.
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&table).join(QLatin1Char('\n')).toStdString(), "");

    // After a new configuration the rows' variables are no longer read.
    host.reload();
    // The engine's object is still there after host.reload(), so the 9 is really stored. The row
    // keeping "2.500" shows that the table has stopped reading, not that the value is missing.
    Pvr("duty")->Val = 9;
    table.slotUpdate(2);
    EXPECT_EQ(table.row(0)->text(2), QLatin1String("2.500"));
}

TEST_F(CalcForms, TableMenuOpensDetailsAddsVariablesAndRemoves)
{
    LoadPlant();
    CalcModelTableForm table(host, Model(), &host.window);
    QStringList expanded;
    // Each signal is recorded as "name:kind" with the kind as its number, so one list comparison
    // checks the names, the kinds and the order.
    QObject::connect(&table, &CalcModelTableForm::expandDialog, [&](const QString& name, KorvanGui::DialogType kind) {
        expanded << QStringLiteral("%1:%2").arg(name).arg(int(kind));
    });
    EXPECT_EQ(table.popupMenu(), nullptr) << "built on first use";
    table.slotcontextMenu(nullptr, QPoint(10, 10), -1);
    QMenu* menu = table.popupMenu();
    ASSERT_NE(menu, nullptr);
    // The menu is still open when the slot has returned, so the slot must not wait for a choice. A
    // blocking menu would stop the test at the call above.
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    const char* const names[] = {"expand", "addXvrs", "", "remove"};
    const char* const texts[] = {"Details", "AddXvrs", "", "Remove"};
    const char* const tips[] = {"Show detailed view", "Add Xvrs to group", "", "Remove from plot group"};
    // Index 2 is the separator. It takes a place in the action list, which is why "remove" is
    // triggered below as actions[3].
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), i == 2);
        if (i == 2)
            continue;
        EXPECT_EQ(actions[i]->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(actions[i]->text(), QLatin1String(texts[i]));
        EXPECT_EQ(actions[i]->toolTip(), QLatin1String(tips[i]));
    }
    table.slotcontextMenu(nullptr, QPoint(10, 10), -1);
    EXPECT_EQ(table.popupMenu(), menu) << "reused";
    menu->hide();

    // Without a current row "Details" and "AddXvrs" do nothing.
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_TRUE(expanded.isEmpty());
    EXPECT_TRUE(host.requests.isEmpty());

    // Return on a row and "Details" open the calculated variable.
    table.calcpvrLV->setCurrentItem(table.row(2));
    // The current row is 2 but Return is reported for row 0. The two results differ on purpose:
    // Return goes by the row it is given, "Details" by the current row.
    table.slotReturnPressed(table.row(0));
    actions[0]->trigger();
    EXPECT_EQ(expanded, (QStringList{"duty:25", "duty.PlotMax:25"}));
    // "AddXvrs": the row's variable by its prefix, then the expression's.
    actions[1]->trigger();
    // The current row is still duty.PlotMax with "a + 2*sqrt(b)". Its name is cut at the dot to
    // duty, then a and b follow, and all three travel in one request.
    EXPECT_EQ(host.requests, QStringList{"addXvrsToGroup duty,a,b"});

    host.requests.clear();
    actions[3]->trigger();
    // The request names the model, not the current row: "Remove" takes the whole table out of the
    // group.
    EXPECT_EQ(host.requests, QStringList{"requestRemoval calc 26"});
}

TEST_F(CalcForms, TheTableInADisplayGroupAddsVariablesOnce)
{
    LoadPlant();
    CalcModelTableGroupItem item(QLatin1String(Model()->Name()), 0, 0);
    // The widget has a parent and an owner here. The unique_ptr deletes it at the end of the test,
    // while the window still exists, and a deleted child takes itself off its parent's list.
    std::unique_ptr<QWidget> widget(item.createWidget(host, &host.window));
    auto* table = dynamic_cast<CalcModelTableForm*>(widget.get());
    ASSERT_NE(table, nullptr);
    table->calcpvrLV->setCurrentItem(table->row(0));
    // The signal is emitted by hand, without the menu. The list must match exactly, so a second
    // connection from the group item to the host would show up as a second request.
    emit table->addXvrs(QStringList{QStringLiteral("duty")});
    EXPECT_EQ(host.requests, QStringList{"addXvrsToGroup duty"});
}

TEST_F(CalcForms, PropertyFormShowsGatesAndSendsItsTexts)
{
    LoadPlant();
    CalcPvr* duty = Pvr("duty");
    CalcPvrPropertyForm props(host, duty);
    EXPECT_EQ(props.xvrIdLE->text(), QLatin1String("duty"));
    EXPECT_EQ(props.text1LE->text(), QLatin1String("Heater duty"));
    EXPECT_EQ(props.text2LE->text(), QLatin1String("kW"));
    EXPECT_EQ(props.algLE->text(), QLatin1String("2"));
    // This field shows "2" where the table shows "2.000" for the same variable: the three decimals
    // are not applied here.
    EXPECT_EQ(props.valueLE->text(), QLatin1String("2"));
    EXPECT_EQ(props.qualityLE->text(), QLatin1String("GOOD"));
    CalcPvrPropertyForm ghost(host, Pvr("ghost"));
    EXPECT_EQ(ghost.xvrIdLE->text(), QString()) << "no variable written";

    const QList<QLineEdit*> edits = {props.text1LE, props.text2LE, props.algLE};
    // The levels run upwards and end with Root, so the three fields are left enabled for the edits
    // that follow. The comparison with Manager relies on the order of the enum values.
    for (KorvanGui::UserLevel level :
         {KorvanGui::NoUser, KorvanGui::User, KorvanGui::Operator, KorvanGui::Manager, KorvanGui::Root}) {
        props.slotUserChanged(level);
        for (QLineEdit* e : edits)
            EXPECT_EQ(e->isEnabled(), level >= KorvanGui::Manager) << e->objectName().toStdString() << level;
    }

    // "Alg=": one member update with the text quoted; it runs at the next
    // step.
    QSignalSpy changed(&props, &CalcPvrPropertyForm::propertyChanged);
    props.algLE->setAlignment(Qt::AlignRight); // being edited
    props.algLE->setText(QStringLiteral("3*4"));
    // Right alignment marks a field as being edited, and slotUpdate() must then leave its text
    // alone. The mark is set by hand above because setText() does not count as typing.
    props.slotUpdate(1);
    EXPECT_EQ(props.algLE->text(), QLatin1String("3*4")) << "a refresh leaves typed text alone";
    // Invoking the signal by name runs the connected slots directly, so the form needs neither to
    // be shown nor to have the focus.
    QMetaObject::invokeMethod(props.algLE, "returnPressed");
    EXPECT_EQ(QLatin1String(duty->GetAlg()), QLatin1String("3*4"));
    EXPECT_NE(ChangeLog().find("Alg= \"3*4\""), std::string::npos);
    // Going back to left alignment is the sign that the text was taken and that refreshes may
    // write the field again.
    EXPECT_EQ(props.algLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(changed.count(), 1);
    // The new expression is stored at once, but its value needs a calculation: 3*4 shows as 12
    // after this step and the refresh that follows.
    Step();
    props.slotUpdate(2);
    EXPECT_EQ(props.valueLE->text(), QLatin1String("12"));

    props.text1LE->setText(QStringLiteral("Duty"));
    QMetaObject::invokeMethod(props.text1LE, "returnPressed");
    EXPECT_EQ(QLatin1String(duty->GetText1()), QLatin1String("Duty"));
    EXPECT_EQ(changed.count(), 2);

    // Texts that cannot travel as one update line stay in the field with a
    // message, and nothing is sent.
    const std::string before = ChangeLog();
    // The first text contains quotes, which would clash with the quotes around the value in the
    // update line. The second is 260 characters long, too long for one line.
    for (const QString& bad : {QStringLiteral("say \"x\""), QString(260, QLatin1Char('a'))}) {
        // The message is cleared on each pass, so that the check below cannot be met by the one
        // from the pass before.
        host.window.statusBar()->clearMessage();
        props.algLE->setAlignment(Qt::AlignRight);
        props.algLE->setText(bad);
        QMetaObject::invokeMethod(props.algLE, "returnPressed");
        EXPECT_EQ(QLatin1String(duty->GetAlg()), QLatin1String("3*4"));
        EXPECT_EQ(props.algLE->text(), bad);
        EXPECT_EQ(props.algLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        EXPECT_FALSE(host.window.statusBar()->currentMessage().isEmpty());
    }
    // The whole log is compared, so any line written for a refused text would be noticed, whatever
    // it says.
    EXPECT_EQ(ChangeLog(), before);
    EXPECT_EQ(changed.count(), 2);

    // After a new configuration the form sends nothing more.
    host.reload();
    props.text2LE->setText(QStringLiteral("MW"));
    QMetaObject::invokeMethod(props.text2LE, "returnPressed");
    EXPECT_EQ(QLatin1String(duty->GetText2()), QLatin1String("kW"));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CalcForms, DetailViewStacksPlotOverPropertiesAndReportsChanges)
{
    LoadPlant();
    CalcPvrDetailForm detail(host, Pvr("duty"));
    ASSERT_NE(detail.plotForm(), nullptr);
    EXPECT_EQ(detail.plotForm()->mode(), int(PvrPlotForm::DetailMode));
    QSignalSpy changed(&detail, &CalcPvrDetailForm::valueChanged);

    // The steps reach the plot and the property form.
    Pvr("duty")->SetAlg("7");
    Step();
    // Nothing here calls an update slot on the detail view. The plot's step number and the new
    // value 7 must both arrive through the step itself.
    EXPECT_EQ(detail.plotForm()->lastStep(), Systems[0].root->GetN());
    EXPECT_EQ(detail.propertyForm()->valueLE->text(), QLatin1String("7"));

    // The level reaches the property form; an edit there is announced
    // with -1, so that the table it came from refreshes.
    detail.slotUserChanged(KorvanGui::Root);
    EXPECT_TRUE(detail.propertyForm()->text2LE->isEnabled());
    detail.propertyForm()->text2LE->setText(QStringLiteral("MW"));
    QMetaObject::invokeMethod(detail.propertyForm()->text2LE, "returnPressed");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), -1);

    // A right click anywhere opens the plot's menu.
    detail.resize(800, 700);
    detail.show();
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5));
    // The event goes to the detail view itself, not to the plot inside it, so the view has to pass
    // the request on and accept the event. sendEvent() returns after it is handled, so the event
    // can live on the stack.
    QApplication::sendEvent(&detail, &right);
    EXPECT_TRUE(right.isAccepted());
    ASSERT_NE(detail.plotForm()->popupMenu(), nullptr);
    EXPECT_TRUE(detail.plotForm()->popupMenu()->isVisible());
    detail.plotForm()->popupMenu()->hide();
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&detail).join(QLatin1Char('\n')).toStdString(), "");
}
