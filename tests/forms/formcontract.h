// Checks of a form base's contract by object name: operator actions and the
// default-slot warnings they cause (a table of such triggers shows which
// slot each widget reaches, or that it reaches none), every connection of a
// form at once (the signal census), texts with tool tips and help anchors
// and what languageChange() resets, and the keyboard focus chain.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

class QMetaObject;
class QWidget;

struct Trigger {
    enum Action {
        Return,  // Return key in the widget
        Click,   // left mouse click on the widget
        StepUp,  // Up arrow in a spin box
    };
    const char* widget;
    Action action;
    // The default slot the action reaches, as its warning names it; null
    // when the action must reach no slot at all.
    const char* slot;
};

inline void PrintTo(const Trigger& t, std::ostream* os)
{
    *os << t.widget << " -> " << (t.slot ? t.slot : "nothing");
}

// Shows the tab page that holds the widget (if it sits in a tab widget),
// performs the action on the shown form and returns every warning line it
// caused. The widget must exist: a missing name gives a line saying so.
QStringList WarningsOfTrigger(QWidget* form, const Trigger& trigger);

// The warning lines a trigger is expected to cause in a form of class `cls`.
QStringList ExpectedWarnings(const char* cls, const Trigger& trigger);

// The widgets named in `chain`, in the order the form's keyboard focus
// chain passes them, starting at the form.
QStringList FocusChainOrder(QWidget* form, const QStringList& chain);

// Label or button text, tool tip and help anchor of one widget.
struct TextRow {
    const char* widget;
    const char* text;  // label or button text (UTF-8); null: not compared
    const char* toolTip;  // UTF-8; "" for none
    const char* helpPage;  // null: no What's-this help
    const char* helpKey;
};

// Compares every row with the widget of that name in the form; the help
// must be the shared help text of the anchor, translated in the context of
// `cls`.
void ExpectTexts(QWidget* form, const QMetaObject& cls, const std::vector<TextRow>& rows);

// Texts of a whole form as languageChange() sets them, with the rows above
// read more widely: `text` is also a group-box title, and a line edit's
// contents ("" for a field languageChange() empties; null for one it leaves
// alone); a null `toolTip` means that languageChange() leaves tool tip and
// help alone. Such untouched texts must read `untouched`. Returns one line
// per difference (empty when all match).
QStringList TextMismatches(const QWidget* form, const std::vector<TextRow>& rows,
                           const QString& untouched);

// Sets the text, title, tool tip and What's-this help of every designed
// widget, the tab labels and the table row labels to `text`, as a derived
// form may do; languageChange() then shows what it resets.
void OverwriteTexts(QWidget* form, const QString& text);

// The designed widgets of a form by object name: every widget below it
// with a name of its own. Qt's internal parts (unnamed or named "qt_...",
// and everything inside a tab bar, a spin box or a scroll area such as a
// table) are left out.
QMap<QString, QWidget*> DesignedWidgets(const QWidget* form);

// Emits, from every designed widget of the form, each signal that a
// designed connection could use (returnPressed(), clicked(bool),
// toggled(bool), valueChanged(int), currentChanged(QWidget*), ... and the
// neighbours a wrong connection might pick, such as textChanged(QString) or
// stateChanged(int)), with zero, false or null arguments, whatever the
// widget's state, and records every line Qt writes meanwhile as
// "<widget>.<signal> -> <line>". A connected default slot shows up with its
// warning; an unconnected signal stays silent.
QStringList SignalCensus(QWidget* form);
