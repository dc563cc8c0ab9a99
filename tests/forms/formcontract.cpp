#include "formcontract.h"

#include "formhelp.h"
#include "formtestkit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

QStringList WarningsOfTrigger(QWidget* form, const Trigger& trigger)
{
    QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(trigger.widget));
    if (!w)
        return {QStringLiteral("no widget named ") + QString::fromLatin1(trigger.widget)};
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
    if (!form->isVisible())
        ShowActive(form);

    MessageCapture capture;
    switch (trigger.action) {
    case Trigger::Return:
        QTest::keyClick(w, Qt::Key_Return);
        break;
    case Trigger::Click:
        QTest::mouseClick(w, Qt::LeftButton);
        break;
    case Trigger::StepUp:
        QTest::keyClick(w, Qt::Key_Up);
        break;
    }
    return capture.warnings();
}

QStringList ExpectedWarnings(const char* cls, const Trigger& trigger)
{
    if (!trigger.slot)
        return {};
    return {QStringLiteral("%1::%2: Not implemented yet")
                .arg(QLatin1String(cls), QLatin1String(trigger.slot))};
}

QStringList FocusChainOrder(QWidget* form, const QStringList& chain)
{
    QStringList order;
    QWidget* w = form;
    do {
        w = w->nextInFocusChain();
        if (chain.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
    } while (w != form);
    return order;
}

void ExpectTexts(QWidget* form, const QMetaObject& cls, const std::vector<TextRow>& rows)
{
    for (const TextRow& row : rows) {
        SCOPED_TRACE(row.widget);
        QWidget* w = form->findChild<QWidget*>(QLatin1String(row.widget));
        ASSERT_NE(w, nullptr);
        if (row.text) {
            if (auto* label = qobject_cast<QLabel*>(w))
                EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
            else
                ADD_FAILURE() << "no text to compare";
        }
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(row.toolTip));
        if (row.helpPage)
            EXPECT_EQ(w->whatsThis(), FormKit::helpText(cls, row.helpPage, row.helpKey));
        else
            EXPECT_TRUE(w->whatsThis().isEmpty());
    }
}
