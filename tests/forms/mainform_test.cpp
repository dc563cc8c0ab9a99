// The main window base: only a status bar, caption and size.
#include "formtestkit.h"
#include "mainformbase.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

TEST(MainFormBase, HasAStatusBarAndNothingElseOfAMainWindow)
{
    mainFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_NE(form.findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(form.findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(form.menuWidget(), nullptr);
    EXPECT_TRUE(form.findChildren<QToolBar*>().isEmpty());
    EXPECT_EQ(form.centralWidget(), nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Korvan Qt demoversjon"));
    EXPECT_TRUE(form.toolTip().isEmpty());
    EXPECT_TRUE(form.whatsThis().isEmpty());
    EXPECT_EQ(form.size(), QSize(600, 457));
}

TEST(MainFormBase, ATallerMinimumSizeHintRaisesOnlyTheHeight)
{
    // A huge font makes the status bar, and so the window's minimum size
    // hint, taller than designed; the width stays as designed.
    ScopedFontSize hugeFont(600);
    mainFormBase form(nullptr, nullptr, Qt::WindowFlags());
    const QSize hint = form.minimumSizeHint();
    ASSERT_LT(hint.width(), 600);
    ASSERT_GT(hint.height(), 457);
    EXPECT_EQ(form.size(), QSize(600, hint.height()));
}
