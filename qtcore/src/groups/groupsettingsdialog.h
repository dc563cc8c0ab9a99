// "Settings..." of a display group: its grid and axis flags, the y scaling
// of its plots (fixed limits, autoscale or span scale), the history length
// and the pen width of the measurement curves. OK stores them into the
// group; the main window then applies them to the forms on screen.
#pragma once

#include "groupsettingsdialogbase.h"

class GuiGroup;

class GroupSettingsDialog : public groupSettingsDialogBase {
    Q_OBJECT
public:
    // Loads the controls from the group, which must outlive the dialog.
    GroupSettingsDialog(GuiGroup* group, QWidget* parent = nullptr, const char* name = nullptr);

protected slots:
    // Stores the controls into the group and accepts.
    void slotOk() override;

private:
    GuiGroup* group;
};
