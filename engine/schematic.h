// Legacy schematic drawing objects. Of them only the probe that every system
// root carries as its last child remains; its drawing does nothing.
#pragma once

#include "node.h"

class Probe : public dobj {
public:
    Probe() = default;
    int Draw(int type) override;
};
