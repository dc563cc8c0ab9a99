// The state dialog base: four exclusive radio buttons with ids 0 to 3, OK
// without accelerator, Cancel on Alt+C.
#include "formtestkit.h"
#include "formwidgets.h"
#include "statedialogbase.h"

#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(StateDialogBase, RadioButtonsHaveIdsInCreationOrderAndExcludeEachOther)
{
    stateDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    QButtonGroup* group = dlg.stateGroup->group();
    EXPECT_TRUE(group->exclusive());
    // The list order is the expected id order, so id 2 must be stateAdv and id 3 stateActive. A
    // button added between two others shifts the ids after it and fails here.
    const QList<QRadioButton*> buttons{dlg.stateOff, dlg.stateTrack, dlg.stateAdv, dlg.stateActive};
    for (int id = 0; id < buttons.size(); ++id) {
        EXPECT_EQ(group->button(id), buttons[id]);
        EXPECT_EQ(buttons[id]->parentWidget(), dlg.stateGroup);
        EXPECT_FALSE(buttons[id]->isChecked());
    }
    EXPECT_EQ(group->buttons().size(), 4);
    // checkedId() is -1 while no button is checked, so the dialog starts without a preselected
    // state.
    EXPECT_EQ(group->checkedId(), -1);

    ShowActive(&dlg);
    QSignalSpy clicked(dlg.stateGroup, &FormKit::ButtonGroup::clicked);
    ClickIndicator(dlg.stateAdv);
    EXPECT_EQ(group->checkedId(), 2);
    ClickIndicator(dlg.stateActive);
    EXPECT_EQ(group->checkedId(), 3);
    EXPECT_FALSE(dlg.stateAdv->isChecked());
    // An assertion, since at(1) below would run past the end of the spy's list if a click went
    // missing. The list holds the ids in click order, 2 and then 3.
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 3);
}

TEST(StateDialogBase, CarriesTheDesignedTextsAndPlaces)
{
    stateDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Change state"));
    EXPECT_EQ(dlg.stateGroup->title(), QStringLiteral("Desired state"));
    EXPECT_EQ(dlg.stateOff->text(), QStringLiteral("Off"));
    EXPECT_EQ(dlg.stateTrack->text(), QStringLiteral("Tracking"));
    EXPECT_EQ(dlg.stateAdv->text(), QStringLiteral("Advisory"));
    EXPECT_EQ(dlg.stateActive->text(), QStringLiteral("Active"));
    EXPECT_EQ(dlg.buttonOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.buttonCancel->text(), QStringLiteral("&Cancel"));
    // A text with an ampersand gives a Qt button the matching Alt shortcut, so "&OK" alone would
    // answer to Alt+O. The empty shortcut shows that it is taken away again, while "&Cancel" keeps
    // its Alt+C.
    EXPECT_TRUE(dlg.buttonOk->shortcut().isEmpty());
    EXPECT_EQ(dlg.buttonCancel->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    EXPECT_TRUE(dlg.buttonOk->isDefault());
    EXPECT_TRUE(dlg.buttonOk->autoDefault());
    EXPECT_TRUE(dlg.buttonCancel->autoDefault());
    EXPECT_FALSE(dlg.buttonCancel->isDefault());
    EXPECT_FALSE(dlg.isSizeGripEnabled());
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }

    // Shown: the states one under the other in the group, from one left
    // edge; OK and Cancel side by side under the group; nothing at the
    // dialog's edge.
    ShowActive(&dlg);
    const QList<const QWidget*> states{dlg.stateOff, dlg.stateTrack, dlg.stateAdv, dlg.stateActive};
    QStringList misplaced = NotInAColumn(&dlg, states);
    misplaced << NotInARow(&dlg, {dlg.buttonOk, dlg.buttonCancel});
    const QRect group = PlaceOn(dlg.stateGroup, &dlg);
    for (const QWidget* button : states) {
        EXPECT_TRUE(group.contains(PlaceOn(button, &dlg))) << button->objectName().toStdString();
        // x() is relative to the parent, which is stateGroup for all four buttons, so equal values
        // mean one common left edge.
        EXPECT_EQ(button->x(), dlg.stateOff->x()) << button->objectName().toStdString();
    }
    // QRect::bottom() is the last pixel row inside the rectangle: a group from 10 with height 100
    // ends at 109, and the buttons must start at 110 or further down.
    for (const QWidget* button : {dlg.buttonOk, dlg.buttonCancel})
        EXPECT_LT(group.bottom(), button->y()) << button->objectName().toStdString();
    EXPECT_TRUE(misplaced.isEmpty()) << misplaced.join('\n').toStdString();
    EXPECT_EQ(AtTheEdge(&dlg), QStringList());
}

TEST(StateDialogBase, ReturnAcceptsEvenWithNoStateChosen)
{
    stateDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    // The radio button makes no use of Return, so the key passes up to the dialog, which clicks
    // its default button. Focus alone checks nothing, hence the -1 below.
    dlg.stateTrack->setFocus();
    QSignalSpy accepted(&dlg, &QDialog::accepted);
    QTest::keyClick(dlg.stateTrack, Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.stateGroup->group()->checkedId(), -1);

    // Accepting hid the dialog, so it is shown again before the mouse click. The spy goes on
    // counting, which makes this the second acceptance.
    ShowActive(&dlg);
    QTest::mouseClick(dlg.buttonOk, Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 2);
}

TEST(StateDialogBase, AltCRejectsAndAltODoesNothing)
{
    stateDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    // finished() comes for accepting and rejecting alike, so a count of 0 after Alt+O rules out
    // both. Its argument tells which of them Alt+C caused.
    QSignalSpy finished(&dlg, &QDialog::finished);
    PressAlt(&dlg, Qt::Key_O);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    PressAlt(&dlg, Qt::Key_C);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
}
