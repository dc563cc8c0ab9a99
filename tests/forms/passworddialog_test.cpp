// The log-on dialog base and the free cell base of the main window.
#include "formtestkit.h"
#include "freecellbase.h"
#include "passworddialogbase.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Both the Return and the Alt+O test compare the whole captured list with this text, so a changed
// wording in slotOk() or a second message fails them.
const QString kSlotOkWarning = QStringLiteral("passwordDialogBase::slotOk(): Not implemented yet");

}  // namespace

TEST(PasswordDialogBase, CarriesTheDesignedTextsAndNoHelp)
{
    passwordDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Logon as "));  // the trailing blank stays
    EXPECT_EQ(dlg.logonLabel->text(), QStringLiteral("Password"));
    EXPECT_EQ(dlg.buttonOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.buttonCancel->text(), QStringLiteral("&Cancel"));
    // The casts give the list one element type; without them the mixed pointer types would not
    // deduce in a braced range.
    for (QWidget* w : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.logonLabel),
                       static_cast<QWidget*>(dlg.buttonOk), static_cast<QWidget*>(dlg.buttonCancel),
                       static_cast<QWidget*>(dlg.passwordLE)}) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(dlg.isSizeGripEnabled());
    EXPECT_FALSE(dlg.isModal());
    // With no layout nothing moves the widgets on a resize, which the geometry test below depends
    // on.
    EXPECT_EQ(dlg.layout(), nullptr);
    EXPECT_TRUE(dlg.buttonOk->isDefault());
    EXPECT_TRUE(dlg.buttonOk->autoDefault());
    EXPECT_FALSE(dlg.buttonCancel->isDefault());
    EXPECT_TRUE(dlg.buttonCancel->autoDefault());

    // The third constructor argument alone decides modality: the dialog above passed false and is
    // not modal.
    passwordDialogBase modal(nullptr, nullptr, true, Qt::WindowFlags());
    EXPECT_TRUE(modal.isModal());
}

TEST(PasswordDialogBase, WidgetsKeepTheirFixedGeometries)
{
    passwordDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    // The places are taken before the dialog is resized or shown, so they can serve as the
    // baseline for the loop below.
    const auto designed =
        DesignedPlaces(&dlg, QStringList{"logonLabel", "buttonOk", "buttonCancel", "passwordLE"});
    // An assertion, because with an empty result the loop below would pass without checking
    // anything.
    ASSERT_EQ(designed.size(), 4u);
    EXPECT_EQ(PlacementDrift(designed), QStringList());
    // Doubling the size would shift widgets that were anchored to the right or bottom edge or
    // managed by a layout. Only the top left corners are compared afterwards.
    dlg.resize(dlg.size() * 2);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    for (const auto& [w, rect] : designed)
        EXPECT_EQ(w->geometry().topLeft(), rect.topLeft()) << w->objectName().toStdString();
    EXPECT_EQ(dlg.passwordLE->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(dlg.passwordLE->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST(PasswordDialogBase, TypedTextIsHiddenAndReturnCallsSlotOkWithoutLoggingIt)
{
    passwordDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    EXPECT_EQ(dlg.passwordLE->echoMode(), QLineEdit::Password);
    dlg.passwordLE->setFocus();
    // The capture exists before the first key is typed, so the exact match further down also fails
    // if typing or accepting the password writes anything to the log.
    MessageCapture capture;
    QTest::keyClicks(dlg.passwordLE, QStringLiteral("s3cret"));
    EXPECT_EQ(dlg.passwordLE->text(), QStringLiteral("s3cret"));
    EXPECT_FALSE(dlg.passwordLE->displayText().contains(QStringLiteral("s3cret")));
    // The first typed letter alone must not show either, which catches a display that masks only
    // part of the text.
    EXPECT_FALSE(dlg.passwordLE->displayText().contains(QLatin1Char('s')));

    QSignalSpy finished(&dlg, &QDialog::finished);
    // QDialog turns Return in the line edit into a click on the default button, here buttonOk, and
    // that click leads to slotOk().
    QTest::keyClick(dlg.passwordLE, Qt::Key_Return);
    EXPECT_EQ(capture.all(), QStringList{kSlotOkWarning});
    EXPECT_EQ(finished.count(), 0);  // the default slot does not close the dialog
    EXPECT_TRUE(dlg.isVisible());
}

TEST(PasswordDialogBase, AltOCallsSlotOkAndCancelOrEscapeRejects)
{
    passwordDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    MessageCapture capture;
    PressAlt(&dlg, Qt::Key_O);
    EXPECT_EQ(capture.all(), QStringList{kSlotOkWarning});

    // Emptied so that the last check of this test covers only Escape and Cancel, neither of which
    // may reach slotOk().
    capture.clear();
    // One spy serves both ways out, so its count runs on: 1 after Escape, 2 after the Cancel
    // click.
    QSignalSpy rejected(&dlg, &QDialog::rejected);
    QTest::keyClick(dlg.passwordLE, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    // Rejected is 0, which is also the result of a fresh dialog, so the signal count above is the
    // stronger proof.
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));

    // Escape has hidden the dialog, so it must be shown again before the button can be clicked.
    ShowActive(&dlg);
    QTest::mouseClick(dlg.buttonCancel, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 2);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(capture.all().isEmpty());
}

TEST(PasswordDialogBase, TabGoesFromThePasswordToOkToCancel)
{
    passwordDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    dlg.passwordLE->setFocus();
    // Stops the test here if focus never arrived, since the keys below are sent to whatever widget
    // holds it.
    ASSERT_EQ(QApplication::focusWidget(), dlg.passwordLE);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.buttonOk);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg.buttonCancel);
}

TEST(FreeCellBase, ShowsFreeCellInASunkenPanelThatTakesAllRoom)
{
    freeCellBase cell(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(cell.windowTitle(), QStringLiteral("Free cell"));
    EXPECT_EQ(cell.textLabel1->text(), QStringLiteral("Free cell"));
    EXPECT_EQ(cell.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(cell.cellFrame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(cell.cellFrame->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(cell.textLabel1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(cell.textLabel1->frameShadow(), QFrame::Plain);
    for (QWidget* w : {static_cast<QWidget*>(&cell), static_cast<QWidget*>(cell.cellFrame),
                       static_cast<QWidget*>(cell.textLabel1)}) {
        EXPECT_TRUE(w->toolTip().isEmpty());
        EXPECT_TRUE(w->whatsThis().isEmpty());
    }
    // At every size the panel fills the cell but for a thin border, alike
    // on every side and at every size, and the text stands inside it, clear
    // of its edge.
    int border = -1;
    // The cell first shrinks and then grows past its first size, so a panel that follows in one
    // direction only is caught.
    for (const QSize size : {QSize(600, 483), QSize(150, 90), QSize(1200, 900)}) {
        SCOPED_TRACE(size.width());
        cell.resize(size);
        cell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
        // Applies any pending layout at once, so that the geometry read next belongs to the new
        // size.
        cell.layout()->activate();
        const QRect panel = cell.cellFrame->geometry();
        // Measured at the first size only, -1 meaning not yet taken; the later sizes must then
        // match that same width.
        if (border < 0)
            border = panel.left();
        // A panel flush with the cell would have a border of 0 and still pass the next check.
        EXPECT_GT(border, 0);
        // With a border of 2, for example, the 600 by 483 cell needs a panel at (2, 2) measuring
        // 596 by 479.
        EXPECT_EQ(panel, cell.rect().adjusted(border, border, -border, -border));
        EXPECT_EQ(AtTheEdge(cell.cellFrame), QStringList());
    }
}
