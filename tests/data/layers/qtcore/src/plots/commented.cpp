// A higher layer's header behind a comment.
#include /* the group */ "../groups/group.h" // refused (dependency list)
