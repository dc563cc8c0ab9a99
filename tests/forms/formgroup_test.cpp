// Shared groups (formgroup.h) in the forms that hold them: keyboard focus
// passes a group's fields where the form's tab order names the group, in
// both directions.
#include "formtestkit.h"
#include "sampletvrpropertyformbase.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(SharedGroups, TabAndShiftTabPassTheGroupsFieldsWhereTheFormNamesIt)
{
    // The lab-sample form names its plot info group between the disabled
    // info fields and the sample parameters.
    sampleTvrPropertyFormBase form(nullptr, nullptr, Qt::WindowFlags());
    ShowActive(&form);
    const QList<QWidget*> walk{form.tvrGB->findChild<QTabBar*>(), form.autoScaleCB, form.plotMaxLE,
                               form.plotMinLE, form.plotSpanLE, form.nfixSB, form.highLimLE};
    walk.first()->setFocus();
    for (int i = 1; i < walk.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), walk[i]) << "Tab from " << i - 1;
    }
    for (int i = walk.size() - 1; i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), walk[i - 1]) << "Shift+Tab from " << i;
    }
}
