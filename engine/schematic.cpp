#include "schematic.h"

int Probe::Draw(int)
{
    return 0;
}
