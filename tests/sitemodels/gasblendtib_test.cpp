// The two-stream gas blend: the contents of every stream after
// initialisation (as measured through the process twin), the cross-over in
// either direction, the model variant in an application's passes, and the
// mixtures over a zero flow, which are reported and kept as bad samples.
#include "gasblendtib.h"

#include "sitefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using G = GasBlendTiBModl;

// TrendsAndLinks uses each name twice, so an output added here is both declared as a trend and
// linked.
const char* const Outputs[] = {"FC6117A", "FR6117BA", "FC6117C", "CAC3P", "CACO2", "CBC3P", "CBCO2", "CAExport",
                               "CBExport", "InjectionFlow", "InjectionC3P", "InjectionCO2", "ExportFlow",
                               "ExportC3P", "ExportCO2"};

// Puts the trend declarations of application a ahead of the object's header and its links, so each
// SubrXvr line names a trend that has already been declared. The header is the object's keyword
// line without its newline, which is added here.
std::string TrendsAndLinks(const char* header)
{
    std::string trends = "DmmyAppl: a\nNhist= 20\n";
    std::string links = std::string(header) + "\n";
    for (const char* o : Outputs) {
        trends += std::string("Tvr: ") + o + "\n";
        links += std::string("SubrXvr: ") + o + "\n";
    }
    return trends + links;
}

// The blend worked out by hand for streams 1 (4.2, 0.7, 30) and 2 (9, 4,
// 20), a cross-over B and injections 2 from train A and 8 from train B.
struct Blend {
    // A positive B carries stream 1 into train A, a negative B carries stream 2 into train B, and
    // the giving side keeps its own contents. With B = 2, train A holds 20 + 2 = 22 and its C3P is
    // (4.2 * 2 + 20 * 9) / 22 = 8.5636.
    explicit Blend(double B)
    {
        A = 20 + B;
        C = 30 - B;
        ratio = B > 0 ? 100 * B / A : 0;
        aC3P = B > 0 ? (4.2 * B + 20 * 9) / A : 9;
        aCO2 = B > 0 ? (0.7 * B + 20 * 4) / A : 4;
        // B is negative in this branch, so subtracting B * 9 adds the incoming amount.
        bC3P = B < 0 ? (4.2 * 30 - B * 9) / C : 4.2;
        bCO2 = B < 0 ? (0.7 * 30 - B * 4) / C : 0.7;
        injC3P = (2 * aC3P + 8 * bC3P) / 10;
        injCO2 = (2 * aCO2 + 8 * bCO2) / 10;
        // Export is what injection leaves of each train. Its total is 40 whatever B is, because
        // the cross-over only moves flow between the trains. With B = 2 both exports are 20,
        // giving (20 * 8.5636 + 20 * 4.2) / 40 = 6.3818.
        expC3P = ((A - 2) * aC3P + (C - 8) * bC3P) / (A - 2 + C - 8);
        expCO2 = ((A - 2) * aCO2 + (C - 8) * bCO2) / (A - 2 + C - 8);
    }
    double A, C, ratio, aC3P, aCO2, bC3P, bCO2, injC3P, injCO2, expC3P, expCO2;
};

} // namespace

using GasBlend = SiteSystem;

TEST_F(GasBlend, TheInitialBlendIsMeasuredThroughTheProcess)
{
    Start(TrendsAndLinks("GasBlendTiBProc: blend"));
    h.Step();
    const struct {
        const char* name;
        double value;
    } expected[] = {{"FC6117A", 22},         {"FR6117BA", 9.0909},   {"FC6117C", 28},        {"CAC3P", 8.5636},
                    {"CACO2", 3.7},          {"CBC3P", 4.2},         {"CBCO2", 0.7},         {"CAExport", 20},
                    {"CBExport", 20},        {"InjectionFlow", 10},  {"InjectionC3P", 5.0727}, {"InjectionCO2", 1.3},
                    {"ExportFlow", 40},      {"ExportC3P", 6.3818},  {"ExportCO2", 2.2}};
    // The table is rounded to four decimals, hence the tolerance of 5e-5; bit 0 of the status
    // marks a good sample.
    for (const auto& e : expected) {
        EXPECT_NEAR(Meas(e.name).value, e.value, 5e-5) << e.name;
        EXPECT_EQ(Meas(e.name).status & 1, 1) << e.name;
    }
    const Blend b(2);
    EXPECT_NEAR(Meas("CAC3P").value, b.aC3P, 1e-5);
    EXPECT_NEAR(Meas("ExportC3P").value, b.expC3P, 1e-5);
}

TEST_F(GasBlend, TheCrossOverMixesIntoEitherTrain)
{
    auto* p = StartProc<G>("DmmyAppl: a\nGasBlendTiBProc: blend\n");
    ASSERT_NE(p, nullptr);
    for (double B : {2.0, 0.0, -5.0, 12.5}) {
        SCOPED_TRACE(B);
        p->State[G::FC6117B] = B;
        h.Step();
        const Blend b(B);
        const double* s = p->State;
        EXPECT_DOUBLE_EQ(s[G::FC6117A], b.A);
        EXPECT_DOUBLE_EQ(s[G::FC6117C], b.C);
        EXPECT_NEAR(s[G::FR6117BA], b.ratio, 1e-12);
        EXPECT_NEAR(s[G::CAC3P], b.aC3P, 1e-12);
        EXPECT_NEAR(s[G::CACO2], b.aCO2, 1e-12);
        EXPECT_NEAR(s[G::CBC3P], b.bC3P, 1e-12);
        EXPECT_NEAR(s[G::CBCO2], b.bCO2, 1e-12);
        EXPECT_NEAR(s[G::InjectionC3P], b.injC3P, 1e-12);
        EXPECT_NEAR(s[G::InjectionCO2], b.injCO2, 1e-12);
        EXPECT_NEAR(s[G::ExportC3P], b.expC3P, 1e-12);
        EXPECT_NEAR(s[G::ExportCO2], b.expCO2, 1e-12);
    }
    // The Part's -5 example: train B carries (4.2 * 30 + 5 * 9) / 35.
    EXPECT_NEAR(Blend(-5).bC3P, 4.8857, 5e-5);
    EXPECT_EQ(Blend(-5).ratio, 0.0);
}

TEST_F(GasBlend, TheModelComputesInTheApplicationsPasses)
{
    // The cross-over as a trend the model reads at each step; the contents
    // as estimated variables it writes.
    Start("DmmyAppl: a\nNhist= 20\nTvr: FC6117B\nEvr: CBC3P\nEvr: InjectionC3P\n"
          "GasBlendTiBModl: blend\nSubrXvr: FC6117B\nSubrXvr: CBC3P\nSubrXvr: InjectionC3P\n");
    auto* m = Modl<G>();
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->State[G::InjectionC3P], Blend(2).injC3P, 1e-12) << "computed at initialisation";
    // The range covers the sample before the current step, the current one and both steps of the
    // prediction below, so both passes read -5 and no longer the initial 2.
    for (int k = N() - 1; k <= N() + 2; ++k)
        SetMeas("FC6117B", -5, k);
    HistoryPass(m);
    EXPECT_NEAR(Meas("CBC3P").value, Blend(-5).bC3P, 1e-12);
    EXPECT_NEAR(Meas("InjectionC3P").value, Blend(-5).injC3P, 1e-12);
    // The prediction restores the saved state and reads the trend again.
    m->State[G::CBC3P] = 0;
    PredictionPass(m, 2);
    EXPECT_NEAR(Meas("CBC3P", N() + 2).value, Blend(-5).bC3P, 1e-12);
}

TEST_F(GasBlend, AMixtureOverAZeroFlowIsReportedAndKeptAsBad)
{
    auto* p = StartProc<G>(TrendsAndLinks("GasBlendTiBProc: blend"));
    ASSERT_NE(p, nullptr);
    const Blend b(2);
    // One step with both injections flowing gives the good contents that must survive as the kept
    // values once the flow is gone.
    h.Step();

    // No injection: its contents would be 0 / 0.
    p->State[G::FC6125] = 0;
    p->State[G::FC6317] = 0;
    h.Step();
    EXPECT_TRUE(p->Bad[G::InjectionC3P]);
    EXPECT_TRUE(p->Bad[G::InjectionCO2]);
    EXPECT_FALSE(p->Bad[G::ExportC3P]);
    EXPECT_NEAR(p->State[G::InjectionC3P], b.injC3P, 1e-5); // the process link passes floats
    // The log line starts with the number of the step that first met the zero flow, so it has to
    // be built before the next steps move the clock on.
    const std::string line = std::to_string(N()) +
                             ": Model blend: InjectionC3P, InjectionCO2 not a number (zero flow), last value kept as bad\n";
    // The flow stays zero for two more steps, which would repeat the message if it were not
    // limited to the first.
    h.Step(2);
    const struct {
        const char* name;
        double last;
    } kept[] = {{"InjectionC3P", b.injC3P}, {"InjectionCO2", b.injCO2}};
    for (const auto& k : kept) {
        EXPECT_NEAR(Meas(k.name).value, k.last, 1e-5) << k.name;
        EXPECT_EQ(Meas(k.name).status & 1, 0) << k.name;
    }
    EXPECT_EQ(Meas("InjectionFlow").value, 0.0);
    EXPECT_EQ(Meas("InjectionFlow").status & 1, 1);
    EXPECT_EQ(Meas("ExportC3P").status & 1, 1);
    const std::string log = h.Log();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("not a number"), log.rfind("not a number")) << "said once";
    // The box shows the message without the step number in front and the newline at the end, so
    // the substring starts at "Model" and stops one character short.
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")).back(), line.substr(line.find("Model"), line.size() - line.find("Model") - 1));

    // The flow back: good values again.
    p->State[G::FC6125] = 2;
    p->State[G::FC6317] = 8;
    h.Step(2);
    EXPECT_FALSE(p->Bad[G::InjectionC3P]);
    EXPECT_NEAR(Meas("InjectionC3P").value, b.injC3P, 1e-5);
    EXPECT_EQ(Meas("InjectionC3P").status & 1, 1);

    // No export: every export flow taken by injection.
    p->State[G::FC6125] = 22;
    // With B = 2 the trains carry 22 and 28, so these injections leave 0 + 0 for export, while the
    // injection's own mixture has a flow of 50.
    p->State[G::FC6317] = 28;
    h.Step(2);
    EXPECT_TRUE(p->Bad[G::ExportC3P]);
    EXPECT_EQ(Meas("ExportC3P").status & 1, 0);
    // The kept value is 6.3818 from the steps with injections 2 and 8 just before, not the 6.12
    // that export had while nothing was injected. Without those steps in between this check would
    // fail.
    EXPECT_NEAR(Meas("ExportC3P").value, b.expC3P, 1e-5);
    for (int i = 1; i < G::Count; ++i)
        EXPECT_TRUE(std::isfinite(p->State[i])) << i;
}

TEST_F(GasBlend, TheModelMarksItsKeptValuesBadAtTheirStep)
{
    Start("DmmyAppl: a\nNhist= 20\nTvr: FC6125\nTvr: FC6317\nEvr: InjectionC3P\nEvr: ExportC3P\n"
          "GasBlendTiBModl: blend\nSubrXvr: FC6125\nSubrXvr: FC6317\nSubrXvr: InjectionC3P\nSubrXvr: ExportC3P\n");
    auto* m = Modl<G>();
    ASSERT_NE(m, nullptr);
    const Blend b(2);
    // No injection at the current step, injection again after it.
    SetMeas("FC6125", 0);
    SetMeas("FC6317", 0);
    for (int k = N() + 1; k <= N() + 2; ++k) {
        SetMeas("FC6125", 2, k);
        SetMeas("FC6317", 8, k);
    }
    HistoryPass(m);
    EXPECT_NEAR(Meas("InjectionC3P").value, b.injC3P, 1e-12);
    EXPECT_EQ(Meas("InjectionC3P").status & 1, 0);
    EXPECT_EQ(Meas("ExportC3P").status & 1, 1);
    // The message names both injection contents although only InjectionC3P is linked, so the check
    // covers the model's outputs whether or not a trend takes them.
    EXPECT_NE(h.Log().find(": Model blend: InjectionC3P, InjectionCO2 not a number (zero flow)"), std::string::npos);

    PredictionPass(m, 2);
    for (int k = N() + 1; k <= N() + 2; ++k) {
        EXPECT_NEAR(Meas("InjectionC3P", k).value, b.injC3P, 1e-12) << k;
        EXPECT_EQ(Meas("InjectionC3P", k).status & 1, 1) << k;
    }
    EXPECT_EQ(Meas("InjectionC3P").status & 1, 0) << "the history stays";
}
