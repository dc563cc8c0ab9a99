// The trend-variable links: the value of an item (VopcTvr), the age of an
// item's value (VopcTimeTvr) and the match of a text item (VopcTextTvr).
#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "vopcitems.h"
#include "vopclinks.h"
#include "vopcproc.h"

namespace {

const char* TvrMeasSuffix(int site, bool timeTvr)
{
    switch (site) {
    case FJELLHAV: return ".PV/SIG";
    case HALVUM:
    case VELMAR:
    case VELMAR_CP:
    case GRAVLEK:
    case VUR:
    case OPCSIMUL:
    case SITENONE: return "";
    case BREKKVIK: return ".Value";
    case VINTERBERG: return ".PV";
    case VINTERBERG_IP21: return timeTvr ? ".PV" : ".ProcessValue";
    default: return ".ProcessValue";
    }
}

const char* TvrNotValidSuffix(int site)
{
    switch (site) {
    case BREKKVIK: return ".NotValid";
    case VINTERBERG: return ".TVGOOD";
    default: return VopcNotUsed;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// VopcTvr

void VopcTvr::ConnectPass()
{
    ConnectLine("Tvr");
    const std::string base = BaseFrom(TvrTag);
    MakeTagName(base.c_str(), TvrTag, "");
    AddAlways(MeasTag, base, TvrMeasSuffix(Site(), false), " MeasTag ", 0);
    NoteMissingValidation(AddNotValid(NotValidTag, base, TvrNotValidSuffix(Site()), " NotValidTag ", 1), "Tvr");
}

void VopcTvr::ReadPass()
{
    if (!MeasTag.Update()) {
        StoreFailedRead();
        return;
    }
    int q = MeasTag.good;
    // VINTERBERG repeats the last value while the quality is bad.
    const double value = Site() == VINTERBERG && q == 0 ? PreviousMeas().value : Scale * MeasTag.value + Offset;
    q = NotValidStatus(NotValidTag, q, true);
    StoreSample(value, q);
}

// ---------------------------------------------------------------------------
// VopcTimeTvr

void VopcTimeTvr::ConnectPass()
{
    ConnectLine("TimeTvr");
    NameFromText(MeasTag, MeasName, std::string(Name()) + TvrMeasSuffix(Site(), true));
    VopcProc::Report(" MeasTag ");
    MeasTag.Add(0, 0);
    NoteMissingValidation(AddNotValid(NotValidTag, Name(), TvrNotValidSuffix(Site()), " NotValidTag ", 1), "Tvr");
}

void VopcTimeTvr::ReadPass()
{
    if (!MeasTag.Update()) {
        StoreFailedRead();
        return;
    }
    int ok = 0;
    const double stamp = Proc().ReadTimestamp(MeasTag.name, &ok);
    int steps = 0;
    if (!ok) {
        // Logged by the read: the sample of the step before again.
        const smpl last = PreviousMeas();
        StoreSample(last.value, last.status);
        return;
    }
    if (!VopcProc::StepsIn(VopcAgeSeconds(stamp, false), &steps)) {
        LogPrintf("%s: no age in steps without a step time, using last value with QUALITY== BAD\n", Name());
        StoreSample(PreviousMeas().value, 0);
        return;
    }
    StoreSample(steps, NotValidStatus(NotValidTag, MeasTag.good, true));
}

// ---------------------------------------------------------------------------
// VopcTextTvr

bool VopcTextTvr::Matches(const std::string& text, const std::string& compare)
{
    const size_t l = compare.size();
    if (text.size() > l)
        return text.compare(0, l, compare) == 0;
    if (text.size() == l)
        return text == compare;
    // Shorter: the compare text without its trailing blanks (one of blanks
    // only stays whole).
    const size_t end = compare.find_last_not_of(' ');
    return text == (end == std::string::npos ? compare : compare.substr(0, end + 1));
}

void VopcTextTvr::ConnectPass()
{
    ConnectLine("TextTvr");
    NameFromText(MeasTag, MeasName, Name());
    MeasTag.isString = 1;
    VopcProc::Report(" MeasTag ");
    MeasTag.Add(0, 0);
}

void VopcTextTvr::ReadPass()
{
    if (!MeasTag.Update()) {
        StoreFailedRead();
        return;
    }
    // The compare text as it stands now: one changed after connection
    // compares by its own length.
    StoreSample(Matches(MeasTag.text, CompareText) ? 1.0 : 0.0, MeasTag.good);
}
