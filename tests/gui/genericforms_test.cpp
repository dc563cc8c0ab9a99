// The editors built from parameter descriptors: one widget per kind, the
// columns, the ranges, the gates by access mask, what an edit sends (read
// from the link to the master) and that a refresh sends nothing; the child
// list of an object with blocks.
#include "genericforms.h"

#include "blndmodl.h"
#include "cnfg.h"
#include "editfilters.h"
#include "enginefakes.h"
#include "formfit.h"
#include "engineharness.h"
#include "guifixture.h"
#include "pictures.h"
#include "parm.h"
#include "paramset.h"
#include "siteblocks.h"
#include "vsimcontrol.h"
#include "vsimmodl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The configured object that receives the block's updates: every
// parameter as text, so that a test sees exactly what was sent.
class Owner : public cell {
public:
    // Each entry of fields is offered as a text parameter, so an update line that reaches this
    // cell leaves its value in the buffer of the matching name.
    int Keywords() override
    {
        // Taken by reference: ParmChars gets the address of the buffer inside the map. A copy
        // would die with its loop pass, and the tests would read fields that stay empty.
        for (auto& f : fields)
            ParmChars(ParmUse::ReadWrite, 0, 0xcc, f.first.c_str(), f.second.text, sizeof f.second.text);
        return 0;
    }
    // The wrapper lets a char array be a map value, and sizeof on its member still gives 32, the
    // size handed to ParmChars.
    struct Text {
        char text[32] = {0};
    };
    // A key is the block's name from SetUp, the arrow, the parameter and the "=", so a test looks
    // up "B->n=" and not "n".
    std::map<std::string, Text> fields = {{"B->on=", {}}, {"B->n=", {}}, {"B->k=", {}}, {"B->mode=", {}}, {"B->free=", {}}};
};

// A block whose values a test sets; each getter knows only the names in
// its map.
class Block : public ParamSet {
public:
    explicit Block(const QString& title) : titleText(title) {}
    // The descriptors given to Add belong to the block. Child blocks do not: they are left to
    // whoever made them.
    ~Block() override { qDeleteAll(params); }
    void Add(ModelParam* p) { params << p; }
    QString Title() const override { return titleText; }
    double GetDouble(const QString& n, bool* ok) const override { return Get(reals, n, ok); }
    int GetInt(const QString& n, bool* ok) const override { return Get(ints, n, ok); }
    bool GetBool(const QString& n, bool* ok) const override { return Get(bools, n, ok); }
    // The block answers to its own title first, then to the children that came with a pointer; any
    // other name gives null.
    ParamSet* FindBlock(const QString& n) override
    {
        if (n == titleText)
            return this;
        auto it = blocks.find(n);
        return it == blocks.end() ? nullptr : it->second;
    }
    // The name is listed even when block is null, so that a test can have a child that is listed
    // but that FindBlock does not find.
    void AddChild(const QString& n, ParamSet* block)
    {
        childNames << n;
        if (block)
            blocks[n] = block;
    }

    // Writing to these maps tells the form nothing; a test must call for a refresh (signalStep,
    // slotUpdate) before the editors can show the new value.
    std::map<QString, double> reals;
    std::map<QString, int> ints;
    std::map<QString, bool> bools;

private:
    // A missing name gives T() and sets ok to false, and ok may be null. With no "free" in reals,
    // GetDouble returns 0.0 with ok false, and the caller can tell that from a real zero.
    template <class T>
    static T Get(const std::map<QString, T>& values, const QString& n, bool* ok)
    {
        auto it = values.find(n);
        if (ok)
            *ok = it != values.end();
        return it == values.end() ? T() : it->second;
    }
    QString titleText;
    // Not owned: each block must outlive the forms that may look it up here.
    std::map<QString, ParamSet*> blocks;
};

// Each call makes a new break, since the block deletes every descriptor it holds; one break added
// twice would be deleted twice.
ModelParam* Column()
{
    return new PlainParam("col", "");
}
// The name doubles as the label, and the help text is built from it, so "k" gets the tool tip
// "help on k". A value equal to min or max is refused by the editor.
ModelParam* Real(const char* name, double min, double max, int levels = ModelParam::DefaultEditLevels)
{
    auto* p = new RealParam(name, name, QString("help on ") + name, levels);
    p->minimum = min;
    p->maximum = max;
    return p;
}

// Puts a block named B, owned by the cell m1, under the root and a recording link in the master's
// place. An edit in a form on the block can then be checked twice: as the line in master.sent and
// as the text in owner->fields.
class GenericForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = new Owner;
        // The name becomes part of the address in the update lines; Sent cuts "/Procs/m1." off by
        // its length, so the two must change together.
        owner->SetName("m1");
        sys.root->procs->Append(owner);
        sys.root->masterLink = &master;
        block.SetOwner(owner);
        block.SetName("B");
    }
    // The link is a member declared after sys and so destroyed before it; cleared here, the root
    // is not left with a pointer to a dead link.
    void TearDown() override { sys.root->masterLink = nullptr; }
    // The update lines sent to the master since the last call.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> lines;
        // Each message is cut at its first null character, then the 16 characters of the prefix
        // are dropped: "UPDT  /Procs/m1.B->k= 2.5" becomes "B->k= 2.5". The prefix is skipped
        // unchecked, and a message shorter than it would make substr throw.
        for (const std::string& s : master.sent)
            lines.push_back(s.substr(0, s.find('\0')).substr(std::string("UPDT  /Procs/m1.").size()));
        // Emptied so that the next call sees newer lines only; a test that needs the lines twice
        // must keep the result.
        master.sent.clear();
        return lines;
    }
    // Return in the edit with the text; the text of a refusal box, which is
    // closed (empty when none came).
    static QString Enter(QLineEdit* edit, const QString& text)
    {
        QString shown;
        // Set up before the key is sent, because a refusal box runs its own event loop inside
        // keyClick and nothing after that call runs until the box closes.
        const QPointer<QObject> waiting = OnNextModal([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                shown = box->windowTitle() + ": " + box->text();
            // Done for any modal dialog, not just a message box, since one left open would hold
            // the test in keyClick.
            static_cast<QDialog*>(w)->reject();
        });
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        // Needed also when no box came: the timer would otherwise live on with a reference to
        // shown, which ends with this call.
        StopWaiting(waiting);
        return shown;
    }

    BareSystem sys;
    FakeFormHost host;
    RecLink master;
    Owner* owner = nullptr;
    // The title and the name differ on purpose: "Drum" is what the form and the child list show,
    // "B" is what the sent lines carry.
    Block block{"Drum"};
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(GenericForm, OneEditorPerKindInColumns)
{
    auto* n = new IntParam("n", "Count");
    n->minimum = INT_MIN;
    n->maximum = 50;
    QMap<QString, int> modes;
    // Put in so that three orders differ: as inserted SLOW, OFF, FAST; by name, as QMap keeps
    // them, FAST, OFF, SLOW; by value OFF, FAST, SLOW.
    modes.insert("SLOW", 2);
    modes.insert("OFF", 0);
    modes.insert("FAST", 1);
    // A leading break makes no column; two breaks after a field leave an
    // empty column between them; unknown kinds make nothing.
    for (ModelParam* p : {Column(), static_cast<ModelParam*>(new BoolParam("on", "Running")),
                          static_cast<ModelParam*>(n), Column(), Column(), Real("k", -1e9, 1e9),
                          new ModelParam(ModelParam::GroupKind, "g", "Tuning"),
                          static_cast<ModelParam*>(new ChoiceParam("mode", "Mode", modes)),
                          new ModelParam(7, "x", "Unknown")})
        block.Add(p);
    block.ints["n"] = 7;
    block.ints["mode"] = 2;
    block.reals["k"] = 1.0 / 3.0;
    block.bools["on"] = true;
    GenericPropertyForm form(host, nullptr, &block);

    EXPECT_EQ(form.findChild<QLabel*>("titleLabel")->text(), "Drum");
    const QList<QGridLayout*> grids = form.findChildren<QGridLayout*>("gridlayout");
    ASSERT_EQ(grids.size(), 3);
    // Rows per column: label in column 0, editor in column 1.
    auto names = [](QGridLayout* grid) {
        std::string s;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < 2; ++c)
                if (QLayoutItem* item = grid->itemAtPosition(r, c))
                    s += item->widget()->metaObject()->className() + std::string(":") +
                         item->widget()->objectName().toStdString() + " ";
        return s;
    };
    EXPECT_EQ(names(grids[0]), "QLabel:on QCheckBox:on QLabel:n QSpinBox:n ");
    EXPECT_EQ(names(grids[1]), "");
    EXPECT_EQ(names(grids[2]), "QLabel:k QLineEdit:k QLabel:mode QComboBox:mode ");
    // The group adds no label and editor row to the third column, which goes from k straight to
    // mode, so its box is looked up by object name.
    auto* group = form.findChild<QGroupBox*>("g");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Tuning");
    EXPECT_EQ(form.editor("x"), nullptr);

    auto* spin = static_cast<QSpinBox*>(form.editor("n"));
    // One above INT_MIN: the minimum set on the descriptor does not reach the spin box unchanged.
    EXPECT_EQ(spin->minimum(), -2147483647);
    EXPECT_EQ(spin->maximum(), 50);
    EXPECT_EQ(spin->value(), 7);
    auto* combo = static_cast<QComboBox*>(form.editor("mode"));
    ASSERT_EQ(combo->count(), 3);
    // The list follows the values 0, 1, 2, not the names.
    EXPECT_EQ(combo->itemText(0) + combo->itemText(1) + combo->itemText(2), "OFFFASTSLOW");
    EXPECT_EQ(combo->currentText(), "SLOW");
    auto* edit = static_cast<QLineEdit*>(form.editor("k"));
    EXPECT_EQ(edit->text(), "0.3333333333333333"); // the double kept
    EXPECT_EQ(edit->toolTip(), "help on k");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Checked after the window is exposed, when the layouts have given the widgets their real
    // sizes.
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form).join('\n').toStdString(), "");
    EXPECT_TRUE(static_cast<QCheckBox*>(form.editor("on"))->isChecked());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GenericForm, RealRangeExcludesItsEnds)
{
    block.Add(Real("k", 0, 10));
    block.Add(new RealParam("free", "Free"));
    block.reals["k"] = 5;
    GenericPropertyForm form(host, nullptr, &block);
    // The default mask leaves the editors off below Manager, and a disabled edit takes no keys.
    form.slotUserChanged(KorvanGui::Root);
    auto* k = static_cast<QLineEdit*>(form.editor("k"));
    auto* free = static_cast<QLineEdit*>(form.editor("free"));
    EXPECT_EQ(free->text(), "ERROR"); // the set cannot read it

    const QString refusal = QString::fromUtf8("Illegal value: Ugyldig verdi, må være tallverdi. Minimum= 0, maksimum= 10");
    // Both ends of k are refused while 9.99999 passes. A decimal comma is taken and goes out as a
    // point. "nan" and "inf" are refused even by the field with no range set.
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* sent; // null: refused
    } cases[] = {
        {k, "0", nullptr},         {k, "10", nullptr},         {k, "abc", nullptr},
        {k, "2,5", "B->k= 2.5"},   {k, "9.99999", "B->k= 9.99999"},
        {free, "-1e300", "B->free= -1e+300"}, {free, "nan", nullptr}, {free, "inf", nullptr},
    };
    for (const auto& c : cases) {
        const QString shown = Enter(c.edit, c.typed);
        if (c.sent) {
            EXPECT_EQ(shown, "") << c.typed;
            EXPECT_EQ(Sent(), Lines{c.sent}) << c.typed;
            EXPECT_EQ(c.edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << c.typed;
        } else {
            EXPECT_TRUE(shown.startsWith("Illegal value: ")) << c.typed;
            // The exact text is compared for k alone, because it names the limits 0 and 10, which
            // are not those of the other field.
            if (c.edit == k) {
                EXPECT_EQ(shown, refusal) << c.typed;
            }
            EXPECT_TRUE(Sent().empty()) << c.typed;
            // Refused text stays in the field, all of it selected, so that the next key typed
            // replaces it.
            EXPECT_EQ(c.edit->selectedText(), c.edit->text()) << c.typed;
        }
    }
}

// A real field shows the digits that give the value kept back, so Return
// on it, no one having typed, sends that same value (never its 6-digit
// rounding); a refresh shows the same text again.
TEST_F(GenericForm, RealFieldShowsTheValueKept)
{
    block.Add(Real("k", -1e9, 1e9));
    GenericPropertyForm form(host, nullptr, &block);
    auto* k = static_cast<QLineEdit*>(form.editor("k"));
    const struct {
        double kept;
        const char* shown;
    } cases[] = {
        {1234567.8, "1234567.8"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-98765.4321, "-98765.4321"},
        {12.5, "12.5"},
        {1e-7, "1e-07"},
    };
    int step = 0;
    for (const auto& c : cases) {
        block.reals["k"] = c.kept;
        form.slotUserChanged(KorvanGui::Root);
        // The step makes the form read the set again; the number just has to move on from one case
        // to the next.
        sys.root->signalStep(++step);
        EXPECT_EQ(k->text(), QString::fromLatin1(c.shown)) << c.shown;
        QTest::keyClick(k, Qt::Key_Return);
        const Lines sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.shown;
        const std::string line = sent[0];
        // Compared exactly, with no tolerance: 0.1 + 0.2 must come back as 0.30000000000000004,
        // not as 0.3. The text after "=" starts with a space, which stod skips.
        EXPECT_EQ(std::stod(line.substr(line.find('=') + 1)), c.kept) << line;
        EXPECT_EQ(k->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << c.shown;
        // The owner stores the sent text but does not write to block.reals, so this refresh reads
        // the kept value again and must give the same digits.
        sys.root->signalStep(++step);
        EXPECT_EQ(k->text(), QString::fromLatin1(c.shown)) << c.shown;
    }
}

// The levels do not add up: mask 1 opens a field to User and mask 2 to Operator, but neither opens
// it to Root. The default mask opens it to Manager and Root, and a level of 5 opens none of the
// three.
TEST_F(GenericForm, AccessMaskEnablesByLevel)
{
    block.Add(Real("user", -1, 1, 1));
    block.Add(Real("dflt", -1, 1));
    block.Add(new IntParam("n", "Count", "", 2));
    GenericPropertyForm form(host, nullptr, &block);
    const struct {
        KorvanGui::UserLevel level;
        const char* enabled; // user, dflt, n
    } cases[] = {{KorvanGui::NoUser, "000"}, {KorvanGui::User, "100"}, {KorvanGui::Operator, "001"},
                 {KorvanGui::Manager, "010"}, {KorvanGui::Root, "010"}, {KorvanGui::UserLevel(5), "000"}};
    for (const auto& c : cases) {
        form.slotUserChanged(c.level);
        std::string bits;
        // The order here gives the order of the digits in the table above: "001" means that n
        // alone is enabled.
        for (const char* n : {"user", "dflt", "n"})
            bits += form.editor(n)->isEnabled() ? '1' : '0';
        EXPECT_EQ(bits, c.enabled) << c.level;
    }
}

TEST_F(GenericForm, RefreshSendsNothingAndEditsSendTheirWords)
{
    auto* on = new BoolParam("on", "Running");
    on->onText = "ON"; // no off-word, as some units give
    block.Add(on);
    block.Add(new IntParam("n", "Count"));
    QMap<QString, int> modes{{"OFF", 0}, {"FAST", 1}};
    block.Add(new ChoiceParam("mode", "Mode", modes));
    block.bools["on"] = false;
    block.ints["n"] = 3;
    block.ints["mode"] = 0;
    GenericPropertyForm form(host, nullptr, &block);
    form.slotUserChanged(KorvanGui::Root);
    auto* box = static_cast<QCheckBox*>(form.editor("on"));
    auto* spin = static_cast<QSpinBox*>(form.editor("n"));
    auto* combo = static_cast<QComboBox*>(form.editor("mode"));

    // The engine changed: the refresh shows it at every level, sends nothing.
    block.bools["on"] = true;
    block.ints["n"] = 1234567;
    block.ints["mode"] = 1;
    // The first pass shows "on" as true and then flips it, the second shows false and flips it
    // again. The set ends at true but the box at false, as no refresh follows the last flip.
    for (auto level : {KorvanGui::NoUser, KorvanGui::Root}) {
        form.slotUserChanged(level);
        sys.root->signalStep(1);
        block.bools["on"] = !block.bools["on"];
    }
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(spin->value(), 1234567);
    EXPECT_EQ(combo->currentText(), "FAST");
    EXPECT_TRUE(Sent().empty());

    // The operator's edits: the empty off-word goes out as "OFF"; an
    // integer whole, however long; the choice by name.
    box->click();
    box->click();
    spin->setValue(7654321);
    // The edit before it changed the owner's text but not block.ints, which still holds 1234567;
    // an edit is compared with the set, not with the last value sent.
    spin->setValue(1234567); // what the set holds: nothing to send
    combo->setCurrentIndex(0);
    // Qt emits activated when a user picks an entry, not on setCurrentIndex, so the test has to
    // emit it itself.
    emit combo->activated(0);
    EXPECT_EQ(Sent(), (Lines{"B->on= ON", "B->on= OFF", "B->n= 7654321", "B->mode= OFF"}));
    // The edit went to the owner as well as to the master's link.
    EXPECT_STREQ(owner->fields["B->n="].text, "7654321");

    // A typed number goes out once, when Return commits it.
    spin->selectAll();
    QTest::keyClicks(spin, "250");
    // Without the wait for Return, the values 2, 25 and 250 could each go out as an edit.
    EXPECT_TRUE(Sent().empty());
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(Sent(), Lines{"B->n= 250"});
}

TEST_F(GenericForm, AfterAReloadTheSetIsLeftAlone)
{
    block.Add(Real("k", -10, 10));
    block.reals["k"] = 1;
    // Hides the fixture's host, so that the reload concerns this form alone; declared before the
    // form, it also outlives it.
    FakeFormHost host;
    GenericPropertyForm form(host, nullptr, &block);
    form.slotUserChanged(KorvanGui::Root);
    auto* k = static_cast<QLineEdit*>(form.editor("k"));
    host.reload(); // a configuration was loaded
    block.reals["k"] = 2;
    sys.root->signalStep(1);
    // The step after the reload did not read the set, which holds 2 by now.
    EXPECT_EQ(k->text(), "1");
    k->setText("3");
    QTest::keyClick(k, Qt::Key_Return);
    // The value 3 lies within -10 to 10, so it is the reload, not the range, that holds the edit
    // back.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GenericForm, RealFieldKeepsWhatIsBeingTyped)
{
    block.Add(Real("k", -10, 10));
    block.reals["k"] = 1;
    GenericPropertyForm form(host, nullptr, &block);
    form.show();
    // A widget has the keyboard focus only in the active window, and without the focus the field
    // would not count as being edited.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* k = static_cast<QLineEdit*>(form.editor("k"));
    k->setFocus(Qt::MouseFocusReason); // selects the text
    QTest::keyClicks(k, "3");
    ASSERT_TRUE(LineEditFilter::isEditing(k));
    block.reals["k"] = 2;
    form.slotUpdate();
    // The refresh found 2 in the set but left the field alone, as it was being edited.
    EXPECT_EQ(k->text(), "3");
    // Escape ends the editing without sending, so the next refresh may write the field again.
    QTest::keyClick(k, Qt::Key_Escape);
    form.slotUpdate();
    EXPECT_EQ(k->text(), "2");
}

TEST_F(GenericForm, ChildListShowsTheChosenBlock)
{
    // Gets neither owner nor name, since this test shows the block but never edits it; declared
    // before the form so that it outlives it.
    Block pump("Pump");
    pump.Add(Real("k", -1, 1));
    pump.reals["k"] = 0.5;
    // Mask 1 here and the default mask in the pump: User may edit this k but not the pump's, and
    // Root the other way round. That shows which form got the level.
    block.Add(Real("k", -1, 1, 1));
    block.reals["k"] = 0.25;
    block.AddChild("Pump", &pump);
    block.AddChild("Ghost", nullptr); // listed, but no block of that name
    GenericGUIObjectForm form(host, nullptr, &block);
    QListWidget* list = form.childList();
    // The object itself comes first under its title, then its children in the order added.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text() + list->item(1)->text() + list->item(2)->text(), "DrumPumpGhost");
    ASSERT_NE(form.propertyForm(), nullptr);
    EXPECT_EQ(form.propertyForm()->paramSet(), &block);

    form.slotUserChanged(KorvanGui::User);
    EXPECT_TRUE(form.propertyForm()->editor("k")->isEnabled());
    list->setCurrentRow(1);
    GenericPropertyForm* shown = form.propertyForm();
    EXPECT_EQ(shown->paramSet(), &pump);
    EXPECT_EQ(static_cast<QLineEdit*>(shown->editor("k"))->text(), "0.5");
    EXPECT_FALSE(shown->editor("k")->isEnabled()); // the level given before
    form.slotUserChanged(KorvanGui::Root);
    EXPECT_TRUE(shown->editor("k")->isEnabled());
    list->setCurrentRow(2);
    // With no block behind the name, the form shown before stays in place.
    EXPECT_EQ(form.propertyForm(), shown);
    // The replaced form goes by deferred deletion, which waits for an event loop; sent by hand
    // here, so that the count below finds just the form in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.findChildren<GenericPropertyForm*>().size(), 1);
}

namespace {

// A simulated tank level loop; its controller publishes its parameters.
const char* const LevelLoop = "System: s\nNsecs= 1\nChngLogOn= ON\nVsimProc: sim\nNsecs= 1\n"
                              "CompDef: water\n"
                              "TankL: T1\nmode= STATIC\nconstP= ON\nV= 2\nlevel= 1\nrho= 1000\n"
                              "WType1: FIN\nPortP0= T1\nW= 1\n"
                              "WType1: F1\nPortP0= T1\n"
                              "PIDCon: LC\nObjY= /Procs/sim/PModel/T1\ny= level\nObjU= /Procs/sim/WModel/F1\nu= W\n"
                              "ref= 2\nKp= 2\nTi= 10\n";

// Runs a real engine on the loop above, so an edit passes through the controller's own keywords
// and shows in its members and in the change log.
class GenericUnitForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        Appl* root = h.Start(LevelLoop);
        auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
        lc = sim ? dynamic_cast<PIDCon*>(sim->CModels->Child("LC")) : nullptr;
        // Each step of the search may give null, and a failure here keeps the test body from
        // running with a null lc.
        ASSERT_NE(lc, nullptr);
        h.Step(1);
    }
    EngineHarness h;
    // The form in the look its picture is drawn in.
    FakeFormHost host{FakeFormHost::Look::AsItIs};
    // Belongs to the engine in h and is valid as long as that runs.
    PIDCon* lc = nullptr;
};

} // namespace

TEST_F(GenericUnitForm, EditsReachTheSimulatedController)
{
    GenericPropertyForm form(host, nullptr, lc);
    form.slotUserChanged(KorvanGui::Manager);
    EXPECT_EQ(form.findChild<QLabel*>("titleLabel")->text(), "LC");
    EXPECT_EQ(static_cast<QLineEdit*>(form.editor("Kp"))->text(), "2");
    auto* status = static_cast<QComboBox*>(form.editor("Status"));
    EXPECT_EQ(status->currentText(), "AUTOMATIC");
    auto* bumpless = static_cast<QCheckBox*>(form.editor("BumplessOn"));
    EXPECT_FALSE(bumpless->isChecked());

    static_cast<QLineEdit*>(form.editor("Kp"))->setText("3,5");
    QTest::keyClick(form.editor("Kp"), Qt::Key_Return);
    status->setCurrentIndex(status->findText("MANUAL"));
    emit status->activated(status->currentIndex());
    bumpless->click();
    // No step lies between the click and this check: an edit takes effect at once.
    EXPECT_EQ(lc->BumplessOn, 1);
    bumpless->click(); // its descriptor names no off-word
    EXPECT_EQ(lc->BumplessOn, 0);
    EXPECT_EQ(lc->Status, int(PIDCon::MANUAL));
    EXPECT_EQ(lc->Kp, 3.5);
    // Written because LevelLoop turns ChngLogOn on. Each line is looked for anywhere in the file,
    // so the order of the edits is not tested.
    const std::string changes = h.ReadFile("s.chg");
    for (const char* line : {"LC.Kp= 3.5", "LC.Status= MANUAL", "LC.BumplessOn= ON", "LC.BumplessOn= OFF"})
        EXPECT_NE(changes.find(line), std::string::npos) << line;
    // The log marks its error lines with "**", so this finds any update that the engine refused.
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
}

// A gain of more digits than six: shown whole, and Return on it leaves the
// controller's gain as it was, not moved to 1.23457e+06.
TEST_F(GenericUnitForm, ReturnKeepsAGainOfManyDigits)
{
    // Set directly in the controller, not by an edit, so the change line found below can come from
    // the Return alone.
    lc->Kp = 1234567.8;
    GenericPropertyForm form(host, nullptr, lc);
    form.slotUserChanged(KorvanGui::Manager);
    auto* kp = static_cast<QLineEdit*>(form.editor("Kp"));
    EXPECT_EQ(kp->text(), "1234567.8");
    QTest::keyClick(kp, Qt::Key_Return);
    // An exact comparison: a gain sent with six digits would come back as 1234570.
    EXPECT_EQ(lc->Kp, 1234567.8);
    EXPECT_NE(h.ReadFile("s.chg").find("LC.Kp= 1234567.8"), std::string::npos);
    h.Step(1);
    EXPECT_EQ(kp->text(), "1234567.8");
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
}

// Every label and editor shows whole; the picture of the controller's form
// is generic-form.png.
TEST_F(GenericUnitForm, TextsShowWhole)
{
    h.Step(2);
    GenericPropertyForm form(host, nullptr, lc);
    form.slotUserChanged(KorvanGui::Manager);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form).join('\n').toStdString(), "");
    EXPECT_TRUE(Pictures::save(form.grab(), QStringLiteral("generic-form.png")));
}

// The gasoline blend model lists its fourteen header blocks; the chosen
// block's lag and delay go to that block through the model's keywords.
// The picture of the view is generic-object-form.png.
TEST(GenericObjectForm, BlendModelBlocksEditedThroughTheModel)
{
    EngineHarness h;
    Appl* root = h.Start("System: s\nNsecs= 60\nChngLogOn= ON\nDmmyAppl: a\nBlndModl: g\n");
    ASSERT_NE(root, nullptr);
    auto* model = dynamic_cast<BlndModl*>(root->appls->Child("a")->Child("Modls")->First());
    ASSERT_NE(model, nullptr);
    h.Step(1);
    FakeFormHost host{FakeFormHost::Look::AsItIs}; // the look of the picture
    GenericGUIObjectForm form(host, nullptr, model);
    form.slotUserChanged(KorvanGui::Manager);
    QListWidget* list = form.childList();
    ASSERT_EQ(list->count(), 1 + model->ChildNames().size());
    EXPECT_EQ(list->item(0)->text(), "BLND model");
    EXPECT_EQ(form.propertyForm()->paramSet(), static_cast<ParamSet*>(model));

    // If the name is not found, value(0) gives null and no row is chosen; the check of paramSet
    // below then fails instead of the test crashing.
    list->setCurrentItem(list->findItems("Rvp_HeaderDyn", Qt::MatchExactly).value(0));
    auto* rvp = dynamic_cast<DelayLagBlock*>(model->FindBlock("Rvp_HeaderDyn"));
    ASSERT_NE(rvp, nullptr);
    GenericPropertyForm* shown = form.propertyForm();
    ASSERT_EQ(shown->paramSet(), static_cast<ParamSet*>(rvp));
    auto* lag = static_cast<QLineEdit*>(shown->editor("Lag"));
    ASSERT_NE(lag, nullptr);
    EXPECT_TRUE(lag->isEnabled());
    lag->setText("12,5");
    QTest::keyClick(lag, Qt::Key_Return);
    auto* delay = static_cast<QSpinBox*>(shown->editor("Delay"));
    ASSERT_NE(delay, nullptr);
    // A value set on the spin box goes out at once, whereas the line edit above needed Return.
    delay->setValue(3);
    EXPECT_EQ(rvp->Lag, 12.5);
    EXPECT_EQ(rvp->Delay, 3);
    const std::string changes = h.ReadFile("s.chg");
    for (const char* line : {"g.Rvp_HeaderDyn->Lag= 12.5", "g.Rvp_HeaderDyn->Delay= 3"})
        EXPECT_NE(changes.find(line), std::string::npos) << line;

    h.Step(1);
    // The step refreshed the field from the block, so this is the value kept there and no longer
    // the typed "12,5".
    EXPECT_EQ(lag->text(), "12.5");
    form.resize(640, 360);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form).join('\n').toStdString(), "");
    EXPECT_TRUE(Pictures::save(form.grab(), QStringLiteral("generic-object-form.png")));
}

TEST_F(GenericForm, ChoosingAnotherBlockWhileARefusalIsShown)
{
    Block pump("Pump");
    block.Add(Real("k", 0, 1));
    block.reals["k"] = 0.5;
    block.AddChild("Pump", &pump);
    GenericGUIObjectForm form(host, nullptr, &block);
    form.slotUserChanged(KorvanGui::Root);
    // Turns null when the form is deleted, which lets the test see at what point that happens.
    QPointer<GenericPropertyForm> first = form.propertyForm();
    auto* k = static_cast<QLineEdit*>(first->editor("k"));
    // The list changes while the box's event loop runs inside the first
    // editor's slot: the editor goes once that slot has returned.
    const QPointer<QObject> waiting = OnNextModal([&](QWidget* w) {
        form.childList()->setCurrentRow(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The slot that opened the box belongs to this form's editor and is still running, so
        // deleting the form here would pull it away from under that slot.
        EXPECT_FALSE(first.isNull());
        static_cast<QDialog*>(w)->reject();
    });
    // Outside 0 to 1, so Return opens the refusal box in which the block is changed.
    k->setText("7");
    QTest::keyClick(k, Qt::Key_Return);
    StopWaiting(waiting);
    EXPECT_EQ(form.propertyForm()->paramSet(), &pump);
    EXPECT_FALSE(first.isNull());
    // Out of sight at once, though its deletion is still pending.
    EXPECT_TRUE(first->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Now that the slot has returned the deletion goes through; k pointed into this form and must
    // not be used from here on.
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(Sent().empty());
}
