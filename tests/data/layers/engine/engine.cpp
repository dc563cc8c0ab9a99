#include "engine.h"
#include "../qtcore/src/common/common.h" // refused
