#include "calcmodeltableformbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QGroupBox>
#include <iterator>

namespace {

const char* const kColumns[] = {
    QT_TRANSLATE_NOOP("calcModelTableFormBase", "Name"),
    QT_TRANSLATE_NOOP("calcModelTableFormBase", "Desc"),
    QT_TRANSLATE_NOOP("calcModelTableFormBase", "Value"),
    QT_TRANSLATE_NOOP("calcModelTableFormBase", "Status"),
    QT_TRANSLATE_NOOP("calcModelTableFormBase", "Alg"),
};

}  // namespace

calcModelTableFormBase::calcModelTableFormBase(QWidget* parent, const char* name,
                                               Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    calcModelTableFormBaseLayout = FormKit::vbox(this, "calcModelTableFormBaseLayout", 5, 0);

    groupBox = FormKit::make<QGroupBox>(this, "groupBox");
    FormKit::setFontWeight(groupBox, QFont::Bold);
    groupBoxLayout = FormKit::groupLayout<QVBoxLayout>(groupBox);

    calcpvrLV = new FormKit::ListView(groupBox, "calcpvrLV");
    for (const char* label : kColumns) {
        const int c = calcpvrLV->addColumn(tr(label));
        calcpvrLV->setColumnClickable(c, false);
        calcpvrLV->setColumnResizable(c, false);
    }
    // Only the box title is bold: the list is set back to normal weight.
    FormKit::setFontWeight(calcpvrLV, QFont::Normal);
    calcpvrLV->setAllColumnsShowFocus(true);
    groupBoxLayout->addWidget(calcpvrLV);
    calcModelTableFormBaseLayout->addWidget(groupBox);

    languageChange();
    FormKit::resizeToDesign(this, QSize(424, 309));

    connect(calcpvrLV, &FormKit::ListView::returnPressed, this,
            &calcModelTableFormBase::slotReturnPressed);
    connect(calcpvrLV, &FormKit::ListView::contextMenuRequested, this,
            &calcModelTableFormBase::slotcontextMenu);
}

calcModelTableFormBase::~calcModelTableFormBase() = default;

void calcModelTableFormBase::languageChange()
{
    setWindowTitle(tr("CalcModl table"));
    groupBox->setTitle(tr("Name of calcmodel"));
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        calcpvrLV->setColumnText(c, tr(kColumns[c]));
    FormKit::clearTips(calcpvrLV);
}

void calcModelTableFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void calcModelTableFormBase::slotReturnPressed(QTreeWidgetItem*)
{
    FormKit::notImplemented(staticMetaObject, "slotReturnPressed(QListViewItem*)");
}

void calcModelTableFormBase::slotcontextMenu(QTreeWidgetItem*, const QPoint&, int)
{
    FormKit::notImplemented(staticMetaObject, "slotcontextMenu(QListViewItem*,const QPoint&,int)");
}
