// Fit of the designed forms at the running font and style.
//
// The designs were drawn for small fonts and flat group-box titles; Qt 5's
// fonts and titles are larger, so a fixed size that held a text in the
// design cuts it into another word ("StartN" shown as "Start"), and a child
// placed at a fixed position sits on a group box's title. Two tools keep
// every designed text whole:
//  - fitToTexts() widens the designed size limits where a text needs more
//    at the running font and style, and moves the children of containers
//    without layout below the real title; FormKit::resizeToDesign() runs
//    it, so every form base is fitted when it is built;
//  - unfitTexts() is the check: it finds what a shown widget tree cannot
//    show whole. The form tests run it over every form base and every
//    derived form, each tab page in turn; each finding names the form, the
//    widget and the text.
// Sizes that depend on a text come from the widget's own font metrics and
// style, never from pixel numbers.
#pragma once

#include <QSize>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace FormKit {

// A widget shows its text whole when its size hint fits its size, or when
// the text, as the widget's style places it in the room it gives text,
// needs no eliding and its glyphs lie inside the widget (inside the text
// room for a line edit, which clips there). Push buttons and line edits
// are judged by the room alone: their size hints do not depend on the text.
//
// What the tree under `root` (which must be shown) cannot show whole, one
// line per finding, each starting with the form (`root`'s object name), the
// widget and its text:
//  - a label, check box, radio button or push button whose text is cut;
//  - a line edit whose text is cut (checked only while it holds a text);
//  - a group-box title that runs past the box;
//  - a child of a group box outside the box's contents rectangle (below
//    the title, inside the frame);
//  - a table row lower than a line of text, or out of sight when it is a
//    labelled row or the table cannot scroll to it;
//  - a dialog (`root` itself) narrower than its caption needs in a title
//    bar of the running style, with the dialog's buttons, or in the widest
//    title bar a window manager commonly draws (windowDecoration()).
// Widgets hidden at the moment (on other tab pages, hidden by the form) and
// Qt's own parts ("qt_" names) are left out. Empty when all fits.
QStringList unfitTexts(const QWidget* root);

// unfitTexts() with each page of every tab widget shown in turn (nested
// tab widgets too); the pages shown before are shown again at the end.
// Changing pages emits the tab widgets' signals as an operator's click
// does. Findings that repeat on several pages are listed once.
QStringList unfitTextsOnEveryPage(QWidget* root);

// Fits the size limits of the tree under `form` to its texts at the
// running font and style, widening only; call it once the texts are set.
// Deepest widgets first, the form (a dialog: as wide as its caption
// needs) last:
//  - a container without layout gets fitPlacedChildren();
//  - a line edit holding a text gets at least the width that text needs;
//  - a widget whose maximum size is below what it needs (its minimum size
//    hint; for a label, check box or radio button its size hint; for a
//    push button the room for its text) gets that maximum, and a fixed
//    size (minimum equal to maximum) moves with it.
// Running it again changes nothing.
//
// Every line edit it meets (Qt's own parts aside) also gets a keeper of
// its number, so that a number set after the form opened shows whole as
// the ones set before did. A line edit shows the end of a text longer than
// its room, so a grown number would read as another one (-123456 in a
// field fitted to "70.0" shows "123456.0", 1000000 "000000.0"). When a
// refresh sets a number (numberText()) that the field cannot show whole
// (showsWhole()), the outermost form fitToTexts() was run on is fitted to
// its texts again, one event-loop turn later, as when it opened. Where the
// field still cannot show it (a form whose room is fixed), the field
// paints the overflow mark in place of the cut number (showsOverflowMark())
// until the number fits again or the operator edits the field. The mark is
// painted only: the field's text stays the number, so what reads the field
// (Return, a refresh that copies it) reads the engine's value, never the
// mark. Only the field's own room counts, never how much of the field a
// scroll area or a window lets be seen.
void fitToTexts(QWidget* form);

// Whether the text reads as a number ("-123456.0", "1e+06", "inf").
bool numberText(const QString& text);
// Whether the line edit shows its whole text at its present size, by the
// line edit's own rule: the text's width, rounded, and one pixel for the
// cursor within the room the style gives text.
bool showsWhole(const QLineEdit* edit);
// Whether the line edit paints the overflow mark now: a keeper watches it,
// it holds a number it cannot show whole and is not being edited (it has
// no focus).
bool showsOverflowMark(const QLineEdit* edit);
// The mark painted in the room of the line edit: "#" repeated as often as
// fits (once at least, never more often than the number has characters).
QString overflowMark(const QLineEdit* edit);

// A container whose children have fixed geometries (no layout): a child
// whose text is cut grows to what the text needs, and the children after
// it (to its right, below it) move along by as much, so that columns and
// rows stay aligned and the designed gaps stay; in a group box the rows
// start at least 6 px below the real title. The container's minimum size
// then reaches every child with a margin as wide as the children's left
// margin to the right and 6 px below, and is at least 100 x 50 (Qt 3's
// size for a group box without layout). Running it again changes nothing.
void fitPlacedChildren(QWidget* box);

// The size a line edit needs to show `text` whole at its font and style
// (the height of its size hint).
QSize lineEditSizeFor(const QLineEdit* edit, const QString& text);

// What a window manager adds around a window, for the widest decoration in
// common use (no window manager is asked: none may run, and the program
// cannot know which will), scaled to the widget's screen resolution:
// its title bar holds the window's icon and three caption buttons of
// 46 px at 96 dpi beside the caption (the widest of the common window
// managers; under Openbox a 201 px dialog cut "Logon as Operator" to
// "Logon ...erator", and 230 px showed it whole).
struct WindowDecoration {
    int captionOverhead; // title-bar width that is not the caption's
    int titleHeight;     // height of the title bar
    int border;          // width of each side and the bottom edge
};
WindowDecoration windowDecoration(const QWidget* w);
// The width a dialog needs to show its caption whole in the style's title
// bar and in the widest common one; 0 for a widget that is no dialog or has
// no caption.
int captionNeeds(const QWidget* w);

}  // namespace FormKit
