// Designed form kit: what every designed form base is written with.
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
// Hand-written C++ rather than designer .ui files
// ------------------------------------------------
// The bases are plain C++ classes written with this kit; no .ui file and no
// uic step is used, also not for the two large variable property grids.
// The reasons, in order of weight:
//  - A base must itself be the widget class (members named like the object
//    names, the class name as meta-object name and translation context) and
//    must declare protected virtual default slots that print their designed
//    signatures; uic generates a separate Ui:: struct and no slots at all,
//    so every .ui file would still need a hand-written class around it.
//  - Several designed signals do not exist in Qt 5 (see "Adapters" below);
//    in a .ui file each such widget would be a promoted custom widget and
//    each connection a hand-written line anyway.
//  - Button groups were container widgets with ids in creation order; the
//    same parameter help recurs in many forms and lives in one table
//    (formhelp.h), which generated retranslateUi() code cannot refer to.
//  - languageChange() also empties fields and puts placeholder texts back,
//    which retranslateUi() does not do.
//  - The large grids are written as tables of rows with the placement
//    helpers below, which keeps them as easy to compare with the design as
//    a .ui file would be.
//
// Writing a form base (the construction order every base follows)
// ----------------------------------------------------------------
//   1. Construct the Qt base with the arguments (a QDialog also takes the
//      modal flag through setModal()); a QMainWindow base asks for its
//      status bar here, before anything else.
//   2. FormKit::nameForm(this, name, staticMetaObject): the object name is
//      the class name when none is given.
//   3. Form-level settings: size grip, focus policy, size policy.
//   4. The top layout ("<class>Layout") with the designed margin/spacing.
//   5. Widgets in design order, each with its parent and object name, their
//      properties, and the layouts and spacers between them.
//   6. languageChange().
//   7. FormKit::resizeToDesign(this, QSize(w, h)): first fits the designed
//      size limits to the texts at the running font and style (formfit.h),
//      then resizes.
//   8. The connections, in the designed order.
//   9. The tab order, if the design gives one.
// The base overrides changeEvent() to call languageChange() again on
// QEvent::LanguageChange. Qt 3's "clear the polished state" has no Qt 5
// counterpart and is left out.
//
// Qt 3 -> Qt 5 mapping, in one place
// ----------------------------------
//  caption (setCaption)           QWidget::setWindowTitle
//  QToolTip::add/QWhatsThis::add  FormKit::setTips / clearTips; an empty
//                                 (null) text shows nothing
//  tr()/trUtf8() with the class   QObject::tr() of the base: Q_OBJECT makes
//  name as context                the class name the context, and Qt 5 reads
//                                 the source text as UTF-8, so one call does
//                                 for ASCII and for texts with æ, ø, å. The
//                                 sources are UTF-8. Without an application
//                                 object the text itself is returned.
//  QListView / QListViewItem      FormKit::ListView (a QTreeWidget) /
//                                 QTreeWidgetItem; per-column clickable and
//                                 resizable flags as in Qt 3. Qt 3 sorted by
//                                 column 0 by default; Qt 5 does not sort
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
//  QTabWidget                     FormKit::TabWidget; pages are inserted
//                                 with an empty label, labelled by
//                                 languageChange() through setTabLabel
//  frame shapes                   FormKit::FrameShape, translated by name
//                                 (GroupBoxPanel, LineEditPanel and the other
//                                 Qt 3 panel shapes become StyledPanel); a
//                                 line edit is no QFrame in Qt 5 and only
//                                 has a frame on or off
//  setAccel(QKeySequence)         FormKit::setAccel; "&OK" already gives
//                                 Alt+O through the mnemonic, and an empty
//                                 key sequence clears it
//  QSpinBox::setLineStep          FormKit::setLineStep (setSingleStep)
//  setColumnLayout(0, Vertical)   FormKit::groupLayout<Inner>()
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
//  QFont weight 75 / 50           FormKit::setFontWeight(w, QFont::Bold /
//                                 QFont::Normal)
//  numeric Qt 3 constants         never copied: frame styles, alignments,
//                                 size policies and window flags are written
//                                 with their symbolic Qt 5 names (Qt 3's
//                                 numbers mean other things in Qt 5)
//  WFlags / modal                 Qt::WindowFlags / QDialog::setModal
//  QwtPlot::setCanvasLineWidth    FormKit::setCanvasLineWidth (formplot.h):
//                                 Qwt 6.1 keeps the canvas frame on the
//                                 QwtPlotCanvas; FormKit::makePlot makes
//                                 the "plot" of the plot forms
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
// A default slot keeps the designed Qt 3 signature in its warning
// ("slotReturnPressed(QListViewItem*)") while its C++ parameter is the
// Qt 5 type (QTreeWidgetItem*).
//
// A short example
// ---------------
//   class exampleDialogBase : public QDialog {
//       Q_OBJECT
//   public:
//       exampleDialogBase(QWidget* parent, const char* name, bool modal,
//                         Qt::WindowFlags fl);
//       QPushButton* okPB;
//       QVBoxLayout* exampleDialogBaseLayout;
//   protected slots:
//       virtual void languageChange();
//       virtual void slotOk();
//   protected:
//       void changeEvent(QEvent* e) override;
//   };
//
//   exampleDialogBase::exampleDialogBase(QWidget* parent, const char* name,
//                                        bool modal, Qt::WindowFlags fl)
//       : QDialog(parent, fl)
//   {
//       setModal(modal);
//       FormKit::nameForm(this, name, staticMetaObject);
//       exampleDialogBaseLayout =
//           FormKit::vbox(this, "exampleDialogBaseLayout", 11, 6);
//       okPB = FormKit::make<QPushButton>(this, "okPB");
//       exampleDialogBaseLayout->addWidget(okPB);
//       languageChange();
//       FormKit::resizeToDesign(this, QSize(200, 100));
//       connect(okPB, &QPushButton::clicked, this, &exampleDialogBase::slotOk);
//   }
//   void exampleDialogBase::languageChange()
//   {
//       setWindowTitle(tr("Example"));
//       okPB->setText(tr("&OK"));
//       FormKit::setAccel(okPB, QKeySequence(tr("Alt+O")));
//       FormKit::clearTips(okPB);
//   }
//   void exampleDialogBase::slotOk()
//   {
//       FormKit::notImplemented(staticMetaObject, "slotOk()");
//   }
//   void exampleDialogBase::changeEvent(QEvent* e)
//   {
//       if (e->type() == QEvent::LanguageChange)
//           languageChange();
//       QDialog::changeEvent(e);
//   }
#pragma once

#include <QBoxLayout>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QSize>
#include <QSizePolicy>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMetaObject;
class QSpacerItem;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace FormKit {

// The warning of a default slot: "<form base>::<signature>: Not implemented
// yet", one line through qWarning. `form` is the base's own static meta
// object (staticMetaObject inside the base), so the line names the base even
// when the object is a derived form.
void notImplemented(const QMetaObject& form, const char* signature);

// Sets the object name: `name` when given (not null, not empty), else the
// class name of `form`.
void nameForm(QObject* object, const char* name, const QMetaObject& form);

// Creates a widget with its parent and object name.
template <class W>
W* make(QWidget* parent, const char* name)
{
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Layouts set on a widget (a form's own layout, a frame's or a page's),
// with object name, margin and spacing.
QVBoxLayout* vbox(QWidget* on, const char* name, int margin, int spacing);
QHBoxLayout* hbox(QWidget* on, const char* name, int margin, int spacing);
QGridLayout* grid(QWidget* on, const char* name, int margin, int spacing);

// A nested box layout ("layout" followed by a number): no parent widget,
// margin 0, spacing 6; the caller adds it to its parent layout.
QVBoxLayout* nestedVBox(const char* name);
QHBoxLayout* nestedHBox(const char* name);

// The group-box rule: the box gets a vertical layout with margin 11 and
// spacing 6 (Qt 3's column layout of 0 columns), and inside it an unnamed
// inner layout of the given kind, aligned to the top, which is returned.
// The inner layout inherits the spacing unless the caller sets one.
template <class Inner>
Inner* groupLayout(QGroupBox* box)
{
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(11, 11, 11, 11);
    outer->setSpacing(6);
    auto* inner = new Inner;
    outer->addLayout(inner);
    inner->setAlignment(Qt::AlignTop);
    return inner;
}

// Spacers: a horizontal one is Expanding x Minimum and a vertical one
// Minimum x Expanding unless the design says otherwise.
QSpacerItem* hSpacer(int width, int height,
                     QSizePolicy::Policy h = QSizePolicy::Expanding,
                     QSizePolicy::Policy v = QSizePolicy::Minimum);
QSpacerItem* vSpacer(int width, int height,
                     QSizePolicy::Policy h = QSizePolicy::Minimum,
                     QSizePolicy::Policy v = QSizePolicy::Expanding);

// Size policy with stretches, keeping the widget's height-for-width flag.
void setSizePolicy(QWidget* w, QSizePolicy::Policy h, QSizePolicy::Policy v,
                   int hStretch = 0, int vStretch = 0);

// The widget's own font with the given weight (QFont::Bold is the designed
// weight 75, QFont::Normal the weight 50).
void setFontWeight(QWidget* w, int weight);

// Fits the form's size limits to its texts (FormKit::fitToTexts,
// formfit.h), then resizes the form to its designed size, enlarged in each
// dimension to the form's minimum size hint where that is larger.
void resizeToDesign(QWidget* form, const QSize& designed);

// Tool tip and What's-this help; a null or empty text shows nothing.
void setTips(QWidget* w, const QString& toolTip, const QString& whatsThis);
void clearTips(QWidget* w);

// A button's keyboard accelerator. setText() with "&X" already sets Alt+X;
// an empty key sequence clears the accelerator.
void setAccel(QAbstractButton* button, const QKeySequence& key);

// The label of a tab page (Qt 3 changeTab).
void setTabLabel(QTabWidget* tabs, QWidget* page, const QString& label);

// Spin-box arrow step (Qt 3 line step).
void setLineStep(QSpinBox* spin, int step);

// Common fields of the property forms: a line edit (aligned as given), a
// label (with its margin when one is given, >= 0) and a check box in its
// starting states.
QLineEdit* lineEdit(QWidget* parent, const char* name, Qt::Alignment align = Qt::AlignLeft);
QLabel* label(QWidget* parent, const char* name, int margin = -1);
QCheckBox* checkBox(QWidget* parent, const char* name, bool enabled, bool checked);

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
