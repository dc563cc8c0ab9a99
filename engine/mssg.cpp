#include "mssg.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "parm.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {
// Posting state, valid from one PostMsg to the next: the box that took the
// last message (null: none, the appends go to the log file), its slot, and
// the level without the replace bit.
Mssg* postBox = nullptr;
int postSlot = 0;
int postLevel = 0;
} // namespace

// ---- Mssg ----

Mssg::Mssg()
{
    kind = Kind::MessageBox;
}

Mssg::~Mssg()
{
    if (postBox == this)
        postBox = nullptr;
}

node* Mssg::OwnerList()
{
    return CurSystemList(&Appl::mssgs);
}

int Mssg::Keywords()
{
    // The header takes the dump bits off the mode word; the lines are
    // written in the change-log header only.
    const int mode = CnfgMode;
    DefKeyword(this);
    cell::Keywords();
    ParmInt(ParmUse::WriteOnly, ParmAttr::Send, 0x0c, "Ix=", &Ix);
    ParmInt(ParmUse::ReadWrite, ParmAttr::Send, 0x8c, "MaxLvl=", &MaxLvl);
    ParmInt(ParmUse::ReadWrite, ParmAttr::Send, 0x8c, "MinLvl=", &MinLvl);
    ParmBits(ParmUse::ReadWrite, ParmAttr::State, 0x0f, "PlotGrp=", &PlotGrp, 31);
    Appl* root = CurSystem;
    ParmObj(ParmUse::ReadOnly, 0, 0x0f, "Appl=", &anchor, root ? root->appls : nullptr);
    ParmObj(ParmUse::ReadWrite, 0, 0x0f, "Obj=", &anchor, root);
    const int lineUse = (mode & Cnfg::KeywordDump) ? ParmUse::WriteOnly : ParmUse::ListOnly;
    static const char* const keys[Lines] = {"Msg0=", "Msg1=", "Msg2=", "Msg3=", "Msg4=",
                                            "Msg5=", "Msg6=", "Msg7=", "Msg8=", "Msg9="};
    for (int i = 0; i < Lines; ++i)
        ParmChars(lineUse, ParmAttr::Send, 0, keys[i], lines[i], LineSize);
    return 0;
}

int Mssg::Calc(int flags)
{
    if ((flags & CalcFlag::Init) && !anchor)
        anchor = CurRoot();
    if ((flags & CalcFlag::Reload) && anchor)
        PlotGrp &= ~1u;
    return 0;
}

int Mssg::Draw(int type)
{
    if (type == DrawType::RegisterMenus) {
        if (CurMainForm)
            CurMainForm->addMenuItem(0, Name(), MessageBoxDialogKind);
        return 0;
    }
    return cell::Draw(type);
}

const char* Mssg::Line(int i) const
{
    return i >= 0 && i < Lines ? lines[i] : "";
}

int Mssg::LineLevel(int i) const
{
    return i >= 0 && i < Lines ? levels[i] : 0;
}

int Mssg::Put(int level, const char* prefix, const char* text)
{
    int slot = Ix % Lines;
    if (slot < 0)
        slot += Lines; // a count received from a peer may be anything
    bool isNew = true;
    if (level & MsgLevel::ReplaceBit) {
        const size_t len = std::strlen(text);
        for (int k = 0; k < Lines; ++k) {
            // A line that asks for action is replaced by its own text only.
            if (action[k] ? actionText[k] == text
                          : std::strlen(lines[k]) > size_t(PrefixSize) &&
                                std::strncmp(lines[k] + PrefixSize, text, len) == 0) {
                slot = k;
                isNew = false;
                break;
            }
        }
    }
    if (isNew && action[slot]) {
        // The oldest lines ask for action: each moves one slot on, over
        // the oldest line that does not; the slot they leave takes the new
        // line, the newest.
        int free = 1;
        while (free < Lines && action[(slot + free) % Lines])
            ++free;
        if (free < Lines) {
            for (int p = free; p > 0; --p) {
                const int to = (slot + p) % Lines, from = (slot + p - 1) % Lines;
                std::memcpy(lines[to], lines[from], LineSize);
                levels[to] = levels[from];
                action[to] = action[from];
                actionText[to].swap(actionText[from]);
            }
        }
    }
    std::snprintf(lines[slot], LineSize, "%s%s", prefix, text);
    levels[slot] = level & 0xf;
    action[slot] = (level & MsgLevel::ActionBit) != 0;
    if (action[slot])
        actionText[slot] = text;
    else
        actionText[slot].clear();
    if (isNew) {
        if (Ix >= INT_MAX - 1)
            Ix = Lines + (Ix % Lines + 1) % Lines; // the same next slot, far from the limit
        else
            ++Ix;
    }
    return slot;
}

void Mssg::EndAction(const char* text)
{
    if (!text)
        return;
    for (int k = 0; k < Lines; ++k)
        if (action[k] && actionText[k] == text) {
            action[k] = false;
            actionText[k].clear();
        }
}

void Mssg::Append(int slot, const char* piece)
{
    if (slot < 0 || slot >= Lines || !piece)
        return;
    char* line = lines[slot];
    const size_t used = strnlen(line, LineSize - 1);
    std::snprintf(line + used, LineSize - used, "%s", piece);
}

// ---- Posting ----

namespace {
// The box a message of the level (without its bits) about obj goes to:
// the nearest box whose "MinLvl=" admits the level decides; it takes the
// message when its "MaxLvl=" admits it too. Null: the log file.
Mssg* BoxFor(int level, node* obj)
{
    Appl* root = CurSystem;
    Mssg* chosen = nullptr;
    int best = 100;
    if (root && root->mssgs) {
        for (node* c = root->mssgs->First(); c; c = c->Next()) {
            auto* box = dynamic_cast<Mssg*>(c);
            if (!box || !box->anchor)
                continue;
            const int d = obj->Distance(box->anchor);
            if (d == 0)
                continue;
            if (!(d < best || (d == best && !chosen)))
                continue;
            if (box->MinLvl > level)
                continue;
            best = d;
            chosen = box->MaxLvl >= level ? box : nullptr;
        }
    }
    return chosen;
}
} // namespace

void PostMsg(int level, node* obj, const char* text)
{
    postLevel = level & ~(MsgLevel::ReplaceBit | MsgLevel::ActionBit);
    postBox = nullptr;
    if (!obj)
        return;
    if (!text)
        text = "";
    Appl* root = CurSystem;
    Mssg* chosen = BoxFor(postLevel, obj);

    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%20s ", root ? root->TimeText(1) : "");
    if (chosen) {
        postSlot = chosen->Put(level, prefix, text);
        postBox = chosen;
        emit chosen->newMessage(0);
    } else {
        LogPrintf("\n%s%s: %s", prefix, obj->Name(), text);
        LogMessageLine();
    }
}

void EndActionMsg(int level, node* obj, const char* text)
{
    if (!obj)
        return;
    if (Mssg* box = BoxFor(level & ~(MsgLevel::ReplaceBit | MsgLevel::ActionBit), obj))
        box->EndAction(text);
}

namespace {
void AppendPiece(const char* piece)
{
    if (postBox) {
        if (postBox->MaxLvl >= postLevel)
            postBox->Append(postSlot, piece);
    } else {
        LogAppend(piece);
    }
}
} // namespace

void PostMsgInt(int n)
{
    char piece[32];
    std::snprintf(piece, sizeof piece, " %d", n);
    AppendPiece(piece);
}

void PostMsgFloat(double x)
{
    char piece[40];
    std::snprintf(piece, sizeof piece, " %g", x);
    AppendPiece(piece);
}

void PostMsgText(const char* text)
{
    if (text)
        AppendPiece(text);
}
