// The oil blend storage model: two storages, A and C, filled from the flow
// of B (split between them), the production of A into A and a third stream
// into C. For each storage it integrates the volume and the API gravity of
// the stored oil, and gives the difference of the two APIs. It offers the
// XY plot a tolerance box around an API set point and the diagonal through
// it (CurveX, CurveY).
//
// The model variant takes the volumes, their APIs and the API difference
// from the measurements of their variables in the pass that ends at the
// current step (not in the predictions); those five elements must be
// linked. The process twin does not, and draws no curves.
#pragma once

#include "sitemodl.h"
#include "vector.h"

class OilBlendTiBModl : public SiteModlOf<OilBlendTiBModl> {
public:
    static constexpr const char* ModlKeyword = "OilBlendTiBModl:";
    static constexpr const char* ProcKeyword = "OilBlendTiBProc:";

    enum Item {
        TindremBFlow = 1, TindremBAPI, TindremBToAFlow, TindremBToCFlow, TindremAProdFlow, TindremAProdAPI,
        BolvangToCFlow, BolvangToCAPI, TindremAStorage, TindremAStoreAPI, TindremCStorage, TindremCStoreAPI,
        DiffAPI, APISetPointb, APITolb, AStorageMax, CStorageMax, Count
    };

    OilBlendTiBModl();
    ~OilBlendTiBModl() override;

    // The base's phases; after initialisation the model variant checks that
    // the five elements it reads at the current step are linked.
    int Calc(int flags) override;

    // Curve 0: the tolerance box (five points, closed); any other: the
    // diagonal (two points). The vectors belong to the model.
    Vector* CurveX(int k) override;
    Vector* CurveY(int k) override;

    // "Kp" and "Ti"; anything else: 0 and not ok.
    double GetDouble(const QString& key, bool* ok) const override;

    double Kp = 10.0;
    double Ti = 15.0;
    // Set when a read element has no linked variable: the model variant
    // does not step until an initialisation finds them all linked.
    bool Refused = false;

protected:
    void ModelKeywords() override;
    void Subr(int phase) override;

private:
    void Step();
    void MixInto(int volume, int api, double h, double flow1, double api1, double flow2, double api2);
    void FillCurves();

    RealParam kpParam;
    RealParam tiParam;
    Vector boxX;
    Vector boxY;
    Vector diagonalX;
    Vector diagonalY;
};

using OilBlendTiBProc = SiteProc<OilBlendTiBModl>;
