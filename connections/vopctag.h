// One item of the main group of an OPC connection (VopcProc): its name,
// how it was added, the value and quality of the last read, and the
// bridging of bad reads. The process-level items of the connection and the
// OPC variable links embed one per item they use.
//
// Every operation acts on CurrentVopcProc, the connection whose Calc runs.
#pragma once

#include <map>
#include <string>

class VopcProc;
class VopcTag;
class node;

// The upper-cased names of every item bound for writing by any tag of any
// connection of the process, each with the tag that writes it: one tag
// only may write an item. A tag gives its name back when it goes (its
// system was closed), so a system started again may write it.
extern std::map<std::string, const VopcTag*> WriteItemNames;

class VopcTag {
public:
    static constexpr int NameSize = 128; // 127 characters and the end

    VopcTag();
    ~VopcTag();
    VopcTag(const VopcTag&) = delete;
    VopcTag& operator=(const VopcTag&) = delete;

    // Sets the configured name. A name longer than 127 characters is
    // refused with a log line; the tag then cannot be added.
    bool SetName(const char* text);
    bool IsConfigured() const;

    // Adds the item to the main group of CurrentVopcProc as a read or write
    // item; returns connected. A write item whose name (in upper case) is
    // already written by another tag is refused: said on the listing and in
    // the log, and posted by the connection (at VINTERBERG and
    // VINTERBERG_IP21 the program ends). optional 1 lets a failed add at
    // those sites pass.
    int Add(int write, int optional);
    // Takes this step's group read into value, good (and text for a text
    // item); false when not connected, a write item, or nothing was read.
    // At VELMAR_CP, and at SITENONE with "BadCountLimit=" above 0, bad reads
    // after a good one are bridged with the last good value up to the limit.
    bool Update();
    // Hands a value or a flag to the connection's write table (at BREKKVIK
    // written at once); false unless connected as a write item or when the
    // value cannot be written.
    bool Write(double v);
    bool WriteBool(int flag);
    // Keeps the item out of the connection's group writes until it is
    // written again (nothing when not connected as a write item).
    void Withhold();

    char name[NameSize];
    int good = 0;
    unsigned char connected = 0;
    int index = -1;
    unsigned char isWrite = 0;
    double value = 0.0;
    unsigned char isString = 0;
    std::string text;
    int badCount = 0;
    double lastGood = 0.0;
    unsigned char hasLastGood = 0;

private:
    friend void MakeTagName(const char* prefix, VopcTag& tag, const char* suffix);
    std::string refusedName_; // a name that was too long, for the report
    std::string writeName_;   // the name it holds in WriteItemNames
};

// An unconfigured tag ("DUMMY_TAG") gets the name prefix + suffix; a
// configured one keeps its name.
void MakeTagName(const char* prefix, VopcTag& tag, const char* suffix);

// An item name keyword of a tag: read as a text of any length and handed
// to the tag, which refuses (with a log line) a name it cannot hold;
// written as the tag's name in double quotes.
void ParmTagName(node& owner, const char* key, VopcTag& tag);
