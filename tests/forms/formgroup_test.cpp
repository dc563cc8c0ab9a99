// Shared groups (formgroup.h) in the forms that hold them: keyboard focus
// passes a group's fields where the form's tab order names the group, in
// both directions; each form's group takes the variant its design names;
// a group without its optional row retranslates.
#include "formtestkit.h"
#include "infogroup.h"
#include "plotinfogroup.h"
#include "sampletvrpropertyformbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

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

TEST(SharedGroups, EachFormsGroupsTakeTheVariantOfItsDesign)
{
    const struct {
        const char* form;
        // Info: texts open at first, unit and value fields compact, the
        // value right-aligned.
        bool editable, compact, right;
        // Plot info: the precision row, the labels' margin, the autoscale
        // box's tip.
        bool nfixRow;
        int margin;
        const char* autoscaleTip;
    } cases[] = {
        {"cvrPropertyFormBase", true, false, false, false, 6, "Autoskalering på/av"},
        {"mvrPropertyFormBase", true, false, true, false, 6, ""},
        {"dvrPropertyFormBase", true, false, false, false, 0, ""},
        {"evrPropertyFormBase", false, true, true, true, 0, ""},
        {"svrPropertyFormBase", false, true, true, true, 0, ""},
        {"tvrPropertyFormBase", false, true, true, true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const FormClass* fc = FindFormClass(c.form);
        ASSERT_NE(fc, nullptr);
        std::unique_ptr<QWidget> form(fc->create(nullptr));
        auto* info = form->findChild<infoGroup*>();
        auto* plot = form->findChild<plotInfoGroup*>();
        ASSERT_NE(info, nullptr);
        ASSERT_NE(plot, nullptr);
        for (QLineEdit* e : {info->text1LE, info->text2LE, info->unitLE})
            EXPECT_EQ(e->isEnabled(), c.editable) << e->objectName().toStdString();
        EXPECT_FALSE(info->measLE->isEnabled());
        EXPECT_TRUE(info->measLE->isReadOnly());
        EXPECT_EQ(info->unitLE->maximumWidth() == infoGroup::CompactValueWidth, c.compact);
        EXPECT_EQ(info->measLE->alignment() == Qt::AlignRight, c.right);
        EXPECT_EQ(plot->findChildren<QSpinBox*>().size(), c.nfixRow ? 1 : 0);
        EXPECT_EQ(plot->nfixSB != nullptr, c.nfixRow);
        for (QLabel* l : plot->findChildren<QLabel*>())
            EXPECT_EQ(l->margin(), c.margin) << l->objectName().toStdString();
        EXPECT_EQ(plot->autoScaleCB->toolTip(), QString::fromUtf8(c.autoscaleTip));
    }
}

TEST(SharedGroups, AGroupWithoutItsOptionalRowRetranslatesAndLaysOutTheRest)
{
    plotInfoGroup group;
    group.setNfixRow(false);
    group.setNfixRow(true); // it cannot come back
    EXPECT_FALSE(group.hasNfixRow());
    EXPECT_EQ(group.nfixTL, nullptr);
    group.retranslate();
    EXPECT_EQ(group.title(), QStringLiteral("Plot info"));
    EXPECT_EQ(group.plotSpanTL->text(), QStringLiteral("PlotSpan"));
    EXPECT_EQ(group.plotInfoGroupLayout->itemAtPosition(4, 0), nullptr);
    EXPECT_EQ(group.plotInfoGroupLayout->itemAtPosition(4, 1), nullptr);
    EXPECT_EQ(group.findChildren<QWidget*>().size(), 7) << "the autoscale box, three rows of label and field";

    // A wider room for the values lengthens the info group's text fields.
    infoGroup info;
    const int before = info.sizeHint().width();
    info.setSpacerWidth(info.spacerWidth() + 50);
    EXPECT_EQ(info.sizeHint().width(), before + 50);
}
