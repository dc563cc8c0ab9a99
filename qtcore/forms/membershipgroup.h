// The "Group membership" group of the controlled-, manipulated- and
// disturbance-variable property forms (membershipgroup.ui): the table of
// the display groups the variable belongs to, two rows (member, critical)
// by 31 groups, set up by FormKit::setUpGroupMembershipTable. The derived
// forms put check items into it. The table has no tips of its own; a form
// whose language change empties them does so itself.
#pragma once

#include "formgroup.h"
#include "formwidgets.h"
#include "ui_membershipgroup.h"

class membershipGroup : public FormKit::DesignedGroup<Ui::membershipGroup> {
    Q_OBJECT
public:
    explicit membershipGroup(QWidget* parent = nullptr);
};
