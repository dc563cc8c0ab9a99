#include "statedialog.h"

#include "korvangui.h"

#include <QRadioButton>

StateDialog::StateDialog(int state, int userLevel, QWidget* parent, const char* name)
    : stateDialogBase(parent, name, true), userLevel(userLevel)
{
    QRadioButton* const buttons[4] = {stateOff, stateTrack, stateAdv, stateActive};
    if (state >= 0 && state <= 3)
        buttons[state]->setChecked(true);
    if (userLevel == KorvanGui::Operator) {
        stateOff->hide();
        stateAdv->hide();
    }
    languageChange();
}

void StateDialog::languageChange()
{
    stateDialogBase::languageChange();
    // The base's constructor runs its own version; this one also runs on
    // a language change, so that the Operator's labels stay.
    if (userLevel == KorvanGui::Operator) {
        stateTrack->setText(tr("Off"));
        stateActive->setText(tr("On"));
    }
}

int StateDialog::state() const
{
    const QRadioButton* const buttons[4] = {stateOff, stateTrack, stateAdv, stateActive};
    for (int i = 0; i < 4; ++i)
        if (buttons[i]->isChecked())
            return i;
    return 0;
}
