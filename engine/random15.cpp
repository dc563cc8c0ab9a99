/*
 * Creates the shared generator on first use, whatever the initialisation order elsewhere.
 */
#include "random15.h"

Random15& ProcessRandom()
{
    static Random15 generator;
    return generator;
}
