// The forms' shared kit: the number parsers, the field binders with their
// level flags, the edit filters' editing state, and the state dialog.
#include "fakeformhost.h"
#include "fieldbinder.h"
#include "mmbrupdt.h"
#include "statedialog.h"
#include "testsupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// An engine object as the binders see it: getters and setters.
// With a refusal set, the engine refuses every update with it as reason.
struct Plant {
    // The tests expect these start values as the fields' first texts, and again after a refused
    // entry.
    double high = 1.5;
    int steps = 3;
    std::string tag = "FIC101";
    bool on = false;
    // Counts the updates the engine accepted. Zero at the end of a test proves that no entry got
    // through.
    int sets = 0;
    std::string refusal;
    double GetHigh() const { return high; }
    void SetHigh(double v) { Set(high, v); }
    float GetLow() const { return 0.25f; }
    int GetSteps() const { return steps; }
    void SetSteps(int v) { Set(steps, v); }
    const char* GetTag() const { return tag.c_str(); }
    // The text is wrapped in a std::string because Set deduces V from both arguments, and a const
    // char* would contradict the field's type.
    void SetTag(const char* t) { Set(tag, std::string(t)); }
    bool IsOn() const { return on; }
    void SetOn(bool v) { Set(on, v); }
    template <class V>
    void Set(V& field, const V& v)
    {
        // The refusal is checked before anything is stored, so a refused update leaves both the
        // field and the count as they were.
        if (!refusal.empty()) {
            MmbrUpdtRefuse(nullptr, refusal);
            return;
        }
        field = v, ++sets;
    }
};

// A form with a numeric, an integer and a text field and a check box, its
// binder table and the context menus that reach it.
class Form : public QWidget {
public:
    Form()
    {
        auto* layout = new QVBoxLayout(this);
        // The loop runs over the addresses of the members so that it can fill them in. highLE
        // comes first in the layout and in the tab order.
        for (QLineEdit** e : {&highLE, &stepsLE, &tagLE}) {
            *e = new QLineEdit(this);
            layout->addWidget(*e);
        }
        highLE->setObjectName(QStringLiteral("highLE"));
        stepsLE->setObjectName(QStringLiteral("stepsLE"));
        tagLE->setObjectName(QStringLiteral("tagLE"));
        onCB = new QCheckBox(QStringLiteral("On"), this);
        onCB->setObjectName(QStringLiteral("onCB"));
        layout->addWidget(onCB);
        // stepsLE is left at Qt's default alignment, and a test below checks that this counts as
        // committed too.
        highLE->setAlignment(Qt::AlignRight);
        // The numeric fields share one filter and the text field has another, because the two mark
        // editing with opposite alignments.
        highLE->installEventFilter(LineEditFilter::instance());
        stepsLE->installEventFilter(LineEditFilter::instance());
        tagLE->installEventFilter(TextEditFilter::instance());
        // The four flags stand for levels 1 to 4 in that order. Here false, false, true, true
        // opens the field at 3 and 4, and the check box's false, true, false, true opens it at 2
        // and 4.
        binders.insert(new DoubleFieldBinder<Plant>(highLE, &Plant::SetHigh, &Plant::GetHigh, false, false, true,
                                                    true));
        binders.insert(new IntFieldBinder<Plant>(stepsLE, &Plant::SetSteps, &Plant::GetSteps, true, true, true,
                                                 true, BinderMessage::notAnIntegerInRange()));
        // The last argument is the longest text allowed: ten characters pass and the eleven of
        // "ABCDEFGHIJK" are rejected.
        binders.insert(new StringFieldBinder<Plant>(tagLE, &Plant::SetTag, &Plant::GetTag, true, true, true, true,
                                                    10));
        binders.insert(new CheckBoxBinder<Plant>(onCB, &Plant::SetOn, &Plant::IsOn, false, true, false, true));
    }
    // Just the position is kept, so a test can count the menu requests that reach the form.
    void contextMenuEvent(QContextMenuEvent* e) override { menus.push_back(e->globalPos()); }

    QLineEdit* highLE;
    QLineEdit* stepsLE;
    QLineEdit* tagLE;
    QCheckBox* onCB;
    BinderTable<Plant> binders;
    std::vector<QPoint> menus;
};

class Binders : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        // Focus matters in these tests, and hasFocus() is true only for a widget in the active
        // window.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The first edit took the focus as the window came up.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        // This comes after the focus is cleared, since a field being edited is left out of the
        // refresh and highLE would stay empty.
        form.binders.updateAll(&plant);
    }
    // Focuses the edit as a click does, types the text over it and presses
    // Return through the form's slot.
    void Enter(QLineEdit* edit, const QString& text)
    {
        // The focus comes first because it puts the field into its editing state. The text is then
        // selected by hand, without waiting for the selection a click makes.
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        edit->insert(text); // as typed: it can be undone
        // Clearing the bar first makes sure that a message read afterwards comes from this entry
        // and not from an earlier one.
        host.window.statusBar()->clearMessage();
        form.binders.applyFrom(edit, &plant, host);
    }
    QString Status() const { return host.window.statusBar()->currentMessage(); }

    FakeFormHost host; // its window's status bar shows the messages
    Plant plant;
    Form form;
};

} // namespace

TEST(Parsers, DecimalCommaWindowAndMessages)
{
    const double nan = std::nan("");
    // The window is a distance from the current value, bounds included: 5 with window 5 accepts 0
    // and 10 but not 10.01. A window of 0 or less sets no limit, so 1e9 passes with 0 and with -3.
    // A number outside the window is still returned, with ok false. A comma counts as a decimal
    // point, but "1.234,5" is no number.
    const struct {
        const char* text;
        double current, window;
        bool ok;
        double value; // nan: not checked
    } doubles[] = {
        {"2,5", 0, -1, true, 2.5},       {"2.5", 0, -1, true, 2.5},     {"1.234,5", 0, -1, false, nan},
        {"10", 5, 5, true, 10},          {"0", 5, 5, true, 0},          {"10.01", 5, 5, false, 10.01},
        {"-0,01", 5, 5, false, -0.01},   {"1e9", 5, 0, true, 1e9},      {"1e9", 5, -3, true, 1e9},
        {"", 0, -1, false, nan},         {"abc", 0, -1, false, nan},    {"nan", 0, -1, false, nan},
        {"inf", 0, -1, false, nan},      {" 7 ", 0, -1, true, 7},
        // What a float holds, and no more: the engine keeps single precision.
        {"3.4e38", 0, -1, true, 3.4e38}, {"-3.4e38", 0, -1, true, -3.4e38},
        {"3.5e38", 0, -1, false, nan},   {"1e308", 0, -1, false, nan},  {"-1e308", 0, 0, false, nan},
    };
    for (const auto& c : doubles) {
        // ok starts as the opposite of what is expected, so a parser that fails to set it is
        // caught.
        bool ok = !c.ok;
        const double v = parseDouble(QString::fromLatin1(c.text), c.current, c.window, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!std::isnan(c.value)) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // Text that is no integer gives 0, while one outside the window gives its own value, such as
    // 11, with ok false. In the last case the upper bound would be 2147483650, more than an int
    // holds, so the window must not be worked out in int.
    const struct {
        const char* text;
        int current, window;
        bool ok;
        int value;
    } ints[] = {{"2.5", 0, -1, false, 0}, {"2,5", 0, -1, false, 0},  {"10", 5, 5, true, 10},
                {"0", 5, 5, true, 0},     {"11", 5, 5, false, 11},   {"-1", 5, 5, false, -1},
                {"", 0, -1, false, 0},    {"2147483647", 2147483640, 10, true, 2147483647}};
    for (const auto& c : ints) {
        bool ok = !c.ok;
        EXPECT_EQ(parseInt(QString::fromLatin1(c.text), c.current, c.window, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(BinderMessage::notANumber(), QString::fromUtf8("Ugyldig verdi, må være tallverdi"));
    EXPECT_EQ(BinderMessage::notAnInteger(), QString::fromUtf8("Ugyldig verdi, må være et heltall"));
    EXPECT_EQ(BinderMessage::notAnIntegerInRange(),
              QString::fromUtf8("Ugyldig verdi, må være et heltall innenfor tillatt område"));
}

TEST_F(Binders, ANumericFieldIsLeftAloneWhileEditedAndRewrittenAfterItsCommit)
{
    EXPECT_EQ(form.highLE->text(), QStringLiteral("1.5"));
    EXPECT_EQ(form.stepsLE->text(), QStringLiteral("3")) << "the default alignment counts as committed";
    EXPECT_EQ(form.tagLE->text(), QStringLiteral("FIC101"));
    form.highLE->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(form.highLE->alignment(), Qt::AlignLeft);
    // The selection may be queued by the focus change, so events are run before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.highLE->selectedText(), QStringLiteral("1.5")) << "a click selects the whole text";
    plant.high = 7;
    form.binders.updateAll(&plant);
    EXPECT_EQ(form.highLE->text(), QStringLiteral("1.5")) << "being edited";

    // The comma makes this 0.1. The typed form stays in the field after the commit, and the next
    // refresh replaces it with the engine's own "0.1".
    Enter(form.highLE, QStringLiteral("0,1000"));
    EXPECT_EQ(plant.high, 0.1);
    EXPECT_EQ(form.highLE->alignment(), Qt::AlignRight);
    EXPECT_FALSE(form.highLE->hasFocus());
    EXPECT_EQ(form.highLE->text(), QStringLiteral("0,1000")) << "the commit keeps the text";
    form.binders.updateAll(&plant);
    EXPECT_EQ(form.highLE->text(), QStringLiteral("0.1"));
    // Six significant digits would show 1.23457e+08 here, and committing that text would change
    // the value. The same goes for 1.0 / 3.0 below, which needs sixteen digits.
    plant.high = 123456789;
    form.binders.updateAll(&plant);
    EXPECT_EQ(form.highLE->text(), QStringLiteral("123456789")) << "the digits that give it back";
    plant.high = 1.0 / 3.0;
    form.binders.updateAll(&plant);
    EXPECT_EQ(form.highLE->text(), QStringLiteral("0.3333333333333333"));
}

TEST_F(Binders, ARejectedValueKeepsTheFieldAndTheEngineAndSaysWhy)
{
    // The table holds pointers to members, since the form belongs to the fixture. Each is resolved
    // with form.*c.edit in the loop.
    const struct {
        QLineEdit* Form::*edit;
        const char* text;
        const char* message;
    } cases[] = {
        {&Form::highLE, "abc", "Ugyldig verdi, må være tallverdi"},
        {&Form::highLE, "", "Ugyldig verdi, må være tallverdi"},
        {&Form::stepsLE, "2.5", "Ugyldig verdi, må være et heltall innenfor tillatt område"},
        {&Form::tagLE, "a\"b", "Ugyldig tekst, kan ikke inneholde \""},
        {&Form::tagLE, "ABCDEFGHIJK", "Ugyldig tekst, høyst 10 tegn"},
        {&Form::tagLE, "\xe2\x82\xac", "Ugyldig tekst, tegnet \xe2\x82\xac kan ikke brukes"},
    };
    for (const auto& c : cases) {
        QLineEdit* edit = form.*c.edit;
        const QString text = QString::fromUtf8(c.text);
        for (int round = 0; round < 2; ++round) { // a second Return says it again
            // Enter clears the status bar, so the second round passes only if the message is given
            // again.
            Enter(edit, text);
            EXPECT_EQ(Status(), QString::fromUtf8(c.message)) << c.text;
            EXPECT_TRUE(edit->hasFocus()) << c.text;
            EXPECT_EQ(edit->selectedText(), text) << c.text;
        }
        // A rejected entry leaves the field in editing, with its text selected for retyping. The
        // filter asked must be the field's own, as the marks are opposite.
        EXPECT_TRUE(edit == form.tagLE ? TextEditFilter::isEditing(edit) : LineEditFilter::isEditing(edit));
        // Leaving the field puts the engine's value back, so the next case starts from a committed
        // field.
        edit->clearFocus();
    }
    EXPECT_EQ(plant.sets, 0);
    EXPECT_EQ(form.tagLE->text(), QStringLiteral("FIC101")) << "leaving the field reverts it";

    Enter(form.tagLE, QStringLiteral("TIC 2"));
    EXPECT_EQ(plant.tag, "TIC 2");
    EXPECT_EQ(form.tagLE->alignment(), Qt::AlignLeft);
    EXPECT_EQ(Status(), QString());
}

TEST_F(Binders, AnEntryTheEngineRefusesSaysWhyAndShowsTheEnginesValueAgain)
{
    // The scratch directory is set up before the first refusal, so that its log holds the whole
    // run.
    ScratchDir scratch;
    plant.refusal = "Value= of x refused for this test";
    const struct {
        QLineEdit* Form::*edit;
        const char* text;
        const char* engine;
    } cases[] = {
        {&Form::highLE, "2.5", "1.5"},
        {&Form::stepsLE, "7", "3"},
        {&Form::tagLE, "TIC 2", "FIC101"},
    };
    for (const auto& c : cases) {
        QLineEdit* edit = form.*c.edit;
        // These entries pass the binder's own checks and are turned down by the engine. Unlike a
        // rejected text, they do not stay for correction: the engine's value returns and the field
        // loses both focus and editing state.
        Enter(edit, QString::fromLatin1(c.text));
        EXPECT_EQ(Status(), QStringLiteral("Value= of x refused for this test")) << c.text;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.engine)) << c.text;
        EXPECT_FALSE(edit == form.tagLE ? TextEditFilter::isEditing(edit) : LineEditFilter::isEditing(edit));
        EXPECT_FALSE(edit->hasFocus()) << c.text;
    }
    // The last edit left the same message, which would let the check on the check box pass without
    // a new one.
    host.window.statusBar()->clearMessage();
    // setChecked changes just the widget. applyFrom then has to return false and take the tick
    // away again.
    form.onCB->setChecked(true);
    EXPECT_FALSE(form.binders.applyFrom(form.onCB, &plant, host));
    EXPECT_EQ(Status(), QStringLiteral("Value= of x refused for this test"));
    EXPECT_FALSE(form.onCB->isChecked()) << "the box shows the engine's state";
    EXPECT_EQ(plant.sets, 0);
    // Each refusal is logged once, in the engine's words.
    std::string logged;
    // Four lines: three from the edits above and one from the check box.
    for (int i = 0; i < 4; ++i)
        logged += "** ERROR for MmbrUpdt: Value= of x refused for this test **\n";
    EXPECT_EQ(scratch.LogText(), logged);
}

TEST_F(Binders, EscapeRevertsAndRightClickOpensTheFormsMenu)
{
    // One numeric and one text field, so that both filters are covered.
    for (QLineEdit* edit : {form.highLE, form.tagLE}) {
        const QString before = edit->text();
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(edit, QStringLiteral("99"));
        // Makes sure the keys arrived. Otherwise the text would match after Escape without a
        // revert having taken place.
        EXPECT_NE(edit->text(), before);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(edit->alignment(), edit == form.tagLE ? Qt::AlignLeft : Qt::AlignRight);
    }
    EXPECT_EQ(plant.sets, 0);

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3));
    // sendEvent returns true when the event was consumed. The form's own event may be posted, so
    // events are run before the count, and exactly one must arrive.
    EXPECT_TRUE(QApplication::sendEvent(form.highLE, &click)) << "the edit's own menu never opens";
    QCoreApplication::processEvents();
    EXPECT_EQ(form.menus.size(), 1u);

}

TEST_F(Binders, LevelFlagsEnableTheFieldsAndTheCheckBoxFollowsItsGetter)
{
    // Level 2 opens the box alone, 3 the number field alone and 4 both. Levels outside 1 to 4,
    // such as 0, 5 and -1, open nothing.
    const struct {
        int level;
        bool high, box;
    } levels[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, true, false},
                  {4, true, true},   {5, false, false}, {-1, false, false}};
    for (const auto& l : levels) {
        form.binders.setUserLevel(l.level);
        EXPECT_EQ(form.highLE->isEnabled(), l.high) << l.level;
        EXPECT_EQ(form.onCB->isEnabled(), l.box) << l.level;
    }
    // A binder may have no widget, and setting a level on it must then do nothing.
    FieldBinder none(nullptr, true, true, true, true);
    none.setUserLevel(4); // nothing to enable

    form.onCB->setChecked(true);
    form.binders.applyFrom(form.onCB, &plant, host);
    EXPECT_TRUE(plant.on);
    plant.on = false;
    form.binders.updateAll(&plant);
    EXPECT_FALSE(form.onCB->isChecked());
    QObject stranger;
    // The name matches a bound field, but the object is no widget, so applyFrom must return false.
    // The count of 1 below is the check box's update alone.
    stranger.setObjectName(QStringLiteral("highLE"));
    EXPECT_FALSE(form.binders.applyFrom(&stranger, &plant, host)) << "no widget";
    EXPECT_EQ(plant.sets, 1);
}

TEST(StateDialog, OffersTheStatesOfTheLevel)
{
    // At level 2 the tracking button reads "Off" and the active one "On", so clicking button 1
    // gives state 1. State 2 has no button there: none is checked, and the dialog returns 2
    // unchanged if nothing is chosen. State 7 matches no button at level 4 and comes back as 0.
    const struct {
        int state, level;
        const char* shown;   // visible buttons and their texts, "*" for the checked one
        int chosen;          // button clicked before OK, -1 none
        int result;
    } cases[] = {
        {2, 4, "Off|Tracking|*Advisory|Active", 3, 3},
        {2, 2, "Off|On", -1, 2},
        {1, 2, "*Off|On", -1, 1},
        {3, 2, "Off|*On", 1, 1},
        {7, 4, "Off|Tracking|Advisory|Active", -1, 0},
    };
    for (const auto& c : cases) {
        StateDialog dialog(c.state, c.level);
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change state"));
        // The buttons stand in the order of their states, so an index in chosen is also the state
        // it selects: button 3 gives 3.
        QRadioButton* const buttons[4] = {dialog.stateOff, dialog.stateTrack, dialog.stateAdv, dialog.stateActive};
        QStringList shown;
        for (QRadioButton* b : buttons)
            if (!b->isHidden())
                shown << (b->isChecked() ? QStringLiteral("*") : QString()) + b->text();
        EXPECT_EQ(shown.join(QLatin1Char('|')), QLatin1String(c.shown)) << c.state << "/" << c.level;
        // The -1 must not be used as an index. It leaves the dialog as it was built.
        if (c.chosen >= 0)
            buttons[c.chosen]->click();
        EXPECT_EQ(dialog.state(), c.result) << c.state << "/" << c.level;
    }
}
