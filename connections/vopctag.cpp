/*
 * Ties one named item to its slot in the main group of CurrentVopcProc and moves values through
 * that slot. A tag is named first, by SetName or by MakeTagName as a fallback; Add then claims the
 * name if it is a write item and obtains the index. Update, Write, WriteBool and Withhold have no
 * effect before an Add has succeeded. Update serves read items, the other three write items.
 */
#include "vopctag.h"

#include "connexit.h"
#include "globals.h"
#include "logfile.h"
#include "node.h"
#include "parm.h"
#include "vopcproc.h"

#include <climits>
#include <cstring>

std::map<std::string, const VopcTag*> WriteItemNames;

namespace {

// Placeholder for "no name yet"; a tag explicitly given this name also counts as unconfigured.
constexpr const char* Unconfigured = "DUMMY_TAG";

// Changes a to z only, so the result does not depend on the locale and other bytes compare as they
// stand.
std::string Upper(const char* text)
{
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

} // namespace

VopcTag::VopcTag() { std::strcpy(name, Unconfigured); }

VopcTag::~VopcTag()
{
    // The entry goes only if it still points to this tag; another tag's claim on the name must
    // survive.
    const auto held = WriteItemNames.find(writeName_);
    if (!writeName_.empty() && held != WriteItemNames.end() && held->second == this)
        WriteItemNames.erase(held);
}

bool VopcTag::SetName(const char* text)
{
    if (!text)
        text = "";
    // NameSize includes the terminating zero: 127 characters fit, 128 are refused. On refusal name
    // keeps its old text, and refusedName_ is what stops Add later.
    if (std::strlen(text) >= size_t(NameSize)) {
        LogPrintf("** OPC item name longer than %d characters not taken: %s **\n", NameSize - 1, text);
        refusedName_ = text;
        return false;
    }
    std::strcpy(name, text);
    refusedName_.clear();
    return true;
}

bool VopcTag::IsConfigured() const { return std::strcmp(name, Unconfigured) != 0; }

void MakeTagName(const char* prefix, VopcTag& tag, const char* suffix)
{
    // A configured name that was refused stays refused: the item is then
    // reported as not added rather than replaced by a derived one.
    if (tag.IsConfigured() || !tag.refusedName_.empty())
        return;
    // Prefix "K1" and suffix ".PV" give "K1.PV"; null parts count as empty. SetName applies the
    // length limit to the joined name.
    const std::string full = std::string(prefix ? prefix : "") + (suffix ? suffix : "");
    tag.SetName(full.c_str());
}

int VopcTag::Add(int write, int optional)
{
    VopcProc* proc = CurrentVopcProc;
    if (!proc) {
        LogPrintf("** OPC item %s added outside its connection, not connected **\n", name);
        return 0;
    }
    const bool endsProgram = proc->Site == VINTERBERG || proc->Site == VINTERBERG_IP21;
    if (!refusedName_.empty()) {
        // A derived name that did not fit: the item cannot be added.
        VopcProc::Report("\nERROR adding Item: " + refusedName_ + " (longer than 127 characters)\n");
        if (endsProgram && !optional) {
            proc->Disconnect();
            ConnectionsExit(0);
        }
        return 0;
    }
    if (write) {
        const std::string upper = Upper(name);
        const auto held = WriteItemNames.find(upper);
        // The same tag may be added again under its name; only a claim by another tag is refused.
        if (held != WriteItemNames.end() && held->second != this) {
            VopcProc::Report(std::string("ERROR: The OPCItem is already used as a 'write'-item: ") + name + "\n");
            LogPrintf("** %s: OPC item %s is already written by another link of the program, not written by this "
                      "one **\n",
                      proc->Name(), name);
            proc->RefusedWrites.push_back(name);
            // Here optional is not consulted, unlike for a refused name above.
            if (endsProgram) {
                proc->Disconnect();
                ConnectionsExit(0);
            }
            return 0;
        }
        // Claimed before AddItem runs, so the name stays held even if that call fails.
        WriteItemNames[upper] = this;
        writeName_ = upper;
    }
    isWrite = write ? 1 : 0;
    if (proc->AddItem(name, write, &index, optional))
        connected = 1;
    return connected;
}

bool VopcTag::Update()
{
    VopcProc* proc = CurrentVopcProc;
    if (!connected || isWrite || !proc)
        return false;
    int quality = 0;
    if (isString) {
        // Text items return before the bridging, and value is left alone.
        const bool taken = proc->GrpReadText(index, &text, &quality);
        good = quality;
        return taken;
    }
    double v = 0.0;
    if (!proc->GrpRead(index, &v, &quality))
        return false;
    value = v;
    good = quality;
    const bool bridged = proc->Site == VELMAR_CP || (proc->Site == SITENONE && proc->BadCountLimit > 0);
    if (!bridged)
        return true;
    // With a limit of 2 and a last good value of 5, the first two bad reads yield 5 with good 1;
    // the third passes its own value with good 0. A good read restarts the count. Until a first
    // good read, bad ones pass unchanged.
    if (good) {
        lastGood = value;
        hasLastGood = 1;
        badCount = 0;
    } else if (hasLastGood) {
        if (badCount < INT_MAX)
            ++badCount;
        // Said within the item's episode only if its first line was (an
        // item that keeps turning bad writes few lines), the end of the
        // bridge once.
        const bool say = proc->ReadEpisodes[size_t(index)].Said(CurN());
        if (badCount > proc->BadCountLimit) {
            if (say && badCount - 1 == proc->BadCountLimit)
                LogPrintf("%d: Bad quality detected for VopcTag: %s, BadCount>Limit, BadCount= %d\n", CurN(), name,
                          badCount);
        } else {
            if (say)
                LogPrintf("%d: Bad quality detected for VopcTag: %s, QUALITY FIXED GOOD, BadCount= %d, bad(read) "
                          "value= %g changed to (last good)= %g\n",
                          CurN(), name, badCount, value, lastGood);
            value = lastGood;
            good = 1;
        }
    }
    return true;
}

bool VopcTag::Write(double v)
{
    VopcProc* proc = CurrentVopcProc;
    if (!connected || !isWrite || !proc)
        return false;
    return proc->ServWrite(index, v);
}

bool VopcTag::WriteBool(int flag)
{
    VopcProc* proc = CurrentVopcProc;
    if (!connected || !isWrite || !proc)
        return false;
    return proc->ServWriteBool(index, flag);
}

void VopcTag::Withhold()
{
    VopcProc* proc = CurrentVopcProc;
    if (connected && isWrite && proc)
        proc->WithholdWrite(index);
}

void ParmTagName(node& owner, const char* key, VopcTag& tag)
{
    // Read through a string rather than into name, so that an overlong text reaches SetName whole.
    // An unchanged text is not set again.
    std::string text = tag.name;
    const int r = owner.ParmString(ParmUse::ReadWrite, 0, 0, key, &text);
    if (r == ParmGetKeyword && text != tag.name)
        tag.SetName(text.c_str());
}
