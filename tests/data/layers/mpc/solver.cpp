#include "internal/work.h"
#include "../mpc/internal/work.h"
