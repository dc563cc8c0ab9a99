#include "engine.h"
#include "../qtcore/src/common/common.h" // refused
#include "../mpc/internal/work.h" // refused
