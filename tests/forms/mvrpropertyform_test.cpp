// The manipulated-variable property form base: its widget tree by table,
// the status box at fixed positions, the connections (state changes of the
// high and low boxes versus clicks of the others), the tab chain, the texts
// with their help and what languageChange() resets.
#include "formcontract.h"
#include "formhelp.h"
#include "formtestkit.h"
#include "formwidgets.h"
#include "mvrpropertyformbase.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// One string with two uses: the parent name of the tab widget in the placement table, and the
// class prefix of the warnings expected from the slots.
const char* const kForm = "mvrPropertyFormBase";

// Each test gets a form of its own. It has no Qt parent, so the unique_ptr is the only owner, and
// deleting the form deletes its child widgets too.
std::unique_ptr<mvrPropertyFormBase> makeForm()
{
    return std::make_unique<mvrPropertyFormBase>(nullptr, nullptr, Qt::WindowFlags());
}

// Each row gives object name, class, parent, then grid row, column, row span and column span, and
// last the state letters. A grid row of -1 stands for a widget without a grid cell. For example,
// wUpHiCB starts at row 0, column 4 and covers two columns. Boxes with D start disabled, and those
// with X start checked, which the test of the high and low boxes relies on.
const std::vector<Placement>& Placements()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for every test.
    static const std::vector<Placement> rows = {
        {"mvrTW", "QTabWidget", kForm, -1, 0, 0, 0, ""},
        {"basePage", "QWidget", "mvrTW", -1, 0, 0, 0, ""},
        {"controlTargetsGB", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"highLE", "QLineEdit", "controlTargetsGB", 0, 1, 1, 1, "R"},
        {"highCB", "QCheckBox", "controlTargetsGB", 0, 0, 1, 1, "DX"},
        {"ivCB", "QCheckBox", "controlTargetsGB", 1, 0, 1, 1, "DX"},
        {"ivLE", "QLineEdit", "controlTargetsGB", 1, 1, 1, 1, "R"},
        {"lowLE", "QLineEdit", "controlTargetsGB", 2, 1, 1, 1, "R"},
        {"lowCB", "QCheckBox", "controlTargetsGB", 2, 0, 1, 1, "DX"},
        {"controlInfoGroup", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"maxUpTL", "QLabel", "controlInfoGroup", 0, 0, 1, 1, ""},
        {"maxDnTL", "QLabel", "controlInfoGroup", 1, 0, 1, 1, ""},
        {"maxUpLE", "QLineEdit", "controlInfoGroup", 0, 1, 1, 1, "R"},
        {"maxDnLE", "QLineEdit", "controlInfoGroup", 1, 1, 1, 1, "R"},
        {"movePnltyLE", "QLineEdit", "controlInfoGroup", 2, 1, 1, 1, "R"},
        {"movePnltyTL", "QLabel", "controlInfoGroup", 2, 0, 1, 1, ""},
        {"ivPrioTL", "QLabel", "controlInfoGroup", 0, 2, 1, 1, ""},
        {"ivPrioLE", "QLineEdit", "controlInfoGroup", 0, 3, 1, 1, "R"},
        {"ivRocLE", "QLineEdit", "controlInfoGroup", 1, 3, 1, 1, "R"},
        {"IvRocTL", "QLabel", "controlInfoGroup", 1, 2, 1, 1, ""},
        {"fulfLE", "QLineEdit", "controlInfoGroup", 2, 3, 1, 1, "R"},
        {"fulfTL", "QLabel", "controlInfoGroup", 2, 2, 1, 1, ""},
        {"wUpHiCB", "QCheckBox", "controlInfoGroup", 0, 4, 1, 2, "D"},
        {"wUpLoCB", "QCheckBox", "controlInfoGroup", 1, 4, 1, 2, "D"},
        {"maxChgLE", "QLineEdit", "controlInfoGroup", 3, 5, 1, 1, "R"},
        {"spanTL", "QLabel", "controlInfoGroup", 2, 4, 1, 1, ""},
        {"spanLE", "QLineEdit", "controlInfoGroup", 2, 5, 1, 1, "R"},
        {"maxChgTL", "QLabel", "controlInfoGroup", 3, 4, 1, 1, ""},
        {"prbsGB", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"prbsMaxUpTL", "QLabel", "prbsGB", 0, 0, 1, 1, ""},
        {"prbsMaxDownTL", "QLabel", "prbsGB", 1, 0, 1, 1, ""},
        {"prbsMaxDownLE", "QLineEdit", "prbsGB", 1, 1, 1, 1, ""},
        {"prbsMaxUpLE", "QLineEdit", "prbsGB", 0, 1, 1, 1, ""},
        {"prbsTavgLE", "QLineEdit", "prbsGB", 0, 3, 1, 1, ""},
        {"prbsTavgTL", "QLabel", "prbsGB", 0, 2, 1, 1, ""},
        {"prbsNswTL", "QLabel", "prbsGB", 1, 2, 1, 1, ""},
        {"prbsNswLE", "QLineEdit", "prbsGB", 1, 3, 1, 1, "DR"},
        {"prbsActiveCB", "QCheckBox", "prbsGB", 2, 0, 1, 2, ""},
        {"infoGB", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"text1TL", "QLabel", "infoGB", 0, 0, 1, 1, ""},
        {"text2TL", "QLabel", "infoGB", 1, 0, 1, 1, ""},
        {"unitTL", "QLabel", "infoGB", 2, 0, 1, 1, ""},
        {"measTL", "QLabel", "infoGB", 3, 0, 1, 1, ""},
        {"unitLE", "QLineEdit", "infoGB", 2, 1, 1, 1, ""},
        {"measLE", "QLineEdit", "infoGB", 3, 1, 1, 1, "DR"},
        {"text1LE", "QLineEdit", "infoGB", 0, 1, 1, 2, ""},
        {"text2LE", "QLineEdit", "infoGB", 1, 1, 1, 2, ""},
        {"plotInfoGB", "QGroupBox", "basePage", -1, 0, 0, 0, ""},
        {"autoScaleCB", "QCheckBox", "plotInfoGB", 0, 0, 1, 2, ""},
        {"plotMaxTL", "QLabel", "plotInfoGB", 1, 0, 1, 1, ""},
        {"plotMaxLE", "QLineEdit", "plotInfoGB", 1, 1, 1, 1, "R"},
        {"plotMinTL", "QLabel", "plotInfoGB", 2, 0, 1, 1, ""},
        {"plotMinLE", "QLineEdit", "plotInfoGB", 2, 1, 1, 1, "R"},
        {"plotSpanLE", "QLineEdit", "plotInfoGB", 3, 1, 1, 1, "R"},
        {"plotSpanTL", "QLabel", "plotInfoGB", 3, 0, 1, 1, ""},
        {"advansedPage", "QWidget", "mvrTW", -1, 0, 0, 0, ""},
        {"groupMembershipGB", "QGroupBox", "advansedPage", -1, 0, 0, 0, ""},
        {"groupTable", "QTable", "groupMembershipGB", -1, 0, 0, 0, ""},
        {"calcStatusGB", "QGroupBox", "advansedPage", -1, 0, 0, 0, ""},
        {"ivFiltLE", "QLineEdit", "calcStatusGB", -1, 0, 0, 0, "DR"},
        {"ivFiltCB", "QCheckBox", "calcStatusGB", -1, 0, 0, 0, "D"},
        {"deasLE", "QLineEdit", "calcStatusGB", -1, 0, 0, 0, "DR"},
        {"measTM", "QLabel", "calcStatusGB", -1, 0, 0, 0, ""},
        {"limitStatTL", "QLabel", "calcStatusGB", -1, 0, 0, 0, ""},
        {"meas2LE", "QLineEdit", "calcStatusGB", -1, 0, 0, 0, "DR"},
        {"windupHigh2CB", "QCheckBox", "calcStatusGB", -1, 0, 0, 0, "D"},
        {"windupLow2CB", "QCheckBox", "calcStatusGB", -1, 0, 0, 0, "D"},
        {"limitStatLE", "QLineEdit", "calcStatusGB", -1, 0, 0, 0, "DR"},
        {"ctrlExternCB", "QCheckBox", "calcStatusGB", -1, 0, 0, 0, "D"},
        {"deasCB", "QCheckBox", "calcStatusGB", -1, 0, 0, 0, ""},
        {"configurationGB", "QGroupBox", "advansedPage", -1, 0, 0, 0, ""},
        {"nfixTL", "QLabel", "configurationGB", 0, 0, 1, 1, ""},
        {"priceTL", "QLabel", "configurationGB", 2, 0, 1, 1, ""},
        {"fulfReScaleTL", "QLabel", "configurationGB", 1, 0, 1, 1, ""},
        {"fulfReScaleLE", "QLineEdit", "configurationGB", 1, 1, 1, 2, "R"},
        {"priceLE", "QLineEdit", "configurationGB", 2, 1, 1, 2, "R"},
        {"nFixSB", "QSpinBox", "configurationGB", 0, 1, 1, 2, ""},
        {"blockingPB", "QPushButton", "configurationGB", 3, 2, 1, 1, ""},
        {"blockingTL", "QLabel", "configurationGB", 3, 0, 1, 1, ""},
        {"blockingLE", "QLineEdit", "configurationGB", 3, 1, 1, 1, "D"},
    };
    return rows;
}

// The text table in the order languageChange() sets it; see TextRow. The
// blocking widgets and the group boxes keep their tool tips.
const std::vector<TextRow>& Texts()
{
    // The columns are widget, text, tool tip, help page and help keyword. A null entry and an
    // empty string differ: languageChange() leaves the first alone and empties the second. So
    // highLE keeps what was typed into it, while ivLE is cleared. A field moved from one kind to
    // the other changes whether a language change loses its value.
    static const std::vector<TextRow> rows = {
        {"mvrTW", nullptr, "", nullptr, nullptr},
        {"basePage", nullptr, nullptr, nullptr, nullptr},
        {"controlTargetsGB", "Control targets", nullptr, nullptr, nullptr},
        {"highLE", nullptr, "Høygrense", "Xvr", "High"},
        {"highCB", "High", "Høygrense", "Xvr", "High"},
        {"ivCB", "Iv", "Ønsket pådrag (idealverdi)", "Mvr", "Iv"},
        {"ivLE", "", "Ønsket pådrag (idealverdi)", "Mvr", "Iv"},
        {"lowLE", nullptr, "Lavgrense", "Xvr", "Low"},
        {"lowCB", "Low", "Lavgrense", "Xvr", "Low"},
        {"controlInfoGroup", "Tuning parameters", nullptr, nullptr, nullptr},
        {"maxUpTL", "MaxUp", "Maksimal røkning i pådrag per sampling", "Mvr", "MaxUp"},
        {"maxDnTL", "MaxDown", "", nullptr, nullptr},
        {"maxUpLE", nullptr, "Maksimal røkning i pådrag per sampling", "Mvr", "MaxUp"},
        {"maxDnLE", nullptr, "Maksimal reduksjon i pådrag per sampling", "Mvr", "MaxDn"},
        {"movePnltyLE", nullptr, "Straff på endring i pådrag", "Mvr", "MovePnlty"},
        {"movePnltyTL", "MovePenalty", "", nullptr, nullptr},
        {"ivPrioTL", "IvPrio", "Hvor mye det å oppnå idealverdien skal prioriters", "Mvr", "IvPrio"},
        {"ivPrioLE", nullptr, "Hvor mye det å oppnå idealverdien skal prioriters", "Mvr", "IvPrio"},
        {"ivRocLE", nullptr, "Rampehastighet mot idealverdi", "Mvr", "IvRoc"},
        {"IvRocTL", "IvROC", "", nullptr, nullptr},
        {"fulfLE", nullptr, "Straff på avvik fra ønsket verdi", "Mvr", "Fulf"},
        {"fulfTL", "Fulf", "Straff på avvik fra ønsket verdi", "Mvr", "Fulf"},
        {"wUpHiCB", "WindupHigh", "Øvre metning i underliggende systemer", "Mvr", "WUpHi"},
        {"wUpLoCB", "WindupLow", "Nedre metning i underliggende systemer", "Mvr", "WUpLo"},
        {"maxChgLE", "", "Maks tillatt inntastet endring av parameter", "Xvr", "MaxChg"},
        {"spanTL", "Span", "Skalering", "Xvr", "Span"},
        {"spanLE", nullptr, "Skalering", "Xvr", "Span"},
        {"maxChgTL", "MaxChg", "Maks tillatt inntastet endring av parameter", "Xvr", "MaxChg"},
        {"prbsGB", "PRBS", nullptr, nullptr, nullptr},
        {"prbsMaxUpTL", "MaxUp", "Maksimal røkning i pådrag per sampling", "Mvr", "MaxUp"},
        {"prbsMaxDownTL", "MaxDown", "", nullptr, nullptr},
        {"prbsMaxDownLE", nullptr, "", nullptr, nullptr},
        {"prbsMaxUpLE", nullptr, "", nullptr, nullptr},
        {"prbsTavgLE", nullptr, "Gjennomsnittlig antall samplinger mellom hvert sprang", "Mvr", "PrbsTavg"},
        {"prbsTavgTL", "Tavg", "", nullptr, nullptr},
        {"prbsNswTL", "Nsw", "", nullptr, nullptr},
        {"prbsNswLE", nullptr, "Antall beregnede sprangendringer", "Mvr", "PrbsNsw"},
        {"prbsActiveCB", "Active", "??", "Mvr", "PrbsActive"},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"text1TL", "Text1", "Fritekst nivå 1 for dokumentasjon", "cell", "Text1"},
        {"text2TL", "Text2", "Fritekst niva 2 for dokumentasjon", "cell", "Text2"},
        {"unitTL", "Unit", "Enhet (maks 8 tegn)", "Xvr", "Unit"},
        {"measTL", "Meas", "Måleverdi", "Xvr", "Meas"},
        {"unitLE", "", "Enhet (maks 8 tegn)", "Xvr", "Unit"},
        {"measLE", "", "Måleverdi", "Xvr", "Meas"},
        {"text1LE", "", "Fritekst nivå 1 for dokumentasjon", "cell", "Text1"},
        {"text2LE", "", "Fritekst niva 2 for dokumentasjon", "cell", "Text2"},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", "", nullptr, nullptr},
        {"plotMaxTL", "PlotMax", "Vertikalaksens maksimumsverdi.", "Xvr", "PlotMax"},
        {"plotMaxLE", nullptr, "Vertikalaksens maksimumsverdi.", "Xvr", "PlotMax"},
        {"plotMinTL", "PlotMin", "Vertikalaksens minimumsverdi", "Xvr", "PlotMin"},
        {"plotMinLE", nullptr, "Vertikalaksens minimumsverdi", "Xvr", "PlotMin"},
        {"plotSpanLE", nullptr, "Område rundt gjeldende plotteverdi som skal vises", "Xvr", "PlotSpan"},
        {"plotSpanTL", "PlotSpan", "Område rundt gjeldende plotteverdi som skal vises", "Xvr", "PlotSpan"},
        {"advansedPage", nullptr, nullptr, nullptr, nullptr},
        {"groupMembershipGB", "Group membership", nullptr, nullptr, nullptr},
        {"groupTable", nullptr, "", nullptr, nullptr},
        {"calcStatusGB", "Calcs/Status", nullptr, nullptr, nullptr},
        {"ivFiltLE", nullptr, "Lineær tilnærming mot idelaverdi", "Mvr", "IvFilt"},
        {"ivFiltCB", "IvFilt", "Lineær tilnærming mot idelaverdi", "Mvr", "IvFilt"},
        {"deasLE", nullptr, "Manuelt pådrag", "Mvr", "Deas"},
        {"measTM", "Meas", "Måleverdi", "Xvr", "Meas"},
        {"limitStatTL", "LimitStat", "Årsak til begrenset bruk av Mvr", "Mvr", "LimitStat"},
        {"meas2LE", nullptr, "", nullptr, nullptr},
        {"windupHigh2CB", "WUpHi", "", nullptr, nullptr},
        {"windupLow2CB", "WUpLo", "", nullptr, nullptr},
        {"limitStatLE", nullptr, "Årsak til begrenset bruk av Mvr", "Mvr", "LimitStat"},
        {"ctrlExternCB", "CtrlExtern", "", nullptr, nullptr},
        {"deasCB", "Deas", "Manuelt pådrag", "Mvr", "Deas"},
        {"configurationGB", "Configuration", nullptr, nullptr, nullptr},
        {"nfixTL", "Nfix", "Nøyaktighet", "Xvr", "Nfix"},
        {"priceTL", "Price", "Lineær kostnad på pådragsbruk", "Mvr", "Price"},
        {"fulfReScaleTL", "FulfReScale", "Vekting av avviksstraff", "Mvr", "FulfReScale"},
        {"fulfReScaleLE", nullptr, "Vekting av avviksstraff", "Mvr", "FulfReScale"},
        {"priceLE", nullptr, "Lineær kostnad på pådragsbruk", "Mvr", "Price"},
        {"nFixSB", nullptr, "", nullptr, nullptr},
        {"blockingPB", "...", nullptr, nullptr, nullptr},
        {"blockingTL", "Blocking", nullptr, nullptr, nullptr},
        {"blockingLE", "size= n", nullptr, nullptr, nullptr},
    };
    return rows;
}

// The two-argument arg() fills both places in one pass, so nothing in the first text can be taken
// for a place marker. "slotDeas()" gives "mvrPropertyFormBase::slotDeas(): Not implemented yet".
QString warning(const char* slot)
{
    return QStringLiteral("%1::%2: Not implemented yet").arg(QLatin1String(kForm), QLatin1String(slot));
}

// A derived form that records the arguments of the two slots that take one.
class RecordingMvrForm : public mvrPropertyFormBase {
public:
    RecordingMvrForm() : mvrPropertyFormBase(nullptr, nullptr, Qt::WindowFlags()) {}
    // The calls in the order they arrive, each with its argument as text.
    QStringList calls;

protected:
    // Does not call the base slot, so no warning is printed and the message capture stays free of
    // these calls. The bool is written as a number: true gives "slotAutoScale(1)".
    void slotAutoScale(bool on) override { calls << QStringLiteral("slotAutoScale(%1)").arg(on); }
    // Records the value that arrives, which shows whether the spin box has already limited it to
    // its range.
    void slotNfix(int n) override { calls << QStringLiteral("slotNfix(%1)").arg(n); }
};

}  // namespace

TEST(MvrPropertyFormBase, EveryWidgetSitsInItsDesignedPlaceWithItsStartingState)
{
    auto form = makeForm();
    // The counts add up to 80, the number of rows in Placements(). A widget added to the form
    // needs a new row and a higher count for its class.
    const QMap<QString, int> counts{
        {"QLineEdit", 29},  {"QLabel", 25},     {"QCheckBox", 12}, {"QGroupBox", 8}, {"QWidget", 2},
        {"QTabWidget", 1},  {"QTable", 1},      {"QSpinBox", 1},   {"QPushButton", 1},
    };
    EXPECT_EQ(PlacementMismatches(form.get(), Placements(), counts), QStringList());
    // The form must open on the first page; other tests switch to the second page themselves.
    EXPECT_EQ(form->mvrTW->currentWidget(), form->basePage);
}

TEST(MvrPropertyFormBase, LayoutsSpacingAndSizeLimitsAreAsDesigned)
{
    auto form = makeForm();
    struct NamedLayout {
        const char* name;
        const char* cls;
        int margin;
    };
    // The outer layouts and those of the two pages have a margin of 11, while the nested rows have
    // 0 so that their contents line up with the boxes around them. The spacing is 6 in all six.
    for (const NamedLayout& l : {NamedLayout{"mvrPropertyFormBaseLayout", "QVBoxLayout", 11},
                                 NamedLayout{"basePageLayout", "QVBoxLayout", 11},
                                 NamedLayout{"layout8", "QHBoxLayout", 0},
                                 NamedLayout{"layout9", "QHBoxLayout", 0},
                                 NamedLayout{"advansedPageLayout", "QVBoxLayout", 11},
                                 NamedLayout{"layout12", "QHBoxLayout", 0}}) {
        auto* layout = form->findChild<QLayout*>(QLatin1String(l.name));
        ASSERT_NE(layout, nullptr) << l.name;
        // Asks the meta-object for the real class of the layout. EXPECT_STREQ compares the
        // characters; a plain comparison would compare two pointers.
        EXPECT_STREQ(layout->metaObject()->className(), l.cls) << l.name;
        EXPECT_EQ(layout->contentsMargins(), QMargins(l.margin, l.margin, l.margin, l.margin)) << l.name;
        EXPECT_EQ(layout->spacing(), 6) << l.name;
    }
    // The tab widget is the only item in the form's own layout, so it takes all the room within
    // the margin.
    EXPECT_EQ(form->layout()->count(), 1);
    EXPECT_EQ(form->layout()->itemAt(0)->widget(), form->mvrTW);
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // This box places its children at fixed positions and has no layout to check. Without the
        // skip the ASSERT below would end the whole test at this box.
        if (box == form->calcStatusGB) {
            EXPECT_EQ(box->layout(), nullptr);
            continue;
        }
        // The margin is read from the box's own layout, but the class and the alignment from the
        // inner one that holds the widgets. Keep the two apart when changing this check.
        QLayout* inner = InnerLayout(box);
        ASSERT_NE(inner, nullptr);
        EXPECT_STREQ(inner->metaObject()->className(),
                     box == form->groupMembershipGB ? "QHBoxLayout" : "QGridLayout");
        EXPECT_EQ(inner->alignment(), Qt::AlignTop);
        EXPECT_EQ(box->layout()->contentsMargins(), QMargins(11, 11, 11, 11));
    }
    EXPECT_EQ(form->mvrTW->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(form->mvrTW->widget(0), form->basePage);
    EXPECT_EQ(form->mvrTW->widget(1), form->advansedPage);
    // A minimum of zero means that the form sets no lower limit itself and leaves the smallest
    // size to its layout.
    EXPECT_EQ(form->minimumSize(), QSize(0, 0));
    // The three value fields are fixed in both directions, while their check boxes have Minimum
    // width policy and may grow, so extra width in that group goes to the boxes.
    for (QLineEdit* e : {form->highLE, form->ivLE, form->lowLE}) {
        EXPECT_EQ(e->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(e->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    for (QCheckBox* b : {form->highCB, form->ivCB, form->lowCB}) {
        EXPECT_EQ(b->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        EXPECT_EQ(b->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }
    // The designed limits, or what the texts need at the running font where
    // that is more.
    auto fitted = [](QWidget* w, int designed) { return std::max(designed, w->minimumSizeHint().width()); };
    // If the contents of the PRBS box needed 230 pixels at the running font, the limit would be
    // 230 instead of 200. With a small font the designed number holds.
    EXPECT_EQ(form->prbsGB->maximumWidth(), fitted(form->prbsGB, 200));
    EXPECT_EQ(form->plotInfoGB->maximumWidth(), fitted(form->plotInfoGB, 140));
    EXPECT_EQ(form->configurationGB->maximumWidth(), fitted(form->configurationGB, 150));
    EXPECT_GE(form->blockingPB->minimumWidth(), 15);
    // Minimum and maximum are equal, so the button has one fixed size: 20 high and at least 15
    // wide. The width is read back from the button because it may depend on the font.
    EXPECT_EQ(form->blockingPB->minimumSize(), QSize(form->blockingPB->minimumWidth(), 20));
    EXPECT_EQ(form->blockingPB->maximumSize(), form->blockingPB->minimumSize());

    FormKit::Table* table = form->groupTable;
    // The two rows are the properties and the 31 columns the groups. Indexes count from 0 but
    // labels from 1, so column 30 is labelled "31".
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 31);
    EXPECT_EQ(table->rowLabel(0), QStringLiteral("Member"));
    EXPECT_EQ(table->rowLabel(1), QStringLiteral("Critical"));
    EXPECT_EQ(table->columnLabel(30), QStringLiteral("31"));
    EXPECT_FALSE(table->showGrid());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    // Without scroll bars a row that does not fit could not be brought into view that way. The
    // height limit of 65 must therefore hold the header and both rows, which the next test
    // measures.
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->minimumSize(), QSize(250, 60));
    EXPECT_EQ(table->maximumSize(), QSize(1000, 65));
    EXPECT_EQ(table->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST(MvrPropertyFormBase, StatusWidgetsKeepTheirPlacesInABoxAtMost130Wide)
{
    auto form = makeForm();
    // Each rectangle is x, y, width, height inside the status box. The right-hand fields end at 65
    // + 54 = 119, which leaves 11 pixels to the width of 130, the same as the inset on the left.
    const std::vector<std::pair<QWidget*, QRect>> designed = {
        {form->ivFiltLE, {65, 20, 54, 20}},      {form->ivFiltCB, {11, 20, 48, 19}},
        {form->deasLE, {65, 173, 54, 20}},       {form->measTM, {11, 147, 48, 20}},
        {form->limitStatTL, {11, 46, 48, 20}},   {form->meas2LE, {65, 147, 54, 20}},
        {form->windupHigh2CB, {11, 97, 108, 19}}, {form->windupLow2CB, {11, 122, 108, 19}},
        {form->limitStatLE, {65, 46, 54, 20}},   {form->ctrlExternCB, {11, 72, 108, 19}},
        {form->deasCB, {11, 173, 48, 19}},
    };
    {
        MessageCapture quiet;  // the default slotTabPageChanged() warns
        // The status box is on the second page, so that page is made current before anything is
        // measured. The inner braces end the life of the capture right after the switch.
        form->mvrTW->setCurrentWidget(form->advansedPage);
    }
    EXPECT_EQ(form->calcStatusGB->layout(), nullptr);
    EXPECT_EQ(PlacementDrift(designed), QStringList());
    // The places as they are at the running font, which may differ a little from the designed
    // ones. From here on they must not change, whatever size the form gets.
    std::vector<QRect> fitted;
    for (const auto& p : designed)
        fitted.push_back(p.first->geometry());
    // At most 130 wide, or as wide as its fitted children need.
    const int widest = std::max(130, form->calcStatusGB->minimumWidth());
    // If the children needed 140 pixels, both the limit and the bound in the loop would be 140
    // instead of 130.
    EXPECT_EQ(form->calcStatusGB->maximumWidth(), widest);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The first size is the one the form took when shown, the second is far larger. The box may
    // not use that extra room beyond its limit.
    for (const QSize& size : {form->size(), QSize(1400, 1100)}) {
        form->resize(size);
        // Lets pending layout requests run, so that the geometry read next belongs to the new
        // size.
        QCoreApplication::processEvents();
        EXPECT_LE(form->calcStatusGB->width(), widest);
        for (std::size_t i = 0; i < designed.size(); ++i) {
            QWidget* w = designed[i].first;
            // The position counts from the corner of the status box, so the box may move on the
            // page while its children stay put in it.
            EXPECT_EQ(w->geometry(), fitted[i]) << w->objectName().toStdString();
            // Nothing of the status is cut off: below the title, inside the frame.
            EXPECT_TRUE(form->calcStatusGB->contentsRect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
    // The header and both rows of the group table show within its height.
    FormKit::Table* table = form->groupTable;
    EXPECT_LE(table->height(), 65);
    // The top of row 1 plus its height is the lower edge of the last row. The viewport does not
    // include the header, so the sum fits only if there is room for the header and both rows.
    EXPECT_LE(table->rowViewportPosition(1) + table->rowHeight(1), table->viewport()->height());
}

TEST(MvrPropertyFormBase, ConnectsExactlyTheDesignedSignalsToItsSlots)
{
    auto form = makeForm();
    // One expected connection: the sender's object name, the full signature of its signal, and the
    // slot whose warning shows that it ran.
    struct Connection {
        const char* sender;
        const char* signal;
        const char* slot;
    };
    // The signal matters as much as the slot. With toggled(bool) a box also reports changes made
    // by the program, with clicked(bool) only those made by the user. Swapping them would keep the
    // slot but break the test of the high and low boxes.
    std::vector<Connection> connections = {
        {"ivCB", "clicked(bool)", "slotIvClicked()"},
        {"lowCB", "toggled(bool)", "slotLowClicked()"},
        {"lowLE", "returnPressed()", "slotLowReturnPressed()"},
        {"highLE", "returnPressed()", "slotHighReturnPressed()"},
        {"highCB", "toggled(bool)", "slotHighClicked()"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"autoScaleCB", "toggled(bool)", "slotAutoScale(bool)"},
        {"mvrTW", "currentChanged(QWidget*)", "slotTabPageChanged()"},
        {"ivLE", "returnPressed()", "slotIvReturnPressed()"},
        {"nFixSB", "valueChanged(int)", "slotNfix(int)"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
        {"prbsActiveCB", "clicked(bool)", "slotPrbsActive()"},
        {"blockingPB", "clicked(bool)", "slotBlockingClicked()"},
        {"deasLE", "returnPressed()", "slotDeas()"},
        {"deasCB", "clicked(bool)", "slotDeasClicked()"},
    };
    // These sixteen fields share one slot and are added by a loop to keep the table short. With
    // the sixteen rows above they make the 32 checked next.
    for (const char* field : {"fulfReScaleLE", "priceLE", "maxUpLE", "maxDnLE", "movePnltyLE", "ivPrioLE",
                              "ivRocLE", "fulfLE", "spanLE", "maxChgLE", "text1LE", "text2LE", "unitLE",
                              "prbsMaxUpLE", "prbsMaxDownLE", "prbsTavgLE"})
        connections.push_back({field, "returnPressed()", "slotValueChanged()"});
    ASSERT_EQ(connections.size(), 32u);
    // The tab widget's index signal reaches the page signal through the
    // Qt 5 adapter.
    connections.push_back({"mvrTW", "currentChanged(int)", "slotTabPageChanged()"});

    // Writes each connection as one line, for example "ivCB.clicked(bool) ->
    // mvrPropertyFormBase::slotIvClicked(): Not implemented yet", so that a failure can be read
    // directly.
    QStringList expected;
    for (const Connection& c : connections)
        expected << QStringLiteral("%1.%2 -> %3").arg(QLatin1String(c.sender), QLatin1String(c.signal),
                                                      warning(c.slot));
    // The order in which the signals are found need not match the table, so both lists are sorted.
    // Comparing them whole reveals a missing connection, an extra one and a doubled one.
    QStringList census = SignalCensus(form.get());
    std::sort(expected.begin(), expected.end());
    std::sort(census.begin(), census.end());
    EXPECT_EQ(census, expected);
}

TEST(MvrPropertyFormBase, HighAndLowBoxesReactToChangesByCodeTheOtherBoxesOnlyToClicks)
{
    // Uses the recording form because two of the slots tested at the end take an argument that
    // must be checked. Its other slots are those of the base and still print warnings.
    RecordingMvrForm form;
    ShowActive(&form);
    MessageCapture capture;

    // Disabled as they are, the high and low boxes report a change made by
    // the program; the ideal-value, PRBS and manual-value boxes do not.
    form.highCB->setChecked(false);
    // The low box starts checked, so turning it off and on again gives two changes and two calls.
    // With the one change of the high box that makes the three warnings expected below.
    form.lowCB->setChecked(false);
    form.lowCB->setChecked(true);
    form.ivCB->setChecked(false);
    // These two boxes are checked by the program and stay so. The later clicks turn them off, but
    // clicked() is sent for either direction, so each click still reaches its slot.
    form.prbsActiveCB->setChecked(true);
    form.deasCB->setChecked(true);
    form.highCB->setChecked(false);  // no change, no call
    EXPECT_EQ(capture.all(), (QStringList{warning("slotHighClicked()"), warning("slotLowClicked()"),
                                          warning("slotLowClicked()")}));
    capture.clear();

    // A click by the operator: one call per box.
    form.highCB->setEnabled(true);
    // A disabled box ignores the mouse, and both the high and the ideal-value box start disabled.
    // The PRBS box is enabled from the start and needs no such step.
    form.ivCB->setEnabled(true);
    QTest::mouseClick(form.highCB, Qt::LeftButton);
    QTest::mouseClick(form.ivCB, Qt::LeftButton);
    QTest::mouseClick(form.prbsActiveCB, Qt::LeftButton);
    EXPECT_EQ(capture.all(), (QStringList{warning("slotHighClicked()"), warning("slotIvClicked()"),
                                          warning("slotPrbsActive()")}));
    // The program had turned both boxes off before, so one click each must leave them on. This
    // shows that the click changed the state besides calling the slot.
    EXPECT_TRUE(form.highCB->isChecked());
    EXPECT_TRUE(form.ivCB->isChecked());
    capture.clear();

    // The manual-value box can only be clicked once its page is in front. The switch itself calls
    // slotTabPageChanged() a single time, before the click, although the tab widget has two
    // signals that lead to that slot.
    form.mvrTW->setCurrentWidget(form.advansedPage);
    QTest::mouseClick(form.deasCB, Qt::LeftButton);
    EXPECT_EQ(capture.all(), (QStringList{warning("slotTabPageChanged()"), warning("slotDeasClicked()")}));

    form.autoScaleCB->setChecked(true);
    form.nFixSB->setValue(2);
    // The spin box cuts 7 down to 6. That still differs from the earlier 2, so valueChanged() is
    // sent a third time to the recorder, with 6 and not 7.
    form.nFixSB->setValue(7);  // beyond the range: 6
    EXPECT_EQ(form.calls, (QStringList{"slotAutoScale(1)", "slotNfix(2)", "slotNfix(6)"}));
    EXPECT_EQ(form.nFixSB->minimum(), 0);
    EXPECT_EQ(form.nFixSB->maximum(), 6);
    EXPECT_EQ(form.nFixSB->singleStep(), 1);
}

TEST(MvrPropertyFormBase, DisabledAndUnconnectedFieldsIgnoreReturn)
{
    auto form = makeForm();
    ShowActive(form.get());
    MessageCapture capture;
    // These fields are disabled, so neither the digit nor Return may have an effect. The text is
    // compared with its earlier value and not with an empty one, because blockingLE starts with
    // "size= n".
    for (QLineEdit* e : {form->prbsNswLE, form->measLE, form->blockingLE}) {
        SCOPED_TRACE(e->objectName().toStdString());
        const QString before = e->text();
        QTest::keyClicks(e, QStringLiteral("5"));
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_EQ(e->text(), before);
    }
    // The windup box shows a state that the user cannot change here, so the click must leave it
    // unchecked.
    QTest::mouseClick(form->wUpHiCB, Qt::LeftButton);
    EXPECT_FALSE(form->wUpHiCB->isChecked());
    // Now the field does receive Return. That no message follows shows that nothing is connected
    // to it, and not merely that the key was blocked.
    form->measLE->setEnabled(true);
    QTest::keyClick(form->measLE, Qt::Key_Return);
    EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();

    form->ivLE->setFocus();
    // Typing the digits calls no slot; Return alone does. The two fields then give one warning
    // each, the first from its own slot and the second from the shared one.
    QTest::keyClicks(form->ivLE, QStringLiteral("40"));
    QTest::keyClick(form->ivLE, Qt::Key_Return);
    QTest::keyClick(form->prbsTavgLE, Qt::Key_Return);
    EXPECT_EQ(capture.all(), (QStringList{warning("slotIvReturnPressed()"), warning("slotValueChanged()")}));
}

TEST(MvrPropertyFormBase, TabOrderFollowsTheDesignedChain)
{
    auto form = makeForm();
    // The string pieces are joined before the split, so each must end in a space. Without the one
    // after movePnltyLE, that name and ivPrioLE would become a single word.
    const QStringList chain = QString::fromLatin1(
                                  "mvrTW highCB highLE ivCB ivLE lowCB lowLE maxUpLE maxDnLE movePnltyLE "
                                  "ivPrioLE ivRocLE fulfLE wUpHiCB wUpLoCB spanLE maxChgLE text1LE text2LE "
                                  "unitLE measLE autoScaleCB plotMaxLE plotMinLE plotSpanLE prbsMaxUpLE "
                                  "prbsMaxDownLE prbsActiveCB prbsTavgLE prbsNswLE groupTable ivFiltCB "
                                  "ivFiltLE limitStatLE ctrlExternCB windupHigh2CB windupLow2CB meas2LE "
                                  "deasCB deasLE nFixSB fulfReScaleLE priceLE blockingLE blockingPB")
                                  .split(QLatin1Char(' '));
    // Catches a lost space or name before the comparison: two names run together would leave 44
    // entries.
    ASSERT_EQ(chain.size(), 45);
    // The chain also holds disabled widgets such as measLE. It describes the order in which the
    // form links its widgets, not the shorter walk a user makes with Tab at the start.
    EXPECT_EQ(FocusChainOrder(form.get(), chain), chain);
}

TEST(MvrPropertyFormBase, CarriesTheDesignedTextsToolTipsAndHelp)
{
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Mvr Egenskaper"));
    EXPECT_TRUE(form->windowIconText().isEmpty());
    EXPECT_EQ(form->mvrTW->tabText(0), QStringLiteral("Base parameters"));
    EXPECT_EQ(form->mvrTW->tabText(1), QStringLiteral("Application engineer parameters"));
    // Compares all rows of the text table with a new form and returns one entry for each
    // difference, so an empty list means full agreement.
    EXPECT_EQ(TextMismatches(form.get(), Texts(), QString()), QStringList());

    // Guards the table itself: the sorted names must be exactly those of the form's widgets. A
    // widget without a row, a row without a widget and a row entered twice all fail here.
    QStringList named;
    for (const TextRow& r : Texts())
        named << QLatin1String(r.widget);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, QStringList(DesignedWidgets(form.get()).keys()));

    // What's-this on the PRBS box shows the heading alone; the ramping
    // help's heading is the plain keyword.
    EXPECT_EQ(form->prbsActiveCB->whatsThis(),
              QStringLiteral("<h4><a href=\"Mvr.html#PrbsActive\" >PrbsActive</a></h4>"));
    // Only the start is compared, because longer help follows this heading. Unlike the one above,
    // the heading must not be a link.
    EXPECT_TRUE(form->ivFiltCB->whatsThis().startsWith(QStringLiteral("<h4>IvFilt</h4>")));
}

TEST(MvrPropertyFormBase, LanguageChangeResetsEveryTextAndEmptiesTheValueFields)
{
    auto form = makeForm();
    // A marker that occurs in none of the designed texts, so a text that was not reset can be told
    // from one that was.
    const QString derived = QStringLiteral("derived");
    OverwriteTexts(form.get(), derived);
    form->setWindowTitle(derived);

    QEvent change(QEvent::LanguageChange);
    // sendEvent() runs the handler before it returns, so the checks can follow at once. It does
    // not take over the event, which is why a local object will do.
    QCoreApplication::sendEvent(form.get(), &change);

    // Emptied: ivLE, maxChgLE, unitLE, measLE, text1LE, text2LE; "size= n"
    // in blockingLE; the other fields and the untouched tips keep theirs.
    EXPECT_EQ(TextMismatches(form.get(), Texts(), derived), QStringList());
    // The title, the tab texts and the row labels are not in the text table, so they are compared
    // one by one.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Mvr Egenskaper"));
    EXPECT_EQ(form->mvrTW->tabText(0), QStringLiteral("Base parameters"));
    EXPECT_EQ(form->mvrTW->tabText(1), QStringLiteral("Application engineer parameters"));
    EXPECT_EQ(form->groupTable->rowLabel(0), QStringLiteral("Member"));
    EXPECT_EQ(form->groupTable->rowLabel(1), QStringLiteral("Critical"));
}

// What the help texts of the manipulated variable must say beyond their
// heading: the stated values and the links to related keywords.
TEST(MvrPropertyFormBase, HelpTextsStateTheDesignedValuesAndLinks)
{
    // One keyword and the fragments its help must contain. Fragments are used so that the rest of
    // the wording may change freely.
    struct Fact {
        const char* key;
        std::vector<const char*> says;
    };
    // The link fragments include their closing quotation mark. Without it, "Mvr.html#Iv" would
    // also be found inside "Mvr.html#IvPrio", and a missing link to Iv could go unnoticed.
    const std::vector<Fact> facts = {
        {"Iv", {"\"Mvr.html#Price\"", "\"Mvr.html#IvPrio\""}},
        {"MaxUp", {"rødt"}},
        {"MaxDn", {"rødt", "\"Mvr.html#MaxUp\""}},
        {"MovePnlty", {"endring"}},
        {"IvPrio", {"idealverdi"}},
        {"IvRoc", {"per sampling"}},
        {"WUpHi", {"1 betyr"}},
        {"WUpLo", {"\"Mvr.html#WUpHi\""}},
        {"PrbsTavg", {"samplinger mellom"}},
        {"PrbsNsw", {"pådragshorisont*2"}},
        {"IvFilt", {"lineær rampe"}},
        {"Deas", {"simuleringer", "plottet"}},
        {"LimitStat", {"<i>Verdi</i>", "<i>Årsak</i>", "+/-1", "+/-2", "+/-3"}},
        {"Price", {"Lineær kostnad"}},
        {"FulfReScale", {"FulfReScale*Fulf", "\"Mvr.html#Iv\"", "\"Mvr.html#Fulf\""}},
    };
    for (const Fact& f : facts) {
        // Reads the help by page and keyword without building a form, so this test depends on the
        // help source alone.
        const QString text = FormKit::helpSource("Mvr", f.key);
        SCOPED_TRACE(f.key);
        // A null string would mean that there is no text for this keyword. The ASSERT ends the
        // whole test then, so later keywords are not checked in that run.
        ASSERT_FALSE(text.isNull());
        // Some fragments hold letters such as å and ø, so they are read as UTF-8. Reading them as
        // Latin-1 would give different characters and no match.
        for (const char* needle : f.says)
            EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle;
    }
    // This keyword has a heading and nothing more, so the whole text can be compared instead of a
    // fragment. Adding a description to it means changing this line and the matching check on
    // prbsActiveCB.
    EXPECT_EQ(FormKit::helpSource("Mvr", "PrbsActive"),
              QStringLiteral("<h4><a href=\"Mvr.html#PrbsActive\" >PrbsActive</a></h4>"));
}
