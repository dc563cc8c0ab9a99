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
