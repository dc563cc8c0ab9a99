#include "reach.h" // refused (dependency list)
