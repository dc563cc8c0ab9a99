// What the OPC variable links share (the passes, the suffix rules, the
// listing lines, the read of a measurement), their registration, and the
// links whose passes are still to come.
#include "vopclinks.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "parm.h"
#include "vopcproc.h"
#include "xvr.h"

#include <cstdio>
#include <cstring>

namespace {
// Compares the characters, not the pointers, so a suffix equal in content to VopcNotUsed counts
// too; suffix must not be null.
bool NotUsed(const char* suffix) { return std::strcmp(suffix, VopcNotUsed) == 0; }

std::string NumberText(double v)
{
    // %g keeps six significant digits, so 1234567 comes out as 1.23457e+06. That is enough for a
    // log line, but the text must not be used to carry a value back.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
} // namespace

// The bits are added to those kind already holds; a plain assignment would drop what was set
// earlier in the construction.
VopcLink::VopcLink(KindWord kindBits) { kind |= kindBits; }

// The passes run in a fixed order, connect, read, write, and each has its own flag: a call with
// Init and ReadInputs together connects first and reads in the same call. The answer is 0 in every
// case, so it tells the caller nothing about a pass.
int VopcLink::Calc(int flags)
{
    // The cast gives null when the parent is not a VopcProc, and then no pass runs. The helpers
    // below use proc_ and xvr without a check of their own, so they may be called only once this
    // test has passed.
    proc_ = dynamic_cast<VopcProc*>(Parent());
    // Binding (Pvr::Calc) is the connection's first round; every pass here
    // needs the variable it found.
    if (!proc_ || !xvr)
        return 0;
    if (flags & CalcFlag::Init)
        ConnectPass();
    if (flags & CalcFlag::ReadInputs)
        ReadPass();
    if (flags & CalcFlag::WriteOutputs)
        WritePass();
    return 0;
}

int VopcLink::Site() const { return proc_->GetSite(); }

// A connection without an application answers false here and in UnderPrbs.
bool VopcLink::UnderMpc() const { return proc_->Application && proc_->Application->IsKind(ApplKind::Mpc); }

bool VopcLink::UnderPrbs() const { return proc_->Application && proc_->Application->IsKind(ApplKind::Prbs); }

void VopcLink::ConnectLine(const char* kind)
{
    VopcProc::Report(std::string("\nConnecting ") + kind + ":  " + Name() + "\n");
}

// The link's own name stands in when the base tag is not configured: a link named P1 builds its
// item names from P1, but from P1X when the base tag names P1X.
std::string VopcLink::BaseFrom(const VopcTag& baseTag)
{
    return baseTag.IsConfigured() ? std::string(baseTag.name) : std::string(Name());
}

// The base is settled before the identity check because the check needs it. It is returned
// whatever CheckIdentity finds, so a mismatch does not stop the caller from adding items.
std::string VopcLink::ConnectBase(const char* kind, const VopcTag& baseTag, std::string& idTag, const char* idSuffix)
{
    ConnectLine(kind);
    const std::string base = BaseFrom(baseTag);
    proc_->CheckIdentity(idTag, base, idSuffix);
    return base;
}

// The label is reported before the add, so that it stands ahead of anything the add itself
// reports. True means that the tag's Add succeeded.
bool VopcLink::AddAlways(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int write,
                         int optional)
{
    MakeTagName(base.c_str(), tag, suffix);
    VopcProc::Report(label);
    return tag.Add(write, optional) != 0;
}

// The suffix alone decides: with VopcNotUsed the tag is left untouched, even if the configuration
// names it. Use AddOptional where a configured name must win.
bool VopcLink::AddBySuffix(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int write,
                           int optional)
{
    if (NotUsed(suffix))
        return false;
    return AddAlways(tag, base, suffix, label, write, optional);
}

// The item is skipped only when both hold: no configured name and a suffix of VopcNotUsed. A
// configured tag is therefore added at a site that has no suffix for it, and the unused suffix is
// then still passed on to MakeTagName.
bool VopcLink::AddOptional(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int write,
                           int optional)
{
    if (!tag.IsConfigured() && NotUsed(suffix))
        return false;
    return AddAlways(tag, base, suffix, label, write, optional);
}

// As in AddBySuffix the suffix alone decides, but skipping is reported. The item is always added
// for reading (write is 0).
bool VopcLink::AddNotValid(VopcTag& tag, const std::string& base, const char* suffix, const char* label, int optional)
{
    if (NotUsed(suffix)) {
        VopcProc::Report("  NOTE: NotValidTag is not used at this site\n");
        // With connected at 0, NotValidStatus hands the measurement's status back unchanged.
        tag.connected = 0;
        return false;
    }
    return AddAlways(tag, base, suffix, label, 0, optional);
}

// Takes the result of the add, and speaks only at VINTERBERG; at other sites a missing validation
// item passes without a note.
void VopcLink::NoteMissingValidation(bool added, const char* what) const
{
    if (!added && Site() == VINTERBERG)
        VopcProc::Report(std::string("  NOTE: ") + what + " without validation, always GOOD in KORVAN\n");
}

void VopcLink::NameFromText(VopcTag& tag, std::string& text, const std::string& fallback)
{
    // The fallback is stored in the caller's own string, so the field later shows the name really
    // used, and a second call with another fallback keeps the first.
    if (text.empty())
        text = fallback;
    // A name too long for the tag is refused with a log line; the add then
    // reports it.
    if (!tag.SetName(text.c_str()))
        MakeTagName(text.c_str(), tag, "");
}

// Can only lower a status to 0, never raise one. Without a connected item, or when its update
// fails, the status stays as it was.
int VopcLink::NotValidStatus(VopcTag& notValid, int status, bool goodAboveHalf)
{
    if (!notValid.connected || !notValid.Update())
        return status;
    const double v = notValid.value;
    // The sense differs by site. At VINTERBERG with goodAboveHalf, 1 keeps the status while 0.5
    // and 0 clear it; without goodAboveHalf only 0 clears it. Elsewhere it is the reverse: 0 keeps
    // the status, any other value clears it, and goodAboveHalf has no effect.
    if (Site() == VINTERBERG)
        return (goodAboveHalf ? !(v > 0.5) : v == 0.0) ? 0 : status;
    return v != 0.0 ? 0 : status;
}

// At step 10 this is the sample of step 9.
smpl VopcLink::PreviousMeas() const { return xvr->Meas(CurN() - 1); }

// The value is stored as passed: Scale and Offset are not applied here.
void VopcLink::StoreSample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    xvr->StoreMeas(s);
}

// ReadFailureSaid is asked first, and while it answers true failedReads_ is not touched. Steps
// lost to the server thus do not count as failures of this item.
void VopcLink::StoreFailedRead()
{
    // While the server stays lost only its first step is logged; an item
    // that fails on its own, once per run of failed reads.
    if (!proc_->ReadFailureSaid() && failedReads_.Bad())
        LogPrintf("%s: Read failed, using last value with QUALITY== BAD%s\n", Name(),
                  failedReads_.PassedNote().c_str());
    // Status 0 marks the repeated value as bad: with 7.2 at step 5 and a failed read at step 6,
    // 7.2 is stored with status 0.
    StoreSample(PreviousMeas().value, 0);
}

// Only logs; the caller itself must hold the write back. The link has one withheld_ episode for
// all its items, so a second item withheld in the same run may go unlogged.
void VopcLink::SayWithheld(const char* what, const char* item, const std::string& detail)
{
    if (withheld_.Bad())
        LogPrintf("%d %s: %s, nothing written to %s until it is%s%s\n", CurN(), Name(), what, item,
                  detail.c_str(), withheld_.PassedNote().c_str());
}

// True only when this call's update succeeded with good quality. On false the caller decides what
// to use instead: the last good value kept here serves the log line, and heldReads changes only
// its wording. An item that is unconnected or added for writing gives false without a log line.
bool VopcLink::StationItemGood(VopcTag& tag, const char* what, const VopcTag* writtenBack, int heldReads)
{
    if (!tag.connected || tag.isWrite)
        return false;
    // Keyed by the tag's address, so each tag has its own last good value and its own log episode.
    // The tag must stay at the same address between calls.
    StationItem& item = stationItems_[&tag];
    const bool read = tag.Update();
    if (read && tag.good == 1) {
        item.hasGood = true;
        item.lastGood = tag.value;
        item.lastGoodText = tag.text;
        return true;
    }
    // Two kinds: a read that gave a value that is not good, and none.
    if (item.log.Bad(read ? 0 : 1)) {
        // Stands when no good read has come yet. Otherwise the last good text or value is named,
        // followed by "is held for up to 3 reads" for heldReads 3, or "is kept" for 0.
        std::string kept = "nothing is taken from it until it is";
        if (item.hasGood) {
            kept = tag.isString ? "its last good text \"" + item.lastGoodText + "\""
                                : "its last good value " + NumberText(item.lastGood);
            kept += heldReads > 0 ? " is held for up to " + std::to_string(heldReads) + " reads" : " is kept";
        }
        // writtenBack may be null; it is named only when it is connected as a write item, since
        // otherwise nothing would have been written to it anyway.
        std::string back;
        if (writtenBack && writtenBack->connected && writtenBack->isWrite)
            back = std::string(", nothing written to ") + writtenBack->name + " meanwhile";
        LogPrintf("%d %s: %s %s not read GOOD, %s%s%s\n", CurN(), Name(), what, tag.name, kept.c_str(),
                  back.c_str(), item.log.PassedNote().c_str());
    }
    return false;
}

// ---------------------------------------------------------------------------
// Registration

namespace {
void ParmScaling(node& owner, double& scale, double& offset)
{
    owner.ParmDouble(ParmUse::ReadWrite, 0, 0, "Scale=", &scale);
    owner.ParmDouble(ParmUse::ReadWrite, 0, 0, "Offset=", &offset);
}

// For names held as plain strings; ParmTagName serves the fields that are a VopcTag. NameFromText
// can move such a string into a tag.
void ParmItemText(node& owner, const char* key, std::string& text)
{
    owner.ParmString(ParmUse::ReadWrite, 0, 0, key, &text);
}
} // namespace

// Each link class with a Keywords method below has its call here; a new class needs both.
void RegisterVopcLinks()
{
    VopcMvr::Register();
    VopcCvr::Register();
    VopcDvr::Register();
    VopcEvr::Register();
    VopcChangeEvr::Register();
    VopcAsyncEvr::Register();
    VopcTvr::Register();
    VopcTimeTvr::Register();
    VopcTextTvr::Register();
    VopcSampleTvr::Register();
    VopcSvr::Register();
}

// ---------------------------------------------------------------------------
// Keywords of every link: the header, the Pvr keywords, the items in their
// order, the scaling last.

VopcCvr::VopcCvr() : CnfgClass(0x815) {}

int VopcCvr::Keywords()
{
    DefKeyword(this);
    // The call must be qualified: a bare Keywords() would call this same method again without end.
    Pvr::Keywords();
    ParmTagName(*this, "CvrTag=", CvrTag);
    ParmTagName(*this, "MeasTag=", MeasTag);
    // IdTag is a string and not a tag because CheckIdentity takes it as one, through ConnectBase.
    ParmItemText(*this, "IdTag=", IdTag);
    ParmTagName(*this, "SpTag=", SpTag);
    ParmTagName(*this, "CvLowTag=", CvLowTag);
    ParmTagName(*this, "CvHighTag=", CvHighTag);
    ParmTagName(*this, "CvSetpointTag=", CvSetpointTag);
    ParmTagName(*this, "NotValidTag=", NotValidTag);
    ParmTagName(*this, "CvSwitchTag=", CvSwitchTag);
    ParmTagName(*this, "CvActiveTag=", CvActiveTag);
    ParmTagName(*this, "LoTag=", LoTag);
    ParmTagName(*this, "HiTag=", HiTag);
    ParmScaling(*this, Scale, Offset);
    return 0;
}

VopcTvr::VopcTvr() : CnfgClass(0x115) {}

int VopcTvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmTagName(*this, "TvrTag=", TvrTag);
    ParmTagName(*this, "MeasTag=", MeasTag);
    ParmTagName(*this, "NotValidTag=", NotValidTag);
    ParmScaling(*this, Scale, Offset);
    return 0;
}

VopcTimeTvr::VopcTimeTvr() : CnfgClass(0x115) {}

// The measurement is kept as a name only, while NotValidTag is a full tag. There is no Scale or
// Offset here, unlike in VopcTvr.
int VopcTimeTvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmItemText(*this, "MeasTag=", MeasName);
    ParmTagName(*this, "NotValidTag=", NotValidTag);
    return 0;
}

// Marked as a string item at construction, so the flag is already set when the tag is first added
// or read.
VopcTextTvr::VopcTextTvr() : CnfgClass(0x115) { MeasTag.isString = 1; }

// "MeasTag=" fills MeasName, not the MeasTag field, which does not get its name here.
int VopcTextTvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmItemText(*this, "MeasTag=", MeasName);
    ParmItemText(*this, "CompareText=", CompareText);
    return 0;
}

VopcSvr::VopcSvr() : CnfgClass(0x4015) {}

// Every item is taken as text, and several keys differ from their fields: "NotValidTag=" fills
// NotValidName and "ModelTag=" fills ModelName.
int VopcSvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmItemText(*this, "BaseName=", BaseName);
    ParmItemText(*this, "MeasTag=", MeasName);
    ParmItemText(*this, "NotValidTag=", NotValidName);
    ParmItemText(*this, "IdTag=", IdTag);
    ParmItemText(*this, "ModelTag=", ModelName);
    ParmItemText(*this, "ModelValidTag=", ModelValidName);
    return 0;
}

VopcMvr::VopcMvr() : CnfgClass(0x415) {}

int VopcMvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmTagName(*this, "MvrTag=", MvrTag);
    ParmTagName(*this, "MeasTag=", MeasTag);
    ParmTagName(*this, "PVTag=", PVTag);
    ParmItemText(*this, "IdTag=", IdTag);
    ParmTagName(*this, "NotValidTag=", NotValidTag);
    ParmTagName(*this, "SpCalcTag=", SpCalcTag);
    ParmTagName(*this, "HiTag=", HiTag);
    ParmTagName(*this, "LoTag=", LoTag);
    ParmTagName(*this, "IvTag=", IvTag);
    ParmTagName(*this, "MvLowTag=", MvLowTag);
    ParmTagName(*this, "MvHighTag=", MvHighTag);
    ParmTagName(*this, "MvIvTag=", MvIvTag);
    ParmTagName(*this, "MaxUpTag=", MaxUpTag);
    ParmTagName(*this, "MaxDownTag=", MaxDownTag);
    ParmTagName(*this, "AutoTag=", AutoTag);
    ParmTagName(*this, "WhiTag=", WhiTag);
    ParmTagName(*this, "WloTag=", WloTag);
    ParmTagName(*this, "CompTag=", CompTag);
    ParmTagName(*this, "CaraTag=", CaraTag);
    ParmTagName(*this, "TrakTag=", TrakTag);
    ParmTagName(*this, "ToCompTag=", ToCompTag);
    ParmTagName(*this, "ToLocalTag=", ToLocalTag);
    ParmTagName(*this, "MvActiveTag=", MvActiveTag);
    ParmScaling(*this, Scale, Offset);
    return 0;
}

VopcDvr::VopcDvr() : CnfgClass(0x1015) {}

int VopcDvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmTagName(*this, "DvrTag=", DvrTag);
    ParmTagName(*this, "MeasTag=", MeasTag);
    ParmItemText(*this, "IdTag=", IdTag);
    ParmTagName(*this, "NotValidTag=", NotValidTag);
    ParmTagName(*this, "DvSwitchTag=", DvSwitchTag);
    ParmScaling(*this, Scale, Offset);
    return 0;
}

VopcEvr::VopcEvr() : CnfgClass(0x215) {}

// No scaling keywords, unlike the Mvr, Cvr, Dvr and Tvr links.
int VopcEvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmTagName(*this, "EvrTag=", EvrTag);
    ParmTagName(*this, "MeasTag=", MeasTag);
    ParmItemText(*this, "IdTag=", IdTag);
    ParmTagName(*this, "NotValidTag=", NotValidTag);
    return 0;
}

VopcChangeEvr::VopcChangeEvr() : CnfgClass(0x215) {}

// Unlike VopcEvr, this link takes its base from a text of its own, "BaseName=", and holds its item
// names as strings.
int VopcChangeEvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmItemText(*this, "BaseName=", BaseName);
    ParmItemText(*this, "IdTag=", IdTag);
    ParmItemText(*this, "MeasTag=", MeasName);
    ParmItemText(*this, "NotValidTag=", NotValidName);
    ParmItemText(*this, "PPSTag=", PPSName);
    return 0;
}

VopcAsyncEvr::VopcAsyncEvr() : CnfgClass(0x215) {}

int VopcAsyncEvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmItemText(*this, "MeasTag=", MeasName);
    return 0;
}

VopcSampleTvr::VopcSampleTvr() : CnfgClass(0x2015) {}

// Both items are names only, with no validity item and no scaling.
int VopcSampleTvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmItemText(*this, "MeasTag=", MeasName);
    ParmItemText(*this, "SampleTimeTag=", SampleTimeName);
    return 0;
}
