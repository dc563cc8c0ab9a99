// The model property form on a loaded system: the fields filled once, the
// "Model" menu and tool bar, the enabling by user level and by which
// responses are filled, committing the bound edits, the transfer-function
// edits recomputing the candidate, the model length and its guard, the
// model commands and their signals, and leaving for the group.
#include "baseappl.h"
#include "exprmodl.h"
#include "formfit.h"
#include "guifixture.h"
#include "modelpropertyform.h"
#include "stepmodl.h"
#include "testplants.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <memory>

namespace {


// Each test loads its own plant with LoadPlant and works on the element that comes back, which
// belongs to the loaded system and is not deleted here. Expected results are read from three
// places: the element itself, the form's fields and the change log on disk.
class ModelForm : public LoadedForms {
protected:
    // Y from U; the active model (1, 2, 3) from its model file.
    ExprIvr* LoadPlant(const std::string& lines = "")
    {
        // The file must exist before Load, which takes the active response from it. Its three
        // coefficients 1, 2, 3 are what the tests count on: every copy of A has size 3, and
        // scaling or swapping shows in the numbers.
        WriteModelText("Y_U", ".mdf", "Atext= \"lag\"\nAmodl= 3\n 1 2 3\n");
        // Nsecs= 60 makes a step one minute, so a lag in minutes is also a lag in steps.
        // ChngLogOn= ON is needed by the tests that look for member updates in the change log. The
        // caller's lines come last, after the ExprModl item.
        Load("Nsecs= 60\nChngLogOn= ON\nMsgBox: plant\nDmmyAppl: a\nCvr: Y\nMvr: U\n"
             "ExprModl: m\n" + lines);
        auto* m = dynamic_cast<ExprModl*>(Application<BaseAppl>("a")->Modls->First());
        ExprIvr* e = m ? m->FindElement("Y", "U") : nullptr;
        // This reports a missing element but lets the function return, so callers repeat the check
        // with ASSERT_NE before they use the pointer.
        EXPECT_NE(e, nullptr);
        return e;
    }
    // The form of the model at the level, shown as in the detail view.
    std::unique_ptr<ModelPropertyForm> Open(ExprIvr* e, KorvanGui::UserLevel level)
    {
        // The tests that type into fields come through here, because they need a shown form with
        // the level already set. Tests that mostly trigger actions build the form on the stack
        // instead.
        auto form = std::make_unique<ModelPropertyForm>(host, e);
        form->slotUserChanged(level);
        form->show();
        return form;
    }
    // The whole file is read again at each call, so a test can keep the text from before an edit
    // and compare it afterwards to prove that nothing was logged.
    std::string ChangeLog() { return ReadTextFile(dir.Path("plant.chg")); }
    QString Status() const { return host.window.statusBar()->currentMessage(); }
    // Types the text and presses Return, as an operator does.
    static void Enter(QLineEdit* edit, const QString& text)
    {
        // setText alone commits nothing. The Return key makes the line edit report that editing is
        // finished, and this is what the form's slots react to.
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Returns those of the names that are enabled, in the order given, so an expected list must
    // keep that order too. A name is tried as an action first and then as a child widget, which
    // lets one helper serve both Commands and Edits.
    static QStringList Enabled(const ModelPropertyForm& form, const QStringList& names)
    {
        QStringList on;
        for (const QString& n : names) {
            QAction* a = form.action(n);
            QWidget* w = a ? nullptr : form.findChild<QWidget*>(n);
            // A misspelt or removed name fails here; otherwise it would pass unnoticed as a
            // disabled one.
            EXPECT_TRUE(a || w) << n.toStdString();
            if ((a && a->isEnabled()) || (w && w->isEnabled()))
                on << n;
        }
        return on;
    }

};

// The order matters: the enabling test builds its expected list by walking this one, with the two
// entries that are enabled at every level first.
const QStringList Commands = {"backaction", "showXvrs",    "savemodel",   "loadmodel",  "backupamodl",
                              "backupcmodl", "editamodel", "editbmodel",  "deleteBmodl", "deleteCmodl",
                              "applyCmodl", "capture",     "append",      "lastStep",   "FIR",
                              "ARX",        "SIM"};
const QStringList Edits = {"text1LE", "text2LE", "aTextLE",    "bTextLE",     "cTextLE", "filtFactorLE",
                           "firsmoothLE", "arxNuLE", "arxNyLE", "arxNdLE", "nModlLE", "amplLE",
                           "lag1LE",  "lag2LE",  "lead1LE",    "delayLE"};

} // namespace

TEST_F(ModelForm, FillsItsFieldsAndPutsItsMenuAndToolBarIntoTheMainWindow)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    // Set before the form is built, since the form reads the element while it is constructed.
    // 0.12345 must come out as "0.123", with three decimals, and 2.0 as "2", without trailing
    // zeros.
    e->FiltFactor = 0.12345f;
    e->Scale = 2.0f;
    {
        ModelPropertyForm form(host, e);
        EXPECT_EQ(form.ivrLE->text(), QLatin1String("U"));
        EXPECT_EQ(form.cvrLE->text(), QLatin1String("Y"));
        // The configuration gives no Nmodl, so 80 is the model length a system has without one.
        // The transfer-function test relies on the same 80.
        EXPECT_EQ(form.nModlLE->text(), QLatin1String("80"));
        EXPECT_EQ(form.scaleLE->text(), QLatin1String("2"));
        EXPECT_EQ(form.filtFactorLE->text(), QLatin1String("0.123"));
        EXPECT_EQ(form.aSizeLE->text(), QLatin1String("3"));
        EXPECT_EQ(form.aTextLE->text(), QLatin1String("lag"));
        // An empty response shows a blank size field, not "0". B and C are empty because only a
        // model file for A was written.
        EXPECT_EQ(form.bSizeLE->text(), QString());
        EXPECT_EQ(form.cSizeLE->text(), QString());

        // Each entry is flattened to "text|tool tip|object name" and each separator to "-", so one
        // comparison covers order, grouping, wording and the names by which form.action finds the
        // actions.
        QStringList items;
        for (QAction* a : form.modelMenu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-")
                                       : QStringLiteral("%1|%2|%3").arg(a->text(), a->toolTip(), a->objectName()));
        EXPECT_EQ(items, (QStringList{
                             "Group plot|Back to group|backaction",
                             "Show Cv/Mv of this model|Show Cv/Mv|showXvrs",
                             "-",
                             "Save model|Save model to file|savemodel",
                             "Load model|Load model from file|loadmodel",
                             "-",
                             "Backup active (A->B)|Backup active model|backupamodl",
                             "Backup calculated (C->B)|Backup calculated model|backupcmodl",
                             "Edit active (A->C)|Edit active model|editamodel",
                             "Edit backup (B->C)|Edit backup|editbmodel",
                             "Delete backup (B->x)|Delete backup|deleteBmodl",
                             "Delete calculated (C->x)|Delete calculated model|deleteCmodl",
                             "Apply calulated (C<->A)|Apply calculated model|applyCmodl",
                             "-",
                             "Capture|Capture data for modelling|capture",
                             "Append|Append data for modelling|append",
                             "Generate model, last step (x->C)|Generate model from last step|lastStep",
                             "Generate model, FIR (x->C)|Generate model, FIR|FIR",
                             "Generate model, ARX (x->C)|Generate model, ARX|ARX",
                             "Simulate C model|Sim C model|SIM",
                         }));
        EXPECT_TRUE(form.action("showXvrs")->isChecked());
        EXPECT_EQ(form.action("showXvrs")->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        // The tool bar: the icons' actions, the label and the two buttons.
        QToolBar* tools = host.window.findChild<QToolBar*>(QStringLiteral("model operations"));
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(tools->windowTitle(), QLatin1String("Model tools"));
        QStringList shown;
        for (QAction* a : tools->actions()) {
            if (a->isSeparator())
                shown << QStringLiteral("-");
            else if (QWidget* w = tools->widgetForAction(a); w && !a->objectName().size())
                shown << w->objectName();
            else
                shown << a->objectName();
        }
        EXPECT_EQ(shown, (QStringList{"backaction", "showXvrs", "-", "backupamodl", "backupcmodl", "editamodel",
                                      "editbmodel", "deleteBmodl", "deleteCmodl", "applyCmodl", "-",
                                      "modellingLabel", "capture", "extend", "lastStep", "FIR", "ARX", "SIM"}));
        EXPECT_EQ(form.captureButton()->text(), QLatin1String("Capture data"));
        EXPECT_EQ(form.extendButton()->text(), QLatin1String("Extend data"));
        // The menu in the bar must be the form's own object, not a copy with the same title.
        EXPECT_EQ(BarMenu(host.window, QStringLiteral("Model")), form.modelMenu());

        // Every text shows whole with the fields filled.
        form.slotUserChanged(KorvanGui::Root);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
    }
    // The form's end takes its menu and tool bar along.
    EXPECT_EQ(BarMenu(host.window, QStringLiteral("Model")), nullptr);
    // No events are processed between the form's end and this check, so the destructor has to
    // remove the tool bar at once. Going back to the group differs: there the bar goes by a
    // deferred delete.
    EXPECT_EQ(host.window.findChild<QToolBar*>(QStringLiteral("model operations")), nullptr);
}

TEST_F(ModelForm, EnablingFollowsTheLevelAndTheFilledResponses)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    ModelPropertyForm form(host, e);
    const QStringList always = {"backaction", "showXvrs"};
    const QStringList editing = {"savemodel", "capture", "append", "lastStep", "FIR", "ARX", "SIM"};
    // One row is a level, which of B and C are filled, and what must then be enabled. The Operator
    // row has both filled to show that the level alone shuts everything; applyCmodl appears in the
    // Root row alone, where C is filled.
    struct Case {
        KorvanGui::UserLevel level;
        bool withB, withC;
        QStringList commands; // besides the two always there
        // The rows take these from Edits with a negative lookahead: "^(?!bText|cText)" keeps the
        // names that do not start with either word, 14 of the 16, and leaves their order alone.
        QStringList edits;
    } const cases[] = {
        {KorvanGui::User, false, false, {}, {}},
        {KorvanGui::Operator, true, true, {}, {}},
        // Empty B and C: only A's commands, and no B or C text.
        {KorvanGui::Manager, false, false, editing + QStringList{"backupamodl", "editamodel"},
         Edits.filter(QRegularExpression("^(?!bText|cText)"))},
        {KorvanGui::Manager, true, true,
         editing + QStringList{"backupamodl", "backupcmodl", "editamodel", "editbmodel", "deleteBmodl", "deleteCmodl"},
         Edits},
        {KorvanGui::Root, false, true,
         editing + QStringList{"loadmodel", "backupamodl", "backupcmodl", "editamodel", "deleteCmodl", "applyCmodl"},
         Edits.filter(QRegularExpression("^(?!bText)"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + (c.withB ? " B" : "") + (c.withC ? " C" : ""));
        // The element is carried from one case to the next, so B and C are both set or cleared
        // each time. BackupAmodl fills B and EditAmodl fills C from A, which is why both sizes
        // below read "3".
        if (c.withB)
            e->BackupAmodl();
        else
            e->DeleteBmodl();
        if (c.withC)
            e->EditAmodl();
        else
            e->DeleteCmodl();
        // The element was changed directly, without the form's commands. This call must therefore
        // bring the fields and the enabling in line with what B and C hold now.
        form.slotUserChanged(c.level);
        QStringList expected = always;
        for (const QString& n : Commands)
            if (c.commands.contains(n))
                expected << n;
        EXPECT_EQ(Enabled(form, Commands), expected);
        // The two tool bar buttons are separate widgets from the menu actions, so they are checked
        // on their own. Every row with commands includes capture and append, so a non-empty list
        // means both buttons are enabled.
        EXPECT_EQ(form.captureButton()->isEnabled(), !c.commands.isEmpty());
        EXPECT_EQ(form.extendButton()->isEnabled(), !c.commands.isEmpty());
        EXPECT_EQ(Enabled(form, Edits), c.edits);
        EXPECT_EQ(form.bSizeLE->text(), c.withB ? QStringLiteral("3") : QString());
        EXPECT_EQ(form.cSizeLE->text(), c.withC ? QStringLiteral("3") : QString());
    }
}

TEST_F(ModelForm, CommittedEditsSendTheirMemberUpdates)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    auto shown = Open(e, KorvanGui::Manager);
    ModelPropertyForm& form = *shown;
    QSignalSpy changed(&form, &ModelPropertyForm::propertyChanged);

    // A decimal comma is accepted: "1,5" is stored as 1.5 and logged with a point.
    Enter(form.filtFactorLE, QStringLiteral("1,5"));
    EXPECT_FLOAT_EQ(e->FiltFactor, 1.5f);
    EXPECT_NE(ChangeLog().find("FiltFactor= 1.5"), std::string::npos) << ChangeLog();
    // Right alignment is the resting state of a number field; left alignment marks one being
    // edited. After a commit the field must be back at the right.
    EXPECT_EQ(form.filtFactorLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    const std::string before = ChangeLog();
    // A refused text leaves the member at 5 and the log as it was. The text stays in the field,
    // selected, so that the next key typed replaces it. The status message says that the value is
    // invalid and must be a whole number within the permitted range.
    Enter(form.arxNuLE, QStringLiteral("abc"));
    EXPECT_EQ(Status(), QString::fromUtf8("Ugyldig verdi, må være et heltall innenfor tillatt område"));
    EXPECT_EQ(form.arxNuLE->selectedText(), QLatin1String("abc"));
    EXPECT_EQ(e->ArxNu, 5);
    EXPECT_EQ(ChangeLog(), before);

    // setText works on a disabled field, but a disabled widget ignores the Return key, so the text
    // stays in the field and does not reach the element.
    Enter(form.cTextLE, QStringLiteral("drawn by hand")); // disabled: C is empty
    EXPECT_STREQ(e->GetCtext(), "");
    Enter(form.text1LE, QStringLiteral("Feed to top"));
    EXPECT_STREQ(e->GetText1(), "Feed to top");
    EXPECT_NE(ChangeLog().find("Text1= \"Feed to top\""), std::string::npos);
    EXPECT_GE(changed.count(), 2);
}

TEST_F(ModelForm, TransferFunctionEditsRecomputeTheCandidate)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    auto shown = Open(e, KorvanGui::Manager);
    ModelPropertyForm& form = *shown;
    QSignalSpy changed(&form, &ModelPropertyForm::propertyChanged);

    // Without a lag a new gain scales the candidate by new / old.
    e->EditAmodl();
    // The old gain is set directly to give the scaling a known base. Entering 4 then scales by 4 /
    // 2, and the candidate copied from A goes from 1, 2, 3 to 2, 4, 6.
    e->ampl = 2.0f;
    Enter(form.amplLE, QStringLiteral("4"));
    EXPECT_FLOAT_EQ(e->ampl, 4.0f);
    EXPECT_NE(ChangeLog().find("ampl= 4"), std::string::npos);
    ASSERT_EQ(e->C.Size(), 3);
    EXPECT_FLOAT_EQ(e->C[0], 2.0f);
    EXPECT_FLOAT_EQ(e->C[2], 6.0f);
    EXPECT_EQ(form.cSizeLE->text(), QLatin1String("3"));
    EXPECT_EQ(changed.count(), 1);

    // A lag of 5 minutes at 1-minute steps: (5 y + ampl) / 6 each step,
    // over the model length.
    Enter(form.amplLE, QStringLiteral("1"));
    // From rest the first step gives (5 * 0 + 1) / 6 = 1/6 and the second (5 * 1/6 + 1) / 6 =
    // 11/36. The candidate also grows from 3 coefficients to the 80 of the model length.
    Enter(form.lag1LE, QStringLiteral("5"));
    EXPECT_FLOAT_EQ(e->lag1, 5.0f);
    ASSERT_EQ(e->C.Size(), 80);
    EXPECT_FLOAT_EQ(e->C[0], 1.0f / 6);
    EXPECT_FLOAT_EQ(e->C[1], 11.0f / 36);
    EXPECT_EQ(form.cSizeLE->text(), QLatin1String("80"));
    // With the lag a new gain recomputes rather than scales.
    Enter(form.amplLE, QStringLiteral("3"));
    // (5 * 0 + 3) / 6 = 0.5 for the first step with the new gain.
    EXPECT_FLOAT_EQ(e->C[0], 0.5f);
    // A text that is no number sends nothing; the response is recomputed.
    e->C[0] = 99.0f;
    const std::string before = ChangeLog();
    form.lag2LE->setAlignment(Qt::AlignLeft); // being edited
    form.lag2LE->setText(QStringLiteral("x"));
    // The slot is called by name, without a key press, on a field that has been put into its
    // editing state by hand.
    QMetaObject::invokeMethod(&form, "slotLag2");
    EXPECT_EQ(ChangeLog(), before);
    EXPECT_FLOAT_EQ(e->C[0], 0.5f);
    EXPECT_EQ(form.lag2LE->text(), QLatin1String("0")) << "the field shows what the model holds";
    // Two gains before the lag, the lag, one gain after it, and the refused lag2 text: five
    // signals, because the last one recomputes the response as well.
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(ModelForm, TheModelLengthIsStoredDirectlyAndBelowOneRefused)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    auto shown = Open(e, KorvanGui::Manager);
    ModelPropertyForm& form = *shown;
    QSignalSpy changed(&form, &ModelPropertyForm::propertyChanged);
    const std::string before = ChangeLog();
    Enter(form.nModlLE, QStringLiteral("40"));
    // The length belongs to the system's root, not to the element, so it is read back there.
    EXPECT_EQ(Systems[0].root->GetNmodl(), 40);
    EXPECT_EQ(ChangeLog(), before) << "no member update";
    EXPECT_EQ(changed.count(), 1);
    // Zero and a negative number lie below the range and 1000001 above it. All three must leave
    // the 40 in place and give the same message as a text that is no number.
    for (const char* bad : {"0", "-3", "1000001"}) {
        Enter(form.nModlLE, QLatin1String(bad));
        EXPECT_EQ(Systems[0].root->GetNmodl(), 40) << bad;
        EXPECT_EQ(Status(), QString::fromUtf8("Ugyldig verdi, må være et heltall innenfor tillatt område"));
    }
    // Still the one signal from the accepted 40, so a refused length does not make the detail view
    // redraw.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ModelForm, CommandsChangeTheModelAndSignalTheDetailView)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    ModelPropertyForm form(host, e);
    QSignalSpy changed(&form, &ModelPropertyForm::propertyChanged);
    QSignalSpy firArx(&form, &ModelPropertyForm::updateFirArx);
    QSignalSpy fir(&form, &ModelPropertyForm::createFIR);
    QSignalSpy arx(&form, &ModelPropertyForm::createARX);
    QSignalSpy xvrs(&form, &ModelPropertyForm::showXvrs);

    // Below Manager no command reaches the model, whatever calls it.
    form.slotUserChanged(KorvanGui::Operator);
    // Calling the slots by name goes round the disabled actions, so this shows that the slots
    // check the level themselves and do not rely on the menu being grey.
    for (const char* slot : {"slotEditAmodl", "slotCaptureData", "slotFIR", "slotSimCmodel", "slotLoadModel"})
        QMetaObject::invokeMethod(&form, slot);
    EXPECT_EQ(e->C.Size(), 0);
    EXPECT_EQ(changed.count() + firArx.count() + fir.count(), 0);

    form.slotUserChanged(KorvanGui::Manager);
    form.action("editamodel")->trigger();
    EXPECT_EQ(e->C.Size(), 3);
    EXPECT_EQ(form.cSizeLE->text(), QLatin1String("3"));
    EXPECT_TRUE(form.action("deleteCmodl")->isEnabled());
    // At Manager the candidate can be deleted but not applied, although C is filled: changing the
    // active model takes Root.
    EXPECT_FALSE(form.action("applyCmodl")->isEnabled());
    // C goes into B and B is then deleted, so the form has to refresh its fields and enabling
    // after each command without being told the level again.
    form.action("backupcmodl")->trigger();
    EXPECT_EQ(form.bSizeLE->text(), QLatin1String("3"));
    form.action("deleteBmodl")->trigger();
    EXPECT_EQ(form.bSizeLE->text(), QString());
    EXPECT_FALSE(form.action("editbmodel")->isEnabled());
    EXPECT_EQ(changed.count(), 3);

    // Apply at Root swaps candidate and active model.
    e->C[2] = 5.0f;
    form.slotUserChanged(KorvanGui::Root);
    form.action("applyCmodl")->trigger();
    EXPECT_FLOAT_EQ(e->A[2], 5.0f);
    EXPECT_FLOAT_EQ(e->C[2], 3.0f);

    form.action("capture")->trigger();
    form.extendButton()->click();
    form.action("SIM")->trigger();
    // Capture, extend and simulate share this signal. Capture comes from the menu action and
    // extend from its button, so both ways in are used.
    EXPECT_EQ(firArx.count(), 3);
    form.action("FIR")->trigger();
    form.action("ARX")->trigger();
    EXPECT_EQ(fir.count(), 1);
    EXPECT_EQ(arx.count(), 1);
    form.action("showXvrs")->trigger();
    ASSERT_EQ(xvrs.count(), 1);
    // The action starts checked, so the first trigger unchecks it and the signal carries false.
    EXPECT_FALSE(xvrs[0][0].toBool());
    // The three from before, one for apply, three for capture, extend and simulate, and two for
    // FIR and ARX make nine. Showing or hiding the Cv/Mv adds none.
    EXPECT_EQ(changed.count(), 9);
}

TEST_F(ModelForm, BackToTheGroupTakesTheMenuAndToolBarAway)
{
    ExprIvr* e = LoadPlant();
    ASSERT_NE(e, nullptr);
    ModelPropertyForm form(host, e);
    ASSERT_NE(BarMenu(host.window, QStringLiteral("Model")), nullptr);
    form.action("backaction")->trigger();
    EXPECT_EQ(BarMenu(host.window, QStringLiteral("Model")), nullptr);
    EXPECT_EQ(form.modelMenu(), nullptr);
    EXPECT_EQ(form.toolBar(), nullptr);
    // The tool bar is only marked for deletion when the command runs, perhaps from one of its own
    // buttons. No event loop runs here, so the deferred delete has to be carried out by hand
    // before looking for the bar.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.window.findChild<QToolBar*>(QStringLiteral("model operations")), nullptr);
    // The buttons went with the tool bar; the level still reaches the
    // actions the form keeps.
    EXPECT_EQ(form.captureButton(), nullptr);
    form.slotUserChanged(KorvanGui::Root);
    // Even at Root, apply stays disabled because this plant has no candidate; loading depends on
    // the level alone.
    EXPECT_TRUE(form.action("applyCmodl")->isEnabled() == false && form.action("loadmodel")->isEnabled());
}
