// The oil blend storage model: one step of the process twin from the
// initial values, negative flows, storages too small to count, the curves
// of the XY plot, the parameter set, and the model variant, which takes
// its storages from the measurements and refuses to run without them.
#include "oilblendtib.h"

#include "cnfg.h"
#include "parm.h"
#include "sitefixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using O = OilBlendTiBModl;

// A storage of V m3 at API a, filled for h hours with the flows q1 at API
// a1 and q2 at API a2: volumes add, and so do the volumes over API + 131.5
// (the specific gravity per volume).
struct Storage {
    double volume, api;
};
Storage Fill(Storage s, double h, double q1, double a1, double q2, double a2)
{
    const double v = s.volume + h * (q1 + q2);
    if (v < 10)
        return s;
    return {v, v / (h * q1 / (a1 + 131.5) + h * q2 / (a2 + 131.5) + s.volume / (s.api + 131.5)) - 131.5};
}

const char* const Measured[] = {"DiffAPI", "TindremAStoreAPI", "TindremCStoreAPI", "TindremAStorage",
                                "TindremCStorage"};

std::vector<double> Values(Vector* v)
{
    std::vector<double> out;
    for (int i = 0; v && i < v->Size(); ++i)
        out.push_back((*v)[i]);
    return out;
}

} // namespace

using OilBlend = SiteSystem;

TEST_F(OilBlend, AProcessStepFillsBothStorages)
{
    auto* p = StartProc<O>("DmmyAppl: a\nOilBlendTiBProc: tindrem\n");
    ASSERT_NE(p, nullptr);
    h.Step();
    const double* s = p->State;
    const Storage a = Fill({500, 47.97}, 1 / 60.0, 416, 44, 250, 55);
    const Storage c = Fill({500, 48.78}, 1 / 60.0, 250, 55, 833, 47);
    EXPECT_DOUBLE_EQ(s[O::TindremBToCFlow], 250);
    EXPECT_NEAR(s[O::TindremAStorage], 511.1, 1e-9);
    EXPECT_NEAR(s[O::TindremCStorage], 518.05, 1e-9);
    EXPECT_NEAR(s[O::TindremAStoreAPI], a.api, 1e-12);
    EXPECT_NEAR(s[O::TindremCStoreAPI], c.api, 1e-12);
    EXPECT_NEAR(s[O::TindremAStoreAPI], 47.97008, 5e-6);
    EXPECT_NEAR(s[O::TindremCStoreAPI], 48.78018, 5e-6);
    EXPECT_NEAR(s[O::DiffAPI], -0.8101, 5e-5);
    EXPECT_NEAR(s[O::DiffAPI], a.api - c.api, 1e-12);
    // The process twin draws no curves.
    EXPECT_EQ(Values(p->CurveX(0)), std::vector<double>(5, 0.0));
}

TEST_F(OilBlend, NegativeFlowsAreZeroAndSmallStoragesStay)
{
    auto* p = StartProc<O>("DmmyAppl: a\nOilBlendTiBProc: tindrem\n");
    ASSERT_NE(p, nullptr);
    double* s = p->State;
    s[O::TindremBToAFlow] = -20;
    s[O::TindremAProdFlow] = -1;
    h.Step();
    EXPECT_EQ(s[O::TindremBToAFlow], 0.0);
    EXPECT_EQ(s[O::TindremAProdFlow], 0.0);
    EXPECT_EQ(s[O::TindremBToCFlow], 500.0) << "all of B goes to C";
    EXPECT_EQ(s[O::TindremAStorage], 500.0);
    EXPECT_EQ(s[O::TindremAStoreAPI], 47.97);
    EXPECT_NEAR(s[O::TindremCStorage], 500 + (500 + 833) / 60.0, 1e-9);

    // Empty storages and inflows below 600 m3/h at a minute: never 10 m3.
    s[O::TindremAStorage] = s[O::TindremCStorage] = 0;
    s[O::TindremAStoreAPI] = 40;
    s[O::TindremCStoreAPI] = 41;
    s[O::TindremBFlow] = 300;
    s[O::TindremBToAFlow] = 100;
    s[O::TindremAProdFlow] = 400;
    s[O::BolvangToCFlow] = 250;
    h.Step(5);
    EXPECT_EQ(s[O::TindremAStorage], 0.0);
    EXPECT_EQ(s[O::TindremCStorage], 0.0);
    EXPECT_EQ(s[O::TindremAStoreAPI], 40.0);
    EXPECT_EQ(s[O::DiffAPI], -1.0);
}

TEST_F(OilBlend, TheModelDrawsTheToleranceBoxAndTheDiagonal)
{
    Start("DmmyAppl: a\nNhist= 20\nTvr: APISetPointb\n"
          "OilBlendTiBModl: tindrem\nKp= 2.5\nSubrXvr: APISetPointb\n");
    auto* m = Modl<O>();
    ASSERT_NE(m, nullptr);
    // Set point 48, tolerance 0.5: the closed square from 47.5 to 48.5.
    EXPECT_EQ(Values(m->CurveX(0)), (std::vector<double>{47.5, 48.5, 48.5, 47.5, 47.5}));
    EXPECT_EQ(Values(m->CurveY(0)), (std::vector<double>{47.5, 47.5, 48.5, 48.5, 47.5}));
    EXPECT_EQ(Values(m->CurveX(1)), (std::vector<double>{47.5, 48.5}));
    EXPECT_EQ(Values(m->CurveY(7)), (std::vector<double>{47.5, 48.5}));
    EXPECT_EQ(m->CurveX(0), m->CurveX(0)) << "the model's own vectors";

    // The parameter set.
    EXPECT_EQ(m->Title(), "Tindrem blend model");
    EXPECT_EQ(m->FindBlock("Tindrem blend model"), static_cast<ParamSet*>(m));
    EXPECT_EQ(m->FindBlock("Kp"), nullptr);
    bool ok = false;
    EXPECT_EQ(m->GetDouble("Ti", &ok), 15.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m->GetDouble("Kp", &ok), 2.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m->GetDouble("kp", &ok), 0.0);
    EXPECT_FALSE(ok);
    const QList<ModelParam*> params = m->Params();
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params[0]->name, "Kp");
    EXPECT_EQ(params[0]->label, "Forsterkning");
    EXPECT_EQ(params[1]->name, "Ti");
    EXPECT_EQ(params[1]->label, "Tid");
    EXPECT_EQ(params[1]->kind, ModelParam::RealKind);
    // A change through the descriptors is a member update of the model.
    Root()->LogOn = 0x44;
    m->LogReal("Ti", 20);
    EXPECT_EQ(m->Ti, 20.0);
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, Root());
    EXPECT_NE(dump.str().find("Kp=  2.5\n"), std::string::npos);
    EXPECT_NE(dump.str().find("Ti=  20\n"), std::string::npos);
}

TEST_F(OilBlend, TheModelRefusesToRunWithoutItsMeasuredStorages)
{
    Start("DmmyAppl: a\nNhist= 20\nTvr: DiffAPI\nTvr: TindremAStorage\n"
          "OilBlendTiBModl: tindrem\nSubrXvr: DiffAPI\nSubrXvr: TindremAStorage\n");
    auto* m = Modl<O>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->Refused);
    const std::string text =
        "** Model tindrem: no linked variable for TindremAStoreAPI, TindremCStoreAPI, TindremCStorage, the model does "
        "not run **";
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")), std::vector<std::string>{text});
    EXPECT_NE(h.Log().find(": " + text + "\n"), std::string::npos) << h.Log();
    // The linked elements take their trends; nothing is computed.
    HistoryPass(m);
    PredictionPass(m, 3);
    EXPECT_EQ(m->State[O::TindremCStorage], 500.0);
    EXPECT_EQ(m->State[O::TindremCStoreAPI], 48.78);
}

TEST_F(OilBlend, TheModelStepsFromTheMeasuredStorages)
{
    std::string text = "DmmyAppl: a\nNhist= 20\nTvr: APISetPointb\n";
    std::string links = "OilBlendTiBModl: tindrem\nSubrXvr: APISetPointb\n";
    // The storages are what the controller predicts: controlled variables,
    // which the model reads only through their measurements.
    for (const char* name : Measured) {
        text += std::string("Cvr: ") + name + "\n";
        links += std::string("SubrXvr: ") + name + "\n";
    }
    Start(text + links);
    auto* m = Modl<O>();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->Refused);
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")), std::vector<std::string>{});
    for (int k = N() - 1; k <= N(); ++k) {
        SetMeas("TindremAStorage", 600, k);
        SetMeas("TindremAStoreAPI", 46, k);
        SetMeas("TindremCStoreAPI", 49, k);
        SetMeas("APISetPointb", 50, k);
    }
    // A bad measurement is not taken: the model keeps its own value.
    smpl bad;
    bad.Set(900, 0);
    Var("TindremCStorage")->Meas.put(N(), bad);
    HistoryPass(m);
    const Storage a = Fill({600, 46}, 1 / 60.0, 416, 44, 250, 55);
    const Storage c = Fill({500, 49}, 1 / 60.0, 250, 55, 833, 47);
    EXPECT_NEAR(m->State[O::TindremAStorage], a.volume, 1e-9);
    EXPECT_NEAR(m->State[O::TindremAStoreAPI], a.api, 1e-12);
    EXPECT_NEAR(m->State[O::TindremCStorage], c.volume, 1e-9);
    EXPECT_NEAR(m->State[O::TindremCStoreAPI], c.api, 1e-12);
    EXPECT_NEAR(m->State[O::DiffAPI], a.api - c.api, 1e-12);
    // The curves follow the set point read at the step.
    EXPECT_EQ(Values(m->CurveX(1)), (std::vector<double>{49.5, 50.5}));

    // The predictions go on from the measured state: storage A fills for
    // three more steps.
    PredictionPass(m, 3);
    Storage ahead = a;
    for (int k = 0; k < 3; ++k)
        ahead = Fill(ahead, 1 / 60.0, 416, 44, 250, 55);
    EXPECT_NEAR(m->State[O::TindremAStorage], ahead.volume, 1e-9);
    EXPECT_NEAR(m->State[O::TindremAStoreAPI], ahead.api, 1e-12);
}
