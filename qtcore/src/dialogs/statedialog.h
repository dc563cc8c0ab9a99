// The dialog in which a user picks the desired state of an application
// (0 STOPPED "Off", 1 TRACKING, 2 ADVISORY, 3 ACTIVE). At the Operator level
// only two choices show: TRACKING labelled "Off" and ACTIVE labelled "On".
// Always modal; the caller runs it with FormHost::execModal (the engine
// steps on meanwhile) and applies state() when it ends accepted.
#pragma once

#include "statedialogbase.h"

class StateDialog : public stateDialogBase {
    Q_OBJECT
public:
    // Checks the button of state (none for a value outside 0..3).
    StateDialog(int state, int userLevel, QWidget* parent = nullptr, const char* name = nullptr);

    // The position of the first button that is on, shown or not; 0 when
    // none is.
    int state() const;

protected slots:
    void languageChange() override;

private:
    int userLevel;
};
