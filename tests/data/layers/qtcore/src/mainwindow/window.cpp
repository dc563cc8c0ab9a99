#include "window.h"
#include "group.h"
#include "../../../sitemodels/gui/blend.h" // refused
