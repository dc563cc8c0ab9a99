// One stream of the gas-oil rundown network: a product draw, a line between
// units, a tank outlet or a blend component.
//
// A stream holds a line-up value (1 lined up, 0 not) and fourteen
// quantities in value cells: the flow, twelve qualities and the gas-oil
// ratio, numbered by StreamIndex as every network block numbers them. The
// owner binds the cells to elements of its data array or to another
// stream's cells (ShareProps); until then the stream uses cells of its own.
// Cells are never released by the stream: an own cell is a member, and the
// model that owns every block owns every cell a block is bound to.
//
// In the network's update cycle the stream keeps three sets of its values:
// A, the set of the last save (or init, or PREUPDT); B, the A before it;
// C, the values the network computed from measurements (MEASMOD). UPDT
// moves the live cells from A toward C through a first-order filter, or
// takes C directly during the start-up window and a global
// re-initialisation.
#pragma once

#include "siteblocks.h"

#include <QString>

#include <memory>
#include <string>

// The quantities of a stream.
struct StreamIndex {
    enum : unsigned {
        Flow,      // [m3/h]
        Aromatics, // [vol%]
        Sulphur,   // [ppm]
        FlashPnt,  // [C]
        Density,   // [g/l]
        CloudPnt,  // [C]
        Rec95,     // temperatures [C] at which 95 .. 50 % has distilled
        Rec90,
        Rec85,
        Rec80,
        Rec50,
        IBP,     // initial boiling point [C]
        KV40,    // viscosity at 40 degrees
        GOratio, // gas-oil ratio to the actual flow
        Count
    };
};

class GasOilStream : public SiteBlock {
public:
    GasOilStream();
    ~GasOilStream() override;

    // One phase word of the network model (SubrPhase bits).
    void Calc(int phase) override;
    // "<name>->FlowUpdate=", "FlowUpdateTau=", "PropUpdate=",
    // "PropUpdateTau=", "DelayedPropUpdate=" (settings), then "LineUp=" (the
    // live line-up cell) and the saved values of set A "Flow=", "GOratio=",
    // "Rec95=" ... "Aromatics=", which travel in saved state and over the
    // link only.
    void DeclareKeywords(node* owner) override;

    // The saved flow A[0] with 2 decimals.
    QString InfoText() const override;
    // The stream's name, then its line-up and saved values, one per line.
    QString ReportText() const override;
    // "FlowUpdateTau", "PropUpdateTau", "LineUp" (live) and the saved values
    // by their descriptor keys ("Flow", "Rec95", "CloudPnt", ...).
    double GetDouble(const QString& key, bool* ok) const override;
    // "FlowUpdate", "PropUpdate", "DelayedPropUpdate".
    int GetInt(const QString& key, bool* ok) const override;

    // ---- Cells. Binding null gives the stream its own cell back.
    void BindCell(unsigned i, double* cell);
    void BindLineUp(double* cell);
    double* Cell(unsigned i) const { return i < StreamIndex::Count ? cells[i] : nullptr; }
    double* LineUpCell() const { return lineUp; }

    double LineUp() const { return *lineUp; }
    void SetLineUp(double value) { *lineUp = value; }
    // LineUp x Flow, from the live cells.
    double ActFlow() const;
    // The live value of quantity i; 0 for an index above 13.
    double Value(unsigned i) const;
    // Adds dx to the live cell of quantity i (nothing for an index above
    // 13); returns i.
    unsigned AddTo(unsigned i, double dx);
    // Line-up, flow and the thirteen properties of from into this stream's
    // cells.
    void CopyAll(const GasOilStream& from);
    // The thirteen properties (indices 1 to 13) only.
    void CopyProps(const GasOilStream& from);
    // This stream's thirteen property cells become other's cells, for good;
    // line-up and flow stay this stream's.
    void ShareProps(GasOilStream& other);

    // The evaporated fraction 0..1 at temperature T [C], piecewise linear
    // through (Rec50, 0.50) ... (Rec95, 0.95) of the live cells, extended
    // beyond the ends by the end segments. A segment whose two recovery
    // temperatures are equal (or not numbers) has no slope: the result of
    // the call before is given again.
    double EvapAtTemp(double T) const;
    // The temperature [C] at which the fraction x has evaporated, on the
    // same segments, not limited.
    double TempAtEvap(double x) const;
    // 1 when Rec95 > Rec90 > Rec85 > Rec80 > Rec50 > 0; otherwise a log line
    // and 0.
    int CheckCurve() const;
    // Name, description, switches and live values to the log.
    void DebugPrint() const;

    // ---- Set by the owner.
    std::string description = "NoDesc";
    int FlowCntr = 0; // 1: the flow is controlled (read by the splitters)
    // Per-property update switches, used while PropUpdate is not 1.
    int DensUpdate = 0;
    int SulphUpdate = 0;
    int FlashUpdate = 0;
    int IbpUpdate = 0;
    int AromUpdate = 0;

    // ---- Settings.
    int FlowUpdate = 0;           // 1: correct the flow on UPDT
    int PropUpdate = 0;           // 1: correct every property on UPDT
    double FlowUpdateTau = 30.0;  // [min]
    double PropUpdateTau = 30.0;  // [min]
    int DelayedPropUpdate = 0;    // 1: properties corrected against B, not A

    // ---- Saved sets, by StreamIndex.
    double A[StreamIndex::Count]; // the set of the last save (Model[N])
    double B[StreamIndex::Count]; // the set of the save before (Model[N-1])
    double C[StreamIndex::Count]; // the measured-model set

protected:
    bool Bound() const override { return true; }
    void Reinit(int phase) override;
    void RestoreState() override;
    void StepState() override;
    void SaveState() override;

private:
    void SaveValues(int phase);
    void UpdateFromMeasured();
    // Negative flows (and flows that are not numbers) cut to 0, times the
    // line-up value.
    void CutFlow();

    double ownLineUp = 1.0;
    double own[StreamIndex::Count];
    double* lineUp = &ownLineUp;
    double* cells[StreamIndex::Count];
    mutable double lastEvap = 0.0;

    IntParam flowUpdateParam;
    RealParam flowTauParam;
    IntParam propUpdateParam;
    RealParam propTauParam;
    IntParam delayedParam;
    RealParam lineUpParam;
    std::unique_ptr<RealParam> valueParams[StreamIndex::Count];
};
