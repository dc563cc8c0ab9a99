// The lab-sample link (VopcSampleTvr): values and sample times arrive by
// data changes of the asynchronous group and are taken over in the read
// pass, each sample once.
#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "sampletvr.h"
#include "vopclinks.h"
#include "vopcproc.h"
#include "vopcsite.h"

#include <algorithm>
#include <cmath>

namespace {

// The sites whose servers deliver a lab sample: with its age from the
// item's time stamp, or (BREKKVIK) with a sample-time item of its own.
bool SampleWithAge(int site) { return site == VINTERBERG_IP21 || site == OPCSIMUL || site == SITENONE; }

} // namespace

void VopcSampleTvr::ConnectPass()
{
    const int site = Site();
    smpl empty;
    empty.Set(0.0, 0);
    xvr->Meas.putt(empty);
    valueAdded_ = Proc().AddAsyncSampleItem(MeasName.c_str(), &ValueHandle);
    Sample = dynamic_cast<SampleTvr*>(xvr);
    if (Sample) {
        if (site == BREKKVIK)
            timeAdded_ = Proc().AddAsyncSampleItem(SampleTimeName.c_str(), &TimeHandle);
    } else if (xvr->IsKind(XvrKind::Tvr)) {
        LogPrintf("%s: VopcSampleTvr connected to Tvr, no sampletime info\n", Name());
    }
    if (site == VINTERBERG)
        LogPrintf("INFO: Validation tag is missing from VopcSampleTvrs!\n");
    // Only these sites deliver samples; elsewhere the variable would stay at
    // the bad 0 above without a word.
    if (site != BREKKVIK && !SampleWithAge(site))
        LogPrintf("NOTE: VopcSampleTvr: %s has no read rule at site %s: it stores no samples\n", Name(),
                  VopcSiteText(site));
}

void VopcSampleTvr::ReadPass()
{
    const int site = Site();
    bool valueNew = false, timeNew = false;
    NewData = 0;
    if (SampleWithAge(site)) {
        if (valueAdded_ && Proc().TakeAsyncSample(ValueHandle, &Value, &Age, &Quality)) {
            NewData = 1;
            valueNew = timeNew = true;
        }
    } else if (site == BREKKVIK) {
        valueNew = valueAdded_ && Proc().TakeAsyncValue(ValueHandle, &Value, &Quality);
        int timeGood = 0;
        timeNew = timeAdded_ && Proc().TakeAsyncAge(TimeHandle, &Age, &timeGood);
        NewData = valueNew || timeNew ? 1 : 0;
    }
    if (!NewData)
        return;
    smpl s;
    s.Set(Value, Quality ? 1 : 0);
    if (!Sample) {
        xvr->Meas.putt(s);
        return;
    }
    const int n = CurN();
    // The step the sample was taken at; an age from a clock ahead of ours
    // counts as now.
    const int taken = n - std::max(Age, 0);
    const bool sameTime = !timeNew || (Sample->SampleTime >= taken - 1 && Sample->SampleTime <= taken + 1);
    const bool sameValue = !valueNew || std::fabs(Sample->Meas.Now().value - Value) <= 1e-4;
    if (sameTime && sameValue)
        return;
    if (timeNew && Sample->SampleTime > taken && !FirstUpdate) {
        LogPrintf("%d - %s: %s - more recent datapoint exists, update rejected\n", n,
                  CurSystem ? CurSystem->TimeText(2) : "", Name());
        return;
    }
    FirstUpdate = 0;
    Sample->Meas.putt(s);
    Sample->LinkReceived = 1;
    Sample->RecievedTime = n;
    if (timeNew)
        Sample->SampleTime = taken;
}
