// Designed form kit: what every designed form base is built with.
//
// Every form and dialog of the operator interface derives from a designed
// form base: a QWidget, QDialog or QMainWindow subclass that builds the
// fixed widget tree of its form, holds every user-visible text of it and
// declares the form's reactions as protected virtual "default slots" whose
// bodies only print one warning line. The hand-written form class derived
// from the base fills the widgets from the engine and overrides the slots.
// The bases call nothing of the engine; this library has no engine
// dependency.
//
// A Qt Designer file per form, and a class around it
// --------------------------------------------------
// The widget tree of a base is its .ui file (open it in Qt Designer):
// widgets with their object names and properties, layouts with their
// margins and spacing, spacers, the static texts (caption, labels, titles,
// tab, row and column labels, tool tips, emptied fields), the tab order and
// the designed size (the geometry of the top widget). CMake's AUTOUIC
// compiles it into Ui::<base>. The base derives from FormKit::FormBase
// (formbase.h), which inherits its Qt base and, publicly, Ui::<base>, so
// that every widget and layout is a member named like its object name; the
// meta object's superclass is the Qt base:
//
//   class exampleDialogBase
//       : public FormKit::FormBase<exampleDialogBase, QDialog, Ui::exampleDialogBase> {
//       Q_OBJECT
//   public:
//       exampleDialogBase(QWidget* parent, const char* name, bool modal,
//                         Qt::WindowFlags fl);
//   protected slots:
//       void languageChange() override;
//       virtual void slotOk();
//   };
//
// The class keeps what a .ui file cannot say, in this order:
//   1. the Qt base with the arguments (a dialog also takes the modal flag
//      through setModal(); the main window asks for its status bar first);
//   2. build(name): the object name (the class name when none is given),
//      setupUi(this) and FormKit::completeDesign(this) (the group-box rule
//      and the button groups, below);
//   3. what the form's design adds that a .ui file has no words for (the
//      columns of a list that neither sort nor resize, the section sizes of
//      a table, the pictures of the model-matrix dialog, the canvas frame
//      of a plot, a field as wide as its typed values need);
//   4. finish(): languageChange(), then FormKit::resizeToDesign(this),
//      which fits the designed size limits to the texts at the running font
//      and style (formfit.h) and resizes to the size setupUi() gave the
//      form, or its minimum size hint if larger;
//   5. the connections, in the designed order, written in C++ so that the
//      compiler checks them (several use the adapters' Qt 3 signals below).
//
//   exampleDialogBase::exampleDialogBase(QWidget* parent, const char* name,
//                                        bool modal, Qt::WindowFlags fl)
//       : FormBase(parent, fl)
//   {
//       setModal(modal);
//       build(name);
//       finish();
//       connect(okPB, &QPushButton::clicked, this, &exampleDialogBase::slotOk);
//   }
//   void exampleDialogBase::languageChange()
//   {
//       retranslate();
//   }
//   void exampleDialogBase::slotOk()
//   {
//       notImplemented("slotOk()");
//   }
//
// retranslate() calls retranslateUi(this) and FormKit::applyHelp(); the
// template calls languageChange() again on QEvent::LanguageChange, and
// notImplemented() prints the default slot's warning with the base's name.
//
// Texts are translated with the class name as context: uic writes every
// text of a .ui file as FormKit::translate(text, disambiguation) (uic's
// option --tr, set for korvan_forms), and the base sets the context to its
// own class name around setupUi() and retranslateUi() (TranslationContext).
// So a design that several forms show, a shared group (formgroup.h) or one
// design under two names, has its texts translated in the context of the
// form that shows them, as if each form held them itself. The parameter
// help of a field is not written into each .ui file: a widget names its
// keyword in the dynamic property "help" ("Xvr#High") and
// FormKit::applyHelp() sets its tool tip and What's-this help from the
// table by keyword (formhelp.h), so a field that recurs in many forms has
// its tip and help written once. In a .ui file, a text that
// languageChange() resets is a property of the widget even when it is
// empty (<string/>): an emptied field, a cleared tool tip.
//
// The group-box rule
// ------------------
// A group box holds a vertical "column" layout (margin 11, spacing 6) with
// the box's inner layout (a grid or box layout) as its one item; the inner
// layout is aligned to the top and inherits the spacing. A .ui file can
// nest the two layouts but can neither align a layout item nor leave a
// layout unnamed, so the files name them "<box>Column" and "<box>Layout"
// (the latter is the member the derived forms use) and completeDesign()
// aligns the inner layout and takes both names away, as the design has
// them. A group box without layout keeps its children at fixed geometries;
// FormKit::fitPlacedChildren (formfit.h, run by resizeToDesign) sizes it.
//
// Qt 3 -> Qt 5 mapping, in one place
// ----------------------------------
//  caption                        windowTitle
//  QToolTip::add/QWhatsThis::add  toolTip / whatsThis, or the "help"
//                                 property with the keyword of the table
//  tr()/trUtf8() with the class   the .ui texts (UTF-8); without an
//  name as context                application object the text itself
//  QListView / QListViewItem      FormKit::ListView (a QTreeWidget) /
//                                 QTreeWidgetItem; per-column clickable and
//                                 resizable flags as in Qt 3 (in code: a .ui
//                                 file has no per-column flags). Qt 3 sorted
//                                 by column 0 by default; Qt 5 does not sort
//                                 unless the derived form enables sorting.
//  QTable / QTableItem            FormKit::Table (a QTableWidget) /
//                                 QTableWidgetItem; labelled rows/columns;
//                                 where a design limits a table's height,
//                                 Table::fitSectionsToMaximumHeight() keeps
//                                 all rows in sight as Qt 3's 20-pixel
//                                 sections did
//  32767 in a maximum size        QWIDGETSIZE_MAX (Qt 3's "unlimited")
//  QButtonGroup (a container)     FormKit::ButtonGroup (a QGroupBox holding
//                                 a QButtonGroup); exclusivity is always
//                                 given explicitly, because Qt 5's
//                                 QButtonGroup is exclusive by default and
//                                 Qt 3's was not
//  QTabWidget                     QTabWidget, or FormKit::TabWidget for the
//                                 page-carrying signal
//  frame shapes                   FormKit::FrameShape, translated by name
//                                 (GroupBoxPanel, LineEditPanel and the other
//                                 Qt 3 panel shapes become StyledPanel); a
//                                 line edit is no QFrame in Qt 5 and only
//                                 has a frame on or off
//  setAccel(QKeySequence)         the button's shortcut, after its text (a
//                                 text "&OK" already gives Alt+O)
//  QSpinBox::setLineStep          singleStep
//  group box without layout       FormKit::fitPlacedChildren (formfit.h,
//  (children at fixed geometries) run by resizeToDesign): Qt 3 sized such a
//                                 box to reach its children (at least
//                                 100 x 50); Qt 5 sizes it by its title
//                                 alone and would cut the children off,
//                                 and draws a taller title, which the
//                                 first row would overlap
//  fixed sizes of the designs     drawn for Qt 3's smaller fonts: widened by
//                                 FormKit::fitToTexts (formfit.h, run by
//                                 resizeToDesign) where a text needs more
//  QFont weight 75 / 50           the font property's weight and bold
//  numeric Qt 3 constants         never copied: frame styles, alignments,
//                                 size policies and window flags are written
//                                 with their symbolic Qt 5 names (Qt 3's
//                                 numbers mean other things in Qt 5)
//  WFlags / modal                 Qt::WindowFlags / QDialog::setModal
//  QwtPlot::setCanvasLineWidth    FormKit::setCanvasLineWidth (formplot.h):
//                                 Qwt 6.1 keeps the canvas frame on the
//                                 QwtPlotCanvas
//  QMainWindow::setCentralWidget  Qt 5 DELETES the previous central widget.
//                                 A main window that swaps central widgets
//                                 and wants to keep the old one must call
//                                 takeCentralWidget() first.
//
// Adapters for designed signals that Qt 5 lacks (formwidgets.h)
// -------------------------------------------------------------
//  ListView::returnPressed(QTreeWidgetItem*)
//  ListView::contextMenuRequested(QTreeWidgetItem*, const QPoint&, int)
//  Table::valueChanged(int, int)
//  ButtonGroup::clicked(int), ButtonGroup::released(int)
//  TabWidget::currentChanged(QWidget*)
// In a .ui file these are custom widgets ("promoted", header
// formwidgets.h). A default slot keeps the designed Qt 3 signature in its
// warning ("slotReturnPressed(QListViewItem*)") while its C++ parameter is
// the Qt 5 type (QTreeWidgetItem*).
#pragma once

#include <QFrame>
#include <QSize>

class QLineEdit;
class QMetaObject;
class QObject;
class QString;
class QWidget;

namespace FormKit {

// A designed text (UTF-8) translated in the context of the form being
// built or retranslated; outside one (a design built on a plain widget)
// the text itself. uic's translation calls of every .ui file.
QString translate(const char* sourceText, const char* disambiguation);

// Makes `context` (a form base's class name) the context of translate()
// while it lives, then puts the previous one back. The forms are built and
// retranslated in the GUI thread only.
class TranslationContext {
public:
    explicit TranslationContext(const char* context);
    ~TranslationContext();
    TranslationContext(const TranslationContext&) = delete;
    TranslationContext& operator=(const TranslationContext&) = delete;

private:
    const char* previous_;
};

// The warning of a default slot: "<form base>::<signature>: Not implemented
// yet", one line through qWarning. `form` is the base's own static meta
// object (staticMetaObject inside the base), so the line names the base even
// when the object is a derived form.
void notImplemented(const QMetaObject& form, const char* signature);

// Sets the object name: `name` when given (not null, not empty), else the
// class name of `form`.
void nameForm(QObject* object, const char* name, const QMetaObject& form);

// Completes a tree that setupUi() built with what a .ui file cannot say:
// the group-box rule above (each group box's inner layout aligned to the
// top, its column and inner layout without object name), and every
// ButtonGroup numbers its child buttons in creation order.
void completeDesign(QWidget* form);

// Fits the form's size limits to its texts (FormKit::fitToTexts,
// formfit.h), then resizes the form to its designed size, enlarged in each
// dimension to the form's minimum size hint where that is larger.
void resizeToDesign(QWidget* form, const QSize& designed);
// The same with the size the form has now: right after setupUi() the size
// its .ui file gives.
void resizeToDesign(QWidget* form);

// The frame shapes of the designs, by their Qt 3 names.
enum class FrameShape {
    NoFrame,
    Box,
    Panel,
    WinPanel,
    HLine,
    VLine,
    StyledPanel,
    PopupPanel,
    MenuBarPanel,
    ToolBarPanel,
    LineEditPanel,
    TabWidgetPanel,
    GroupBoxPanel,
};

// The Qt 5 shape that draws a designed shape.
QFrame::Shape qtFrameShape(FrameShape shape);

void setFrame(QFrame* frame, FrameShape shape, QFrame::Shadow shadow);
// A line edit has only a frame on (any panel) or off (NoFrame).
void setFrame(QLineEdit* edit, FrameShape shape, QFrame::Shadow shadow);

}  // namespace FormKit
