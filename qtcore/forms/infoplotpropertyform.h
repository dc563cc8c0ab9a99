// The one-page property form of the two-way and the trend variable: the
// info group (texts, unit, measured value) and the plot group (autoscale,
// vertical axis, precision). svrPropertyFormBase and tvrPropertyFormBase
// are the same form under two names; each declares its own members and
// slots (so that warnings and translations carry its own class name) and
// builds itself with this template, which both classes befriend.
//
// Form must have the members of the design (infoGB, text1TL, ...,
// plotSpanLE, the inner layouts, baseTab and baseTabLayout, layout16) and
// the slots slotText1() ... slotPlotSpan().
#pragma once

#include "formhelp.h"
#include "formkit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <iterator>

// Holds no state of its own: what build() makes is kept in the members of Form and in the two
// pointers passed by reference. build() does not call setTexts() itself but goes through
// f->languageChange(), so the first texts and later translations take the same path.
template <class Form>
struct InfoPlotPropertyForm {
    // Builds the widget tree (steps 4 to 9 of the construction order): top
    // layout, tab widget, the page with its two groups, languageChange(),
    // the designed size, the connections and the tab order.
    static void build(Form* f, QVBoxLayout*& top, const char* topName, QTabWidget*& tabs,
                      const char* tabsName, const QSize& designed)
    {
        // top and tabs are references to the caller's own pointers. They have to be filled before
        // languageChange() runs below, since setTexts() needs the tab widget.
        top = FormKit::vbox(f, topName, 11, 6);
        tabs = FormKit::make<QTabWidget>(f, tabsName);
        f->baseTab = FormKit::make<QWidget>(tabs, "baseTab");
        f->baseTabLayout = FormKit::vbox(f->baseTab, "baseTabLayout", 11, 6);
        // The row is made without a parent. It collects the two groups first and joins the page
        // when addLayout() hands it to baseTabLayout further down.
        f->layout16 = FormKit::nestedHBox("layout16");

        // Info: free texts, unit and the measured value, for reading until
        // the derived form enables them.
        f->infoGB = FormKit::make<QGroupBox>(f->baseTab, "infoGB");
        FormKit::setSizePolicy(f->infoGB, QSizePolicy::Fixed, QSizePolicy::Fixed);
        f->infoGBLayout = FormKit::groupLayout<QGridLayout>(f->infoGB);
        QGridLayout* g = f->infoGBLayout;
        f->text1TL = label(f->infoGB, "text1TL", 6);
        g->addWidget(f->text1TL, 0, 0);
        f->text2TL = label(f->infoGB, "text2TL", 6);
        g->addWidget(f->text2TL, 1, 0);
        f->unitTL = label(f->infoGB, "unitTL", 6);
        g->addWidget(f->unitTL, 2, 0);
        f->measTL = label(f->infoGB, "measTL", 6);
        g->addWidget(f->measTL, 3, 0);
        // These two spacers give column 2 its width. The text fields span columns 1 and 2, so
        // their length comes from here: about 70 for the capped unit field plus 320, or 390
        // pixels, and the column spacing.
        g->addItem(FormKit::hSpacer(320, 20), 3, 2);
        g->addItem(FormKit::hSpacer(320, 20), 2, 2);
        f->text1LE = lineEdit(f->infoGB, "text1LE");
        f->text1LE->setEnabled(false);
        FormKit::setFrame(f->text1LE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
        g->addWidget(f->text1LE, 0, 1, 1, 2);
        f->text2LE = lineEdit(f->infoGB, "text2LE");
        f->text2LE->setEnabled(false);
        FormKit::setFrame(f->text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
        g->addWidget(f->text2LE, 1, 1, 1, 2);
        f->unitLE = lineEdit(f->infoGB, "unitLE");
        f->unitLE->setEnabled(false);
        // Only the width is capped; QWIDGETSIZE_MAX leaves the height without a limit.
        f->unitLE->setMaximumSize(70, QWIDGETSIZE_MAX);
        FormKit::setFrame(f->unitLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
        g->addWidget(f->unitLE, 2, 1);
        f->measLE = lineEdit(f->infoGB, "measLE", Qt::AlignRight);
        f->measLE->setEnabled(false);
        f->measLE->setMaximumSize(70, QWIDGETSIZE_MAX);
        // Read-only is set besides disabled, so the measured value cannot be typed over even if
        // the field is enabled later.
        f->measLE->setReadOnly(true);
        g->addWidget(f->measLE, 3, 1);
        f->layout16->addWidget(f->infoGB);

        // Plot info: autoscale, the vertical axis and the precision.
        f->plotInfoGB = FormKit::make<QGroupBox>(f->baseTab, "plotInfoGB");
        FormKit::setSizePolicy(f->plotInfoGB, QSizePolicy::Preferred, QSizePolicy::Preferred);
        f->plotInfoGB->setMaximumSize(140, QWIDGETSIZE_MAX);
        f->plotInfoGBLayout = FormKit::groupLayout<QGridLayout>(f->plotInfoGB);
        // From here on g is the grid of the plot group; the rows and columns below have nothing to
        // do with those of the Info group.
        g = f->plotInfoGBLayout;
        f->autoScaleCB = FormKit::make<QCheckBox>(f->plotInfoGB, "autoScaleCB");
        g->addWidget(f->autoScaleCB, 0, 0, 1, 2);
        f->plotMaxLE = lineEdit(f->plotInfoGB, "plotMaxLE", Qt::AlignRight);
        g->addWidget(f->plotMaxLE, 1, 1);
        f->plotMaxTL = label(f->plotInfoGB, "plotMaxTL");
        g->addWidget(f->plotMaxTL, 1, 0);
        f->nfixTL = label(f->plotInfoGB, "nfixTL");
        g->addWidget(f->nfixTL, 5, 0);
        f->nfixSB = FormKit::make<QSpinBox>(f->plotInfoGB, "nfixSB");
        // The spin box clamps to this range, so a value of 9 set from code ends up as 6.
        f->nfixSB->setRange(0, 6);
        g->addWidget(f->nfixSB, 5, 1);
        f->plotMinTL = label(f->plotInfoGB, "plotMinTL");
        g->addWidget(f->plotMinTL, 2, 0);
        f->plotMinLE = lineEdit(f->plotInfoGB, "plotMinLE", Qt::AlignRight);
        // The spans interlock: this field takes rows 2 and 3 of column 1, while plotSpanTL takes
        // rows 3 and 4 of column 0. That leaves row 4 for plotSpanLE and row 5 for the precision,
        // so a new row has to move all of these together.
        g->addWidget(f->plotMinLE, 2, 1, 2, 1);
        f->plotSpanTL = label(f->plotInfoGB, "plotSpanTL");
        g->addWidget(f->plotSpanTL, 3, 0, 2, 1);
        f->plotSpanLE = lineEdit(f->plotInfoGB, "plotSpanLE", Qt::AlignRight);
        g->addWidget(f->plotSpanLE, 4, 1);
        f->layout16->addWidget(f->plotInfoGB);
        f->layout16->addItem(FormKit::hSpacer(40, 20));
        f->baseTabLayout->addLayout(f->layout16);
        f->baseTabLayout->addItem(FormKit::vSpacer(20, 170));
        // The label stays empty until languageChange() sets it. The page has to be in the tab
        // widget by then, because the label is set by way of the page.
        tabs->addTab(f->baseTab, QString());
        top->addWidget(tabs);

        // All widgets must exist at this point, since setTexts() uses their pointers without a
        // check. The texts come before the resize, so the designed size is applied to a form that
        // already has them.
        f->languageChange();
        FormKit::resizeToDesign(f, designed);

        // measLE is connected to nothing.
        QObject::connect(f->text1LE, &QLineEdit::returnPressed, f, &Form::slotText1);
        // The line edits report on Return, so a half-typed value does not reach the slots. Setting
        // their text from code does not emit returnPressed either, so filling the form leaves
        // these slots alone.
        QObject::connect(f->text2LE, &QLineEdit::returnPressed, f, &Form::slotText2);
        QObject::connect(f->unitLE, &QLineEdit::returnPressed, f, &Form::slotUnit);
        // Unlike the line edits, the spin box and the check box below also signal when code
        // changes their value, so loading a new value into them runs slotNfix() or
        // slotAutoscale(). QOverload picks the int signal where Qt also has one with a string.
        QObject::connect(f->nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), f,
                         &Form::slotNfix);
        QObject::connect(f->autoScaleCB, &QCheckBox::toggled, f, &Form::slotAutoscale);
        QObject::connect(f->plotMaxLE, &QLineEdit::returnPressed, f, &Form::slotPlotMax);
        QObject::connect(f->plotMinLE, &QLineEdit::returnPressed, f, &Form::slotPlotMin);
        QObject::connect(f->plotSpanLE, &QLineEdit::returnPressed, f, &Form::slotPlotSpan);

        // This is the order of the fields on the page, not of their creation: nfixSB is made
        // before plotMinLE but comes last, as it stands in the bottom row.
        QWidget* const chain[] = {
            tabs,           f->text1LE,   f->text2LE,   f->unitLE,     f->measLE,
            f->autoScaleCB, f->plotMaxLE, f->plotMinLE, f->plotSpanLE, f->nfixSB,
        };
        // Each call places one widget behind the one before it, so the pairs have to be set from
        // front to back. Ten widgets give nine calls, from tabs and text1LE to plotSpanLE and
        // nfixSB; starting at 1 keeps i - 1 inside the array.
        for (std::size_t i = 1; i < std::size(chain); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    // The texts of languageChange() after the caption, in creation order;
    // of the line edits the four Info fields are emptied.
    static void setTexts(Form* f, QTabWidget* tabs)
    {
        // Page and key pick one row of a help table: Xvr with Unit is the Unit row of
        // xvrHelpTable(). The meta object passes along which form class is asking.
        auto help = [](const char* page, const char* key) {
            return FormKit::helpText(Form::staticMetaObject, page, key);
        };
        f->infoGB->setTitle(Form::tr("Info"));
        f->text1TL->setText(Form::tr("Text1"));
        // A label and its field get the same tip and help, so each pair has to be changed
        // together. The tip wording also matches the short text in the help table, here that of
        // Text1.
        FormKit::setTips(f->text1TL, Form::tr("Fritekst nivå 1 for dokumentasjon"),
                         help("cell", "Text1"));
        f->text2TL->setText(Form::tr("Text2"));
        FormKit::setTips(f->text2TL, Form::tr("Fritekst niva 2 for dokumentasjon"),
                         help("cell", "Text2"));
        f->unitTL->setText(Form::tr("Unit"));
        FormKit::setTips(f->unitTL, Form::tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
        f->measTL->setText(Form::tr("Meas"));
        FormKit::setTips(f->measTL, Form::tr("Måleverdi"), help("Xvr", "Meas"));
        // Whatever the Info fields hold is lost here, so after a language change on a filled form
        // the values have to be put in again. The plot fields further down get only tips and keep
        // their contents.
        f->text1LE->setText(QString());
        FormKit::setTips(f->text1LE, Form::tr("Fritekst nivå 1 for dokumentasjon"),
                         help("cell", "Text1"));
        f->text2LE->setText(QString());
        FormKit::setTips(f->text2LE, Form::tr("Fritekst niva 2 for dokumentasjon"),
                         help("cell", "Text2"));
        f->unitLE->setText(QString());
        FormKit::setTips(f->unitLE, Form::tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
        f->measLE->setText(QString());
        FormKit::setTips(f->measLE, Form::tr("Måleverdi"), help("Xvr", "Meas"));

        f->plotInfoGB->setTitle(Form::tr("Plot info"));
        f->autoScaleCB->setText(Form::tr("Autoscale"));
        FormKit::setTips(f->plotMaxLE, Form::tr("Vertikalaksens maksimumsverdi."),
                         help("Xvr", "PlotMax"));
        f->plotMaxTL->setText(Form::tr("PlotMax"));
        FormKit::setTips(f->plotMaxTL, Form::tr("Vertikalaksens maksimumsverdi."),
                         help("Xvr", "PlotMax"));
        f->nfixTL->setText(Form::tr("Nfix"));
        FormKit::setTips(f->nfixTL, Form::tr("Nøyaktighet"), help("Xvr", "Nfix"));
        FormKit::setTips(f->nfixSB, Form::tr("Nøyaktighet"), help("Xvr", "Nfix"));
        f->plotMinTL->setText(Form::tr("PlotMin"));
        FormKit::setTips(f->plotMinTL, Form::tr("Vertikalaksens minimumsverdi"),
                         help("Xvr", "PlotMin"));
        FormKit::setTips(f->plotMinLE, Form::tr("Vertikalaksens minimumsverdi"),
                         help("Xvr", "PlotMin"));
        f->plotSpanTL->setText(Form::tr("PlotSpan"));
        FormKit::setTips(f->plotSpanTL,
                         Form::tr("Område rundt gjeldende plotteverdi som skal vises"),
                         help("Xvr", "PlotSpan"));
        FormKit::setTips(f->plotSpanLE,
                         Form::tr("Område rundt gjeldende plotteverdi som skal vises"),
                         help("Xvr", "PlotSpan"));
        // The tab is found by its page, not by an index, so it does not matter where it stands.
        // The ampersand makes B its shortcut letter.
        FormKit::setTabLabel(tabs, f->baseTab, Form::tr("&Basis"));
    }

private:
    // AlignLeft, the default, means that the alignment is left untouched, so the field keeps the
    // one a line edit starts with. Another value replaces it as a whole.
    static QLineEdit* lineEdit(QWidget* parent, const char* name,
                               Qt::Alignment align = Qt::AlignLeft)
    {
        auto* e = FormKit::make<QLineEdit>(parent, name);
        if (align != Qt::AlignLeft)
            e->setAlignment(align);
        return e;
    }

    // A negative margin means none was given, and the label keeps its own; 0 is a real margin and
    // is set. The Info labels pass 6, the plot labels nothing.
    static QLabel* label(QWidget* parent, const char* name, int margin = -1)
    {
        auto* l = FormKit::make<QLabel>(parent, name);
        if (margin >= 0)
            l->setMargin(margin);
        return l;
    }
};
