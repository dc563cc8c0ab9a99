#include "globals.h"

#include "appl.h"

Appl* CurSystem = nullptr;
node* CurAppl = nullptr;
node* CurModl = nullptr;

int CurN()
{
    return CurSystem ? CurSystem->N : 0;
}

node* CurRoot()
{
    return CurSystem;
}

int CurLogOn()
{
    return CurSystem ? CurSystem->LogOn : 0x88;
}
