// The two-way variable link (VopcSvr): the measurement in, with the count
// of bad reads; the model value out, with its model-valid flag.
#include "globals.h"
#include "logfile.h"
#include "svr.h"
#include "vopclinks.h"
#include "vopcproc.h"

#include <climits>

namespace {

struct SvrSuffixes {
    const char* meas;
    const char* notValid;
    const char* id;
    const char* modelValid;
};

const SvrSuffixes& SvrSuffixesFor(int site)
{
    static const SvrSuffixes vinterberg{".PV", ".TVGOOD", ".KORVANID", ".EVGOOD"};
    static const SvrSuffixes other{"", VopcNotUsed, "", VopcNotUsed};
    return site == VINTERBERG ? vinterberg : other;
}

// A model item's name with everything from its last "." replaced by the
// suffix (the suffix appended when there is none).
std::string FromModelName(const std::string& model, const char* suffix)
{
    const size_t dot = model.rfind('.');
    return (dot == std::string::npos ? model : model.substr(0, dot)) + suffix;
}

bool Unused(const std::string& name, const char* suffix)
{
    return name.empty() && std::string(suffix) == VopcNotUsed;
}

} // namespace

void VopcSvr::ConnectPass()
{
    const SvrSuffixes& sfx = SvrSuffixesFor(Site());
    ConnectLine("Svr");
    if (BaseName.empty())
        BaseName = Name();
    NameFromText(MeasTag, MeasName, BaseName + sfx.meas);
    VopcProc::Report(" MeasTag ");
    MeasTag.Add(0, 0);

    // A configured not-valid item is connected at every site.
    if (Unused(NotValidName, sfx.notValid)) {
        VopcProc::Report("  NOTE: NotValidTag is not used at this site\n");
        NotValidTag.connected = 0;
    } else {
        NameFromText(NotValidTag, NotValidName, BaseName + sfx.notValid);
        VopcProc::Report(" NotValidTag ");
        NoteMissingValidation(NotValidTag.Add(0, 1) != 0, "Tvr part of Svr");
    }

    if (ModelName.empty()) {
        VopcProc::Report(" ModelTag not configured - will not be connected \n");
        return;
    }
    if (Site() == VINTERBERG) {
        if (IdTag.empty())
            IdTag = FromModelName(ModelName, sfx.id);
        Proc().CheckIdentity(IdTag, BaseName, sfx.id);
    }
    NameFromText(ModelTag, ModelName, ModelName);
    VopcProc::Report(" ModelTag ");
    ModelTag.Add(1, 0);
    if (Unused(ModelValidName, sfx.modelValid)) {
        ModelValidTag.connected = 0;
        return;
    }
    NameFromText(ModelValidTag, ModelValidName, FromModelName(ModelName, sfx.modelValid));
    VopcProc::Report(" ModelValidTag ");
    ModelValidTag.Add(1, 0);
}

void VopcSvr::ReadPass()
{
    auto* svr = dynamic_cast<Svr*>(xvr);
    auto countBad = [svr](bool good) {
        if (svr)
            svr->BadCount = good ? 0 : (svr->BadCount < INT_MAX ? svr->BadCount + 1 : INT_MAX);
    };
    if (!MeasTag.Update()) {
        countBad(false);
        StoreFailedRead();
        return;
    }
    int b = MeasTag.good;
    // VINTERBERG repeats the last value while the quality is bad.
    const double value = Site() == VINTERBERG && b == 0 ? PreviousMeas().value : MeasTag.value;
    b = NotValidStatus(NotValidTag, b, true);
    countBad(b == 1);
    StoreSample(value, b);
}

void VopcSvr::WritePass()
{
    auto* svr = dynamic_cast<Svr*>(xvr);
    if (!svr)
        return;
    const smpl model = svr->ModelValue(CurN());
    // A bad model value is not written (the item keeps what it holds); the
    // model-valid item says so. Valid only for a value stored as plainly
    // good.
    if (model.status & 1) {
        ModelTag.Write(model.value);
    } else {
        ModelTag.Withhold();
        SayWithheld("model value not GOOD", ModelTag.name);
    }
    ModelValidTag.Write(model.status == 1 ? 1.0 : 0.0);
}
