/*
 * Passes the designed table to the shared set-up at construction.
 */
#include "membershipgroup.h"

membershipGroup::membershipGroup(QWidget* parent) : DesignedGroup(parent)
{
    FormKit::setUpGroupMembershipTable(groupTable);
}
