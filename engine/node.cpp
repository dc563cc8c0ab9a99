#include "node.h"

#include "logfile.h"

#include <cstring>

node::node(const char* text)
{
    name.Set(text);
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
    Keywords();
    for (node* c = first; c; c = c->next)
        c->KeywordsTree();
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
    if (!first) {
        first = child;
        return;
    }
    node* last = first;
    while (last->next)
        last = last->next;
    last->next = child;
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
    return other;
}

void node::Untie()
{
    if (!parent)
        return;
    node** link = &parent->first;
    while (*link && *link != this)
        link = &(*link)->next;
    if (!*link) {
        LogPrintf("ERROR untie for %s", Name());
        return;
    }
    *link = next;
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
constexpr size_t PathBufSize = 100;
char PathBuf[PathBufSize];

// Appends "/" and text at *len; false (and nothing written) when it does not fit.
bool AppendSegment(size_t* len, const char* text)
{
    size_t add = 1 + std::strlen(text);
    if (*len + add >= PathBufSize)
        return false;
    PathBuf[*len] = '/';
    std::memcpy(PathBuf + *len + 1, text, add);
    *len += add;
    return true;
}
} // namespace

const char* node::Path(const node* root) const
{
    if (this == root) {
        PathBuf[0] = 0;
        return PathBuf;
    }
    if (!parent) {
        std::strcpy(PathBuf, "~");
        return PathBuf;
    }
    // Collect the chain from just below the root (or the top) down to this node.
    const node* chain[64];
    int depth = 0;
    for (const node* p = this; p && p != root && p->parent; p = p->parent) {
        if (depth == 64)
            break;
        chain[depth++] = p;
    }
    size_t len = 0;
    PathBuf[0] = 0;
    for (int i = depth - 1; i >= 0; --i) {
        const node* p = chain[i];
        const char* seg = p->name.IsSet() ? p->name.Get() : "?";
        if (!AppendSegment(&len, seg)) {
            LogWrite("** ERROR cCurIds to small **\n");
            break;
        }
    }
    return PathBuf;
}

node* node::Child(const char* text)
{
    if (!text)
        return nullptr;
    if (std::strcmp(text, "~") == 0)
        return this;
    for (node* c = first; c; c = c->next)
        if (c->name.IsSet() && std::strcmp(c->name.Get(), text) == 0)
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
    char seg[256];
    while (at && *path) {
        const char* slash = std::strchr(path, '/');
        size_t len = slash ? size_t(slash - path) : std::strlen(path);
        if (len >= sizeof seg)
            return nullptr;
        std::memcpy(seg, path, len);
        seg[len] = 0;
        at = at->Child(seg);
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

void DoNothing() {}

int StubReturnZero()
{
    return 0;
}

void InitNullWord(void** word)
{
    *word = nullptr;
}

int dobj::Draw(int type)
{
    // Plot-group collection needs the system root; it is done there.
    return node::Draw(type);
}

void dobj::DrawLink() {}
