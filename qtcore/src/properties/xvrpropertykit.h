// What the variable property forms share: the value texts, the limit boxes
// with their edits, the plot fields, the group-membership table and the
// manual move (the palette and filters of their fields are the binders'
// helpers, fieldbinder.h).
//
// Every change of the variable's configuration goes through its setters
// (one member update each); the plot fields are stored directly in the
// variable and never logged. The helpers return true when they sent or
// stored something, so that the form emits its signal.
#pragma once

#include "node.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class FormHost;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QWidget;
class Xvr;
class bffr;
namespace FormKit {
class Table;
}

namespace XvrPropertyKit {

// The messages of the property forms, as the operator sees them.
QString invalidLimitMessage(); // a typed limit that is no number or out of the MaxChg window
QString plotLimitMessage();    // a plot field that is no number
QString manualMoveMessage();   // a manual move that is no number

// Whether the variable's owning application is of the kind (family, sub-kind
// and identity all equal); false without an owning application.
bool ownedBy(const Xvr* xvr, KindWord applKind);

// A value the form only shows (filtered values, the nominal value): 6
// significant digits. A field that sends its text back shows an entry
// text (realEntryText, floatEntryText in fieldbinder.h).
QString gText(double value);
// The current measurement, fixed-point with the variable's "Nfix=" decimals.
QString measText(Xvr* xvr);

// A typed text that is no number, refused as the engine refuses a value:
// one line in the log and the messages of obj's system ("UserMeas= abc of
// Lab: value not readable, not changed", key "UserMeas="), and words in
// the host's status bar. The caller shows the engine's value again.
void refuseUnreadable(FormHost& host, node* obj, const std::string& key, const QLineEdit* edit,
                      const QString& words);

// The plot fields, filled once at construction.
void fillPlotEdits(Xvr* xvr, QLineEdit* maxEdit, QLineEdit* minEdit, QLineEdit* spanEdit);
enum class PlotField { Min, Max, Span };
// Sends the edit's number to the variable's plot field (PlotMin and
// PlotMax as member updates, which keep PlotMin below PlotMax); the edit is
// committed and the focus moves to focusTo (or leaves the edit without
// one). A text that is no number shows the plot message in the host's
// status bar; a bound the engine refuses its reason, and the edit the
// engine's value again.
bool storePlotField(FormHost& host, Xvr* xvr, PlotField field, QLineEdit* edit, QWidget* focusTo);
// Sends "Nfix=" when n differs from the present value.
bool sendNfix(Xvr* xvr, int n);

// A set point, limit or ideal value with its activation box.
struct LimitControl {
    QCheckBox* box = nullptr;
    QLineEdit* edit = nullptr;
    bffr* history = nullptr;
    std::function<void(double)> setOn;
    std::function<void(double)> setOff;
    QString activated;   // shown when ticking sent the value
    QString needsValue;  // shown when ticking found no number
    QString deactivated; // shown when unticking sent the value
    // The operator's own value behind the current sample (a limit a plant
    // station tightens), or null: unticking sends it rather than the
    // station's.
    std::function<const smpl*()> own;
    // The variable and the keyword's stem ("SetPnt", "High"), for the log
    // line of a typed text that is no number.
    node* owner = nullptr;
    const char* key = "";

    // The box follows status bit 0 of the current sample; the edit its
    // value unless being edited.
    void refreshBox() const;
    void refreshEdit() const;
    // The user's click on the box. True when the engine took the change;
    // a refused one shows the engine's reason (in the host's status bar, as
    // every message here), and box and edit show the engine's state again.
    bool clicked(FormHost& host) const;
    // Return in the edit: the number goes to the engine, which refuses one
    // farther than the variable's "MaxChg=" from the current value (0
    // allows no change). True when the engine took it; a refused entry
    // shows the engine's reason and the edit the engine's value again, as
    // does a text that is no number (logged as the engine logs a refusal).
    bool returnPressed(FormHost& host) const;
};

// Limit access for a level: 2 disables the boxes and enables each edit
// exactly when its box is checked now; 4 enables all; 0, 1 and 3 disable
// all; any other level changes nothing.
void gateLimits(int level, std::initializer_list<const LimitControl*> limits);
// The same for one limit whose Root access the form decides.
void gateLimit(int level, const LimitControl& limit, bool rootEnables);

// Enables the widgets at Manager and Root, disables them at levels 0 to 2;
// a level above 4 changes nothing.
void gateForManager(int level, std::initializer_list<QWidget*> widgets);

// The group-membership table: row 0 "Member" ("GrpMask="), row 1
// "Critical" ("GrpType="), column c for bit c.
class GroupTable {
public:
    // 31 stretchable columns of 10 pixels, an unchecked item in each cell.
    void setUp(FormKit::Table* table);
    // Redraws when a set differs from the one shown last.
    void refresh(Xvr* xvr);
    // The user's click in a cell: sends the critical set first when a
    // critical member is unticked, then the membership set.
    void clicked(Xvr* xvr, int row, int column);

private:
    FormKit::Table* table = nullptr;
    bool shown = false;
    uint32_t members = 0;
    uint32_t critical = 0;
};

// The manual move of the Mvr and Dvr forms.
struct ManualMove {
    QCheckBox* box = nullptr;
    QLineEdit* edit = nullptr;
    std::function<void(double)> setOn;
    std::function<void()> setOff;

    // The box checked when the current manual-move sample's status equals
    // 1, the edit enabled with it and showing the measurement.
    void fillOnce(Xvr* xvr, bffr& deas) const;
    // While the box is unchecked the edit shows the measurement.
    void refresh(Xvr* xvr) const;
    // Return in the edit: a number goes out as the active manual value;
    // true when the engine took it.
    bool returnPressed(FormHost& host) const;
    // The user's click. Ticking with no number in the edit unticks the box
    // again, so that it agrees with the engine.
    bool clicked(FormHost& host) const;
};

} // namespace XvrPropertyKit

namespace XvrPropertyKit {
// Shows the vector in the vector dialog ("Blocking", "RelxParam",
// "EvalPnt"), run modally through the host with the form as parent and
// deleted after. A read-only dialog has only its "Ok" button. Answers
// true, with the edited vector in vector, only when an editable dialog was
// accepted with a changed vector, the form still lives and its system was
// not reloaded meanwhile; otherwise vector is left as it was.
bool editVector(FormHost& host, QWidget* form, const QString& caption, bool editable, std::vector<int>* vector);
} // namespace XvrPropertyKit

namespace XvrPropertyKit {
// The info and plot fields of the Tvr, Svr, SampleTvr and Evr forms, which
// write their texts through their own slots.
struct InfoPlotFields {
    Xvr* xvr = nullptr;
    QLineEdit* text1 = nullptr;
    QLineEdit* text2 = nullptr;
    QLineEdit* unit = nullptr;
    QLineEdit* meas = nullptr;
    QSpinBox* nfix = nullptr;
    QCheckBox* autoscale = nullptr;
    QLineEdit* plotMax = nullptr;
    QLineEdit* plotMin = nullptr;
    QLineEdit* plotSpan = nullptr;

    // The edit filters, and the plot fields filled.
    void prepare() const;
    // Texts while committed, the measurement, "Nfix=" and "Auto=".
    void refresh() const;
    // Texts and precision open at Manager and Root; a level above 4
    // changes nothing.
    void gate(int level) const;
    // Return in a text edit: the text goes out unless it cannot travel as
    // one update line (then the message in the host's status bar, and the
    // text stays).
    void sendText(FormHost& host, QLineEdit* edit) const;
};
} // namespace XvrPropertyKit
