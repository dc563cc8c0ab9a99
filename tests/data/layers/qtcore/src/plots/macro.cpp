// A higher layer's header through a macro: only the compiler knows the path.
#define UP "../groups/group.h"
#include UP // refused (dependency list)
