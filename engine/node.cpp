#include "node.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "parm.h"

#include <cstring>
#include <string>

node::node(const char* text)
{
    name.Set(text);
    CnfgObjectMade();
}

const char* node::Name()
{
    return name.IsSet() ? name.Get() : "?";
}

node::~node()
{
    DeleteChildren();
    if (parent)
        Untie();
    CnfgObjectGone(this);
}

int node::Calc(int flags)
{
    for (node* c = first; c;) {
        node* n = c->next;
        c->Calc(flags);
        c = n;
    }
    return 0;
}

int node::Draw(int type)
{
    for (node* c = first; c; c = c->next)
        c->Draw(type);
    return 0;
}

int node::Doc(int level)
{
    for (node* c = first; c; c = c->next)
        c->Doc(level);
    return 0;
}

int node::Keywords()
{
    return 0;
}

int node::KeywordsTree()
{
    // Each object may change the mode word (a skipped header clears the
    // write bit); every child starts from the mode its parent was given.
    const int mode = CnfgMode;
    Keywords();
    for (node* c = first; c; c = c->next) {
        CnfgMode = mode;
        c->KeywordsTree();
    }
    return 0;
}

Vector* node::CurveX(int)
{
    return nullptr;
}

Vector* node::CurveY(int)
{
    return nullptr;
}

void node::Append(node* child)
{
    child->parent = this;
    child->next = nullptr;
    if (!first)
        first = child;
    else
        lastChild->next = child;
    lastChild = child;
}

node* node::AddChild(node* child)
{
    Append(child);
    return this;
}

node* node::InsertAfter(node* other)
{
    if (!parent)
        return nullptr;
    other->parent = parent;
    other->next = next;
    next = other;
    if (parent->lastChild == this)
        parent->lastChild = other;
    return other;
}

void node::Untie()
{
    if (!parent)
        return;
    node** link = &parent->first;
    node* before = nullptr;
    while (*link && *link != this) {
        before = *link;
        link = &(*link)->next;
    }
    if (!*link) {
        LogPrintf("ERROR untie for %s\n", Name());
        return;
    }
    *link = next;
    if (parent->lastChild == this)
        parent->lastChild = before;
    parent = nullptr;
    next = nullptr;
}

void node::DeleteChildren()
{
    while (first)
        delete first;
}

node* node::IsWithin(const node* ancestor)
{
    for (node* p = this; p; p = p->parent)
        if (p == ancestor)
            return p;
    return nullptr;
}

int node::Distance(const node* ancestor) const
{
    int d = 1;
    for (const node* p = this; p; p = p->parent, ++d)
        if (p == ancestor)
            return d;
    return 0;
}

bool node::IsKind(KindWord m) const
{
    KindWord k = kind;
    if ((m & Kind::AttrMask) & ~k)
        return false;
    if ((m & Kind::FamilyMask) && (m & Kind::FamilyMask) != (k & Kind::FamilyMask))
        return false;
    if ((m & Kind::SubKindMask) & ~k)
        return false;
    if ((m & Kind::IdentityMask) && (m & Kind::IdentityMask) != (k & Kind::IdentityMask))
        return false;
    return true;
}

bool node::IsAnyKind(KindWord m) const
{
    KindWord k = kind;
    if ((m & Kind::AttrMask) & ~k)
        return false;
    if ((m & Kind::FamilyMask) && (m & Kind::FamilyMask) != (k & Kind::FamilyMask))
        return false;
    // Of the sub-kind bits and attribute bits 28-31, one suffices.
    const KindWord any = m & (Kind::SubKindMask | 0xf0000000);
    if (any && !(any & k))
        return false;
    if ((m & Kind::IdentityMask) && (m & Kind::IdentityMask) != (k & Kind::IdentityMask))
        return false;
    return true;
}

namespace {
// The text of the last node::Path; it grows with the longest path asked for.
std::string PathBuf;

const char* SegmentName(const node* p)
{
    return p->name.IsSet() ? p->name.Get() : "?";
}

// Whether the first len characters of text are exactly the node's name.
bool NameIs(const node* p, const char* text, size_t len)
{
    const char* s = p->name.Get();
    return s && std::strncmp(s, text, len) == 0 && s[len] == 0;
}
} // namespace

const char* node::Path(const node* root) const
{
    PathBuf.clear();
    if (this == root)
        return PathBuf.c_str();
    if (!parent) {
        PathBuf = "~";
        return PathBuf.c_str();
    }
    // The path is "/" and the name of every node from this one up to, but
    // not including, the root (or the top of the tree when the root is not
    // an ancestor). Its length is measured first, then the text is filled in
    // from the end. The path is always whole: it is recorded in the change
    // log and sent to peers, and only the whole path finds the object again.
    size_t total = 0;
    for (const node* p = this; p != root && p->parent; p = p->parent)
        total += 1 + std::strlen(SegmentName(p));
    PathBuf.assign(total, '/');
    size_t end = total;
    for (const node* p = this; p != root && p->parent; p = p->parent) {
        const char* s = SegmentName(p);
        const size_t len = std::strlen(s);
        end -= len;
        PathBuf.replace(end, len, s, len);
        --end; // the "/" before the name is already there
    }
    return PathBuf.c_str();
}

node* node::Child(const char* text)
{
    if (!text)
        return nullptr;
    return ChildN(text, std::strlen(text));
}

node* node::ChildN(const char* text, size_t len)
{
    if (len == 1 && text[0] == '~')
        return this;
    for (node* c = first; c; c = c->next)
        if (NameIs(c, text, len))
            return c;
    return nullptr;
}

node* node::Find(const char* path)
{
    if (!path)
        return nullptr;
    if (*path == '/')
        ++path;
    node* at = this;
    while (at && *path) {
        const char* slash = std::strchr(path, '/');
        const size_t len = slash ? size_t(slash - path) : std::strlen(path);
        at = at->ChildN(path, len);
        path += len;
        if (*path == '/')
            ++path;
    }
    return at;
}

const char* NameOf(node* obj)
{
    return obj ? obj->Name() : "0";
}

dobj::~dobj()
{
    // An object that goes must not stay behind in the list of shown ones.
    if (Appl* root = CurSystem) {
        auto& list = root->drawList;
        for (size_t i = list.size(); i-- > 0;)
            if (list[i] == this)
                list.erase(list.begin() + long(i));
    }
}

bool dobj::CollectShown()
{
    Appl* root = CurSystem;
    if (!root)
        return false;
    const uint32_t shown = uint32_t(root->Xgroup);
    PlotGrp &= ~root->hiddenGroups;
    if (!(shown & 0x80000000u))
        PlotGrp &= ~0x80000000u;
    if (!(PlotGrp & shown))
        return false;
    DrawLink();
    return true;
}

int dobj::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups)
        CollectShown();
    return node::Draw(type);
}

void dobj::DrawLink()
{
    if (Appl* root = CurSystem)
        root->drawList.push_back(this);
}

int cell::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups && CollectShown())
        if (Appl* root = CurSystem)
            ++root->drawCount;
    return node::Draw(type);
}

int cell::Keywords()
{
    ParmCount(0);
    if ((kind & Kind::FromText) || (kind & Kind::FamilyMask) == Kind::StepElement) {
        ParmCstr(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0xcf, "Text1=", &Text1);
        ParmCstr(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0xcf, "Text2=", &Text2);
    } else {
        ParmCstr(ParmUse::ListOnly, 0, 0x0f, "Text1=", &Text1);
        ParmCstr(ParmUse::ListOnly, 0, 0x0f, "Text2=", &Text2);
    }
    ParmCount(1);
    return 0;
}
