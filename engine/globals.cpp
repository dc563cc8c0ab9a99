#include "globals.h"

namespace {
int curN = 0;
node* curRoot = nullptr;
} // namespace

int CurN()
{
    return curN;
}

node* CurRoot()
{
    return curRoot;
}

void SetCurN(int n)
{
    curN = n;
}

void SetCurRoot(node* root)
{
    curRoot = root;
}

node* CurAppl = nullptr;
node* CurModl = nullptr;

namespace {
int curLogOn = 0x88;
} // namespace

int CurLogOn()
{
    return curLogOn;
}

void SetCurLogOn(int level)
{
    curLogOn = level;
}
