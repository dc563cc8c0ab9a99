// A higher layer's header by #include_next.
#include_next "../groups/group.h" // refused (dependency list)
