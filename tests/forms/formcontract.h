// Checks of a form base's contract by object name: operator actions and the
// default-slot warnings they cause (a table of such triggers shows which
// slot each widget reaches, or that it reaches none), texts with tool tips
// and help anchors, and the keyboard focus chain.
#pragma once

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
