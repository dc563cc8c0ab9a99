// The MPC and the generic application property form bases: which field
// reaches which slot, width limits, the exclusive OpenFlag buttons, the
// fixed PRBS widgets, texts, help and tab order.
#include "applpropertyformbase.h"
#include "formcontract.h"
#include "formtestkit.h"
#include "formwidgets.h"
#include "mpcapplpropertyformbase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Gives each parameterised case the widget name as its suffix, so a failure reads as the widget's
// name instead of an index. Googletest wants these suffixes unique within a suite and made of
// letters, digits and underscores, so a widget can have just one Trigger per suite. Both form
// suites below share this function.
std::string WidgetName(const ::testing::TestParamInfo<Trigger>& info)
{
    return info.param.widget;
}

// ------------------------------------------------------------- MPC application

class MpcFormTrigger : public ::testing::TestWithParam<Trigger> {};

// Runs once per Trigger, each time on a new form, so no case sees the state another left behind.
// The warnings logged while the trigger fires must equal the list expected for this class name and
// slot. A widget wired to a second slot therefore fails just as one wired to the wrong slot does.
TEST_P(MpcFormTrigger, ReachesOnlyItsSlot)
{
    mpcApplPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(WarningsOfTrigger(&form, GetParam()),
              ExpectedWarnings("mpcApplPropertyFormBase", GetParam()));
}

// Nineteen widgets share slotValueChanged(), the two radio buttons go to slotOpenFlagChanged(),
// and a null slot marks the four horizon fields, which must reach nothing. The slot is written
// with its parameter list. A field added to the form is not covered until it gets a row here.
INSTANTIATE_TEST_SUITE_P(
    Forms, MpcFormTrigger,
    ::testing::Values(Trigger{"text1LE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"text2LE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"masterCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"coldStartCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"newModlCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"doStdSolveCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"unConstrndCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"nStartLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"failMaxLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"feasTolLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"eachParamCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"iterOptCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"iterNewSensCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"simOptimalCB", Trigger::Click, "slotValueChanged()"},
                      Trigger{"relPertLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"linErrorLimLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"updateFiltLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"iterQPMaxLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"iterLineMaxLE", Trigger::Return, "slotValueChanged()"},
                      Trigger{"constMvrRB", Trigger::Click, "slotOpenFlagChanged()"},
                      Trigger{"optMvrRB", Trigger::Click, "slotOpenFlagChanged()"},
                      Trigger{"nHistLE", Trigger::Return, nullptr},
                      Trigger{"nPredLE", Trigger::Return, nullptr},
                      Trigger{"nHorzLE", Trigger::Return, nullptr},
                      Trigger{"nStepLE", Trigger::Return, nullptr}),
    WidgetName);

// Covers the four read-only fields twice: by their properties, and by firing their signal. The
// second half then goes through the whole widget tree, so disabling one more input by accident
// fails here too.
TEST(MpcApplPropertyFormBase, HorizonFieldsAreDisabledAndConnectedToNothing)
{
    mpcApplPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    // Declared after the form is built, so that the list checked below is about the signals
    // emitted in the loop and not about construction.
    MessageCapture capture;
    for (QLineEdit* e : {form.nHistLE, form.nPredLE, form.nHorzLE, form.nStepLE}) {
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        EXPECT_EQ(e->maximumWidth(), 50);
        // The alignment value also carries vertical bits, so it is masked first. Comparing the
        // whole value with AlignRight would fail whenever a vertical flag is set.
        EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The signal is emitted directly because a disabled line edit ignores key presses. A
        // simulated Return would stay silent even if the field were connected, and would prove
        // nothing about the wiring.
        emit e->returnPressed();
    }
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();
    // Every other field and button takes input.
    const QStringList disabled{"nHistLE", "nPredLE", "nHorzLE", "nStepLE"};
    // Walks all descendants and picks inputs by the ending of their object name, so helper widgets
    // that Qt creates under other names are passed over. isEnabled() also turns false when an
    // ancestor is disabled, so a disabled page or group box shows up here as well. For nHistLE the
    // expected value is false, for masterCB it is true.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.endsWith(QLatin1String("LE")) || name.endsWith(QLatin1String("CB"))
            || name.endsWith(QLatin1String("RB"))) {
            EXPECT_EQ(w->isEnabled(), !disabled.contains(name)) << name.toStdString();
        }
    }
}

// Checks the limits as set on the widgets first and the widths the layout really gives them
// afterwards. Both halves are needed: a correct limit says little if the layout does not honour it
// at extreme window sizes.
TEST(MpcApplPropertyFormBase, GroupBoxesStayWithinTheirWidthLimits)
{
    mpcApplPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.infoTL->minimumWidth(), 400);
    EXPECT_EQ(form.infoTL->maximumWidth(), 600);
    EXPECT_EQ(form.physicalModelGB->minimumWidth(), 220);
    // The designed limits, or what the choices' texts need where more.
    EXPECT_EQ(form.physicalModelGB->maximumWidth(),
              std::max(300, form.physicalModelGB->minimumSizeHint().width()));
    // The larger of the two values counts. A size hint of 80 leaves the limit at 100, while a hint
    // of 130 raises it to 130, so the button texts are not cut off with a wide font. The expected
    // value is computed at run time because the hint depends on the font.
    EXPECT_EQ(form.openFlagBG->maximumWidth(), std::max(100, form.openFlagBG->minimumSizeHint().width()));
    EXPECT_EQ(form.tabWidget->minimumWidth(), 200);
    // With a Fixed policy the layout keeps the box at its size hint, so spare width goes to its
    // neighbours.
    EXPECT_EQ(form.divGB->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The form has to be shown before anything is measured, because a layout does not give final
    // geometry to widgets that were never shown.
    ShowActive(&form);
    // The first width is less than the 400 that infoTL alone demands, and the last is far more
    // than its limit of 600, so both the lower and the upper bounds are put under pressure.
    for (int width : {100, 756, 2500}) {
        SCOPED_TRACE(width);
        form.resize(width, 400);
        // Only the current page of a tab widget is visible and laid out for the new size. Each
        // page is therefore brought to the front, and the events processed, before its boxes are
        // measured; otherwise the widths could be left over from the previous pass.
        form.tabWidget->setCurrentWidget(form.defaultTab);
        QCoreApplication::processEvents();
        EXPECT_GE(form.infoTL->width(), 400);
        EXPECT_LE(form.infoTL->width(), 600);
        form.tabWidget->setCurrentWidget(form.physicalTab);
        QCoreApplication::processEvents();
        EXPECT_GE(form.physicalModelGB->width(), 220);
        // Compared with the box's own maximum and not with 300, since the font may have raised
        // that limit as checked above.
        EXPECT_LE(form.physicalModelGB->width(), form.physicalModelGB->maximumWidth());
        EXPECT_LE(form.openFlagBG->width(), form.openFlagBG->maximumWidth());
    }
}

// Records what reaches the OpenFlag slot.
class RecordingMpcForm : public mpcApplPropertyFormBase {
public:
    // The base constructor makes the connections. They still end in the overrides below, because
    // the slots are virtual and are looked up when the signal arrives, at which time this object
    // is complete.
    RecordingMpcForm() : mpcApplPropertyFormBase(nullptr, nullptr, Qt::WindowFlags()) {}
    // Counts calls, not changes of state: releasing a button that is already on adds one as well.
    int openFlagChanges = 0;
    int valueChanges = 0;

protected:
    // Does not call the base slot, so the test reads a number instead of collecting warnings.
    void slotOpenFlagChanged() override { ++openFlagChanges; }
    void slotValueChanged() override { ++valueChanges; }
};

// Follows three clicks through the button group, the box's released signal and the form's slot.
// The ids matter as much as the exclusiveness, since the signal carries the id and not the button.
TEST(MpcApplPropertyFormBase, OpenFlagButtonsExcludeEachOtherAndReportTheirRelease)
{
    RecordingMpcForm form;
    QButtonGroup* group = form.openFlagBG->group();
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->button(0), form.constMvrRB);
    EXPECT_EQ(group->button(1), form.optMvrRB);
    // QButtonGroup returns -1 while no button is checked, so a new form shows no choice until one
    // is made or set.
    EXPECT_EQ(group->checkedId(), -1);
    EXPECT_EQ(form.openFlagBG->parentWidget(), form.physicalModelGB);

    // The radio buttons sit on the second page. It has to be current, and the form shown, before
    // mouse clicks can reach them as they would for an operator.
    form.tabWidget->setCurrentWidget(form.physicalTab);
    ShowActive(&form);
    // Created after the setup and before the first click, so the spy holds just the releases
    // caused by the three clicks.
    QSignalSpy released(form.openFlagBG, &FormKit::ButtonGroup::released);
    QTest::mouseClick(form.constMvrRB, Qt::LeftButton);
    EXPECT_EQ(group->checkedId(), 0);
    QTest::mouseClick(form.optMvrRB, Qt::LeftButton);
    EXPECT_EQ(group->checkedId(), 1);
    EXPECT_FALSE(form.constMvrRB->isChecked());
    // In an exclusive group a click cannot switch the checked button off. The state stays the
    // same, but the button is still pressed and released, which yields the third signal.
    QTest::mouseClick(form.optMvrRB, Qt::LeftButton);  // stays on
    EXPECT_TRUE(form.optMvrRB->isChecked());

    // An ASSERT, because the next lines index into the spy and would read past its end if signals
    // were missing. The clicks give the ids 0, 1 and 1.
    ASSERT_EQ(released.count(), 3);
    EXPECT_EQ(released.at(0).at(0).toInt(), 0);
    EXPECT_EQ(released.at(1).at(0).toInt(), 1);
    // Three calls for two changes of choice show that the slot follows the release and not the
    // toggling. Code in a derived slot must therefore cope with being called for an unchanged
    // choice.
    EXPECT_EQ(form.openFlagChanges, 3);
    // The radio buttons must not also run the general value slot, or one click would be handled
    // twice.
    EXPECT_EQ(form.valueChanges, 0);
}

// Pins the texts an operator sees. The strings are compared letter by letter, including accents
// and blanks, so a change of wording in the form has to be made here too.
TEST(MpcApplPropertyFormBase, CarriesTheDesignedTextsTipsAndHelp)
{
    mpcApplPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("MPC Applikasjon"));
    // Stops the test if a page is missing, as widget(1) would then be null and the checks that
    // follow would say little.
    ASSERT_EQ(form.tabWidget->count(), 2);
    EXPECT_EQ(form.tabWidget->widget(0), form.defaultTab);
    EXPECT_EQ(form.tabWidget->tabText(0), QStringLiteral("Base info"));
    EXPECT_EQ(form.tabWidget->widget(1), form.physicalTab);
    EXPECT_EQ(form.tabWidget->tabText(1), QStringLiteral("Physical model info"));
    EXPECT_EQ(form.infoTL->title(), QStringLiteral("Info"));
    EXPECT_EQ(form.divGB->title(), QStringLiteral("Div"));
    EXPECT_EQ(form.physicalModelGB->title(), QStringLiteral("Physical model"));
    EXPECT_EQ(form.openFlagBG->title(), QStringLiteral("OpenFlag"));
    // A label and its field carry the same tip. Holding the tip in one constant keeps the two rows
    // from drifting apart when it is edited.
    const char* const text1Tip = "Fritekst nivå 1 for dokumentasjon";
    const char* const feasTolTip = "Toleranse for begrensninger i optimalisering";
    const char* const failMaxTip = "Maksimalt antall påfølgende optimaliseringsfeil før applikasjonen stopper";
    const char* const relPertTip = "Perturbasjonsstørrelse Mvr med ulineær modell";
    // Each row gives the widget, its text, its tip, and the page and key of its help, with null
    // where a column does not apply. The rows also keep uneven pairs as they are: text2LE has a
    // tip and help while its label text2TL has neither, and for UpdFilt it is the label that has
    // them.
    ExpectTexts(
        &form, mpcApplPropertyFormBase::staticMetaObject,
        {
            {"text1TL", "Text1", text1Tip, "cell", "Text1"},
            {"text1LE", nullptr, text1Tip, "cell", "Text1"},
            {"text2TL", "Text2 ", "", nullptr, nullptr},  // the trailing blank stays
            {"text2LE", nullptr, "Fritekst niva 2 for dokumentasjon", "cell", "Text2"},
            {"masterCB", "MasterOn", "Overordnet bryter som skrur av all aktivitet i KORVAN",
             "Application", "Master"},
            {"coldStartCB", "ColdStart", "", nullptr, nullptr},
            {"nHistTL", "nHist", "", nullptr, nullptr},
            {"nPredTL", "nPred", "", nullptr, nullptr},
            {"nHorzTL", "nHorz", "", nullptr, nullptr},
            {"nStepTL", "nStep", "", nullptr, nullptr},
            {"nHistLE", nullptr, "", nullptr, nullptr},
            {"nStepLE", nullptr, "", nullptr, nullptr},
            {"unConstrndCB", "UnConstrnd", "Deaktiverer QP-løser (ON = deaktivert)", "Application",
             "UnConstrnd"},
            {"doStdSolveCB", "StdSolve", "Aktiverer stasjonær løsning av optimaliseringsproblemet",
             "Application", "DoStdSolve"},
            {"newModlCB", "NewModel",
             "Trigger reberegning av nødvendige matriser tilhørende eksperimentell modell",
             "Application", "NewModl"},
            {"nStartTL", "nStart", "", nullptr, nullptr},
            {"nStartLE", nullptr, "", nullptr, nullptr},
            {"feasTolTL", "FeasTol", feasTolTip, "Application", "FeasTol"},
            {"feasTolLE", nullptr, feasTolTip, "Application", "FeasTol"},
            {"failMaxTL", "FailMax", failMaxTip, "Application", "FailMax"},
            {"failMaxLE", nullptr, failMaxTip, "Application", "FailMax"},
            {"eachParamCB", "EachParam",
             "Styrer hvorvidt hver Mvr-parameter skal perturberes eller kun den første", "Application",
             "EachParam"},
            {"iterNewSensCB", "IterNewSens", "", nullptr, nullptr},
            {"iterOptCB", "IterOpt", "Iterasjonsmekanisme for applikasjon med ulineær modell",
             "Application", "IterOpt"},
            {"constMvrRB", "CONSTMVR", "", nullptr, nullptr},
            {"optMvrRB", "OPTMVR", "", nullptr, nullptr},
            {"linErrorLimTL", "LinErrorLim", "", nullptr, nullptr},
            {"linErrorLimLE", nullptr, "", nullptr, nullptr},
            {"relPertTL", "RelPert", relPertTip, "Application", "RelPert"},
            {"relPertLE", nullptr, relPertTip, "Application", "RelPert"},
            {"updFiltTL", "UpdFilt", "Filtrerer A-matrisen til fysikalske modeller", "Application",
             "UpdFilt"},
            {"updateFiltLE", nullptr, "", nullptr, nullptr},
            {"iterQpMaxTL", "IterQpMax", "", nullptr, nullptr},
            {"iterQPMaxLE", nullptr, "", nullptr, nullptr},
            {"iterLineMaxTL", "IterLineMax", "", nullptr, nullptr},
            {"iterLineMaxLE", nullptr, "", nullptr, nullptr},
            {"simOptimalCB", "SimOptimal", "", nullptr, nullptr},
            {"tabWidget", nullptr, "", nullptr, nullptr},
            {"physicalModelGB", nullptr, "", nullptr, nullptr},
        });
}

// ------------------------------------------------------ generic application

class ApplFormTrigger : public ::testing::TestWithParam<Trigger> {};

// The same check as for the MPC form, with the other class name, which is part of the expected
// warnings.
TEST_P(ApplFormTrigger, ReachesOnlyItsSlot)
{
    applPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(WarningsOfTrigger(&form, GetParam()),
              ExpectedWarnings("applPropertyFormBase", GetParam()));
}

// Unlike the MPC form, each connected widget here has a slot of its own. Crossed wires are
// therefore visible: text2LE connected to slotText1() would fail, whereas in the MPC form both
// texts end in the same slot.
INSTANTIATE_TEST_SUITE_P(Forms, ApplFormTrigger,
                         ::testing::Values(Trigger{"text1LE", Trigger::Return, "slotText1()"},
                                           Trigger{"text2LE", Trigger::Return, "slotText2()"},
                                           Trigger{"masterCB", Trigger::Click, "slotMasterSwitch()"},
                                           Trigger{"prbsGenCB", Trigger::Click, "slotPrbsGen()"},
                                           Trigger{"prbsTavgLE", Trigger::Return, "slotPrbsTavg()"},
                                           Trigger{"prbsN0LE", Trigger::Return, "slotPrbsN0()"},
                                           Trigger{"nHistLE", Trigger::Return, nullptr},
                                           Trigger{"nPredLE", Trigger::Return, nullptr},
                                           Trigger{"nStepLE", Trigger::Return, nullptr}),
                         WidgetName);

// The counterpart of the horizon test above, with three fields instead of four and a limit of 100
// instead of 50.
TEST(ApplPropertyFormBase, LengthFieldsAreDisabledAndConnectedToNothing)
{
    applPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    MessageCapture capture;
    for (QLineEdit* e : {form.nHistLE, form.nPredLE, form.nStepLE}) {
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
        EXPECT_EQ(e->maximumWidth(), 100);
        emit e->returnPressed();
    }
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();
    // The casts give the braced list a single element type. Line edits and check boxes mixed would
    // not let the compiler deduce one.
    for (QWidget* w : {static_cast<QWidget*>(form.text1LE), static_cast<QWidget*>(form.text2LE),
                       static_cast<QWidget*>(form.masterCB), static_cast<QWidget*>(form.prbsGenCB),
                       static_cast<QWidget*>(form.prbsTavgLE), static_cast<QWidget*>(form.prbsN0LE)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// The PRBS box has no layout, so its children stay where code puts them. The test compares their
// geometry before and after resizing the form, and nothing else would notice if a layout were
// added and moved them.
TEST(ApplPropertyFormBase, PrbsWidgetsKeepTheirPlacesWhenTheFormIsResized)
{
    applPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.prbsGB->layout(), nullptr);
    // At most 100 wide, or as wide as its fitted children need.
    EXPECT_EQ(form.prbsGB->maximumWidth(), std::max(100, form.prbsGB->minimumWidth()));
    const auto designed =
        DesignedPlaces(&form, QStringList{"prbsGenCB", "prbsTavgTL", "prbsN0TL", "prbsTavgLE", "prbsN0LE"});
    // Both loops below run over this list, so a widget that was not found would otherwise just
    // shorten them and let the test pass.
    ASSERT_EQ(designed.size(), 5u);
    EXPECT_EQ(PlacementDrift(designed), QStringList());
    // Records each rectangle before the form is shown. The order is that of the designed list, and
    // the loop below relies on it when it pairs the two by index.
    std::vector<QRect> fitted;
    for (const auto& p : designed)
        fitted.push_back(p.first->geometry());
    ShowActive(&form);
    // The braced list is built before the first resize, so all three sizes come from the original
    // one. A form of 400 by 300 is tried at 400 by 300, 800 by 600 and 200 by 150, not at half of
    // the doubled size.
    for (QSize size : {form.size(), form.size() * 2, form.size() / 2}) {
        form.resize(size);
        QCoreApplication::processEvents();
        for (std::size_t i = 0; i < designed.size(); ++i) {
            QWidget* w = designed[i].first;
            SCOPED_TRACE(w->objectName().toStdString());
            // Geometry is relative to the parent, so an equal rectangle means the same place only
            // while the parent is still prbsGB.
            EXPECT_EQ(w->parentWidget(), form.prbsGB);
            EXPECT_EQ(w->geometry(), fitted[i]);
            // Below the title, inside the frame.
            EXPECT_TRUE(form.prbsGB->contentsRect().contains(fitted[i]));
        }
    }
}

TEST(ApplPropertyFormBase, CarriesTheDesignedTextsTipsAndHelp)
{
    applPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Dmmy eller Prbs applikasjon"));
    EXPECT_EQ(form.infoGB->title(), QStringLiteral("Info"));
    EXPECT_EQ(form.prbsGB->title(), QStringLiteral("PRBS"));
    const char* const text1Tip = "Fritekst nivå 1 for dokumentasjon";
    const char* const text2Tip = "Fritekst niva 2 for dokumentasjon";
    // The columns are those of the MPC table. Here text2TL does have a tip and help, and
    // prbsTavgLE takes its help from the Mvr page while its label has none.
    ExpectTexts(&form, applPropertyFormBase::staticMetaObject,
                {
                    {"text1TL", "Text1", text1Tip, "cell", "Text1"},
                    {"text1LE", nullptr, text1Tip, "cell", "Text1"},
                    {"text2TL", "Text2", text2Tip, "cell", "Text2"},
                    {"text2LE", nullptr, text2Tip, "cell", "Text2"},
                    {"nHistTL", "nHist", "", nullptr, nullptr},
                    {"nPredTL", "nPred", "", nullptr, nullptr},
                    {"nStepTL", "nStep", "", nullptr, nullptr},
                    {"masterCB", "MasterOn", "Overordnet bryter som skrur av all aktivitet i KORVAN",
                     "Application", "Master"},
                    {"prbsGB", nullptr, "", nullptr, nullptr},
                    {"prbsGenCB", "Generate", "", nullptr, nullptr},
                    {"prbsTavgTL", "Tavg", "", nullptr, nullptr},
                    {"prbsN0TL", "StartN", "", nullptr, nullptr},
                    {"prbsTavgLE", nullptr, "Gjennomsnittlig antall samplinger mellom hvert sprang",
                     "Mvr", "PrbsTavg"},
                    {"prbsN0LE", nullptr, "", nullptr, nullptr},
                    {"nHistLE", nullptr, "", nullptr, nullptr},
                });
}

// ----------------------------------------------------------------- tab order

struct ChainCase {
    // Serves both as the key for FindFormClass and as the name of the test case, so it has to be a
    // plain identifier.
    const char* form;
    // Object names in the order in which the Tab key should visit them.
    QStringList chain;
};

class PropertyFormTabOrder : public ::testing::TestWithParam<ChainCase> {};

// Creates the form by its class name, so a single test body covers forms that share no base here
// beyond QWidget.
TEST_P(PropertyFormTabOrder, RunsThroughTheFieldsAsDesigned)
{
    const FormClass* fc = FindFormClass(GetParam().form);
    // Ends the test for a name that is not registered, because the pointer is used on the next
    // line.
    ASSERT_NE(fc, nullptr);
    // The form is created without a parent, so nothing else would delete it.
    std::unique_ptr<QWidget> form(fc->create(nullptr));
    EXPECT_EQ(FocusChainOrder(form.get(), GetParam().chain), GetParam().chain);
}

// The two orders differ on purpose of the check: nPredLE precedes nStepLE in the MPC form and
// follows it in the generic one. The PRBS widgets are not in the second list, so their place in
// the order is not tested.
INSTANTIATE_TEST_SUITE_P(
    Forms, PropertyFormTabOrder,
    ::testing::Values(
        ChainCase{"mpcApplPropertyFormBase",
                  {"tabWidget",    "text1LE",      "text2LE",       "nHistLE",      "nPredLE",
                   "nHorzLE",      "nStepLE",      "masterCB",      "coldStartCB",  "nStartLE",
                   "failMaxLE",    "feasTolLE",    "newModlCB",     "doStdSolveCB", "unConstrndCB",
                   "relPertLE",    "linErrorLimLE", "updateFiltLE", "iterQPMaxLE",  "iterLineMaxLE",
                   "eachParamCB",  "iterOptCB",    "iterNewSensCB", "simOptimalCB", "constMvrRB",
                   "optMvrRB"}},
        ChainCase{"applPropertyFormBase",
                  {"text1LE", "text2LE", "nHistLE", "nStepLE", "nPredLE", "masterCB"}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.form); });

}  // namespace
