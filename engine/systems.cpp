#include "systems.h"

SystemSlot* CurSlot = nullptr;
