// The property form bases of the disturbance, estimated, lab-sample,
// two-way, trend and calculated variables, by one table per form: caption,
// size and tab labels, every widget in its place with its starting state,
// layouts and size limits, texts with tool tips and help (and what
// languageChange() resets), every connection (the signal census), what the
// operator's actions reach, and the tab chain. Then what is particular to
// single forms: the group table, the two-way and trend forms as one form
// under two names, and the quality help.
#include "calcpvrpropertyformbase.h"
#include "dvrpropertyformbase.h"
#include "formcontract.h"
#include "formhelp.h"
#include "formtestkit.h"
#include "formwidgets.h"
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
const char* const kMeas = "Måleverdi";
const char* const kPlotMax = "Vertikalaksens maksimumsverdi.";
const char* const kPlotMin = "Vertikalaksens minimumsverdi";
const char* const kPlotSpan = "Område rundt gjeldende plotteverdi som skal vises";
const char* const kNfix = "Nøyaktighet";

struct Connection {
    const char* sender;
    const char* signal;
    const char* slot;
};

// A named layout: class, margin (spacing is 6 for all of them).
struct NamedLayout {
    const char* name;
    const char* cls;
    int margin;
};

// Maximum width (-1: none) and whether both size policies are Fixed (else
// the width is not).
struct Limit {
    const char* widget;
    int maxWidth;
    bool fixed;
};

struct VariableForm {
    const char* cls;
    const char* caption;
    QStringList tabLabels;
    std::vector<Placement> placements;
    QMap<QString, int> counts;
    std::vector<NamedLayout> layouts;
    std::vector<Limit> limits;
    // Every designed widget once, see TextRow and TextMismatches.
    std::vector<TextRow> texts;
    // languageChange() also empties the form's icon text, tool tip and
    // What's-this help.
    bool clearsFormTips;
    std::vector<Connection> connections;
    // One action on every line edit, box, button and spin box.
    std::vector<Trigger> triggers;
    // The boxes that report a change of state made by program (toggled).
    QStringList toggledBoxes;
    QStringList chain;
};

inline void PrintTo(const VariableForm& f, std::ostream* os)
{
    *os << f.cls;
}

// ------------------------------------------------------ disturbance variable

VariableForm Dvr()
{
    const char* f = "dvrPropertyFormBase";
    VariableForm v;
    v.cls = f;
    v.caption = "Dvr egenskaper";
    v.tabLabels = QStringList{"Base parameters", "Application engineer parameters"};
    v.placements = {
        {"dvrTW", "QTabWidget", f, -1, 0, 0, 0, ""},
        {"baseTab", "QWidget", "dvrTW", -1, 0, 0, 0, ""},
        {"tuningTL", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"spanTL", "QLabel", "tuningTL", 0, 0, 1, 1, ""},
        {"spanLE", "QLineEdit", "tuningTL", 0, 1, 1, 1, ""},
        {"plotInfoTL", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"autoscaleCB", "QCheckBox", "plotInfoTL", 0, 0, 1, 2, ""},
        {"plotMaxTL", "QLabel", "plotInfoTL", 1, 0, 1, 1, ""},
        {"plotMaxLE", "QLineEdit", "plotInfoTL", 1, 1, 1, 1, "R"},
        {"plotMinTL", "QLabel", "plotInfoTL", 2, 0, 1, 1, ""},
        {"plotMinLE", "QLineEdit", "plotInfoTL", 2, 1, 1, 1, "R"},
        {"plotSpanLE", "QLineEdit", "plotInfoTL", 3, 1, 1, 1, "R"},
        {"plotSpanTL", "QLabel", "plotInfoTL", 3, 0, 1, 1, ""},
        {"infoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"text1TL", "QLabel", "infoGB", 0, 0, 1, 1, ""},
        {"text2TL", "QLabel", "infoGB", 1, 0, 1, 1, ""},
        {"unitTL", "QLabel", "infoGB", 2, 0, 1, 1, ""},
        {"measTL", "QLabel", "infoGB", 3, 0, 1, 1, ""},
        {"text1LE", "QLineEdit", "infoGB", 0, 1, 1, 2, ""},
        {"text2LE", "QLineEdit", "infoGB", 1, 1, 1, 2, ""},
        {"unitLE", "QLineEdit", "infoGB", 2, 1, 1, 1, ""},
        {"measLE", "QLineEdit", "infoGB", 3, 1, 1, 1, "DO"},
        {"tab", "QWidget", "dvrTW", -1, 0, 0, 0, ""},
        {"groupMembershipGB", "QGroupBox", "tab", -1, 0, 0, 0, ""},
        {"groupTable", "QTable", "groupMembershipGB", -1, 0, 0, 0, ""},
        {"calcStatusGB", "QGroupBox", "tab", -1, 0, 0, 0, ""},
        {"deasCB", "QCheckBox", "calcStatusGB", 0, 0, 1, 1, ""},
        {"nfixTL", "QLabel", "calcStatusGB", 1, 0, 1, 1, ""},
        {"nfixSB", "QSpinBox", "calcStatusGB", 1, 1, 1, 1, ""},
        {"deasLE", "QLineEdit", "calcStatusGB", 0, 1, 1, 1, "DR"},
    };
    v.counts = {{"QLineEdit", 9}, {"QLabel", 9},   {"QGroupBox", 5}, {"QCheckBox", 2},
                {"QWidget", 2},   {"QTabWidget", 1}, {"QTable", 1},  {"QSpinBox", 1}};
    v.layouts = {{"dvrPropertyFormBaseLayout", "QVBoxLayout", 11},
                 {"baseTabLayout", "QVBoxLayout", 11},
                 {"layout19", "QHBoxLayout", 0},
                 {"layout20", "QHBoxLayout", 0},
                 {"tabLayout", "QHBoxLayout", 11},
                 {"layout23", "QVBoxLayout", 0},
                 {"layout22", "QHBoxLayout", 0}};
    v.limits = {{"tuningTL", 140, false},   {"plotInfoTL", 140, false}, {"infoGB", -1, true},
                {"calcStatusGB", 140, false}, {"groupTable", 1000, true}};
    v.texts = {
        {"dvrTW", nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"tuningTL", "Tuning", nullptr, nullptr, nullptr},
        {"spanTL", "Span", "Skalering", "Xvr", "Span"},
        {"spanLE", nullptr, "Skalering", "Xvr", "Span"},
        {"plotInfoTL", "Plot info", nullptr, nullptr, nullptr},
        {"autoscaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"plotMaxTL", "PlotMax", kPlotMax, "Xvr", "PlotMax"},
        {"plotMaxLE", nullptr, kPlotMax, "Xvr", "PlotMax"},
        {"plotMinTL", "PlotMin", kPlotMin, "Xvr", "PlotMin"},
        {"plotMinLE", nullptr, kPlotMin, "Xvr", "PlotMin"},
        {"plotSpanLE", nullptr, kPlotSpan, "Xvr", "PlotSpan"},
        {"plotSpanTL", "PlotSpan", kPlotSpan, "Xvr", "PlotSpan"},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"text1TL", "Text1", kText1, "cell", "Text1"},
        {"text2TL", "Text2", kText2, "cell", "Text2"},
        {"unitTL", "Unit", kUnit, "Xvr", "Unit"},
        {"measTL", "Meas", kMeas, "Xvr", "Meas"},
        {"text1LE", "", kText1, "cell", "Text1"},
        {"text2LE", "", kText2, "cell", "Text2"},
        {"unitLE", "", kUnit, "Xvr", "Unit"},
        {"measLE", "", kMeas, "Xvr", "Meas"},
        {"tab", nullptr, nullptr, nullptr, nullptr},
        {"groupMembershipGB", "Group membership", nullptr, nullptr, nullptr},
        {"groupTable", nullptr, nullptr, nullptr, nullptr},
        {"calcStatusGB", "Calc/Status", nullptr, nullptr, nullptr},
        {"deasCB", "Deas", "Manuelt pådrag", "Mvr", "Deas"},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"deasLE", nullptr, "Manuelt pådrag", "Mvr", "Deas"},
    };
    v.clearsFormTips = false;
    v.connections = {
        {"text1LE", "returnPressed()", "slotValueChanged()"},
        {"text2LE", "returnPressed()", "slotValueChanged()"},
        {"unitLE", "returnPressed()", "slotValueChanged()"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"autoscaleCB", "toggled(bool)", "slotAutoscale(bool)"},
        {"deasLE", "returnPressed()", "slotDeas()"},
        {"spanLE", "returnPressed()", "slotValueChanged()"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"deasCB", "clicked(bool)", "slotDeasClicked()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
    };
    v.triggers = {
        {"spanLE", Trigger::Return, "slotValueChanged()"},
        {"autoscaleCB", Trigger::Click, "slotAutoscale(bool)"},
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
    v.toggledBoxes = QStringList{"autoscaleCB"};
    v.chain = QStringList{"dvrTW",   "spanLE", "autoscaleCB", "plotMaxLE",  "plotMinLE", "plotSpanLE", "text1LE",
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
    v.tabLabels = QStringList{"&Basis"};
    v.placements = {
        {"evrTW", "QTabWidget", f, -1, 0, 0, 0, ""},
        {"baseTab", "QWidget", "evrTW", -1, 0, 0, 0, ""},
        {"infoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"measTL", "QLabel", "infoGB", 3, 0, 1, 1, ""},
        {"measLE", "QLineEdit", "infoGB", 3, 1, 1, 2, "DRO"},
        {"unitTL", "QLabel", "infoGB", 2, 0, 1, 1, ""},
        {"text2TL", "QLabel", "infoGB", 1, 0, 1, 1, ""},
        {"text2LE", "QLineEdit", "infoGB", 1, 1, 1, 3, "D"},
        {"text1TL", "QLabel", "infoGB", 0, 0, 1, 1, ""},
        {"text1LE", "QLineEdit", "infoGB", 0, 1, 1, 3, "D"},
        {"unitLE", "QLineEdit", "infoGB", 2, 1, 1, 1, "D"},
        {"plotInfoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"autoScaleCB", "QCheckBox", "plotInfoGB", 0, 0, 1, 2, ""},
        {"plotMaxLE", "QLineEdit", "plotInfoGB", 1, 1, 1, 1, "R"},
        {"plotMaxTL", "QLabel", "plotInfoGB", 1, 0, 1, 1, ""},
        {"nfixSB", "QSpinBox", "plotInfoGB", 4, 1, 1, 1, ""},
        {"nfixTL", "QLabel", "plotInfoGB", 4, 0, 1, 1, ""},
        {"plotMinTL", "QLabel", "plotInfoGB", 2, 0, 1, 1, ""},
        {"plotMinLE", "QLineEdit", "plotInfoGB", 2, 1, 1, 1, "R"},
        {"plotSpanLE", "QLineEdit", "plotInfoGB", 3, 1, 1, 1, "R"},
        {"plotSpanTL", "QLabel", "plotInfoGB", 3, 0, 1, 1, ""},
        {"userInputGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"usermeasLE", "QLineEdit", "userInputGB", 0, 1, 1, 1, "DR"},
        {"userinputCB", "QCheckBox", "userInputGB", 0, 0, 1, 1, "D"},
        {"minInputLE", "QLineEdit", "userInputGB", 2, 1, 1, 1, "R"},
        {"maxInputLE", "QLineEdit", "userInputGB", 1, 1, 1, 1, "R"},
        {"maxInputTL", "QLabel", "userInputGB", 1, 0, 1, 1, ""},
        {"minInputTL", "QLabel", "userInputGB", 2, 0, 1, 1, ""},
    };
    v.counts = {{"QLineEdit", 10}, {"QLabel", 10},  {"QGroupBox", 3},  {"QCheckBox", 2},
                {"QSpinBox", 1},   {"QWidget", 1}, {"QTabWidget", 1}};
    v.layouts = {{"evrPropertyFormBaseLayout", "QVBoxLayout", 11},
                 {"baseTabLayout", "QVBoxLayout", 11},
                 {"layout2", "QHBoxLayout", 0}};
    v.limits = {{"infoGB", -1, true},    {"measLE", 70, false},     {"unitLE", 70, false},
                {"plotInfoGB", 140, false}, {"userInputGB", 200, false}};
    v.texts = {
        {"evrTW", nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"measTL", "Meas", kMeas, "Xvr", "Meas"},
        {"measLE", "", kMeas, "Xvr", "Meas"},
        {"unitTL", "Unit", kUnit, "Xvr", "Unit"},
        {"text2TL", "Text2", kText2, "cell", "Text2"},
        {"text2LE", "", kText2, "cell", "Text2"},
        {"text1TL", "Text1", kText1, "cell", "Text1"},
        {"text1LE", "", kText1, "cell", "Text1"},
        {"unitLE", "", kUnit, "Xvr", "Unit"},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"plotMaxLE", nullptr, kPlotMax, "Xvr", "PlotMax"},
        {"plotMaxTL", "PlotMax", kPlotMax, "Xvr", "PlotMax"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"plotMinTL", "PlotMin", kPlotMin, "Xvr", "PlotMin"},
        {"plotMinLE", nullptr, kPlotMin, "Xvr", "PlotMin"},
        {"plotSpanLE", nullptr, kPlotSpan, "Xvr", "PlotSpan"},
        {"plotSpanTL", "PlotSpan", kPlotSpan, "Xvr", "PlotSpan"},
        // The user input has no tool tips and no help.
        {"userInputGB", "User input", nullptr, nullptr, nullptr},
        {"usermeasLE", nullptr, nullptr, nullptr, nullptr},
        {"userinputCB", "UserInput", nullptr, nullptr, nullptr},
        {"minInputLE", nullptr, nullptr, nullptr, nullptr},
        {"maxInputLE", nullptr, nullptr, nullptr, nullptr},
        {"maxInputTL", "MaxInput", nullptr, nullptr, nullptr},
        {"minInputTL", "MinInput", nullptr, nullptr, nullptr},
    };
    v.clearsFormTips = false;
    v.connections = {
        {"text1LE", "returnPressed()", "slotText1()"},
        {"text2LE", "returnPressed()", "slotText2()"},
        {"unitLE", "returnPressed()", "slotUnit()"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"autoScaleCB", "toggled(bool)", "slotAutoscale(bool)"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"userinputCB", "clicked(bool)", "slotUserInput()"},
        {"usermeasLE", "returnPressed()", "slotUserMeas()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
        {"maxInputLE", "returnPressed()", "slotMaxInput()"},
        {"minInputLE", "returnPressed()", "slotMinInput()"},
    };
    v.triggers = {
        // The info fields and the user input are greyed as built.
        {"text1LE", Trigger::Return, nullptr},
        {"text2LE", Trigger::Return, nullptr},
        {"unitLE", Trigger::Return, nullptr},
        {"measLE", Trigger::Return, nullptr},
        {"autoScaleCB", Trigger::Click, "slotAutoscale(bool)"},
        {"plotMaxLE", Trigger::Return, "slotPlotMax()"},
        {"plotMinLE", Trigger::Return, "slotPlotMin()"},
        {"plotSpanLE", Trigger::Return, "slotPlotSpan()"},
        {"nfixSB", Trigger::StepUp, "slotNfix(int)"},
        {"userinputCB", Trigger::Click, nullptr},
        {"usermeasLE", Trigger::Return, nullptr},
        {"maxInputLE", Trigger::Return, "slotMaxInput()"},
        {"minInputLE", Trigger::Return, "slotMinInput()"},
    };
    v.toggledBoxes = QStringList{"autoScaleCB"};
    v.chain = QStringList{"evrTW",      "text1LE",    "text2LE", "unitLE",      "measLE",     "autoScaleCB", "plotMaxLE",
               "plotMinLE", "plotSpanLE", "nfixSB",  "userinputCB", "usermeasLE", "maxInputLE",  "minInputLE"};
    return v;
}

// ------------------------------------------------- lab-sample trend variable

VariableForm SampleTvr()
{
    const char* f = "sampleTvrPropertyFormBase";
    VariableForm v;
    v.cls = f;
    v.caption = "SampleTvr egenskaper";
    v.tabLabels = QStringList{"&Basis"};
    v.placements = {
        {"tvrGB", "QTabWidget", f, -1, 0, 0, 0, ""},
        {"baseTab", "QWidget", "tvrGB", -1, 0, 0, 0, ""},
        {"infoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"text2TL", "QLabel", "infoGB", 1, 0, 1, 1, ""},
        {"unitTL", "QLabel", "infoGB", 2, 0, 1, 1, ""},
        {"measTL", "QLabel", "infoGB", 3, 0, 1, 1, ""},
        {"text1LE", "QLineEdit", "infoGB", 0, 1, 1, 4, "D"},
        {"text2LE", "QLineEdit", "infoGB", 1, 1, 1, 4, "D"},
        {"text1TL", "QLabel", "infoGB", 0, 0, 1, 1, ""},
        {"sampleTimeLE", "QLineEdit", "infoGB", 2, 4, 1, 1, "D"},
        {"recievedTimeLE", "QLineEdit", "infoGB", 3, 4, 1, 1, "D"},
        {"unitLE", "QLineEdit", "infoGB", 2, 1, 1, 1, "D"},
        {"measLE", "QLineEdit", "infoGB", 3, 1, 1, 1, "DRO"},
        {"sampleTimeTL", "QLabel", "infoGB", 2, 3, 1, 1, ""},
        {"recievedTimeTL", "QLabel", "infoGB", 3, 3, 1, 1, ""},
        {"plotInfoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"autoScaleCB", "QCheckBox", "plotInfoGB", 0, 0, 1, 2, ""},
        {"plotMaxLE", "QLineEdit", "plotInfoGB", 1, 1, 1, 1, "R"},
        {"plotMaxTL", "QLabel", "plotInfoGB", 1, 0, 1, 1, ""},
        {"nfixTL", "QLabel", "plotInfoGB", 5, 0, 1, 1, ""},
        {"nfixSB", "QSpinBox", "plotInfoGB", 5, 1, 1, 1, ""},
        {"plotMinTL", "QLabel", "plotInfoGB", 2, 0, 1, 1, ""},
        {"plotMinLE", "QLineEdit", "plotInfoGB", 2, 1, 2, 1, "R"},
        {"plotSpanTL", "QLabel", "plotInfoGB", 3, 0, 2, 1, ""},
        {"plotSpanLE", "QLineEdit", "plotInfoGB", 4, 1, 1, 1, "R"},
        {"paramGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"highLimitTL", "QLabel", "paramGB", 0, 0, 1, 1, ""},
        {"lowLimitTL", "QLabel", "paramGB", 1, 0, 1, 1, ""},
        {"maxSdevTL", "QLabel", "paramGB", 2, 0, 1, 1, ""},
        {"sdevTimeTL", "QLabel", "paramGB", 3, 0, 1, 1, ""},
        {"rampTimeTL", "QLabel", "paramGB", 2, 2, 1, 1, ""},
        {"updateFracTL", "QLabel", "paramGB", 1, 2, 1, 1, ""},
        {"maxDiffTL", "QLabel", "paramGB", 0, 2, 1, 1, ""},
        {"highLimLE", "QLineEdit", "paramGB", 0, 1, 1, 1, ""},
        {"lowLimLE", "QLineEdit", "paramGB", 1, 1, 1, 1, ""},
        {"maxSdevLE", "QLineEdit", "paramGB", 2, 1, 1, 1, ""},
        {"sdevTimeLE", "QLineEdit", "paramGB", 3, 1, 1, 1, ""},
        {"updateFracLE", "QLineEdit", "paramGB", 1, 3, 1, 1, ""},
        {"rampTimeLE", "QLineEdit", "paramGB", 2, 3, 1, 1, ""},
        {"maxDiffLE", "QLineEdit", "paramGB", 0, 3, 1, 1, ""},
        {"manualSampleGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"manualValueTL", "QLabel", "manualSampleGB", 0, 0, 1, 1, ""},
        {"manualSampleTimeTL", "QLabel", "manualSampleGB", 1, 0, 1, 1, ""},
        {"manualSampleLE", "QLineEdit", "manualSampleGB", 0, 1, 1, 1, ""},
        {"manualSampleTimeLE", "QLineEdit", "manualSampleGB", 1, 1, 1, 1, ""},
        {"manualSamplePB", "QPushButton", "manualSampleGB", 2, 1, 1, 1, ""},
    };
    v.counts = {{"QLineEdit", 18}, {"QLabel", 19},     {"QGroupBox", 4}, {"QCheckBox", 1},
                {"QSpinBox", 1},   {"QPushButton", 1}, {"QWidget", 1},   {"QTabWidget", 1}};
    v.layouts = {{"sampleTvrPropertyFormBaseLayout", "QVBoxLayout", 11},
                 {"baseTabLayout", "QVBoxLayout", 11},
                 {"layout4", "QVBoxLayout", 0},
                 {"layout2", "QHBoxLayout", 0},
                 {"layout3", "QHBoxLayout", 0}};
    v.limits = {{"infoGB", -1, true},          {"sampleTimeLE", 90, false}, {"recievedTimeLE", 90, false},
                {"unitLE", 70, false},         {"measLE", 70, false},       {"plotInfoGB", 140, false}};
    v.texts = {
        {"tvrGB", nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"text2TL", "Text2", kText2, "cell", "Text2"},
        {"unitTL", "Unit", kUnit, "Xvr", "Unit"},
        {"measTL", "Meas", kMeas, "Xvr", "Meas"},
        {"text1LE", "", kText1, "cell", "Text1"},
        {"text2LE", "", kText2, "cell", "Text2"},
        {"text1TL", "Text1", kText1, "cell", "Text1"},
        {"sampleTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"recievedTimeLE", nullptr, nullptr, nullptr, nullptr},
        {"unitLE", "", kUnit, "Xvr", "Unit"},
        {"measLE", "", kMeas, "Xvr", "Meas"},
        {"sampleTimeTL", "SampleTime", nullptr, nullptr, nullptr},
        {"recievedTimeTL", "Recieved", nullptr, nullptr, nullptr},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"plotMaxLE", nullptr, kPlotMax, "Xvr", "PlotMax"},
        {"plotMaxTL", "PlotMax", kPlotMax, "Xvr", "PlotMax"},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"plotMinTL", "PlotMin", kPlotMin, "Xvr", "PlotMin"},
        {"plotMinLE", nullptr, kPlotMin, "Xvr", "PlotMin"},
        {"plotSpanTL", "PlotSpan", kPlotSpan, "Xvr", "PlotSpan"},
        {"plotSpanLE", nullptr, kPlotSpan, "Xvr", "PlotSpan"},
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
    v.clearsFormTips = false;
    v.connections = {
        {"text1LE", "returnPressed()", "slotText1()"},
        {"text2LE", "returnPressed()", "slotText2()"},
        {"unitLE", "returnPressed()", "slotUnit()"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"autoScaleCB", "toggled(bool)", "slotAutoscale(bool)"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
        {"manualSamplePB", "clicked(bool)", "slotManualSample()"},
    };
    for (const char* e : {"highLimLE", "maxDiffLE", "lowLimLE", "maxSdevLE", "sdevTimeLE", "updateFracLE",
                          "rampTimeLE"}) {
        v.connections.push_back({e, "returnPressed()", "slotValueChanged()"});
        v.triggers.push_back({e, Trigger::Return, "slotValueChanged()"});
    }
    const std::vector<Trigger> more = {
        {"text1LE", Trigger::Return, nullptr},
        {"text2LE", Trigger::Return, nullptr},
        {"unitLE", Trigger::Return, nullptr},
        {"measLE", Trigger::Return, nullptr},
        {"sampleTimeLE", Trigger::Return, nullptr},
        {"recievedTimeLE", Trigger::Return, nullptr},
        {"autoScaleCB", Trigger::Click, "slotAutoscale(bool)"},
        {"plotMaxLE", Trigger::Return, "slotPlotMax()"},
        {"plotMinLE", Trigger::Return, "slotPlotMin()"},
        {"plotSpanLE", Trigger::Return, "slotPlotSpan()"},
        {"nfixSB", Trigger::StepUp, "slotNfix(int)"},
        // A manual sample is entered with the button only.
        {"manualSampleLE", Trigger::Return, nullptr},
        {"manualSampleTimeLE", Trigger::Return, nullptr},
        {"manualSamplePB", Trigger::Click, "slotManualSample()"},
    };
    v.triggers.insert(v.triggers.end(), more.begin(), more.end());
    v.toggledBoxes = QStringList{"autoScaleCB"};
    v.chain = QStringList{"tvrGB",          "text1LE",     "text2LE",   "unitLE",     "measLE",     "sampleTimeLE",
               "recievedTimeLE", "autoScaleCB", "plotMaxLE", "plotMinLE",  "plotSpanLE", "nfixSB",
               "highLimLE",      "lowLimLE",    "maxSdevLE", "sdevTimeLE", "maxDiffLE",  "updateFracLE",
               "rampTimeLE",     "manualSampleLE", "manualSampleTimeLE", "manualSamplePB"};
    return v;
}

// ------------------------------------------- two-way and trend variable

VariableForm InfoPlot(const char* f, const char* tabs, const char* caption)
{
    VariableForm v;
    v.cls = f;
    v.caption = caption;
    v.tabLabels = QStringList{"&Basis"};
    v.placements = {
        {tabs, "QTabWidget", f, -1, 0, 0, 0, ""},
        {"baseTab", "QWidget", tabs, -1, 0, 0, 0, ""},
        {"infoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"text1TL", "QLabel", "infoGB", 0, 0, 1, 1, ""},
        {"text2TL", "QLabel", "infoGB", 1, 0, 1, 1, ""},
        {"unitTL", "QLabel", "infoGB", 2, 0, 1, 1, ""},
        {"measTL", "QLabel", "infoGB", 3, 0, 1, 1, ""},
        {"text1LE", "QLineEdit", "infoGB", 0, 1, 1, 2, "D"},
        {"text2LE", "QLineEdit", "infoGB", 1, 1, 1, 2, "D"},
        {"unitLE", "QLineEdit", "infoGB", 2, 1, 1, 1, "D"},
        {"measLE", "QLineEdit", "infoGB", 3, 1, 1, 1, "DRO"},
        {"plotInfoGB", "QGroupBox", "baseTab", -1, 0, 0, 0, ""},
        {"autoScaleCB", "QCheckBox", "plotInfoGB", 0, 0, 1, 2, ""},
        {"plotMaxLE", "QLineEdit", "plotInfoGB", 1, 1, 1, 1, "R"},
        {"plotMaxTL", "QLabel", "plotInfoGB", 1, 0, 1, 1, ""},
        {"nfixTL", "QLabel", "plotInfoGB", 5, 0, 1, 1, ""},
        {"nfixSB", "QSpinBox", "plotInfoGB", 5, 1, 1, 1, ""},
        {"plotMinTL", "QLabel", "plotInfoGB", 2, 0, 1, 1, ""},
        {"plotMinLE", "QLineEdit", "plotInfoGB", 2, 1, 2, 1, "R"},
        {"plotSpanTL", "QLabel", "plotInfoGB", 3, 0, 2, 1, ""},
        {"plotSpanLE", "QLineEdit", "plotInfoGB", 4, 1, 1, 1, "R"},
    };
    v.counts = {{"QLineEdit", 7}, {"QLabel", 8},  {"QGroupBox", 2},  {"QCheckBox", 1},
                {"QSpinBox", 1},  {"QWidget", 1}, {"QTabWidget", 1}};
    v.layouts = {{nullptr, "QVBoxLayout", 11},  // the form's own, named below
                 {"baseTabLayout", "QVBoxLayout", 11},
                 {"layout16", "QHBoxLayout", 0}};
    v.limits = {{"infoGB", -1, true}, {"unitLE", 70, false}, {"measLE", 70, false}, {"plotInfoGB", 140, false}};
    v.texts = {
        {tabs, nullptr, nullptr, nullptr, nullptr},
        {"baseTab", nullptr, nullptr, nullptr, nullptr},
        {"infoGB", "Info", nullptr, nullptr, nullptr},
        {"text1TL", "Text1", kText1, "cell", "Text1"},
        {"text2TL", "Text2", kText2, "cell", "Text2"},
        {"unitTL", "Unit", kUnit, "Xvr", "Unit"},
        {"measTL", "Meas", kMeas, "Xvr", "Meas"},
        {"text1LE", "", kText1, "cell", "Text1"},
        {"text2LE", "", kText2, "cell", "Text2"},
        {"unitLE", "", kUnit, "Xvr", "Unit"},
        {"measLE", "", kMeas, "Xvr", "Meas"},
        {"plotInfoGB", "Plot info", nullptr, nullptr, nullptr},
        {"autoScaleCB", "Autoscale", nullptr, nullptr, nullptr},
        {"plotMaxLE", nullptr, kPlotMax, "Xvr", "PlotMax"},
        {"plotMaxTL", "PlotMax", kPlotMax, "Xvr", "PlotMax"},
        {"nfixTL", "Nfix", kNfix, "Xvr", "Nfix"},
        {"nfixSB", nullptr, kNfix, "Xvr", "Nfix"},
        {"plotMinTL", "PlotMin", kPlotMin, "Xvr", "PlotMin"},
        {"plotMinLE", nullptr, kPlotMin, "Xvr", "PlotMin"},
        {"plotSpanTL", "PlotSpan", kPlotSpan, "Xvr", "PlotSpan"},
        {"plotSpanLE", nullptr, kPlotSpan, "Xvr", "PlotSpan"},
    };
    v.clearsFormTips = false;
    v.connections = {
        {"text1LE", "returnPressed()", "slotText1()"},
        {"text2LE", "returnPressed()", "slotText2()"},
        {"unitLE", "returnPressed()", "slotUnit()"},
        {"nfixSB", "valueChanged(int)", "slotNfix(int)"},
        {"autoScaleCB", "toggled(bool)", "slotAutoscale(bool)"},
        {"plotMaxLE", "returnPressed()", "slotPlotMax()"},
        {"plotMinLE", "returnPressed()", "slotPlotMin()"},
        {"plotSpanLE", "returnPressed()", "slotPlotSpan()"},
    };
    v.triggers = {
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
    v.toggledBoxes = QStringList{"autoScaleCB"};
    v.chain = QStringList{tabs,          "text1LE",   "text2LE",   "unitLE",     "measLE",
               "autoScaleCB", "plotMaxLE", "plotMinLE", "plotSpanLE", "nfixSB"};
    return v;
}

// ------------------------------------------------------ calculated variable

VariableForm CalcPvr()
{
    const char* f = "calcpvrPropertyFormBase";
    const char* const quality = "BAD = algoritmefeil, eller feil i variabel";
    const char* const alg = "Algoritme som skal utføres";
    VariableForm v;
    v.cls = f;
    v.caption = "CalcPvr properties";
    v.placements = {
        {"GroupBox3", "QGroupBox", f, -1, 0, 0, 0, ""},
        {"text1TL", "QLabel", "GroupBox3", 0, 0, 1, 1, ""},
        {"qualityLE", "QLineEdit", "GroupBox3", 4, 1, 1, 1, "DO"},
        {"valueLE", "QLineEdit", "GroupBox3", 3, 1, 1, 1, "DR"},
        {"algLE", "QLineEdit", "GroupBox3", 5, 1, 1, 2, ""},
        {"text1LE", "QLineEdit", "GroupBox3", 0, 1, 1, 2, "D"},
        {"xvrIdLE", "QLineEdit", "GroupBox3", 2, 1, 1, 2, "D"},
        {"xvrTL", "QLabel", "GroupBox3", 2, 0, 1, 1, ""},
        {"text2TL", "QLabel", "GroupBox3", 1, 0, 1, 1, ""},
        {"text2LE", "QLineEdit", "GroupBox3", 1, 1, 1, 2, "D"},
        {"valueTL", "QLabel", "GroupBox3", 3, 0, 1, 1, ""},
        {"qualityTL", "QLabel", "GroupBox3", 4, 0, 1, 1, ""},
        {"algTL", "QLabel", "GroupBox3", 5, 0, 1, 1, ""},
    };
    v.counts = {{"QLineEdit", 6}, {"QLabel", 6}, {"QGroupBox", 1}};
    v.layouts = {{"calcpvrPropertyFormBaseLayout", "QVBoxLayout", 11}, {"layout3", "QHBoxLayout", 0}};
    v.limits = {{"GroupBox3", -1, true}, {"qualityLE", 70, false}, {"valueLE", 70, false}};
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
    v.clearsFormTips = true;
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
    v.chain = QStringList{"text1LE", "text2LE", "xvrIdLE", "valueLE", "qualityLE", "algLE"};
    return v;
}

std::vector<VariableForm> Forms()
{
    return {Dvr(),
            Evr(),
            SampleTvr(),
            InfoPlot("svrPropertyFormBase", "svrGB", "Svr egenskaper"),
            InfoPlot("tvrPropertyFormBase", "tvrGB", "Tvr egenskaper"),
            CalcPvr()};
}

QString warning(const char* cls, const char* slot)
{
    return QStringLiteral("%1::%2: Not implemented yet").arg(QLatin1String(cls), QLatin1String(slot));
}

class VariableFormTest : public ::testing::TestWithParam<VariableForm> {
protected:
    std::unique_ptr<QWidget> makeForm() const
    {
        const FormClass* fc = FindFormClass(GetParam().cls);
        EXPECT_NE(fc, nullptr) << GetParam().cls;
        return std::unique_ptr<QWidget>(fc ? fc->create(nullptr) : new QWidget);
    }
    QTabWidget* tabsOf(QWidget* form) const
    {
        return form->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QStringList tabLabels(QWidget* form) const
    {
        QStringList labels;
        if (QTabWidget* tabs = tabsOf(form))
            for (int i = 0; i < tabs->count(); ++i)
                labels << tabs->tabText(i);
        return labels;
    }
};

TEST_P(VariableFormTest, OpensWithItsCaptionAndSizeOnTheFirstPage)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(v.caption));
    EXPECT_EQ(form->size(), FindFormClass(v.cls)->designed.expandedTo(form->minimumSizeHint()));
    EXPECT_EQ(tabLabels(form.get()), v.tabLabels);
    if (QTabWidget* tabs = tabsOf(form.get())) {
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
    if (auto* nfix = form->findChild<QSpinBox*>(QStringLiteral("nfixSB"))) {
        EXPECT_EQ(nfix->minimum(), 0);
        EXPECT_EQ(nfix->maximum(), 6);
        EXPECT_EQ(nfix->value(), 0);
    }
    // The base starts with every field empty and every box off.
    for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
        if (!e->objectName().startsWith(QLatin1String("qt_"))) {
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        }
    }
    for (QCheckBox* b : form->findChildren<QCheckBox*>())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
}

TEST_P(VariableFormTest, EveryWidgetSitsInItsDesignedPlaceWithItsStartingState)
{
    auto form = makeForm();
    EXPECT_EQ(PlacementMismatches(form.get(), GetParam().placements, GetParam().counts), QStringList());
}

TEST_P(VariableFormTest, LayoutsAndSizeLimitsAreAsDesigned)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    for (const NamedLayout& l : v.layouts) {
        const QString name = l.name ? QLatin1String(l.name) : QLatin1String(v.cls) + QLatin1String("Layout");
        SCOPED_TRACE(name.toStdString());
        auto* layout = form->findChild<QLayout*>(name);
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->metaObject()->className(), l.cls);
        EXPECT_EQ(layout->contentsMargins(), QMargins(l.margin, l.margin, l.margin, l.margin));
        EXPECT_EQ(layout->spacing(), 6);
    }
    EXPECT_EQ(form->layout()->objectName(), QLatin1String(v.cls) + QLatin1String("Layout"));
    for (QGroupBox* box : form->findChildren<QGroupBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_NE(box->layout(), nullptr);
        EXPECT_EQ(box->layout()->contentsMargins(), QMargins(11, 11, 11, 11));
        QLayout* inner = InnerLayout(box);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->alignment(), Qt::AlignTop);
        EXPECT_TRUE(inner->objectName().isEmpty());
    }
    for (const Limit& l : v.limits) {
        SCOPED_TRACE(l.widget);
        auto* w = form->findChild<QWidget*>(QLatin1String(l.widget));
        ASSERT_NE(w, nullptr);
        // The designed limit, or what the texts need at the running font
        // where that is more.
        EXPECT_EQ(w->maximumWidth(),
                  l.maxWidth < 0 ? QWIDGETSIZE_MAX : std::max(l.maxWidth, w->minimumSizeHint().width()));
        EXPECT_EQ(w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed, l.fixed);
        if (l.fixed) {
            EXPECT_EQ(w->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
    }
}

TEST_P(VariableFormTest, CarriesTheDesignedTextsToolTipsAndHelp)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    EXPECT_EQ(TextMismatches(form.get(), v.texts, QString()), QStringList());

    QStringList named;
    for (const TextRow& r : v.texts)
        named << QLatin1String(r.widget);
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, QStringList(DesignedWidgets(form.get()).keys()));
    EXPECT_TRUE(form->toolTip().isEmpty());
    EXPECT_TRUE(form->whatsThis().isEmpty());
}

TEST_P(VariableFormTest, LanguageChangeSetsTheTextsBackAndEmptiesOnlyTheInfoFields)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    const QString derived = QStringLiteral("derived");
    OverwriteTexts(form.get(), derived);
    form->setWindowTitle(derived);
    form->setWindowIconText(derived);
    form->setToolTip(derived);
    form->setWhatsThis(derived);

    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(form.get(), &change);

    // Fields the table leaves alone keep the derived form's text, and so do
    // the tips of widgets without designed tips.
    EXPECT_EQ(TextMismatches(form.get(), v.texts, derived), QStringList());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(v.caption));
    EXPECT_EQ(tabLabels(form.get()), v.tabLabels);
    const QString formText = v.clearsFormTips ? QString() : derived;
    EXPECT_EQ(form->windowIconText(), formText);
    EXPECT_EQ(form->toolTip(), formText);
    EXPECT_EQ(form->whatsThis(), formText);
}

TEST_P(VariableFormTest, ConnectsExactlyTheDesignedSignalsToItsSlots)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    QStringList expected;
    for (const Connection& c : v.connections)
        expected << QStringLiteral("%1.%2 -> %3")
                        .arg(QLatin1String(c.sender), QLatin1String(c.signal), warning(v.cls, c.slot));
    QStringList census = SignalCensus(form.get());
    std::sort(expected.begin(), expected.end());
    std::sort(census.begin(), census.end());
    EXPECT_EQ(census, expected);
}

// Every line edit, box, button and spin box by operator action: the slot it
// reaches (or none), and typed text stays only in the fields that take it.
TEST_P(VariableFormTest, OperatorActionsReachOnlyTheirSlots)
{
    const VariableForm& v = GetParam();
    auto form = makeForm();
    const QMap<QString, QWidget*> widgets = DesignedWidgets(form.get());
    QStringList operated;
    for (const Trigger& t : v.triggers) {
        SCOPED_TRACE(t.widget);
        operated << QLatin1String(t.widget);
        EXPECT_EQ(WarningsOfTrigger(form.get(), t), ExpectedWarnings(v.cls, t));
        if (auto* e = qobject_cast<QLineEdit*>(widgets.value(QLatin1String(t.widget)))) {
            MessageCapture capture;
            QTest::keyClicks(e, QStringLiteral("7"));
            EXPECT_EQ(e->text() == QLatin1String("7"), e->isEnabled() && !e->isReadOnly());
            EXPECT_TRUE(capture.all().isEmpty()) << capture.all().join('\n').toStdString();
        }
    }
    QStringList operable;
    for (QWidget* w : widgets)
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QSpinBox*>(w))
            operable << w->objectName();
    operated.sort();
    EXPECT_EQ(operated, operable);

    // Set by program, only the boxes connected through toggled() call their
    // slot; the others report the operator's clicks alone.
    for (QCheckBox* box : form->findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        MessageCapture capture;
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
    QStringList order = FocusChainOrder(form.get(), chain);
    const int first = order.indexOf(chain.first());
    ASSERT_GE(first, 0);
    order = order.mid(first) + order.mid(0, first);
    EXPECT_EQ(order, chain);
}

INSTANTIATE_TEST_SUITE_P(Forms, VariableFormTest, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<VariableForm>& info) {
                             return std::string(info.param.cls);
                         });

// ------------------------------------------------------- single forms

TEST(DvrPropertyFormBase, GroupTableIsTwoLabelledRowsByThirtyOneGroupsWithinItsHeight)
{
    dvrPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    FormKit::Table* table = form.groupTable;
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 31);
    EXPECT_EQ(table->rowLabel(0), QStringLiteral("Member"));
    EXPECT_EQ(table->rowLabel(1), QStringLiteral("Critical"));
    EXPECT_EQ(table->columnLabel(0), QStringLiteral("1"));
    EXPECT_EQ(table->columnLabel(30), QStringLiteral("31"));
    EXPECT_FALSE(table->showGrid());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(table->minimumSize(), QSize(250, 60));
    EXPECT_EQ(table->maximumSize(), QSize(1000, 65));

    form.dvrTW->setCurrentWidget(form.tab);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_LE(table->height(), 65);
    EXPECT_LE(table->rowViewportPosition(1) + table->rowHeight(1), table->viewport()->height());
}

// The two-way and the trend form are one form under two names: drawn at the
// same size they look the same, and every property but the names matches.
TEST(SvrTvrPropertyFormBases, DifferOnlyInNameCaptionAndHeight)
{
    svrPropertyFormBase svr(nullptr, nullptr, Qt::WindowFlags());
    tvrPropertyFormBase tvr(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(svr.size(), QSize(797, 412).expandedTo(svr.minimumSizeHint()));
    EXPECT_EQ(tvr.size(), QSize(797, 409).expandedTo(tvr.minimumSizeHint()));
    EXPECT_EQ(svr.windowTitle(), QStringLiteral("Svr egenskaper"));
    EXPECT_EQ(tvr.windowTitle(), QStringLiteral("Tvr egenskaper"));

    tvr.resize(svr.size());
    EXPECT_EQ(tvr.grab().toImage(), svr.grab().toImage());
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
            ASSERT_TRUE(InvokeDesignedSlot(form, QLatin1String(slot)).isEmpty()) << slot;
            EXPECT_EQ(capture.all(), QStringList{warning(form->metaObject()->className(), slot)});
        }
    }
}

// The quality help links its own anchor and the calculation page.
TEST(CalcPvrPropertyFormBase, QualityHelpLinksTheGuiAnchorAndTheCalculationPage)
{
    calcpvrPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    const QString help = FormKit::helpSource("Gui", "Quality");
    EXPECT_TRUE(help.startsWith(QStringLiteral("<h4><a href=\"Gui.html#Quality\" >Quality</a></h4>")));
    EXPECT_TRUE(help.contains(QStringLiteral("<a href=\"Calc.html#\" >")));
    EXPECT_TRUE(help.contains(QStringLiteral("BAD")));
    EXPECT_EQ(form.qualityLE->whatsThis(), help);
    EXPECT_EQ(form.qualityTL->whatsThis(), help);
}

}  // namespace
