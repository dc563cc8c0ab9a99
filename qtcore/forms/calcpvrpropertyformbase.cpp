#include "calcpvrpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <iterator>

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name, bool enabled,
                    Qt::Alignment align = Qt::AlignLeft)
{
    auto* e = FormKit::make<QLineEdit>(parent, name);
    e->setEnabled(enabled);
    if (align != Qt::AlignLeft)
        e->setAlignment(align);
    return e;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = FormKit::make<QLabel>(parent, name);
    l->setMargin(3);
    return l;
}

}  // namespace

calcpvrPropertyFormBase::calcpvrPropertyFormBase(QWidget* parent, const char* name,
                                                 Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setMinimumSize(0, 0);
    calcpvrPropertyFormBaseLayout = FormKit::vbox(this, "calcpvrPropertyFormBaseLayout", 11, 6);
    layout3 = FormKit::nestedHBox("layout3");

    // Rows top to bottom: Text1, Text2, Xvr, Value, Quality, Alg; labels in
    // column 0, fields in column 1 (to column 2 where no spacer sits).
    GroupBox3 = FormKit::make<QGroupBox>(this, "GroupBox3");
    FormKit::setSizePolicy(GroupBox3, QSizePolicy::Fixed, QSizePolicy::Fixed);
    GroupBox3Layout = FormKit::groupLayout<QGridLayout>(GroupBox3);
    QGridLayout* g = GroupBox3Layout;
    text1TL = label(GroupBox3, "text1TL");
    g->addWidget(text1TL, 0, 0);
    qualityLE = lineEdit(GroupBox3, "qualityLE", false);
    qualityLE->setMinimumSize(0, 0);
    qualityLE->setMaximumSize(70, QWIDGETSIZE_MAX);
    FormKit::setFrame(qualityLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    qualityLE->setReadOnly(true);
    g->addWidget(qualityLE, 4, 1);
    g->addItem(FormKit::hSpacer(320, 20), 4, 2);
    valueLE = lineEdit(GroupBox3, "valueLE", false, Qt::AlignRight);
    valueLE->setMinimumSize(0, 0);
    valueLE->setMaximumSize(70, QWIDGETSIZE_MAX);
    FormKit::setFrame(valueLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(valueLE, 3, 1);
    algLE = lineEdit(GroupBox3, "algLE", true);
    g->addWidget(algLE, 5, 1, 1, 2);
    g->addItem(FormKit::hSpacer(320, 20), 3, 2);
    text1LE = lineEdit(GroupBox3, "text1LE", false);
    g->addWidget(text1LE, 0, 1, 1, 2);
    xvrIdLE = lineEdit(GroupBox3, "xvrIdLE", false);
    FormKit::setFrame(xvrIdLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(xvrIdLE, 2, 1, 1, 2);
    xvrTL = label(GroupBox3, "xvrTL");
    g->addWidget(xvrTL, 2, 0);
    text2TL = label(GroupBox3, "text2TL");
    g->addWidget(text2TL, 1, 0);
    text2LE = lineEdit(GroupBox3, "text2LE", false);
    FormKit::setFrame(text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
    g->addWidget(text2LE, 1, 1, 1, 2);
    valueTL = label(GroupBox3, "valueTL");
    g->addWidget(valueTL, 3, 0);
    qualityTL = label(GroupBox3, "qualityTL");
    g->addWidget(qualityTL, 4, 0);
    algTL = label(GroupBox3, "algTL");
    g->addWidget(algTL, 5, 0);
    layout3->addWidget(GroupBox3);
    layout3->addItem(FormKit::hSpacer(302, 20));
    calcpvrPropertyFormBaseLayout->addLayout(layout3);
    calcpvrPropertyFormBaseLayout->addItem(FormKit::vSpacer(20, 40));

    languageChange();
    FormKit::resizeToDesign(this, QSize(797, 403));

    connect(text1LE, &QLineEdit::returnPressed, this, &calcpvrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &calcpvrPropertyFormBase::slotText2);
    connect(algLE, &QLineEdit::returnPressed, this, &calcpvrPropertyFormBase::slotAlg);

    QWidget* const chain[] = {text1LE, text2LE, xvrIdLE, valueLE, qualityLE, algLE};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

calcpvrPropertyFormBase::~calcpvrPropertyFormBase() = default;

// Sets the texts in creation order. The value, quality and free-text fields
// are emptied; the variable name and the algorithm keep what they show.
void calcpvrPropertyFormBase::languageChange()
{
    auto help = [](const char* page, const char* key) {
        return FormKit::helpText(staticMetaObject, page, key);
    };

    setWindowTitle(tr("CalcPvr properties"));
    setWindowIconText(QString());
    FormKit::clearTips(this);

    GroupBox3->setTitle(tr("Info"));
    FormKit::clearTips(GroupBox3);
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    qualityLE->setText(QString());
    FormKit::setTips(qualityLE, tr("BAD = algoritmefeil, eller feil i variabel"),
                     help("Gui", "Quality"));
    valueLE->setText(QString());
    FormKit::clearTips(valueLE);
    FormKit::setTips(algLE, tr("Algoritme som skal utføres"), QString());
    text1LE->setText(QString());
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    FormKit::clearTips(xvrIdLE);
    xvrTL->setText(tr("Xvr"));
    FormKit::clearTips(xvrTL);
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    text2LE->setText(QString());
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    valueTL->setText(tr("Value"));
    FormKit::clearTips(valueTL);
    qualityTL->setText(tr("Quality"));
    FormKit::setTips(qualityTL, tr("BAD = algoritmefeil, eller feil i variabel"),
                     help("Gui", "Quality"));
    algTL->setText(tr("Alg"));
    FormKit::setTips(algTL, tr("Algoritme som skal utføres"), QString());
}

void calcpvrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void calcpvrPropertyFormBase::slotText1()
{
    FormKit::notImplemented(staticMetaObject, "slotText1()");
}

void calcpvrPropertyFormBase::slotText2()
{
    FormKit::notImplemented(staticMetaObject, "slotText2()");
}

void calcpvrPropertyFormBase::slotAlg()
{
    FormKit::notImplemented(staticMetaObject, "slotAlg()");
}
