#pragma once
// A header of this layer that reaches a higher one: the sources that
// include it are named.
#define GROUP_HEADER <qtcore/src/groups/group.h>
#include GROUP_HEADER
