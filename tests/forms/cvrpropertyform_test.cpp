// The controlled-variable property form base: its widget tree by table,
// the group table, the connections (box clicks versus state changes), the
// tab chain, the texts with their help and what languageChange() resets.
#include "cvrpropertyformbase.h"
#include "formcontract.h"
#include "formhelp.h"
#include "formtestkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// Used as the parent name of the top row in Placements() and as the class prefix of the expected
// warnings, so both follow if the class is renamed.
const char* const kForm = "cvrPropertyFormBase";

// Builds a form without a parent, which makes the returned pointer its only owner. The child
// widgets go with the form, so pointers taken from it must not outlive it.
std::unique_ptr<cvrPropertyFormBase> makeForm()
{
    return std::make_unique<cvrPropertyFormBase>(nullptr, nullptr, Qt::WindowFlags());
}

// The expected widget tree, built once on first use and then shared. A row holds name, class,
// parent name, grid row, column, row span, column span and starting state. Widgets that do not sit
// in a grid cell have -1 as their row and zero spans.
const std::vector<Placement>& Placements()
{
    // In the state column D stands for disabled and X for ticked: lowCB has both, and a later test
    // must enable it before clicking. The spans fit together as well. In groupBox13, consTfiltLE
    // starts in column 1 and spans two columns, while relxParamLE in column 1 and relxParamPB in
    // column 2 fill the same width with a field and its button.
    static const std::vector<Placement> rows = {
        {"cvrTW", "QTabWidget", kForm, -1, 0, 0, 0, ""},
        {"basePage", "QWidget", "cvrTW", -1, 0, 0, 0, ""},
        {"GroupBox2", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"highLE", "QLineEdit", "GroupBox2", 0, 1, 1, 1, "R"},
        {"highCB", "QCheckBox", "GroupBox2", 0, 0, 1, 1, "X"},
        {"lowLE", "QLineEdit", "GroupBox2", 2, 1, 1, 1, "R"},
        {"lowCB", "QCheckBox", "GroupBox2", 2, 0, 1, 1, "DX"},
        {"setpointCB", "QCheckBox", "GroupBox2", 1, 0, 1, 1, "DX"},
        {"setpointLE", "QLineEdit", "GroupBox2", 1, 1, 1, 1, "R"},
        {"controlInfoGroup", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"highPriorityLE", "QLineEdit", "controlInfoGroup", 0, 1, 1, 1, "R"},
        {"highPrioTL", "QLabel", "controlInfoGroup", 0, 0, 1, 1, ""},
        {"lowPrioTL", "QLabel", "controlInfoGroup", 2, 0, 1, 1, ""},
        {"lowPriorityLE", "QLineEdit", "controlInfoGroup", 2, 1, 1, 1, "R"},
        {"setpointPriorityLE", "QLineEdit", "controlInfoGroup", 1, 1, 1, 1, "R"},
        {"setPntPrioTL", "QLabel", "controlInfoGroup", 1, 0, 1, 1, ""},
        {"fulfTL", "QLabel", "controlInfoGroup", 1, 2, 1, 1, ""},
        {"setpTrefTL", "QLabel", "controlInfoGroup", 0, 4, 1, 1, ""},
        {"highPnltyTL", "QLabel", "controlInfoGroup", 0, 2, 1, 1, ""},
        {"lowPnltyTL", "QLabel", "controlInfoGroup", 2, 2, 1, 1, ""},
        {"biasTFiltTL", "QLabel", "controlInfoGroup", 1, 4, 1, 1, ""},
        {"highPnltyLE", "QLineEdit", "controlInfoGroup", 0, 3, 1, 1, "R"},
        {"fulfLE", "QLineEdit", "controlInfoGroup", 1, 3, 1, 1, "R"},
        {"lowPnltyLE", "QLineEdit", "controlInfoGroup", 2, 3, 1, 1, "R"},
        {"biasTPredTL", "QLabel", "controlInfoGroup", 2, 4, 1, 1, ""},
        {"spanTL", "QLabel", "controlInfoGroup", 3, 4, 1, 1, ""},
        {"maxChgTL", "QLabel", "controlInfoGroup", 4, 4, 1, 1, ""},
        {"spanLE", "QLineEdit", "controlInfoGroup", 3, 5, 1, 1, "R"},
        {"maxChgLE", "QLineEdit", "controlInfoGroup", 4, 5, 1, 1, "R"},
        {"biasTPredLE", "QLineEdit", "controlInfoGroup", 2, 5, 1, 1, "R"},
        {"biasTFiltLE", "QLineEdit", "controlInfoGroup", 1, 5, 1, 1, "R"},
        {"setpTrefLE", "QLineEdit", "controlInfoGroup", 0, 5, 1, 1, ""},
        {"GroupBox3", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"unitLE", "QLineEdit", "GroupBox3", 2, 1, 1, 1, ""},
        {"measLE", "QLineEdit", "GroupBox3", 3, 1, 1, 1, "D"},
        {"text1LE", "QLineEdit", "GroupBox3", 0, 1, 1, 2, ""},
        {"text2LE", "QLineEdit", "GroupBox3", 1, 1, 1, 2, ""},
        {"text1TL", "QLabel", "GroupBox3", 0, 0, 1, 1, ""},
        {"unitTL", "QLabel", "GroupBox3", 2, 0, 1, 1, ""},
        {"text2TL", "QLabel", "GroupBox3", 1, 0, 1, 1, ""},
        {"measTL", "QLabel", "GroupBox3", 3, 0, 1, 1, ""},
        {"GroupBox1", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"autoCB", "QCheckBox", "GroupBox1", 0, 0, 1, 2, ""},
        {"plotMaxLE", "QLineEdit", "GroupBox1", 1, 1, 1, 1, "R"},
        {"plotMaxTL", "QLabel", "GroupBox1", 1, 0, 1, 1, ""},
        {"plotMinLE", "QLineEdit", "GroupBox1", 2, 1, 1, 1, "R"},
        {"plotMinTL", "QLabel", "GroupBox1", 2, 0, 1, 1, ""},
        {"plotSpanTL", "QLabel", "GroupBox1", 3, 0, 1, 1, ""},
        {"plotSpanLE", "QLineEdit", "GroupBox1", 3, 1, 1, 1, "R"},
        {"advansedPage", "QWidget", "cvrTW", -1, 0, 0, 0, ""},
        {"groupBox7", "QGroupBox", "advansedPage", -1, 0, 0, 0, ""},
        {"groupTable", "QTable", "groupBox7", -1, 0, 0, 0, ""},
        {"groupBox13", "QGroupBox", "advansedPage", -1, 0, 0, 0, ""},
        {"nfixTL", "QLabel", "groupBox13", 0, 3, 1, 1, ""},
        {"evalDTLE", "QLineEdit", "groupBox13", 2, 4, 1, 2, "DR"},
        {"evalDTTL", "QLabel", "groupBox13", 2, 3, 1, 1, ""},
        {"nevalLE", "QLineEdit", "groupBox13", 3, 4, 1, 2, "DR"},
        {"desHorzLE", "QLineEdit", "groupBox13", 1, 4, 1, 2, "DR"},
        {"consTfiltLE", "QLineEdit", "groupBox13", 2, 1, 1, 2, ""},
        {"lowLimitLE", "QLineEdit", "groupBox13", 1, 1, 1, 2, "R"},
        {"badCntLimLE", "QLineEdit", "groupBox13", 3, 1, 1, 2, ""},
        {"consTfiltTL", "QLabel", "groupBox13", 2, 0, 1, 1, ""},
        {"highLimitLE", "QLineEdit", "groupBox13", 0, 1, 1, 2, "R"},
        {"badCntLimTL", "QLabel", "groupBox13", 3, 0, 1, 1, ""},
        {"fulfRescaleLE", "QLineEdit", "groupBox13", 4, 1, 1, 2, ""},
        {"fulfRescaleTL", "QLabel", "groupBox13", 4, 0, 1, 1, ""},
        {"highLimitTL", "QLabel", "groupBox13", 0, 0, 1, 1, ""},
        {"RelxParamTL", "QLabel", "groupBox13", 5, 0, 1, 1, ""},
        {"lowLimitTL", "QLabel", "groupBox13", 1, 0, 1, 1, ""},
        {"nfixSB", "QSpinBox", "groupBox13", 0, 4, 1, 2, ""},
        {"desHorzTL", "QLabel", "groupBox13", 1, 3, 1, 1, ""},
        {"integCB", "QCheckBox", "groupBox13", 6, 3, 1, 3, "D"},
        {"transformLE", "QLineEdit", "groupBox13", 5, 4, 1, 2, "D"},
        {"transformTL", "QLabel", "groupBox13", 5, 3, 1, 1, ""},
        {"nevalTL", "QLabel", "groupBox13", 3, 3, 1, 1, ""},
        {"keepTargetsCB", "QCheckBox", "groupBox13", 6, 0, 1, 3, ""},
        {"relxParamLE", "QLineEdit", "groupBox13", 5, 1, 1, 1, "D"},
        {"EvalPntTL", "QLabel", "groupBox13", 4, 3, 1, 1, ""},
        {"relxParamPB", "QPushButton", "groupBox13", 5, 2, 1, 1, ""},
        {"evalPntPB", "QPushButton", "groupBox13", 4, 5, 1, 1, ""},
        {"evalPntLE", "QLineEdit", "groupBox13", 4, 4, 1, 1, "D"},
        {"groupBox7_2", "QGroupBox", "advansedPage", -1, 0, 0, 0, ""},
        {"setpointFiltLE", "QLineEdit", "groupBox7_2", 1, 1, 1, 1, "DR"},
        {"highFiltLE", "QLineEdit", "groupBox7_2", 0, 1, 1, 1, "DR"},
        {"nhorzLE", "QLineEdit", "groupBox7_2", 5, 1, 1, 1, "DR"},
        {"lowFiltLE", "QLineEdit", "groupBox7_2", 2, 1, 1, 1, "DR"},
        {"meas2LE", "QLineEdit", "groupBox7_2", 3, 1, 1, 1, "DR"},
        {"measTM", "QLabel", "groupBox7_2", 3, 0, 1, 1, ""},
        {"nomValTL", "QLabel", "groupBox7_2", 4, 0, 1, 1, ""},
        {"nomValLE", "QLineEdit", "groupBox7_2", 4, 1, 1, 1, "DR"},
        {"nhorzTL", "QLabel", "groupBox7_2", 5, 0, 1, 1, ""},
        {"lowFiltTL", "QLabel", "groupBox7_2", 2, 0, 1, 1, ""},
        {"setPntFiltTL", "QLabel", "groupBox7_2", 1, 0, 1, 1, ""},
        {"highFiltTL", "QLabel", "groupBox7_2", 0, 0, 1, 1, ""},
    };
    return rows;
}

// The text table in the order languageChange() sets it; see TextRow.
const std::vector<TextRow>& Texts()
{
    // Null and empty mean different things. An empty string says that languageChange() sets the
    // text or tip to nothing, and null says that it leaves it alone. So setpointLE with an empty
    // text loses its content on a language change, while highLE with a null text keeps it. The
    // last two columns are the page and key of the help.
    static const std::vector<TextRow> rows = {
        {"cvrTW", nullptr, "", nullptr, nullptr},
        {"basePage", nullptr, nullptr, nullptr, nullptr},
        {"GroupBox2", "Control targets", nullptr, nullptr, nullptr},
        {"highLE", nullptr, "Høygrense", "Xvr", "High"},
        {"highCB", "High", "Høygrense", "Xvr", "High"},
        {"lowLE", nullptr, "Lavgrense", "Xvr", "Low"},
        {"lowCB", "Low", "Lavgrense", "Xvr", "Low"},
        {"setpointCB", "SetPnt", "", nullptr, nullptr},
        {"setpointLE", "", "", nullptr, nullptr},
        {"controlInfoGroup", "Tuning parameters", nullptr, nullptr, nullptr},
        {"highPriorityLE", nullptr, "", nullptr, nullptr},
        {"highPrioTL", "HighPrio", "Høygrenseprioritet", "Cvr", "HighPrio"},
        {"lowPrioTL", "LowPrio", "Lavgrenseprioritet", "Cvr", "LowPrio"},
        {"lowPriorityLE", nullptr, "", nullptr, nullptr},
        {"setpointPriorityLE", nullptr, "", nullptr, nullptr},
        {"setPntPrioTL", "SetPntPrio", "Settpunktsprioritet", "Cvr", "SetPntPrio"},
        {"fulfTL", "Fulf", "Straff på avvik fra ønsket verdi", "Mvr", "Fulf"},
        {"setpTrefTL", "Setpt. Tref", "", nullptr, nullptr},
        {"highPnltyTL", "HighPenalty", "", nullptr, nullptr},
        {"lowPnltyTL", "LowPenalty", "", nullptr, nullptr},
        {"biasTFiltTL", "Bias TFilt", "", nullptr, nullptr},
        {"highPnltyLE", nullptr, "Straff på overskridelse av høygrense", "Cvr", "HighPnlty"},
        {"fulfLE", nullptr, "Straff på avvik fra ønsket verdi", "Mvr", "Fulf"},
        {"lowPnltyLE", nullptr, "", "Cvr", "LowPnlty"},  // help without tool tip
        {"biasTPredTL", "Bias TPred", "", nullptr, nullptr},
        {"spanTL", "Span", "Skalering", "Xvr", "Span"},
        {"maxChgTL", "MaxChg", "Maks tillatt inntastet endring av parameter", "Xvr", "MaxChg"},
        {"spanLE", nullptr, "Skalering", "Xvr", "Span"},
        {"maxChgLE", "", "Maks tillatt inntastet endring av parameter", "Xvr", "MaxChg"},
        {"biasTPredLE", nullptr, "", nullptr, nullptr},
        {"biasTFiltLE", nullptr, "", nullptr, nullptr},
        {"setpTrefLE", nullptr, "Settpunktsendringsfilter", "Cvr", "SetpTref"},
        {"GroupBox3", "Info", nullptr, nullptr, nullptr},
        {"unitLE", "", "Enhet (maks 8 tegn)", "Xvr", "Unit"},
        {"measLE", "", "Måleverdi", "Xvr", "Meas"},
        {"text1LE", "", "Fritekst nivå 1 for dokumentasjon", "cell", "Text1"},
        {"text2LE", "", "Fritekst niva 2 for dokumentasjon", "cell", "Text2"},
        {"text1TL", "Text1", "Fritekst nivå 1 for dokumentasjon", "cell", "Text1"},
        {"unitTL", "Unit", "Enhet (maks 8 tegn)", "Xvr", "Unit"},
        {"text2TL", "Text2", "Fritekst niva 2 for dokumentasjon", "cell", "Text2"},
        {"measTL", "Meas", "Måleverdi", "Xvr", "Meas"},
        {"GroupBox1", "Plot info", nullptr, nullptr, nullptr},
        {"autoCB", "Autoscale", "Autoskalering på/av", "Xvr", "Auto"},
        {"plotMaxLE", nullptr, "Vertikalaksens maksimumsverdi.", "Xvr", "PlotMax"},
        {"plotMaxTL", "PlotMax", "Vertikalaksens maksimumsverdi.", "Xvr", "PlotMax"},
        {"plotMinLE", nullptr, "Vertikalaksens minimumsverdi", "Xvr", "PlotMin"},
        {"plotMinTL", "PlotMin", "Vertikalaksens minimumsverdi", "Xvr", "PlotMin"},
        {"plotSpanTL", "PlotSpan", "Område rundt gjeldende plotteverdi som skal vises", "Xvr", "PlotSpan"},
        {"plotSpanLE", nullptr, "Område rundt gjeldende plotteverdi som skal vises", "Xvr", "PlotSpan"},
        {"advansedPage", nullptr, nullptr, nullptr, nullptr},
        {"groupBox7", "Group membership", nullptr, nullptr, nullptr},
        {"groupTable", nullptr, "", nullptr, nullptr},
        {"groupBox13", "Configuration", nullptr, nullptr, nullptr},
        {"nfixTL", "Nfix", "Nøyaktighet", "Xvr", "Nfix"},
        {"evalDTLE", nullptr, "Antall samplinger som ikke brukes", "Cvr", "EvalDT"},
        {"evalDTTL", "EvalDT", "Antall samplinger som ikke brukes", "Cvr", "EvalDT"},
        {"nevalLE", nullptr, "Antall predefinerte evalueringspunkt", "Cvr", "Neval"},
        {"desHorzLE", nullptr, "Ønsket reguleringshorisont", "Cvr", "DesHorz"},
        {"consTfiltLE", nullptr, "", nullptr, nullptr},
        {"lowLimitLE", nullptr, "", "Cvr", "LowLimit"},
        {"badCntLimLE", nullptr, "Antall tillatte BAD-verdier før variabelen stoppes.", "Cvr", "BadCntLim"},
        {"consTfiltTL", "Cons Tfilt", "", nullptr, nullptr},
        {"highLimitLE", nullptr, "Relaksjon av grenser", "Cvr", "HighLimit"},
        {"badCntLimTL", "BadCntLim", "Antall tillatte BAD-verdier før variabelen stoppes.", "Cvr", "BadCntLim"},
        {"fulfRescaleLE", nullptr, nullptr, nullptr, nullptr},  // untouched
        {"fulfRescaleTL", "FulfRescale", "", nullptr, nullptr},
        {"highLimitTL", "HighLimit", "Relaksjon av grenser", "Cvr", "HighLimit"},
        {"RelxParamTL", "RelxParam", "", nullptr, nullptr},
        {"lowLimitTL", "LowLimit", "", "Cvr", "LowLimit"},
        {"nfixSB", nullptr, "Nøyaktighet", "Xvr", "Nfix"},
        {"desHorzTL", "DesHorz", "Ønsket reguleringshorisont", "Cvr", "DesHorz"},
        {"integCB", "Integrating variable", "Integrerende variabel", "Cvr", "Integ"},
        {"transformLE", nullptr, "", nullptr, nullptr},
        {"transformTL", "Transform", "", nullptr, nullptr},
        {"nevalTL", "Neval", "Antall predefinerte evalueringspunkt", "Cvr", "Neval"},
        {"keepTargetsCB", "KeepTargets", "", nullptr, nullptr},
        {"relxParamLE", "size= n", "", nullptr, nullptr},
        {"EvalPntTL", "EvalPnt", "Antall predefinerte evalueringspunkt", "Cvr", "Neval"},
        {"relxParamPB", "...", "", nullptr, nullptr},
        {"evalPntPB", "...", "", nullptr, nullptr},
        {"evalPntLE", "size= n", "", nullptr, nullptr},
        {"groupBox7_2", "Calculations", nullptr, nullptr, nullptr},
        {"setpointFiltLE", nullptr, "", nullptr, nullptr},
        {"highFiltLE", nullptr, "Filtrering av høygrense", "Cvr", "HighFilt"},
        {"nhorzLE", nullptr, "Historisk horisont", "Cvr", "Nhorz"},
        {"lowFiltLE", nullptr, "Filtrert lavgrense", "Cvr", "LowFilt"},
        {"meas2LE", nullptr, "", nullptr, nullptr},
        {"measTM", "Meas", "Måleverdi", "Xvr", "Meas"},
        {"nomValTL", "NomVal", "Nominell modellverdi", "Cvr", "NomVal"},
        {"nomValLE", nullptr, "Nominell modellverdi", "Cvr", "NomVal"},
        {"nhorzTL", "Nhorz", "Historisk horisont", "Cvr", "Nhorz"},
        {"lowFiltTL", "LowFilt", "Filtrert lavgrense", "Cvr", "LowFilt"},
        {"setPntFiltTL", "SetPntFilt", "Filtrert endring av settpunkt", "Cvr", "SetPntFilt"},
        {"highFiltTL", "HighFilt", "Filtrering av høygrense", "Cvr", "HighFilt"},
    };
    return rows;
}

// Builds the message that a slot of the base class logs when nothing overrides it. For
// slotNfix(int) that is "cvrPropertyFormBase::slotNfix(int): Not implemented yet". The slot has to
// be passed with its parameter types, since they are part of the message.
QString warning(const char* slot)
{
    return QStringLiteral("%1::%2: Not implemented yet").arg(QLatin1String(kForm), QLatin1String(slot));
}

// A derived form that records the arguments of the two slots that take one.
class RecordingCvrForm : public cvrPropertyFormBase {
public:
    // Overrides just the two slots below, so the other slots still log their warning and one test
    // can watch both kinds.
    RecordingCvrForm() : cvrPropertyFormBase(nullptr, nullptr, Qt::WindowFlags()) {}
    // Keeps the calls in the order they arrive, which lets the test compare the whole sequence at
    // once.
    QStringList calls;

protected:
    // A bool is formatted as a number here, so the recorded text is slotAutoScale(1) or
    // slotAutoScale(0), not true or false.
    void slotAutoScale(bool on) override { calls << QStringLiteral("slotAutoScale(%1)").arg(on); }
    void slotNfix(int n) override { calls << QStringLiteral("slotNfix(%1)").arg(n); }
};

}  // namespace

// Compares the real widget tree with the table in both directions: the rows say where each widget
// belongs, and the counts per class reveal a widget that has no row.
TEST(CvrPropertyFormBase, EveryWidgetSitsInItsDesignedPlaceWithItsStartingState)
{
    auto form = makeForm();
    // The numbers add up to 94, which is also the number of rows in Placements(). Adding a widget
    // to the form means changing both. The two plain QWidgets are the tab pages.
    const QMap<QString, int> counts{
        {"QLineEdit", 38}, {"QLabel", 36},   {"QGroupBox", 7}, {"QCheckBox", 6}, {"QWidget", 2},
        {"QPushButton", 2}, {"QTabWidget", 1}, {"QTable", 1},   {"QSpinBox", 1},
    };
    // The helper returns a list of differences, so one run reports them all and an empty list
    // means agreement.
    EXPECT_EQ(PlacementMismatches(form.get(), Placements(), counts), QStringList());
}

// Covers what the placement table leaves out: layouts, margins, size policies and width limits.
TEST(CvrPropertyFormBase, LayoutsSpacingAndSizeLimitsAreAsDesigned)
{
    auto form = makeForm();
    // One margin is enough per layout because the same value is expected on all four sides.
    struct NamedLayout {
        const char* name;
        const char* cls;
        int margin;
    };
    // The form and its pages keep a margin of 11, while the layouts nested inside them have 0. A
    // margin there would add to that of the page and push the boxes out of line with each other.
    for (const NamedLayout& l : {NamedLayout{"cvrPropertyFormBaseLayout", "QVBoxLayout", 11},
                                 NamedLayout{"basePageLayout", "QVBoxLayout", 11},
                                 NamedLayout{"layout7", "QHBoxLayout", 0},
                                 NamedLayout{"layout9", "QHBoxLayout", 0},
                                 NamedLayout{"advansedPageLayout", "QVBoxLayout", 11},
                                 NamedLayout{"layout28", "QHBoxLayout", 0}}) {
        auto* layout = form->findChild<QLayout*>(QLatin1String(l.name));
        // Stops the test at a missing layout, since the lines below use the pointer.
        ASSERT_NE(layout, nullptr) << l.name;
        EXPECT_STREQ(layout->metaObject()->className(), l.cls) << l.name;
        EXPECT_EQ(layout->contentsMargins(), QMargins(l.margin, l.margin, l.margin, l.margin)) << l.name;
        EXPECT_EQ(layout->spacing(), 6) << l.name;
    }
    EXPECT_EQ(form->layout()->objectName(), QStringLiteral("cvrPropertyFormBaseLayout"));
    // The tab widget is the sole item of the outer layout, so it takes the whole form inside the
    // margin.
    EXPECT_EQ(form->layout()->count(), 1);
    EXPECT_EQ(form->layout()->itemAt(0)->widget(), form->cvrTW);
    // Each box has two layouts: an outer one that carries the margin, and an inner one that holds
    // the widgets. They are checked separately because a margin or alignment set on the wrong one
    // gives a different picture.
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_NE(box->layout(), nullptr);
        EXPECT_EQ(box->layout()->contentsMargins(), QMargins(11, 11, 11, 11));
        QLayout* inner = InnerLayout(box);
        ASSERT_NE(inner, nullptr);
        // groupBox7 is the exception, as it holds nothing but the group table and needs no grid.
        EXPECT_STREQ(inner->metaObject()->className(),
                     box == form->groupBox7 ? "QHBoxLayout" : "QGridLayout");
        // Keeps the rows together at the top when the box is higher than its contents, instead of
        // spreading them out.
        EXPECT_EQ(inner->alignment(), Qt::AlignTop);
        // The inner layouts have no object name, so they cannot be found by name as those in the
        // table above are.
        EXPECT_TRUE(inner->objectName().isEmpty());
    }

    // StrongFocus accepts focus by Tab and by click. The tab widget is the first stop of the tab
    // chain tested further down, so it must be reachable by keyboard.
    EXPECT_EQ(form->cvrTW->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(form->cvrTW->widget(0), form->basePage);
    EXPECT_EQ(form->cvrTW->widget(1), form->advansedPage);
    // Zero means that no minimum was set by hand, so the smallest size comes from the layout.
    EXPECT_EQ(form->minimumSize(), QSize(0, 0));
    EXPECT_EQ(form->highLE->minimumSize(), QSize(50, 0));
    // QWIDGETSIZE_MAX is Qt's value for no limit, so these fields are limited in width but not in
    // height.
    EXPECT_EQ(form->highLE->maximumSize(), QSize(60, QWIDGETSIZE_MAX));
    EXPECT_EQ(form->setpointLE->minimumSize(), QSize(50, 0));
    EXPECT_EQ(form->setpointLE->maximumSize(), QSize(60, QWIDGETSIZE_MAX));
    EXPECT_EQ(form->lowLE->maximumSize(), QSize(60, QWIDGETSIZE_MAX));
    // The casts give line edits and a push button one common pointer type for the list.
    for (QWidget* w : {static_cast<QWidget*>(form->highLE), static_cast<QWidget*>(form->lowLE),
                       static_cast<QWidget*>(form->setpointLE), static_cast<QWidget*>(form->evalPntPB)}) {
        EXPECT_EQ(w->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed) << w->objectName().toStdString();
        EXPECT_EQ(w->sizePolicy().verticalPolicy(), QSizePolicy::Fixed) << w->objectName().toStdString();
    }
    for (QCheckBox* b : {form->highCB, form->lowCB, form->setpointCB}) {
        EXPECT_EQ(b->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_EQ(b->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // The designed limits, or what the texts need at the running font where
    // that is more; a fixed width stays fixed.
    auto fitted = [](QWidget* w, int designed) { return std::max(designed, w->minimumSizeHint().width()); };
    EXPECT_EQ(form->GroupBox1->maximumWidth(), fitted(form->GroupBox1, 140));
    // With a hint of 250 the width is 280, and with a hint of 310 it is 310. GroupBox1 above
    // applies the same rule to its maximum only, so that box can still become narrower.
    EXPECT_EQ(form->groupBox13->minimumWidth(), fitted(form->groupBox13, 280));
    // Equal minimum and maximum are what makes the width fixed. If just the minimum grew with the
    // font, the maximum would fall below it.
    EXPECT_EQ(form->groupBox13->maximumWidth(), form->groupBox13->minimumWidth());
    EXPECT_EQ(form->groupBox7_2->minimumWidth(), fitted(form->groupBox7_2, 140));
    EXPECT_EQ(form->groupBox7_2->maximumWidth(), form->groupBox7_2->minimumWidth());
    EXPECT_EQ(form->relxParamLE->maximumSize(), QSize(200, QWIDGETSIZE_MAX));
    // The width may grow beyond 15 with the font, so the minimum is compared with itself and only
    // the height is pinned at 20. The maximum must follow the minimum, which keeps the buttons
    // from stretching.
    for (QPushButton* b : {form->relxParamPB, form->evalPntPB}) {
        EXPECT_GE(b->minimumWidth(), 15);
        EXPECT_EQ(b->minimumSize(), QSize(b->minimumWidth(), 20));
        EXPECT_EQ(b->maximumSize(), b->minimumSize());
    }
    for (QLabel* l : {form->text1TL, form->text2TL, form->unitTL, form->measTL, form->plotMaxTL,
                      form->plotMinTL, form->plotSpanTL})
        EXPECT_EQ(l->margin(), 6) << l->objectName().toStdString();
}

// Checks the settings of the table first and then, with the table on screen, that they leave room
// for both rows.
TEST(CvrPropertyFormBase, GroupTableIsTwoLabelledRowsByThirtyOneGroupsWithoutGridOrScrollBars)
{
    auto form = makeForm();
    FormKit::Table* table = form->groupTable;
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 31);
    EXPECT_EQ(table->rowLabel(0), QStringLiteral("Member"));
    EXPECT_EQ(table->rowLabel(1), QStringLiteral("Critical"));
    // Columns count from 0 and groups from 1: column 0 is labelled 1 and column 30 is labelled 31.
    // Code that maps a column to a group has to add one.
    for (int c = 0; c < 31; ++c)
        EXPECT_EQ(table->columnLabel(c), QString::number(c + 1));
    EXPECT_FALSE(table->showGrid());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    // With both scroll bars off there is no bar to reach a row that does not fit. That is why the
    // height is measured at the end of this test.
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(table->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(table->minimumSize(), QSize(250, 60));
    // The height can vary by 5 pixels only, from 60 to 65, while the width may go from 250 to
    // 1000.
    EXPECT_EQ(table->maximumSize(), QSize(1000, 65));

    // Both rows fit inside the designed height.
    form->cvrTW->setCurrentWidget(form->advansedPage);
    // The table lies on the second page, so that page is made current first; otherwise the table
    // would not be visible and its rows would not have their final positions.
    form->show();
    // Waits until the window system has really shown the window. The test ends here if that fails,
    // as sizes read from an unexposed window would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_LE(table->height(), 65);
    // The row position is relative to the viewport, which is the table without its header and
    // frame. Position plus height is the lower edge of the second row: at 22 plus 20 the viewport
    // must be at least 42 high.
    EXPECT_LE(table->rowViewportPosition(1) + table->rowHeight(1), table->viewport()->height());
}

// Compares all connections at once instead of widget by widget, so a missing one, a wrong one and
// one too many all fail here.
TEST(CvrPropertyFormBase, ConnectsExactlyTheDesignedSignalsToItsSlots)
{
    auto form = makeForm();
    // The sender is an object name, and signal and slot are written with their parameter types,
    // because all three become part of the compared text.
    struct Connection {
        const char* sender;
        const char* signal;
        const char* slot;
    };
    // These 16 rows show the choice of signal: the target boxes use clicked, which only a user
    // action sends, while autoCB uses toggled and nfixSB uses valueChanged, which also follow
    // changes made from code.
    std::vector<Connection> connections = {
        {"setpointCB", "clicked(bool)", "slotSetpointClicked()"},
        {"setpointLE", "returnPressed()", "slotSetpointReturnPressed()"},
        {"highCB", "clicked(bool)", "slotHighClicked()"},
        {"highLE", "returnPressed()", "slotHighReturnPressed()"},
        {"lowCB", "clicked(bool)", "slotLowClicked()"},
        {"lowLE", "returnPressed()", "slotLowReturnPressed()"},
        {"autoCB", "toggled(bool)", "slotAutoScale(bool)"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"text1LE", "returnPressed()", "slotValueChanged()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
        {"fulfRescaleLE", "returnPressed()", "slotValueChanged()"},
        {"relxParamPB", "clicked(bool)", "slotRelxParamClicked()"},
        {"keepTargetsCB", "clicked(bool)", "slotKeepTargetsClicked()"},
        {"evalPntPB", "clicked(bool)", "slotEvalPntClicked()"},
    };
    // These 17 fields all report through the same slot, so a derived form cannot tell from the
    // call alone which field was meant.
    for (const char* field : {"highPriorityLE", "setpointPriorityLE", "lowPriorityLE", "highPnltyLE",
                              "fulfLE", "lowPnltyLE", "setpTrefLE", "biasTFiltLE", "biasTPredLE",
                              "spanLE", "maxChgLE", "text2LE", "unitLE", "highLimitLE", "lowLimitLE",
                              "consTfiltLE", "badCntLimLE"})
        connections.push_back({field, "returnPressed()", "slotValueChanged()"});
    // The 16 rows above and these 17 fields make 33. The check guards the test's own table against
    // a lost or doubled entry.
    ASSERT_EQ(connections.size(), 33u);

    // Each entry reads like "highCB.clicked(bool) -> " followed by the warning of the slot, so a
    // failure names the widget, the signal and the slot.
    QStringList expected;
    for (const Connection& c : connections)
        expected << QStringLiteral("%1.%2 -> %3").arg(QLatin1String(c.sender), QLatin1String(c.signal),
                                                      warning(c.slot));
    // Works on the plain base form on purpose of the comparison: its slots log a warning when
    // called, and that warning is what identifies the slot. A form that overrides slots without
    // warning would drop out of the list.
    QStringList census = SignalCensus(form.get());
    // The order of the connections does not matter, so both lists are sorted. Duplicates stay in,
    // which means that a signal connected twice still makes the lists differ.
    std::sort(expected.begin(), expected.end());
    std::sort(census.begin(), census.end());
    // Nothing else reaches a slot: not the disabled display fields, not
    // integCB or groupTable, and nothing reaches slotTabPageChanged() or
    // slotPropertyValueChanged().
    EXPECT_EQ(census, expected);
}

// Separates changes made by code from changes made by the operator. A form that fills its boxes
// from stored values must not trigger the target slots, whereas autoscale and precision report
// either kind.
TEST(CvrPropertyFormBase, TargetBoxesReactToClicksOnlyAutoscaleAndPrecisionToEveryChange)
{
    RecordingCvrForm form;
    ShowActive(&form);
    MessageCapture capture;

    // Set from code, the three control-target boxes call nothing.
    for (QCheckBox* box : {form.highCB, form.lowCB, form.setpointCB}) {
        // The boxes start ticked, so both calls are real changes. A slot connected to toggled
        // would be called twice here, one connected to clicked not at all, and each box ends up
        // ticked again.
        box->setChecked(false);
        box->setChecked(true);
    }
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();

    // Clicked by the operator (the derived form enables low and set point).
    form.lowCB->setEnabled(true);
    // Qt does not pass mouse clicks on to a disabled widget. Without enabling these two boxes
    // first, their clicks would log nothing and the expected list would be too short.
    form.setpointCB->setEnabled(true);
    // The clicks go in the order high, set point, low, and the list below expects the warnings in
    // that same order.
    QTest::mouseClick(form.highCB, Qt::LeftButton);
    QTest::mouseClick(form.setpointCB, Qt::LeftButton);
    QTest::mouseClick(form.lowCB, Qt::LeftButton);
    EXPECT_EQ(capture.all(), (QStringList{warning("slotHighClicked()"), warning("slotSetpointClicked()"),
                                          warning("slotLowClicked()")}));
    // The box was ticked before, so one click takes the tick away. This shows that the click
    // reached the box and not just the slot.
    EXPECT_FALSE(form.highCB->isChecked());

    // autoCB starts unticked, so these two lines are two changes and give two recorded calls.
    form.autoCB->setChecked(true);
    form.autoCB->setChecked(false);
    // From 0 the value goes to 4, then to 6 and back to 0. The signal is sent after the value has
    // been limited to the range and only if it differs from the old one, so the slot sees 6 and 0,
    // never 9 or -1.
    form.nfixSB->setValue(4);
    form.nfixSB->setValue(9);   // beyond the range: 6
    form.nfixSB->setValue(-1);  // 0
    // Compares the full sequence, so an extra call, for instance one with the unlimited value,
    // fails as well.
    EXPECT_EQ(form.calls, (QStringList{"slotAutoScale(1)", "slotAutoScale(0)", "slotNfix(4)",
                                       "slotNfix(6)", "slotNfix(0)"}));
    EXPECT_EQ(form.nfixSB->minimum(), 0);
    EXPECT_EQ(form.nfixSB->maximum(), 6);
    EXPECT_EQ(form.nfixSB->singleStep(), 1);
}

// Checks real key presses where the connection test above checks the wiring: first in enabled
// fields, then in disabled ones, and last in a field that is enabled but not connected.
TEST(CvrPropertyFormBase, ReturnInAFieldCallsItsSlotOnceAndDisabledFieldsTakeNoInput)
{
    auto form = makeForm();
    ShowActive(form.get());
    MessageCapture capture;
    form->highLE->setFocus();
    QTest::keyClicks(form->highLE, QStringLiteral("12.5"));
    QTest::keyClick(form->highLE, Qt::Key_Return);
    // Enter on the number pad is a different key code from Return, but a line edit treats both as
    // the end of input. The field is empty here, so the slot is called even when nothing was
    // typed.
    QTest::keyClick(form->spanLE, Qt::Key_Enter);
    // Two messages for five key presses and more show that typing alone calls nothing and that
    // each Return or Enter calls its slot once.
    EXPECT_EQ(capture.all(), (QStringList{warning("slotHighReturnPressed()"), warning("slotValueChanged()")}));
    EXPECT_EQ(form->highLE->text(), QStringLiteral("12.5"));
    // Drops the two messages above, so that the checks for silence below start from an empty list.
    capture.clear();

    // Brings the second page to the front, since the click on integCB below needs a visible box.
    form->cvrTW->setCurrentWidget(form->advansedPage);
    for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
        // Leaves out the enabled fields and those whose names begin with qt_, which Qt creates
        // itself, such as the editor inside a spin box.
        if (e->isEnabled() || e->objectName().startsWith(QLatin1String("qt_")))
            continue;
        SCOPED_TRACE(e->objectName().toStdString());
        // The text is compared with its earlier value and not with an empty string, because
        // relxParamLE and evalPntLE are disabled and contain "size= n".
        const QString before = e->text();
        QTest::keyClicks(e, QStringLiteral("7"));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(e->text(), before);
    }
    // integCB is disabled, so the click must neither tick it nor log anything. It is tested apart
    // from the loop, which handles line edits only.
    QTest::mouseClick(form->integCB, Qt::LeftButton);
    EXPECT_FALSE(form->integCB->isChecked());
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();

    // A field connected to nothing stays silent even once enabled.
    form->desHorzLE->setEnabled(true);
    // The typed text is accepted and Return still logs nothing. So the silence comes from the
    // missing connection and not from the field being disabled.
    QTest::keyClicks(form->desHorzLE, QStringLiteral("30"));
    QTest::keyClick(form->desHorzLE, Qt::Key_Return);
    EXPECT_EQ(form->desHorzLE->text(), QStringLiteral("30"));
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();
}

// The chain lists the disabled widgets too. They are skipped while tabbing but keep their place,
// which counts as soon as a derived form enables them.
TEST(CvrPropertyFormBase, TabOrderFollowsTheDesignedChain)
{
    auto form = makeForm();
    // The literals are joined by the compiler into one string and split at blanks. Each line
    // therefore needs its blank at the end, or the last name would merge with the first name of
    // the next line.
    const QStringList chain = QString::fromLatin1(
                                  "cvrTW highCB highLE setpointCB setpointLE lowCB lowLE highPriorityLE "
                                  "setpointPriorityLE lowPriorityLE highPnltyLE fulfLE lowPnltyLE setpTrefLE "
                                  "biasTFiltLE biasTPredLE spanLE maxChgLE text1LE text2LE unitLE measLE "
                                  "autoCB plotMaxLE plotMinLE plotSpanLE groupTable highLimitLE lowLimitLE "
                                  "consTfiltLE badCntLimLE fulfRescaleLE relxParamLE relxParamPB "
                                  "keepTargetsCB nfixSB desHorzLE evalDTLE nevalLE evalPntLE evalPntPB "
                                  "transformLE integCB highFiltLE setpointFiltLE lowFiltLE meas2LE "
                                  "nomValLE nhorzLE")
                                  .split(QLatin1Char(' '));
    // Catches merged or lost names before the comparison. The 49 are the 38 line edits, 6 check
    // boxes, 2 buttons, the tab widget, the table and the spin box, so an input added to the form
    // belongs in this chain as well.
    ASSERT_EQ(chain.size(), 49);
    EXPECT_EQ(FocusChainOrder(form.get(), chain), chain);
}

// Describes the form before a derived class fills in any values.
TEST(CvrPropertyFormBase, StartsOnTheFirstPageWithEmptyFieldsAndTheTargetBoxesTicked)
{
    auto form = makeForm();
    EXPECT_EQ(form->cvrTW->currentWidget(), form->basePage);
    for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
        if (e->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // These two fields start with a text in place of a size instead of being empty, so they
        // get a different expected value.
        const bool vector = e == form->relxParamLE || e == form->evalPntLE;
        EXPECT_EQ(e->text(), vector ? QStringLiteral("size= n") : QString()) << e->objectName().toStdString();
    }
    // The starting value equals the lower end of the range, so setting 0 on a new form sends no
    // valueChanged.
    EXPECT_EQ(form->nfixSB->value(), 0);
    EXPECT_FALSE(form->autoCB->isChecked());
    EXPECT_FALSE(form->keepTargetsCB->isChecked());
}

// Checks a new form against the text table, then checks that the table itself is complete.
TEST(CvrPropertyFormBase, CarriesTheDesignedTextsToolTipsAndHelp)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cvr Egenskaper"));
    EXPECT_TRUE(form->windowIconText().isEmpty());
    EXPECT_EQ(form->cvrTW->tabText(0), QStringLiteral("Base parameters"));
    EXPECT_EQ(form->cvrTW->tabText(1), QStringLiteral("Application engineer parameters"));
    EXPECT_EQ(form->cvrTW->count(), 2);
    // The last argument is what a null text or tip in the table is compared with. On a new form
    // nothing has been written there, so it is an empty string; the language test below passes its
    // marker instead.
    EXPECT_EQ(TextMismatches(form.get(), Texts(), QString()), QStringList());

    // Collects the widget names from the table and compares them with the form's own. Without
    // this, a new widget left out of Texts() would go unnoticed, as the check above only visits
    // the rows.
    QStringList named;
    for (const TextRow& r : Texts())
        named << QLatin1String(r.widget);
    // The table is in the order of languageChange(), not of the alphabet. It is sorted on a copy
    // to match the order of the keys on the other side.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, QStringList(DesignedWidgets(form.get()).keys()));

    // The help is the shared table's, the same for every form that shows it.
    EXPECT_EQ(form->measTM->whatsThis(), form->measLE->whatsThis());
    // This label has no entry under its own name and shows the one for Neval, so editing that
    // entry changes the help of both.
    EXPECT_EQ(form->EvalPntTL->whatsThis(), FormKit::helpSource("Cvr", "Neval"));
}

// Writes a marker into the texts, sends a language change and looks where the marker survives.
// This tells texts that are reset from texts that are left alone, which a new form cannot show.
TEST(CvrPropertyFormBase, LanguageChangeResetsEveryTextAndEmptiesTheValueFields)
{
    auto form = makeForm();
    // Any text that the form itself never sets will do, since it only has to be recognisable
    // afterwards.
    const QString derived = QStringLiteral("derived");
    OverwriteTexts(form.get(), derived);
    form->setWindowTitle(derived);
    form->setWindowIconText(derived);
    {
        MessageCapture quiet;  // the default slotNfix(int) warns
        // Done inside a scope of its own so that the warning is caught there. The value 3 differs
        // from the starting value 0, so the check at the end can tell whether it was kept.
        form->nfixSB->setValue(3);
    }

    QEvent change(QEvent::LanguageChange);
    // sendEvent() delivers the event directly and returns after it was handled, so the results can
    // be read at once without running the event loop.
    QCoreApplication::sendEvent(form.get(), &change);

    // Emptied: setpointLE, maxChgLE, unitLE, measLE, text1LE, text2LE;
    // "size= n" again in relxParamLE and evalPntLE; the other fields and
    // every untouched tool tip keep what the derived form set.
    EXPECT_EQ(TextMismatches(form.get(), Texts(), derived), QStringList());
    // The title and tab names are not widgets in the table, so they are checked here one by one.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cvr Egenskaper"));
    EXPECT_TRUE(form->windowIconText().isEmpty());
    EXPECT_EQ(form->cvrTW->tabText(0), QStringLiteral("Base parameters"));
    EXPECT_EQ(form->cvrTW->tabText(1), QStringLiteral("Application engineer parameters"));
    // The table's row labels are set again as well. The marker helper may not touch them, so this
    // mainly shows that they are still right after the event.
    EXPECT_EQ(form->groupTable->rowLabel(0), QStringLiteral("Member"));
    EXPECT_EQ(form->groupTable->rowLabel(1), QStringLiteral("Critical"));
    // A language change resets texts but not this number. A form that reloads its texts while open
    // keeps the precision it had, although it loses the content of the six emptied fields.
    EXPECT_EQ(form->nfixSB->value(), 3);
}

// What the help texts must say, beyond their heading: the stated values
// and the links to related keywords.
TEST(CvrPropertyFormBase, HelpTextsStateTheDesignedValuesAndLinks)
{
    // One entry of the help table together with the pieces of text it must contain.
    struct Fact {
        // The page and the key below together select the entry, and both reappear in the link of
        // its heading.
        const char* page;
        const char* key;
        // Each piece is searched for separately, so their order and the text between them are
        // free.
        std::vector<const char*> says;
    };
    // Pieces that start with a quotation mark are complete link targets, which means a link to a
    // longer name does not pass for a shorter one. Some values explain themselves through an
    // example in the help: PlotSpan = 1000 shows 500 on either side of the current value.
    const std::vector<Fact> facts = {
        {"Xvr", "High", {"høygrense"}},
        {"Xvr", "Low", {"lavgrense"}},
        {"Cvr", "HighPrio", {"(1/2)", "default 1", "99", "\"Application.html#DoStdSolve\""}},
        {"Cvr", "LowPrio", {"(1/2)", "default 1", "99", "\"Application.html#DoStdSolve\""}},
        {"Cvr", "SetPntPrio", {"99", "\"Application.html#DoStdSolve\""}},
        {"Mvr", "Fulf", {"\"Xvr.html#Span\"", "\"Mvr.html#MovePnlty\"", "\"Mvr.html#Fulf\"",
                         "\"Cvr.html#\"", "\"Mvr.html#\"", "<br><br>"}},
        {"Cvr", "HighPnlty", {"Default 100.", "\"Xvr.html#High\"", "VmpcAppl", "BtchAppl"}},
        {"Cvr", "LowPnlty", {"Default 100.", "\"Xvr.html#Low\""}},
        {"Xvr", "Span", {"\"Mvr.html#Fulf\"", "\"Mvr.html#MovePnlty\"", "RelxPnlty"}},
        {"Cvr", "SetpTref", {"minutter", "\"Mvr.html#Fulf\""}},
        {"Xvr", "Unit", {"8 tegn"}},
        {"Xvr", "Auto", {"\"Mvr.html#\"", "\"Cvr.html#\""}},
        {"Xvr", "PlotMax", {"Default = 100.", "\"Xvr.html#Auto\""}},
        // PlotMin repeats the PlotMax default.
        {"Xvr", "PlotMin", {"Default = 100.", "\"Xvr.html#Auto\""}},
        {"Xvr", "PlotSpan", {"PlotSpan = 1000", "+/- 500"}},
        {"Xvr", "Nfix", {"Default = 1."}},
        {"Cvr", "EvalDT", {"EvalDT = 10", "\"Xvr.html#High\"", "\"Xvr.html#Low\""}},
        {"Cvr", "Neval", {"default 5."}},
        {"Cvr", "DesHorz", {"0 regnes som ikke satt"}},
        {"Cvr", "LowLimit", {"Default 1000.", "\"Xvr.html#Low\" >Low</a> + <a href=\"Cvr.html#LowLimit\""}},
        {"Cvr", "HighLimit", {"Default 1000.", "VmpcAppl",
                              "\"Xvr.html#High\" >High</a> + <a href=\"Cvr.html#HighLimit\""}},
        {"Cvr", "BadCntLim", {"BAD", "STOPPED", "\"Xvr.html#Mode\""}},
        {"Cvr", "Integ", {"0/1", "default 0"}},
        {"Cvr", "HighFilt", {"\"Cvr.html#ConsTfilt\""}},
        {"Cvr", "LowFilt", {"\"Cvr.html#ConsTfilt\""}},
        {"Cvr", "Nhorz", {"default 80.", "\"rr__\"", "VmpcAppl", "BtchAppl", "<br>"}},
        {"Cvr", "NomVal", {"beregnet verdi"}},
        {"Cvr", "SetPntFilt", {"settpunkt"}},
    };
    for (const Fact& f : facts) {
        // Reads the source text directly from the shared table, so no form has to be created and a
        // failure points at the entry and not at a widget.
        const QString text = FormKit::helpSource(f.page, f.key);
        // Adds the page and key, for example Cvr#Neval, to each failure, since all entries run
        // through the same lines.
        SCOPED_TRACE(std::string(f.page) + "#" + f.key);
        // An entry that comes back as a null string ends the test here, so the facts after it are
        // not checked in that run.
        ASSERT_FALSE(text.isNull());
        // The key is used twice, as the link's anchor and as its visible text. For Cvr and Neval
        // the heading must link to Cvr.html#Neval and read Neval, and it must stand at the very
        // start of the text.
        EXPECT_TRUE(text.startsWith(QStringLiteral("<h4><a href=\"%1.html#%2\" >%2</a></h4>")
                                        .arg(QLatin1String(f.page), QLatin1String(f.key))));
        // The pieces contain Norwegian letters, so they are read as UTF-8. Each is tested with
        // EXPECT, so one missing piece does not hide the others.
        for (const char* needle : f.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle;
    }
}
