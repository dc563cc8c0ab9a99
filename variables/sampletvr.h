// Lab-sample variables ("SampleTvr:" in the "Xvrs" list of an application).
//
// A lab value reaches the engine late: it is received at one step (the
// received step) for a sample taken at an earlier step (the sample step).
// The measurement history holds the lab values; the fields below hold the
// two steps, the limits and settings of the lab validation (labupdt() of
// the calculation language) and the results of that validation, which the
// forms show. Values arrive from a plant connection's lab link or as a
// manual sample typed by an operator.
#pragma once

#include "tvr.h"

// Results of the lab validation (InfoCode) and the texts the forms show.
namespace SampleInfo {
constexpr int Accepted = 0;
constexpr int NoHistory = 1;
constexpr int Manual = 2;
constexpr int High = 3;
constexpr int Low = 4;
constexpr int Difference = 5;
constexpr int Variation = 6; // declared, never set
constexpr int BadSample = 7;
constexpr int BadModel = 8;
// "" for 0, "No history", "Manual", ...; "" for a code outside 0..8.
const char* Text(int code);
// Codes 0, 1, 2 and 8 are shown in normal colour, the others in red.
bool IsAlarm(int code);
} // namespace SampleInfo

class SampleTvr : public CnfgClass<SampleTvr, Tvr> {
public:
    static constexpr const char* Keyword = "SampleTvr:";

    // Kind word 0x702100: the Tvr bit stays, so tests for Tvr match too.
    SampleTvr();
    int Doc(int level) override;
    int Keywords() override;

    int GetSampleTime() const { return SampleTime; }
    int GetRecievedTime() const { return RecievedTime; }
    // RecievedTime equals the system step N.
    bool IsReceivedNow() const;
    double GetHighLimit() const { return HighLimit; }
    double GetLowLimit() const { return LowLimit; }
    double GetMaxDiff() const { return MaxDiff; }
    double GetRampTime() const { return RampTime; }
    double GetUpdateFrac() const { return UpdateFrac; }
    // Store the value here; with a TCP/IP link (master or remote display)
    // the update is also forwarded, without being applied again.
    void SetHighLimit(double v);
    void SetLowLimit(double v);
    void SetMaxDiff(double v);
    void SetRampTime(double v);
    void SetUpdateFrac(double v);
    int GetInfoCode() const { return InfoCode; }
    void SetInfoCode(int code) { InfoCode = code; }
    int GetManualStep() const { return ManualStep; }
    void SetHasModel(int flag) { HasModelFlag = flag ? 1 : 0; }
    bool HasModel() const { return HasModelFlag != 0; }
    double GetModelVal() const { return ModelVal; }
    void SetModelVal(double v) { ModelVal = v; }

    // A manual sample of value v taken age steps ago, entered at step N:
    // received at N + 1 (so the validation takes it at the next step),
    // taken at N - age, stored good into the measurement at N. One member
    // update "ManualSample= received sample value": recorded in the change
    // log, and sent to the master from a remote display (the master
    // applies it the same way).
    void SetManualSample(double v, int age);

    double HighLimit = 0.0;  // "HighLimit=": highest plausible lab value
    double LowLimit = 0.0;   // "LowLimit=": lowest plausible lab value
    double MaxDiff = 0.0;    // "MaxDiff=": largest accepted lab minus model difference
    double MaxSdev = 0.0;    // "MaxSdev=": kept for the lab data, not used
    double SdevTime = 0.0;   // "SdevTime=": kept for the lab data, not used
    double UpdateFrac = 1.0; // "UpdateFrac=": fraction of an accepted difference passed on
    double RampTime = 1.0;   // "RampTime=": evaluations an accepted correction is spread over
    int SampleTime = -1;     // step the current sample was taken; negative: unknown
    int RecievedTime = -1;   // step the current lab value was received
    unsigned char LinkReceived = 0; // set by the lab link when it delivers a value
    int InfoCode = SampleInfo::NoHistory; // result of the last validation
    int ManualStep = -1;     // received step of the last manual sample
    double ModelVal = 0.0;   // model value at the sample step
    int HasModelFlag = 0;    // "HasModel=": the validation has a model variable

private:
    // "ManualSample= received sample value": applied by member updates only.
    void ParmManualSample();
    void ApplyManualSample(int received, int sampled, double v);
    void SetLimit(double* field, const char* key, double v);
};
