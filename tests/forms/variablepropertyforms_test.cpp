// The property form bases of the controlled, manipulated, disturbance,
// estimated, lab-sample, two-way, trend and calculated variables, by one
// table per form: caption, tab labels and starting values, texts with tool
// tips and help (and what languageChange() resets), every connection (the
// signal census), what the operator's actions reach, and the tab chain.
// Then what is particular to some forms: the group table, the status box
// of the manipulated variable, the two-way and trend forms as one form
// under two names, and the quality help.
#include "calcpvrpropertyformbase.h"
#include "cvrpropertyformbase.h"
#include "dvrpropertyformbase.h"
#include "formcontract.h"
#include "formhelp.h"
#include "formtestkit.h"
#include "formwidgets.h"
#include "mvrpropertyformbase.h"
#include "svrpropertyformbase.h"
#include "tvrpropertyformbase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// Tool tips of the recurring fields.
const char* const kText1 = "Fritekst nivå 1 for dokumentasjon";
const char* const kText2 = "Fritekst niva 2 for dokumentasjon";
const char* const kUnit = "Enhet (maks 8 tegn)";
// Also used for measTM, the second "Meas" label, which the controlled and manipulated variable
// forms list in their own tables.
const char* const kMeas = "Måleverdi";
const char* const kPlotMax = "Vertikalaksens maksimumsverdi.";
const char* const kPlotMin = "Vertikalaksens minimumsverdi";
const char* const kPlotSpan = "Område rundt gjeldende plotteverdi som skal vises";
// Shared by the precision's label and spin box. The manipulated variable's nFixSB is the exception
// and is expected to have an empty tip.
const char* const kNfix = "Nøyaktighet";

// The texts of the Info group that every variable form but the calculated
// variable's has: the four labels and the four fields languageChange()
// empties, with their tips and help.
void AddInfoTexts(std::vector<TextRow>& rows)
{
    // An empty text and a null one mean different things. The fields here have "", so a language
    // change must empty them even if the derived form has filled them in.
    const std::vector<TextRow> info = {
        {"text1TL", "Text1", kText1, "cell", "Text1"},
        {"text2TL", "Text2", kText2, "cell", "Text2"},
        {"unitTL", "Unit", kUnit, "Xvr", "Unit"},
        {"measTL", "Meas", kMeas, "Xvr", "Meas"},
        {"text1LE", "", kText1, "cell", "Text1"},
        {"text2LE", "", kText2, "cell", "Text2"},
        {"unitLE", "", kUnit, "Xvr", "Unit"},
        {"measLE", "", kMeas, "Xvr", "Meas"},
    };
    // The rows go behind whatever the caller has, and their order does not matter because the
    // names are sorted before comparison. A caller must not list one of these widgets itself, as a
    // duplicate name fails that comparison.
    rows.insert(rows.end(), info.begin(), info.end());
}

// The texts of the plot group's vertical axis: labels and fields.
void AddPlotTexts(std::vector<TextRow>& rows)
{
    // The fields have a null text here, unlike the info fields: a language change has to leave the
    // axis limits alone.
    const std::vector<TextRow> plot = {
        {"plotMaxTL", "PlotMax", kPlotMax, "Xvr", "PlotMax"},
        {"plotMaxLE", nullptr, kPlotMax, "Xvr", "PlotMax"},
        {"plotMinTL", "PlotMin", kPlotMin, "Xvr", "PlotMin"},
        {"plotMinLE", nullptr, kPlotMin, "Xvr", "PlotMin"},
        {"plotSpanTL", "PlotSpan", kPlotSpan, "Xvr", "PlotSpan"},
        {"plotSpanLE", nullptr, kPlotSpan, "Xvr", "PlotSpan"},
    };
    // The same six rows serve every form that has a vertical axis group. The calculated variable's
    // form has none and does not call this.
    rows.insert(rows.end(), plot.begin(), plot.end());
}

// One expected signal-to-slot link, written as the signal census prints it. The three strings are
// compared as text, so the spelling and argument types must match exactly.
struct Connection {
    const char* sender;
    // The full signature, since overloads count as separate signals: the manipulated variable's
    // tab widget has a row for currentChanged(QWidget*) and another for currentChanged(int).
    const char* signal;
    const char* slot;
};

// The connections of the slots of the info and plot groups
// (FORMKIT_INFO_PLOT_SLOTS), with the plot span's.
void AddInfoPlotConnections(std::vector<Connection>& rows)
{
    // For the forms that give each info field a slot of its own. The controlled, manipulated and
    // disturbance variables send these fields to slotValueChanged() and list their rows
    // themselves.
    const std::vector<Connection> infoPlot = {
        {"text1LE", "returnPressed()", "slotText1()"},
        {"text2LE", "returnPressed()", "slotText2()"},
        {"unitLE", "returnPressed()", "slotUnit()"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"autoScaleCB", "toggled(bool)", "slotAutoscale(bool)"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
    };
    // Callers assign their own rows first and append these afterwards. The other way round, the
    // assignment would throw these rows away.
    rows.insert(rows.end(), infoPlot.begin(), infoPlot.end());
}

// What the operator reaches in those groups while the info fields are
// greyed, as the bases build them.
void AddInfoPlotTriggers(std::vector<Trigger>& rows)
{
    // text1LE, text2LE and unitLE have a connection in the table above but reach nothing here,
    // because a greyed field gets no Return. The connection rows say what is wired, these what the
    // operator can set off.
    const std::vector<Trigger> infoPlot = {
        {"text1LE", Trigger::Return, nullptr},
        {"text2LE", Trigger::Return, nullptr},
        {"unitLE", Trigger::Return, nullptr},
        {"measLE", Trigger::Return, nullptr},
        {"autoScaleCB", Trigger::Click, "slotAutoscale(bool)"},
        {"plotMaxLE", Trigger::Return, "slotPlotMax()"},
        {"plotMinLE", Trigger::Return, "slotPlotMin()"},
        {"plotSpanLE", Trigger::Return, "slotPlotSpan()"},
        {"nfixSB", Trigger::StepUp, "slotNfix(int)"},
    };
    // Nine rows against eight connections: measLE is the extra one, a display with no connection
    // that still needs a row, since every line edit, button and spin box must be operated once.
    rows.insert(rows.end(), infoPlot.begin(), infoPlot.end());
}

// The whole expectation for one form. The parameterized tests read nothing else about a form, so a
// new widget or connection means a change to its table and not to the tests.
struct VariableForm {
    // Used three times: to look up the form's factory, as the prefix of the expected warnings, and
    // as the test's name suffix, so it must be a valid and unique identifier.
    const char* cls;
    // UTF-8 text, converted with fromUtf8() for the comparison.
    const char* caption;
    // Stays empty for a form without a tab widget, which matches the empty list the fixture
    // collects there.
    QStringList tabLabels;
    // The line edits that start with a text, and the boxes that start
    // ticked; every other field starts empty and every other box off.
    QMap<QString, QString> prefilled;
    // Boxes are named by object name. A misspelt name is not reported as such, but the box it was
    // meant for then fails as unexpectedly ticked.
    QStringList ticked;
    // Every designed widget once, see TextRow and TextMismatches.
    std::vector<TextRow> texts;
    // languageChange() also empties the form's icon text, and its tool tip
    // and What's-this help.
    bool clearsIconText;
    // Both flags have no default value, so every function that builds a table has to set them
    // before it returns.
    bool clearsFormTips;
    // Order is free, because both sides are sorted before they are compared. Repeated rows do
    // count, so a signal connected twice needs two rows.
    std::vector<Connection> connections;
    // One action on every line edit, box, button and spin box.
    std::vector<Trigger> triggers;
    // The boxes that report a change of state made by program (toggled).
    QStringList toggledBoxes;
    // Must not be empty: its first name is the point from which the ring of focus widgets is read.
    QStringList chain;
};

// googletest finds this overload by argument type and prints the class name for a failing
// parameter. Without it the struct would be printed as raw bytes.
inline void PrintTo(const VariableForm& f, std::ostream* os)
{
    *os << f.cls;
}

// ---------------------------------------------------- controlled variable

VariableForm Cvr()
{
    VariableForm v;
    v.cls = "cvrPropertyFormBase";
    v.caption = "Cvr Egenskaper";
    v.tabLabels = QStringList{"Base parameters", "Application engineer parameters"};
    // The two fields start with a text, so they appear here as well as in the text table, where
    // the same "size= n" must come back after a language change.
    v.prefilled = {{"relxParamLE", "size= n"}, {"evalPntLE", "size= n"}};
    // Ticked does not mean usable: setpointCB and lowCB start ticked but greyed, so a click on
    // them reaches no slot in the action table.
    v.ticked = QStringList{"highCB", "lowCB", "setpointCB"};
    // The row's columns are name, text, tool tip, help page and help keyword. A null tip means the
    // form does not set one, so the derived form's tip outlives a language change; an empty tip is
    // set and wipes it.
    v.texts = {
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
        {"GroupBox1", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", "Autoskalering på/av", "Xvr", "Auto"},
        {"advansedPage", nullptr, nullptr, nullptr, nullptr},
        {"groupBox7", "Group membership", nullptr, nullptr, nullptr},
        {"groupTable", nullptr, "", nullptr, nullptr},
        {"groupBox13", "Configuration", nullptr, nullptr, nullptr},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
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
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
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
        {"measTM", "Meas", kMeas, "Xvr", "Meas"},
        {"nomValTL", "NomVal", "Nominell modellverdi", "Cvr", "NomVal"},
        {"nomValLE", nullptr, "Nominell modellverdi", "Cvr", "NomVal"},
        {"nhorzTL", "Nhorz", "Historisk horisont", "Cvr", "Nhorz"},
        {"lowFiltTL", "LowFilt", "Filtrert lavgrense", "Cvr", "LowFilt"},
        {"setPntFiltTL", "SetPntFilt", "Filtrert endring av settpunkt", "Cvr", "SetPntFilt"},
        {"highFiltTL", "HighFilt", "Filtrering av høygrense", "Cvr", "HighFilt"},
    };
    // Called after the assignment to v.texts, which replaces the vector's contents. The same holds
    // for the plot rows.
    AddInfoTexts(v.texts);
    AddPlotTexts(v.texts);
    v.clearsIconText = true;
    v.clearsFormTips = false;
    // These 14 rows are the links with a slot of their own. The loop below adds 19 fields that
    // share slotValueChanged(), so the census for this form must find 33.
    v.connections = {
        {"setpointCB", "clicked(bool)", "slotSetpointClicked()"},
        {"setpointLE", "returnPressed()", "slotSetpointReturnPressed()"},
        {"highCB", "clicked(bool)", "slotHighClicked()"},
        {"highLE", "returnPressed()", "slotHighReturnPressed()"},
        {"lowCB", "clicked(bool)", "slotLowClicked()"},
        {"lowLE", "returnPressed()", "slotLowReturnPressed()"},
        {"autoScaleCB", "toggled(bool)", "slotAutoScale(bool)"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
        {"relxParamPB", "clicked(bool)", "slotRelxParamClicked()"},
        {"keepTargetsCB", "clicked(bool)", "slotKeepTargetsClicked()"},
        {"evalPntPB", "clicked(bool)", "slotEvalPntClicked()"},
    };
    // setpointCB and lowCB are wired to their slots in the table above but expected to reach
    // nothing here, as the base builds them disabled.
    v.triggers = {
        {"highLE", Trigger::Return, "slotHighReturnPressed()"},
        {"highCB", Trigger::Click, "slotHighClicked()"},
        {"setpointLE", Trigger::Return, "slotSetpointReturnPressed()"},
        {"lowLE", Trigger::Return, "slotLowReturnPressed()"},
        // The derived form enables the set-point and low boxes.
        {"setpointCB", Trigger::Click, nullptr},
        {"lowCB", Trigger::Click, nullptr},
        {"autoScaleCB", Trigger::Click, "slotAutoScale(bool)"},
        {"plotMaxLE", Trigger::Return, "slotPlotMax()"},
        {"plotMinLE", Trigger::Return, "slotPlotMin()"},
        {"plotSpanLE", Trigger::Return, "slotPlotSpan()"},
        {"nfixSB", Trigger::StepUp, "slotNfix(int)"},
        {"keepTargetsCB", Trigger::Click, "slotKeepTargetsClicked()"},
        {"relxParamPB", Trigger::Click, "slotRelxParamClicked()"},
        {"evalPntPB", Trigger::Click, "slotEvalPntClicked()"},
        // Displays of the engine's values: disabled, connected to nothing.
        {"measLE", Trigger::Return, nullptr},
        {"integCB", Trigger::Click, nullptr},
    };
    // Return in the tuning, info and configuration fields.
    for (const char* e : {"highPriorityLE", "setpointPriorityLE", "lowPriorityLE", "highPnltyLE", "fulfLE",
                          "lowPnltyLE", "setpTrefLE", "biasTFiltLE", "biasTPredLE", "spanLE", "maxChgLE",
                          "text1LE", "text2LE", "unitLE", "highLimitLE", "lowLimitLE", "consTfiltLE",
                          "badCntLimLE", "fulfRescaleLE"}) {
        // Both tables are filled in the same pass, so a field that shares this slot cannot end up
        // wired in one and missing in the other.
        v.connections.push_back({e, "returnPressed()", "slotValueChanged()"});
        v.triggers.push_back({e, Trigger::Return, "slotValueChanged()"});
    }
    // These fields have no connection at all. They still need a row, because the test compares the
    // operated widgets with every operable one on the form.
    for (const char* e : {"desHorzLE", "evalDTLE", "nevalLE", "relxParamLE", "evalPntLE", "transformLE",
                          "highFiltLE", "setpointFiltLE", "lowFiltLE", "meas2LE", "nomValLE", "nhorzLE"})
        v.triggers.push_back({e, Trigger::Return, nullptr});
    // The other connected boxes use clicked(bool), which setChecked() does not emit, so a derived
    // form can set them without running their slots.
    v.toggledBoxes = QStringList{"autoScaleCB"};
    // One string split at the blanks, to keep a long chain readable. The names are plain ASCII,
    // and a doubled blank would yield an empty name and fail the comparison.
    v.chain = QString::fromLatin1(
                  "cvrTW highCB highLE setpointCB setpointLE lowCB lowLE highPriorityLE "
                  "setpointPriorityLE lowPriorityLE highPnltyLE fulfLE lowPnltyLE setpTrefLE "
                  "biasTFiltLE biasTPredLE spanLE maxChgLE text1LE text2LE unitLE measLE "
                  "autoScaleCB plotMaxLE plotMinLE plotSpanLE groupTable highLimitLE lowLimitLE "
                  "consTfiltLE badCntLimLE fulfRescaleLE relxParamLE relxParamPB "
                  "keepTargetsCB nfixSB desHorzLE evalDTLE nevalLE evalPntLE evalPntPB "
                  "transformLE integCB highFiltLE setpointFiltLE lowFiltLE meas2LE "
                  "nomValLE nhorzLE")
                  .split(QLatin1Char(' '));
    // A copy of this table becomes the test parameter, and each test reads it as const.
    return v;
}

// --------------------------------------------------- manipulated variable

VariableForm Mvr()
{
    VariableForm v;
    v.cls = "mvrPropertyFormBase";
    v.caption = "Mvr Egenskaper";
    v.tabLabels = QStringList{"Base parameters", "Application engineer parameters"};
    // blockingLE gets this text on construction and again on a language change, while its tip and
    // help are null in the table and so are left to the derived form.
    v.prefilled = {{"blockingLE", "size= n"}};
    // All three target boxes start ticked and disabled, so none of them can be operated until the
    // derived form enables them.
    v.ticked = QStringList{"highCB", "ivCB", "lowCB"};
    // The blocking widgets and the group boxes keep their tool tips.
    v.texts = {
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
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", "", nullptr, nullptr},
        {"advansedPage", nullptr, nullptr, nullptr, nullptr},
        {"groupMembershipGB", "Group membership", nullptr, nullptr, nullptr},
        {"groupTable", nullptr, "", nullptr, nullptr},
        {"calcStatusGB", "Calcs/Status", nullptr, nullptr, nullptr},
        {"ivFiltLE", nullptr, "Lineær tilnærming mot idelaverdi", "Mvr", "IvFilt"},
        {"ivFiltCB", "IvFilt", "Lineær tilnærming mot idelaverdi", "Mvr", "IvFilt"},
        {"deasLE", nullptr, "Manuelt pådrag", "Mvr", "Deas"},
        {"measTM", "Meas", kMeas, "Xvr", "Meas"},
        {"limitStatTL", "LimitStat", "Årsak til begrenset bruk av Mvr", "Mvr", "LimitStat"},
        {"meas2LE", nullptr, "", nullptr, nullptr},
        {"windupHigh2CB", "WUpHi", "", nullptr, nullptr},
        {"windupLow2CB", "WUpLo", "", nullptr, nullptr},
        {"limitStatLE", nullptr, "Årsak til begrenset bruk av Mvr", "Mvr", "LimitStat"},
        {"ctrlExternCB", "CtrlExtern", "", nullptr, nullptr},
        {"deasCB", "Deas", "Manuelt pådrag", "Mvr", "Deas"},
        {"configurationGB", "Configuration", nullptr, nullptr, nullptr},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"priceTL", "Price", "Lineær kostnad på pådragsbruk", "Mvr", "Price"},
        {"fulfReScaleTL", "FulfReScale", "Vekting av avviksstraff", "Mvr", "FulfReScale"},
        {"fulfReScaleLE", nullptr, "Vekting av avviksstraff", "Mvr", "FulfReScale"},
        {"priceLE", nullptr, "Lineær kostnad på pådragsbruk", "Mvr", "Price"},
        {"nFixSB", nullptr, "", nullptr, nullptr},
        {"blockingPB", "...", nullptr, nullptr, nullptr},
        {"blockingTL", "Blocking", nullptr, nullptr, nullptr},
        {"blockingLE", "size= n", nullptr, nullptr, nullptr},
    };
    AddInfoTexts(v.texts);
    AddPlotTexts(v.texts);
    // The form's icon text is emptied on a language change, but its tip and help are not: a
    // derived form keeps those.
    v.clearsIconText = true;
    v.clearsFormTips = false;
    // highCB and lowCB are connected through toggled(bool), while ivCB uses clicked(bool). Setting
    // the two limit boxes by program therefore runs their slots, and setting ivCB does not.
    v.connections = {
        {"ivCB", "clicked(bool)", "slotIvClicked()"},
        {"lowCB", "toggled(bool)", "slotLowClicked()"},
        {"lowLE", "returnPressed()", "slotLowReturnPressed()"},
        {"highLE", "returnPressed()", "slotHighReturnPressed()"},
        {"highCB", "toggled(bool)", "slotHighClicked()"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"autoScaleCB", "toggled(bool)", "slotAutoScale(bool)"},
        // The page signal of the tab widget, and its index signal, which
        // reaches it through the Qt 5 adapter.
        {"mvrTW", "currentChanged(QWidget*)", "slotTabPageChanged()"},
        {"mvrTW", "currentChanged(int)", "slotTabPageChanged()"},
        {"ivLE", "returnPressed()", "slotIvReturnPressed()"},
        {"nFixSB", "valueChanged(int)", "slotNfix(int)"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
        {"prbsActiveCB", "clicked(bool)", "slotPrbsActive()"},
        {"blockingPB", "clicked(bool)", "slotBlockingClicked()"},
        {"deasLE", "returnPressed()", "slotDeas()"},
        {"deasCB", "clicked(bool)", "slotDeasClicked()"},
    };
    // The actions start from the form as built. deasCB can be clicked, but the deasLE field it
    // belongs to is still disabled, so that field appears further down as reaching nothing.
    v.triggers = {
        {"highLE", Trigger::Return, "slotHighReturnPressed()"},
        {"ivLE", Trigger::Return, "slotIvReturnPressed()"},
        {"lowLE", Trigger::Return, "slotLowReturnPressed()"},
        // The derived form enables the target boxes.
        {"highCB", Trigger::Click, nullptr},
        {"ivCB", Trigger::Click, nullptr},
        {"lowCB", Trigger::Click, nullptr},
        {"prbsActiveCB", Trigger::Click, "slotPrbsActive()"},
        {"autoScaleCB", Trigger::Click, "slotAutoScale(bool)"},
        {"plotMaxLE", Trigger::Return, "slotPlotMax()"},
        {"plotMinLE", Trigger::Return, "slotPlotMin()"},
        {"plotSpanLE", Trigger::Return, "slotPlotSpan()"},
        {"deasCB", Trigger::Click, "slotDeasClicked()"},
        {"nFixSB", Trigger::StepUp, "slotNfix(int)"},
        {"blockingPB", Trigger::Click, "slotBlockingClicked()"},
    };
    // Return in the tuning, PRBS, info and configuration fields.
    for (const char* e : {"fulfReScaleLE", "priceLE", "maxUpLE", "maxDnLE", "movePnltyLE", "ivPrioLE",
                          "ivRocLE", "fulfLE", "spanLE", "maxChgLE", "text1LE", "text2LE", "unitLE",
                          "prbsMaxUpLE", "prbsMaxDownLE", "prbsTavgLE"}) {
        // 16 fields share this slot. Since the slot takes no argument, a derived form has to find
        // out by itself which field was confirmed.
        v.connections.push_back({e, "returnPressed()", "slotValueChanged()"});
        v.triggers.push_back({e, Trigger::Return, "slotValueChanged()"});
    }
    // Displays of the engine's values: disabled, the manual value until the
    // derived form allows it.
    for (const char* e : {"prbsNswLE", "measLE", "ivFiltLE", "deasLE", "meas2LE", "limitStatLE", "blockingLE"})
        v.triggers.push_back({e, Trigger::Return, nullptr});
    // These boxes show status and are disabled. They are also missing from the connection table,
    // so enabling one would still not make it call a slot.
    for (const char* b : {"wUpHiCB", "wUpLoCB", "ivFiltCB", "windupHigh2CB", "windupLow2CB", "ctrlExternCB"})
        v.triggers.push_back({b, Trigger::Click, nullptr});
    // Each box named here must call its slot exactly once when flipped by program, even while it
    // is disabled, because setChecked() does not depend on the enabled state.
    v.toggledBoxes = QStringList{"highCB", "lowCB", "autoScaleCB"};
    // Starts at the tab widget, so Tab goes from the tab bar into the first page. Fields of both
    // pages follow in one chain, with disabled ones included.
    v.chain = QString::fromLatin1(
                  "mvrTW highCB highLE ivCB ivLE lowCB lowLE maxUpLE maxDnLE movePnltyLE "
                  "ivPrioLE ivRocLE fulfLE wUpHiCB wUpLoCB spanLE maxChgLE text1LE text2LE "
                  "unitLE measLE autoScaleCB plotMaxLE plotMinLE plotSpanLE prbsMaxUpLE "
                  "prbsMaxDownLE prbsActiveCB prbsTavgLE prbsNswLE groupTable ivFiltCB "
                  "ivFiltLE limitStatLE ctrlExternCB windupHigh2CB windupLow2CB meas2LE "
                  "deasCB deasLE nFixSB fulfReScaleLE priceLE blockingLE blockingPB")
                  .split(QLatin1Char(' '));
    // The two rows for mvrTW stand in the connections alone. The tab widget is no line edit,
    // button or spin box, so the action table has no entry for it.
    return v;
}

// ------------------------------------------------------ disturbance variable

VariableForm Dvr()
{
    // No prefilled fields and no ticked boxes are set for this form, so every line edit must start
    // empty and every box off.
    const char* f = "dvrPropertyFormBase";
    VariableForm v;
    v.cls = f;
    v.caption = "Dvr egenskaper";
    v.tabLabels = QStringList{"Base parameters", "Application engineer parameters"};
    // Most containers and titles have null tips here, where the controlled variable's form sets
    // some empty ones. The difference shows after a language change, when these keep the derived
    // form's tip.
    v.texts = {
        {"dvrTW", nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"tuningTL", "Tuning", nullptr, nullptr, nullptr},
        {"spanTL", "Span", "Skalering", "Xvr", "Span"},
        {"spanLE", nullptr, "Skalering", "Xvr", "Span"},
        {"plotInfoTL", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"tab", nullptr, nullptr, nullptr, nullptr},
        {"groupMembershipGB", "Group membership", nullptr, nullptr, nullptr},
        {"groupTable", nullptr, nullptr, nullptr, nullptr},
        {"calcStatusGB", "Calc/Status", nullptr, nullptr, nullptr},
        {"deasCB", "Deas", "Manuelt pådrag", "Mvr", "Deas"},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"deasLE", nullptr, "Manuelt pådrag", "Mvr", "Deas"},
    };
    AddInfoTexts(v.texts);
    AddPlotTexts(v.texts);
    // Neither flag may be left out even when false, as a bool member of this struct has no value
    // until it is assigned.
    v.clearsIconText = false;
    v.clearsFormTips = false;
    // The info fields go to slotValueChanged() here, so the shared connection helper does not fit.
    // The slot for autoscaling is spelled slotAutoscale, with a small s, unlike in the two forms
    // before.
    v.connections = {
        {"text1LE", "returnPressed()", "slotValueChanged()"},
        {"text2LE", "returnPressed()", "slotValueChanged()"},
        {"unitLE", "returnPressed()", "slotValueChanged()"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"autoScaleCB", "toggled(bool)", "slotAutoscale(bool)"},
        {"deasLE", "returnPressed()", "slotDeas()"},
        {"spanLE", "returnPressed()", "slotValueChanged()"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"deasCB", "clicked(bool)", "slotDeasClicked()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
    };
    // The info fields are enabled in this form and reach their slot, which is why the shared
    // action rows for greyed fields are not used either.
    v.triggers = {
        {"spanLE", Trigger::Return, "slotValueChanged()"},
        {"autoScaleCB", Trigger::Click, "slotAutoscale(bool)"},
        {"plotMaxLE", Trigger::Return, "slotPlotMax()"},
        {"plotMinLE", Trigger::Return, "slotPlotMin()"},
        {"plotSpanLE", Trigger::Return, "slotPlotSpan()"},
        {"text1LE", Trigger::Return, "slotValueChanged()"},
        {"text2LE", Trigger::Return, "slotValueChanged()"},
        {"unitLE", Trigger::Return, "slotValueChanged()"},
        {"measLE", Trigger::Return, nullptr},
        {"deasCB", Trigger::Click, "slotDeasClicked()"},
        {"deasLE", Trigger::Return, nullptr},  // disabled until the box allows it
        {"nfixSB", Trigger::StepUp, "slotNfix(int)"},
    };
    v.toggledBoxes = QStringList{"autoScaleCB"};
    // The tab widget comes first and the two pages follow: spanLE to measLE, then groupTable to
    // nfixSB.
    v.chain = QStringList{"dvrTW",   "spanLE", "autoScaleCB", "plotMaxLE",  "plotMinLE", "plotSpanLE", "text1LE",
               "text2LE", "unitLE", "measLE",      "groupTable", "deasCB",    "deasLE",     "nfixSB"};
    return v;
}

// -------------------------------------------------------- estimated variable

VariableForm Evr()
{
    const char* f = "evrPropertyFormBase";
    VariableForm v;
    v.cls = f;
    v.caption = "Evr egenskaper";
    // The ampersand is part of the label as tabText() returns it, so it has to stand in the
    // expected text as well.
    v.tabLabels = QStringList{"&Basis"};
    v.texts = {
        {"evrTW", nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        // The user input has no tool tips and no help.
        {"userInputGB", "User input", nullptr, nullptr, nullptr},
        {"usermeasLE", nullptr, nullptr, nullptr, nullptr},
        {"userinputCB", "UserInput", nullptr, nullptr, nullptr},
        {"minInputLE", nullptr, nullptr, nullptr, nullptr},
        {"maxInputLE", nullptr, nullptr, nullptr, nullptr},
        {"maxInputTL", "MaxInput", nullptr, nullptr, nullptr},
        {"minInputTL", "MinInput", nullptr, nullptr, nullptr},
    };
    AddInfoTexts(v.texts);
    AddPlotTexts(v.texts);
    v.clearsIconText = false;
    v.clearsFormTips = false;
    // Only the user input has slots particular to this form. With the eight shared info and plot
    // rows added below, the census must show 12 connections.
    v.connections = {
        {"userinputCB", "clicked(bool)", "slotUserInput()"},
        {"usermeasLE", "returnPressed()", "slotUserMeas()"},
        {"maxInputLE", "returnPressed()", "slotMaxInput()"},
        {"minInputLE", "returnPressed()", "slotMinInput()"},
    };
    // userinputCB and usermeasLE are wired but disabled, whereas the two limits take input from
    // the start.
    v.triggers = {
        // The user input is greyed as built.
        {"userinputCB", Trigger::Click, nullptr},
        {"usermeasLE", Trigger::Return, nullptr},
        {"maxInputLE", Trigger::Return, "slotMaxInput()"},
        {"minInputLE", Trigger::Return, "slotMinInput()"},
    };
    // Appended after the two assignments above, which would otherwise wipe the shared rows.
    AddInfoPlotConnections(v.connections);
    AddInfoPlotTriggers(v.triggers);
    v.toggledBoxes = QStringList{"autoScaleCB"};
    v.chain = QStringList{"evrTW",      "text1LE",    "text2LE", "unitLE",      "measLE",     "autoScaleCB", "plotMaxLE",
               "plotMinLE", "plotSpanLE", "nfixSB",  "userinputCB", "usermeasLE", "maxInputLE",  "minInputLE"};
    return v;
}

// ------------------------------------------------- lab-sample trend variable

VariableForm SampleTvr()
{
    // The class name is held once, so the lookup and the expected warnings use the same string.
    const char* f = "sampleTvrPropertyFormBase";
    VariableForm v;
    v.cls = f;
    v.caption = "SampleTvr egenskaper";
    v.tabLabels = QStringList{"&Basis"};
    // The tab widget is called tvrGB, the same name as in the trend variable's form. Names are
    // looked up within one form, so the two do not clash.
    v.texts = {
        {"tvrGB", nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"sampleTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"recievedTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"sampleTimeTL", "SampleTime", nullptr, nullptr, nullptr},
        {"recievedTimeTL", "Recieved", nullptr, nullptr, nullptr},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"paramGB", "Sample update parameters", nullptr, nullptr, nullptr},
        {"highLimitTL", "HighLimit", nullptr, nullptr, nullptr},
        {"lowLimitTL", "LowLimit", nullptr, nullptr, nullptr},
        {"maxSdevTL", "MaxSdev", nullptr, nullptr, nullptr},
        {"sdevTimeTL", "SdevTime", nullptr, nullptr, nullptr},
        {"rampTimeTL", "RampTime", nullptr, nullptr, nullptr},
        {"updateFracTL", "UpdateFrac", nullptr, nullptr, nullptr},
        {"maxDiffTL", "MaxDiff", nullptr, nullptr, nullptr},
        {"highLimLE", nullptr, nullptr, nullptr, nullptr},
        {"lowLimLE", nullptr, nullptr, nullptr, nullptr},
        {"maxSdevLE", nullptr, nullptr, nullptr, nullptr},
        {"sdevTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"updateFracLE", nullptr, nullptr, nullptr, nullptr},
        {"rampTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"maxDiffLE", nullptr, nullptr, nullptr, nullptr},
        {"manualSampleGB", "Manual sample", nullptr, nullptr, nullptr},
        {"manualValueTL", "Value", nullptr, nullptr, nullptr},
        // A tool tip without help.
        {"manualSampleTimeTL", "SampleTime", "Sample inserted in now-SampleTime", nullptr, nullptr},
        {"manualSampleLE", nullptr, nullptr, nullptr, nullptr},
        {"manualSampleTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"manualSamplePB", "Add sample", nullptr, nullptr, nullptr},
    };
    AddInfoTexts(v.texts);
    AddPlotTexts(v.texts);
    v.clearsIconText = false;
    v.clearsFormTips = false;
    // The button is the form's own single link; the loop adds seven fields and the shared helper
    // eight, 16 in all.
    v.connections = {
        {"manualSamplePB", "clicked(bool)", "slotManualSample()"},
    };
    for (const char* e : {"highLimLE", "maxDiffLE", "lowLimLE", "maxSdevLE", "sdevTimeLE", "updateFracLE",
                          "rampTimeLE"}) {
        // Each of the seven update parameters gets its connection and its action from the same
        // name, which keeps the two tables in step.
        v.connections.push_back({e, "returnPressed()", "slotValueChanged()"});
        v.triggers.push_back({e, Trigger::Return, "slotValueChanged()"});
    }
    // Collected in a separate vector because v.triggers already holds the loop's rows, and
    // assigning a list to it here would lose them.
    const std::vector<Trigger> more = {
        {"sampleTimeLE", Trigger::Return, nullptr},
        {"recievedTimeLE", Trigger::Return, nullptr},
        // A manual sample is entered with the button only.
        {"manualSampleLE", Trigger::Return, nullptr},
        {"manualSampleTimeLE", Trigger::Return, nullptr},
        {"manualSamplePB", Trigger::Click, "slotManualSample()"},
    };
    // The shared rows for the info and plot groups follow in the same way, so the table grows in
    // three steps.
    v.triggers.insert(v.triggers.end(), more.begin(), more.end());
    AddInfoPlotConnections(v.connections);
    AddInfoPlotTriggers(v.triggers);
    v.toggledBoxes = QStringList{"autoScaleCB"};
    // maxDiffLE comes between sdevTimeLE and updateFracLE, and the button comes last, behind the
    // two fields it reads as one entry.
    v.chain = QStringList{"tvrGB",          "text1LE",     "text2LE",   "unitLE",     "measLE",     "sampleTimeLE",
               "recievedTimeLE", "autoScaleCB", "plotMaxLE", "plotMinLE",  "plotSpanLE", "nfixSB",
               "highLimLE",      "lowLimLE",    "maxSdevLE", "sdevTimeLE", "maxDiffLE",  "updateFracLE",
               "rampTimeLE",     "manualSampleLE", "manualSampleTimeLE", "manualSamplePB"};
    return v;
}

// ------------------------------------------- two-way and trend variable

VariableForm InfoPlot(const char* f, const char* tabs, const char* caption)
{
    // Two forms share this table. The class, the tab widget's name and the caption are the
    // parameters, and anything else that differs between them would make one of the two fail.
    VariableForm v;
    v.cls = f;
    v.caption = caption;
    v.tabLabels = QStringList{"&Basis"};
    // The tab widget's name comes in as a parameter, so its row and the first entry of the chain
    // stay the same string.
    v.texts = {
        {tabs, nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
    };
    AddInfoTexts(v.texts);
    AddPlotTexts(v.texts);
    v.clearsIconText = false;
    v.clearsFormTips = false;
    // No links beyond the shared ones: after the helpers have run, the tables hold eight
    // connections and nine actions.
    v.connections = {

    };
    v.triggers = {

    };
    AddInfoPlotConnections(v.connections);
    AddInfoPlotTriggers(v.triggers);
    v.toggledBoxes = QStringList{"autoScaleCB"};
    // The parameter stands first, so the ring is read from the tab widget in both forms.
    v.chain = QStringList{tabs,          "text1LE",   "text2LE",   "unitLE",     "measLE",
               "autoScaleCB", "plotMaxLE", "plotMinLE", "plotSpanLE", "nfixSB"};
    return v;
}

// ------------------------------------------------------ calculated variable

VariableForm CalcPvr()
{
    const char* f = "calcpvrPropertyFormBase";
    // The label and the field of the quality share this tip, and the label and the field of the
    // algorithm share the next one.
    const char* const quality = "BAD = algoritmefeil, eller feil i variabel";
    const char* const alg = "Algoritme som skal utføres";
    VariableForm v;
    // tabLabels, prefilled, ticked and toggledBoxes stay empty: the form has no tab widget, and
    // the tests that loop over boxes or spin boxes find none to check.
    v.cls = f;
    v.caption = "CalcPvr properties";
    // The text rows are written out because this form has no unit or measurement, which the shared
    // helper would add. valueLE and qualityLE are emptied on a language change, algLE and xvrIdLE
    // are not.
    v.texts = {
        {"GroupBox3", "Info", "", nullptr, nullptr},
        {"text1TL", "Text1", kText1, "cell", "Text1"},
        {"qualityLE", "", quality, "Gui", "Quality"},
        {"valueLE", "", "", nullptr, nullptr},
        {"algLE", nullptr, alg, nullptr, nullptr},
        {"text1LE", "", kText1, "cell", "Text1"},
        {"xvrIdLE", nullptr, "", nullptr, nullptr},
        {"xvrTL", "Xvr", "", nullptr, nullptr},
        {"text2TL", "Text2", kText2, "cell", "Text2"},
        {"text2LE", "", kText2, "cell", "Text2"},
        {"valueTL", "Value", "", nullptr, nullptr},
        {"qualityTL", "Quality", quality, "Gui", "Quality"},
        {"algTL", "Alg", alg, nullptr, nullptr},
    };
    // Of the forms in this list, this one alone also empties its tool tip and What's-this help on
    // a language change.
    v.clearsIconText = true;
    v.clearsFormTips = true;
    // text1LE and text2LE are connected, yet the action table expects nothing from them, since
    // they take no input as built.
    v.connections = {
        {"text1LE", "returnPressed()", "slotText1()"},
        {"text2LE", "returnPressed()", "slotText2()"},
        {"algLE", "returnPressed()", "slotAlg()"},
    };
    // Only the algorithm takes input as built.
    v.triggers = {
        {"text1LE", Trigger::Return, nullptr},   {"text2LE", Trigger::Return, nullptr},
        {"xvrIdLE", Trigger::Return, nullptr},   {"valueLE", Trigger::Return, nullptr},
        {"qualityLE", Trigger::Return, nullptr}, {"algLE", Trigger::Return, "slotAlg()"},
    };
    // There is no tab widget to start from, so the first text field is the point where the ring is
    // read.
    v.chain = QStringList{"text1LE", "text2LE", "xvrIdLE", "valueLE", "qualityLE", "algLE"};
    return v;
}

// Each entry yields one run of every parameterized test below: eight forms by six tests. A form
// missing here is not covered by those tests.
std::vector<VariableForm> Forms()
{
    return {Cvr(),
            Mvr(),
            Dvr(),
            Evr(),
            SampleTvr(),
            InfoPlot("svrPropertyFormBase", "svrGB", "Svr egenskaper"),
            InfoPlot("tvrPropertyFormBase", "tvrGB", "Tvr egenskaper"),
            CalcPvr()};
}

// The default slots report themselves by this message, which makes a call visible without deriving
// a class. For "dvrPropertyFormBase" and "slotDeas()" it reads "dvrPropertyFormBase::slotDeas():
// Not implemented yet".
QString warning(const char* cls, const char* slot)
{
    // Both values go into one arg() call, which fills the two places in a single pass. The class
    // and slot names are ASCII, so Latin-1 is enough.
    return QStringLiteral("%1::%2: Not implemented yet").arg(QLatin1String(cls), QLatin1String(slot));
}

// Knows its form by name only and creates it through the registry, so the same tests run for
// classes with no common form type.
class VariableFormTest : public ::testing::TestWithParam<VariableForm> {
protected:
    // Gives each test a new form that it owns. The unique_ptr deletes the form at the end of the
    // test, with all its child widgets.
    std::unique_ptr<QWidget> makeForm() const
    {
        const FormClass* fc = FindFormClass(GetParam().cls);
        // An expectation, because a fatal assertion cannot be used in a function that returns a
        // value. For an unknown name, the plain widget below lets the test go on and fail without
        // following a null pointer.
        EXPECT_NE(fc, nullptr) << GetParam().cls;
        return std::unique_ptr<QWidget>(fc ? fc->create(nullptr) : new QWidget);
    }
    QTabWidget* tabsOf(QWidget* form) const
    {
        // Limited to direct children, so a tab widget nested deeper would not be taken for the
        // form's own. The result is null for the calculated variable, and callers have to test it.
        return form->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QStringList tabLabels(QWidget* form) const
    {
        // Without a tab widget the list stays empty, which equals the unset tabLabels of that
        // form.
        QStringList labels;
        if (QTabWidget* tabs = tabsOf(form))
            for (int i = 0; i < tabs->count(); ++i)
                labels << tabs->tabText(i);
        return labels;
    }
};

TEST_P(VariableFormTest, OpensOnTheFirstPageWithItsCaptionAndStartingValues)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(v.caption));
    EXPECT_EQ(tabLabels(form.get()), v.tabLabels);
    // The calculated variable's form has no pages, hence the test for null.
    if (QTabWidget* tabs = tabsOf(form.get())) {
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
    // The precision runs from 0 to 6 decimals, starting at 0.
    for (QSpinBox* nfix : form->findChildren<QSpinBox*>()) {
        // Adds the spin box's name to a failure, since the checks inside compare bare numbers.
        SCOPED_TRACE(nfix->objectName().toStdString());
        EXPECT_EQ(nfix->minimum(), 0);
        EXPECT_EQ(nfix->maximum(), 6);
        EXPECT_EQ(nfix->value(), 0);
    }
    for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
        // A spin box contains a line edit of its own, whose name starts with "qt_". It shows the
        // number, not a designed text, so it is left out.
        if (!e->objectName().startsWith(QLatin1String("qt_"))) {
            // value() returns an empty string for a name that is not in the map, which is how all
            // the unlisted fields are required to start empty.
            EXPECT_EQ(e->text(), v.prefilled.value(e->objectName())) << e->objectName().toStdString();
        }
    }
    // Checks both directions at once: a listed box must be ticked and an unlisted one must not.
    for (QCheckBox* b : form->findChildren<QCheckBox*>())
        EXPECT_EQ(b->isChecked(), v.ticked.contains(b->objectName())) << b->objectName().toStdString();
}

TEST_P(VariableFormTest, CarriesTheDesignedTextsToolTipsAndHelp)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    // The last argument is the text expected where the table leaves a widget alone. A new form has
    // nothing there, so it is empty; the language test passes its marker instead.
    EXPECT_EQ(TextMismatches(form.get(), v.texts, QString()), QStringList());

    QStringList named;
    for (const TextRow& r : v.texts)
        named << QLatin1String(r.widget);
    // The map's keys come in ascending order, so the table's names are sorted to match.
    std::sort(named.begin(), named.end());
    // Equality works both ways: a widget without a row fails, and so do a row without a widget and
    // a widget listed twice.
    EXPECT_EQ(named, QStringList(DesignedWidgets(form.get()).keys()));
    // This holds for all forms when new, whether or not a language change clears the tip later.
    EXPECT_TRUE(form->toolTip().isEmpty());
    EXPECT_TRUE(form->whatsThis().isEmpty());
}

TEST_P(VariableFormTest, LanguageChangeSetsTheTextsBackAndEmptiesTheDesignedFields)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    const QString derived = QStringLiteral("derived");
    // Every text is replaced by a marker first. Afterwards, the marker shows what languageChange()
    // left alone, and anything else shows what it set.
    OverwriteTexts(form.get(), derived);
    form->setWindowTitle(derived);
    form->setWindowIconText(derived);
    form->setToolTip(derived);
    form->setWhatsThis(derived);
    {
        MessageCapture quiet;  // the default slotNfix(int) warns
        // 3 lies within the range of 0 to 6 and differs from the starting 0, so a language change
        // that reset the number would be noticed.
        for (QSpinBox* nfix : form->findChildren<QSpinBox*>())
            nfix->setValue(3);
    }

    QEvent change(QEvent::LanguageChange);
    // Sent and not posted, so the form has handled the event by the time the call returns and the
    // results can be checked at once.
    QCoreApplication::sendEvent(form.get(), &change);

    // Fields the table leaves alone keep the derived form's text, and so do
    // the tips of widgets without designed tips; values are not texts.
    EXPECT_EQ(TextMismatches(form.get(), v.texts, derived), QStringList());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(v.caption));
    EXPECT_EQ(tabLabels(form.get()), v.tabLabels);
    // The marker is expected where the form does not touch its icon text, and an empty string
    // where it clears it.
    EXPECT_EQ(form->windowIconText(), v.clearsIconText ? QString() : derived);
    // Tip and help are cleared together or not at all, so one expected value serves both.
    const QString formTip = v.clearsFormTips ? QString() : derived;
    EXPECT_EQ(form->toolTip(), formTip);
    EXPECT_EQ(form->whatsThis(), formTip);
    for (QSpinBox* nfix : form->findChildren<QSpinBox*>())
        EXPECT_EQ(nfix->value(), 3);
    // The controlled, manipulated and disturbance variables have this table. For the other forms
    // the search gives null and the check is skipped.
    if (auto* table = form->findChild<FormKit::Table*>(QStringLiteral("groupTable"))) {
        EXPECT_EQ(table->rowLabel(0), QStringLiteral("Member"));
        EXPECT_EQ(table->rowLabel(1), QStringLiteral("Critical"));
    }
}

TEST_P(VariableFormTest, ConnectsExactlyTheDesignedSignalsToItsSlots)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    QStringList expected;
    // Each row becomes one line, for example "highLE.returnPressed() ->
    // cvrPropertyFormBase::slotHighReturnPressed(): Not implemented yet".
    for (const Connection& c : v.connections)
        expected << QStringLiteral("%1.%2 -> %3")
                        .arg(QLatin1String(c.sender), QLatin1String(c.signal), warning(v.cls, c.slot));
    QStringList census = SignalCensus(form.get());
    // Neither the table nor the census has a meaningful order, so both are sorted. Duplicates
    // survive sorting, so a signal connected twice does not pass for one.
    std::sort(expected.begin(), expected.end());
    std::sort(census.begin(), census.end());
    // Whole lists are compared: a missing connection and an undesigned one both fail, and the
    // message shows the two lists.
    EXPECT_EQ(census, expected);
}

// Every line edit, box, button and spin box by operator action: the slot it
// reaches (or none), and typed text stays only in the fields that take it.
TEST_P(VariableFormTest, OperatorActionsReachOnlyTheirSlots)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    // Looked up once by name; the same map later supplies the list of everything that should have
    // been operated.
    const QMap<QString, QWidget*> widgets = DesignedWidgets(form.get());
    QStringList operated;
    // All actions run on the same form one after the other, so a box clicked by one row stays
    // ticked for the rows after it.
    for (const Trigger& t : v.triggers) {
        SCOPED_TRACE(t.widget);
        operated << QLatin1String(t.widget);
        // For a row with a null slot the expected list is empty, which makes any warning at all a
        // failure.
        EXPECT_EQ(WarningsOfTrigger(form.get(), t), ExpectedWarnings(v.cls, t));
        if (auto* e = qobject_cast<QLineEdit*>(widgets.value(QLatin1String(t.widget)))) {
            MessageCapture capture;
            // Typed without Return, so no slot may be called: the fields report only when their
            // input is confirmed.
            QTest::keyClicks(e, QStringLiteral("7"));
            // Compares two truth values. A field that takes input must now read "7", and one that
            // is disabled or read-only must not.
            EXPECT_EQ(e->text() == QLatin1String("7"), e->isEnabled() && !e->isReadOnly());
            EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();
        }
    }
    // Filled from the map in name order, which is why only the operated names need sorting.
    QStringList operable;
    for (QWidget* w : widgets)
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QSpinBox*>(w))
            operable << w->objectName();
    operated.sort();
    // A new field or button on a form fails here until it has a row in the action table, even if
    // it is meant to reach nothing.
    EXPECT_EQ(operated, operable);

    // Set by program, only the boxes connected through toggled() call their
    // slot; the others report the operator's clicks alone.
    for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // Created for each box anew, so the count belongs to that box alone.
        MessageCapture capture;
        // setChecked() emits toggled() on a change but not clicked(), and it works on disabled
        // boxes too. The manipulated variable's highCB gives no warning when clicked as built, but
        // exactly one here.
        box->setChecked(!box->isChecked());
        EXPECT_EQ(capture.all().size(), v.toggledBoxes.contains(box->objectName()) ? 1 : 0);
    }
}

// The chain is a ring; where the form itself sits in it does not matter to
// the Tab key (the form and its labels take no focus), so the order is read
// from the chain's first widget on.
TEST_P(VariableFormTest, TabOrderFollowsTheDesignedChain)
{
    const QStringList& chain = GetParam().chain;
    auto form = makeForm();
    // The names come in the order of the ring, starting wherever the walk begins, which need not
    // be the chain's first widget.
    QStringList order = FocusChainOrder(form.get(), chain);
    const int first = order.indexOf(chain.first());
    // indexOf() gives -1 if the first widget is missing, and the turn below would then work on a
    // wrong position.
    ASSERT_GE(first, 0);
    // Turns the ring without changing its order. With the chain A B C and the order C A B, first
    // is 1: mid(1) gives A B, mid(0, 1) gives C, and together they are A B C.
    order = order.mid(first) + order.mid(0, first);
    EXPECT_EQ(order, chain);
}

INSTANTIATE_TEST_SUITE_P(Forms, VariableFormTest, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<VariableForm>& info) {
                             // Makes the class name the last part of the test's name, so one form
                             // can be picked with a filter. googletest accepts only letters,
                             // digits and underscores, and no name twice.
                             return std::string(info.param.cls);
                         });

// ------------------------------------------------------- single forms

// The group-membership table of the controlled, manipulated and
// disturbance variable forms: "Member" and "Critical" by the 31 display
// groups, both rows in sight within the designed 65 pixels.
TEST(GroupMembershipTable, TwoLabelledRowsByThirtyOneGroupsWithinItsHeight)
{
    for (const char* cls : {"cvrPropertyFormBase", "mvrPropertyFormBase", "dvrPropertyFormBase"}) {
        SCOPED_TRACE(cls);
        // All three names must be registered, because the result of the lookup is used directly.
        // The form has no parent, so the unique_ptr owns it.
        std::unique_ptr<QWidget> form(FindFormClass(cls)->create(nullptr));
        auto* table = form->findChild<FormKit::Table*>(QStringLiteral("groupTable"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->columnCount(), 31);
        EXPECT_EQ(table->rowLabel(0), QStringLiteral("Member"));
        EXPECT_EQ(table->rowLabel(1), QStringLiteral("Critical"));
        EXPECT_EQ(table->columnLabel(0), QStringLiteral("1"));
        // Columns are labelled from 1 while indexes start at 0, so column 30 is group 31.
        EXPECT_EQ(table->columnLabel(30), QStringLiteral("31"));
        EXPECT_FALSE(table->showGrid());
        EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
        // With both scroll bars off, a row that does not fit could not be scrolled to by them,
        // which is why the height is checked below.
        EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        MessageCapture quiet;  // the manipulated variable's page slot warns
        QTabWidget* tabs = form->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
        // The table is on the second page. That page has to be current before the form is shown,
        // or the table's sizes would not be the ones the operator sees.
        tabs->setCurrentIndex(1);
        form->show();
        // Heights are read only once the window is on screen, after the layouts have done their
        // work.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_LE(table->height(), 65);
        // The lower edge of the second row must lie within the viewport: a row at 22 with height
        // 20 ends at 42, so the viewport needs at least 42 pixels.
        EXPECT_LE(table->rowViewportPosition(1) + table->rowHeight(1), table->viewport()->height());
    }
}

// The manipulated variable's status box places its widgets at fixed
// geometries: fitted to their texts they keep the designed arrangement,
// stay put however the form is sized, and all show inside the box, which
// is at most 130 pixels wide or what its fitted children need.
TEST(MvrPropertyFormBase, StatusWidgetsKeepTheirPlacesInABoxAtMost130Wide)
{
    mvrPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    // The designed places are collected before the page is opened, as the reference against which
    // the fitted widgets are compared.
    const auto designed = DesignedPlaces(
        &form, QStringList{"ivFiltLE", "ivFiltCB", "deasLE", "measTM", "limitStatTL", "meas2LE",
                           "windupHigh2CB", "windupLow2CB", "limitStatLE", "ctrlExternCB", "deasCB"});
    // One entry for each of the 11 names, so none of the widgets can drop out of the checks below
    // unnoticed.
    ASSERT_EQ(designed.size(), 11u);
    {
        MessageCapture quiet;  // the default slotTabPageChanged() warns
        // The page is chosen by its widget and not by an index, so the order of the pages does not
        // matter here.
        form.mvrTW->setCurrentWidget(form.advansedPage);
    }
    // A layout would move and resize the widgets, and fixed places can hold only without one.
    EXPECT_EQ(form.calcStatusGB->layout(), nullptr);
    EXPECT_EQ(PlacementDrift(designed), QStringList());
    std::vector<QRect> fitted;
    // Remembers the geometries before the window is shown and resized. They are kept in the same
    // order as the designed places, so one index serves both lists.
    for (const auto& p : designed)
        fitted.push_back(p.first->geometry());
    // The larger of the two wins: children that need 110 leave the limit at 130, while children
    // that need 150 raise it to 150.
    const int widest = std::max(130, form.calcStatusGB->minimumWidth());
    EXPECT_EQ(form.calcStatusGB->maximumWidth(), widest);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The two sizes are worked out before the loop starts, so the second pass uses twice the
    // original size and does not build on a resize made inside the loop.
    for (const QSize& size : {form.size(), form.size() * 2}) {
        form.resize(size);
        // The new size reaches the box through the layouts, which may work through posted events,
        // so these are handled before anything is measured.
        QCoreApplication::processEvents();
        EXPECT_LE(form.calcStatusGB->width(), widest);
        for (std::size_t i = 0; i < designed.size(); ++i) {
            QWidget* w = designed[i].first;
            EXPECT_EQ(w->geometry(), fitted[i]) << w->objectName().toStdString();
            // geometry() is relative to the parent, so it can be compared directly with the inner
            // rectangle of the box, which leaves out the frame and title.
            EXPECT_TRUE(form.calcStatusGB->contentsRect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
}

// The two-way and the trend form are one form under two names: drawn at the
// same size they look the same, and every property but the names matches.
TEST(SvrTvrPropertyFormBases, DifferOnlyInNameCaptionAndHeight)
{
    svrPropertyFormBase svr(nullptr, nullptr, Qt::WindowFlags());
    tvrPropertyFormBase tvr(nullptr, nullptr, Qt::WindowFlags());
    // design() returns a new widget that the caller owns. The designed sizes are compared on
    // these, so the live forms remain as constructed.
    const std::unique_ptr<QWidget> svrDesign(FindFormClass("svrPropertyFormBase")->design());
    const std::unique_ptr<QWidget> tvrDesign(FindFormClass("tvrPropertyFormBase")->design());
    EXPECT_EQ(svrDesign->width(), tvrDesign->width());
    EXPECT_NE(svrDesign->height(), tvrDesign->height());
    EXPECT_EQ(svr.windowTitle(), QStringLiteral("Svr egenskaper"));
    EXPECT_EQ(tvr.windowTitle(), QStringLiteral("Tvr egenskaper"));

    // The designed heights differ, so one form takes the other's size first; images of different
    // sizes would be unequal whatever they show.
    tvr.resize(svr.size());
    // grab() draws the widget without its window frame, so the differing captions do not get into
    // the images.
    EXPECT_EQ(tvr.grab().toImage(), svr.grab().toImage());
    // Takes the lines by value and replaces the class, tab widget and caption of either form by
    // the same placeholder. What still differs afterwards is a real difference between the forms.
    auto neutral = [](QStringList lines) {
        for (QString& l : lines)
            l.replace(QLatin1String("svrPropertyFormBase"), QLatin1String("<form>"))
                .replace(QLatin1String("tvrPropertyFormBase"), QLatin1String("<form>"))
                .replace(QLatin1String("svrGB"), QLatin1String("<tabs>"))
                .replace(QLatin1String("tvrGB"), QLatin1String("<tabs>"))
                .replace(QLatin1String("Svr egenskaper"), QLatin1String("<caption>"))
                .replace(QLatin1String("Tvr egenskaper"), QLatin1String("<caption>"));
        return lines;
    };
    EXPECT_EQ(neutral(Snapshot(&tvr)), neutral(Snapshot(&svr)));

    // Each warns with its own class name.
    for (const char* slot : {"slotText1()", "slotText2()", "slotUnit()", "slotPlotMin()", "slotPlotMax()",
                             "slotNfix(int)", "slotAutoscale(bool)", "slotPlotSpan()"}) {
        for (QWidget* form : {static_cast<QWidget*>(&svr), static_cast<QWidget*>(&tvr)}) {
            MessageCapture capture;
            // An empty result means the slot was found and called. Asserting it first keeps a
            // misspelt slot name from looking like a missing warning.
            ASSERT_TRUE(InvokeDesignedSlot(form, QLatin1String(slot)).isEmpty()) << slot;
            // The expected class name comes from the object itself, and the whole list is
            // compared, so each call must give exactly one warning.
            EXPECT_EQ(capture.all(), QStringList{warning(form->metaObject()->className(), slot)});
        }
    }
}

// The quality help links its own anchor and the calculation page.
TEST(CalcPvrPropertyFormBase, QualityHelpLinksTheGuiAnchorAndTheCalculationPage)
{
    calcpvrPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    // The text is fetched once and examined by itself. The last two checks then tie it to the
    // widgets.
    const QString help = FormKit::helpSource("Gui", "Quality");
    EXPECT_TRUE(help.startsWith(QStringLiteral("<h4><a href=\"Gui.html#Quality\" >Quality</a></h4>")));
    EXPECT_TRUE(help.contains(QStringLiteral("<a href=\"Calc.html#\" >")));
    EXPECT_TRUE(help.contains(QStringLiteral("BAD")));
    // Compared in full, so everything found in the help above also holds for the field, and for
    // the label that shares it.
    EXPECT_EQ(form.qualityLE->whatsThis(), help);
    EXPECT_EQ(form.qualityTL->whatsThis(), help);
}

}  // namespace
