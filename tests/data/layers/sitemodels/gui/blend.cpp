#include "blend.h"
#include "../../qtcore/src/groups/group.h"
#include "window.h" // refused
