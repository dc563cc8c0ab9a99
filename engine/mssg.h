// Message boxes ("MsgBox:") and the posting of run-time messages.
//
// A message is posted with a level about an object. The nearest box anchored
// at the object or one of its ancestors whose "MinLvl=" admits the level
// decides: it takes the message when its "MaxLvl=" admits the level too,
// else the message goes to the log file. A box keeps its last 10 lines.
#pragma once

#include "cnfg.h"
#include "node.h"

#include <QObject>

#include <string>

// Level bits: the low nibble is the level 1 to 4; ReplaceBit asks to replace
// an earlier line that begins with the same text. ActionBit marks a line
// that asks the operator to act: newer lines do not write over it while a
// line that asks for nothing can give way instead, until the poster says
// the condition is over (EndActionMsg) or posts the text again without the
// bit; only a box full of such lines gives up its oldest. Such a line is
// known by the whole text it was posted with: only that text replaces or
// ends it ("...: MV1" neither replaces nor ends "...: MV10").
namespace MsgLevel {
constexpr int ReplaceBit = 0x10;
constexpr int ActionBit = 0x100;
}

class Mssg : public QObject, public CnfgClass<Mssg, cell> {
    Q_OBJECT
public:
    static constexpr const char* Keyword = "MsgBox:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList(); // the system's "Mssgs"

    static constexpr int Lines = 10;
    static constexpr int LineSize = 256; // 255 characters and the end
    static constexpr int PrefixSize = 21; // time text in 20 and a blank

    Mssg();
    ~Mssg() override;
    int Calc(int flags) override;
    int Draw(int type) override;
    int Keywords() override;

    // Line of ring slot i (0 to 9) and its level; "" and 0 when empty.
    const char* Line(int i) const;
    int LineLevel(int i) const;

    // Puts a message into the box (the box was chosen by PostMsg): prefix and
    // text, at most 255 characters; returns the slot used. A new line goes
    // to slot Ix mod 10 and becomes the newest; lines that ask for action
    // in the oldest slots move one slot on, over the oldest line that asks
    // for nothing.
    int Put(int level, const char* prefix, const char* text);
    // The line posted with exactly this text (its identity, whatever was
    // appended to it or cut off) no longer asks for action; a line whose
    // text only begins with it is another's and keeps asking.
    void EndAction(const char* text);
    bool IsAction(int i) const { return i >= 0 && i < Lines && action[i]; }
    // Appends to the line of a slot, keeping it within 255 characters.
    void Append(int slot, const char* piece);

    int Ix = 0;              // lines posted so far; the next goes to slot Ix mod 10
    node* anchor = nullptr;  // the object the box serves
    int MaxLvl = 4;
    int MinLvl = 1;
    char lines[Lines][LineSize] = {};
    int levels[Lines] = {};
    bool action[Lines] = {}; // the line asks the operator to act
    std::string actionText[Lines]; // the text such a line was posted with

signals:
    // Emitted with 0 after each line posted into the box.
    void newMessage(int n);
};

// Posts text with a level (low nibble 1 to 4, MsgLevel::ReplaceBit,
// MsgLevel::ActionBit) about obj; a null obj posts nothing.
void PostMsg(int level, node* obj, const char* text);
// The condition a line asked the operator to act on is over: the lines
// that begin with text, in the box a message of that level about obj goes
// to, are ordinary lines again.
void EndActionMsg(int level, node* obj, const char* text);
// Append to the message just posted: a blank and the integer; a blank and
// the number with six significant digits; the text unchanged (null: nothing).
// Without a box they go to the log file.
void PostMsgInt(int n);
void PostMsgFloat(double x);
void PostMsgText(const char* text);
