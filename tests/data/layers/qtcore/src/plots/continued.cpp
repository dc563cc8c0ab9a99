// A higher layer's header on a continued line.
#include \
    "../groups/group.h" // refused (dependency list)
