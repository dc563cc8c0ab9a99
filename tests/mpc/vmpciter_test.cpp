// The nonlinear iterations of the MPC application: when they are refused,
// when a transfer-function model switches them off, and the report of an
// iteration run on a model differentiated by perturbation.
#include "appl.h"
#include "engineharness.h"
#include "globals.h"
#include "testplants.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Model3's first tank as the plant: the heat input Q1 moves T1.
std::string Tanks(const std::string& applKeys)
{
    // The keys passed in land between Npred= and the first Mvr:, so they are read as keys of the
    // VmpcAppl. Each must end with its own newline, or it would run into the Mvr: line.
    return "System: plant\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
           "VmpcAppl: ctrl\nNhorz= 60\nNpred= 70\n" +
           applKeys +
           "Mvr: Q1\nMode= ACTIVE\nMeas= 0\nSpan= 100\nHighOn= 100\nLowOn= -100\nMaxUp= 50\nMaxDn= -50\n"
           "Cvr: T1\nMode= ACTIVE\nMeas= 0\nSpan= 10\nSetPntOn= 1\n"
           "SubrModl: model3\nSubrXvr: Q1\nDtaIx= 3\nSubrXvr: T1\nDtaIx= 5\n";
}

// Each test gets a fresh harness, starts a configuration on it, steps it and then looks at the
// VmpcAppl and at the texts in the box "plant".
class Iterations : public ::testing::Test {
protected:
    // This body runs before h is destroyed, so the global is already null while the harness goes
    // down and the next test does not inherit it.
    ~Iterations() override { CurSystem = nullptr; }
    // Null when the text gives no root or when its first child is not a VmpcAppl; the tests assert
    // on the result before they use it.
    VmpcAppl* Start(const std::string& text)
    {
        Appl* root = h.Start(text);
        return root ? dynamic_cast<VmpcAppl*>(root->appls->First()) : nullptr;
    }
    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("plant")); }
    // The posted line that begins with prefix ("" when none).
    std::string Line(const std::string& prefix)
    {
        for (const std::string& m : Messages())
            if (m.compare(0, prefix.size(), prefix) == 0)
                return m;
        // The empty result serves both ways: a test compares unequal to "" to demand a line, and
        // equal to "" to demand that none was posted.
        return "";
    }
    EngineHarness h;
};

bool EndsWith(const std::string& s, const std::string& end)
{
    // The size test comes first because the unsigned subtraction would wrap for a short s. For
    // "abc" and "bc" the comparison starts at 3 - 2 = 1.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST_F(Iterations, AreRefusedWithConstantMvrsOrWithTheSteadyState)
{
    struct Case {
        const char* keys;
        std::vector<std::string> refusals;
    };
    // With IterOpt alone both obstacles hold and both are reported, OpenFlag first. Each further
    // key removes one obstacle and so one text.
    const Case cases[] = {
        {"IterOpt= ON\n", {"Iterations impossible, OpenFlag is CONSTMVR", "Iterations impossible, DoStdSolve is ON"}},
        {"IterOpt= ON\nOpenFlag= OPTMVR\n", {"Iterations impossible, DoStdSolve is ON"}},
        {"IterOpt= ON\nDoStdSolve= OFF\n", {"Iterations impossible, OpenFlag is CONSTMVR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A harness for each case, so that the refusals of one case are not collected again in the
        // next.
        EngineHarness local;
        Appl* root = local.Start(Tanks(c.keys));
        auto* a = dynamic_cast<VmpcAppl*>(root->appls->First());
        ASSERT_NE(a, nullptr);
        local.Step(2);
        std::vector<std::string> refusals;
        for (const std::string& m : EngineHarness::Texts(local.Box("plant")))
            if (m.rfind("Iterations impossible", 0) == 0)
                refusals.push_back(m);
        // Whole vectors are compared, so order and number count too: a refusal posted again on the
        // second step would fail here.
        EXPECT_EQ(refusals, c.refusals);
        for (const std::string& m : EngineHarness::Texts(local.Box("plant")))
            EXPECT_EQ(m.find("linearization error"), std::string::npos) << m;
        // A refusal leaves the option itself on; only the iterations do not take place.
        EXPECT_TRUE(a->GetIterOpt());
        EXPECT_EQ(a->IterCount, 0);
    }
}

TEST_F(Iterations, AnErrorWithinTheLimitGivesOnlyTheReport)
{
    VmpcAppl* a = Start(Tanks("IterOpt= ON\nOpenFlag= OPTMVR\nDoStdSolve= OFF\nIterQpMax= 3\n"));
    ASSERT_NE(a, nullptr);
    h.Step(2);
    EXPECT_EQ(a->FailCount, 0);
    EXPECT_NE(Line("First linearization error = "), "");
    // The full line is compared: no line search ran, and the smallest alfa stays at 1.
    EXPECT_EQ(Line("Line search evaluations  = "), "Line search evaluations  =  0 MIN alfa =  1");
    // Only the prefix and the iteration count are fixed; the size of the error between them is
    // left open.
    EXPECT_TRUE(EndsWith(Line("Last linearization error = "), " # iter =  0")) << Line("Last linearization error");
    EXPECT_EQ(a->IterCount, 0);
}

TEST_F(Iterations, AnErrorAboveTheLimitIteratesUpToIterQpMax)
{
    // A negative limit: every error is above it, so the outer loop runs
    // "IterQpMax=" times.
    VmpcAppl* a = Start(Tanks("IterOpt= ON\nOpenFlag= OPTMVR\nDoStdSolve= OFF\nIterQpMax= 2\n"
                              "IterNewSens= ON\nLinErrorLim= -1\n"));
    ASSERT_NE(a, nullptr);
    // Set before the steps, because the log read below is written while they run.
    h.Root()->DebugOn = 4;
    h.Step(2);
    EXPECT_EQ(a->IterCount, 2);
    EXPECT_TRUE(EndsWith(Line("Last linearization error = "), " # iter =  2")) << Line("Last linearization error");
    const std::string log = h.Log();
    EXPECT_NE(log.find(" ---> New Opt"), std::string::npos);
    EXPECT_NE(log.find("Final Linearization Error: "), std::string::npos);
}

TEST_F(Iterations, ATransferFunctionModelSwitchesThemOff)
{
    // The model is written before Start, whose configuration refers to it through ExprModl.
    WritePlantModel("Y_U", ".mdf", Fopdt{2.0, 5.0, 2.0}, 60, 60);
    VmpcAppl* a = Start("System: plant\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                        "VmpcAppl: ctrl\nNhorz= 60\nNpred= 60\nIterOpt= ON\nOpenFlag= OPTMVR\nDoStdSolve= OFF\n"
                        "Mvr: U\nMode= ACTIVE\nMeas= 0\nCvr: Y\nMode= ACTIVE\nMeas= 0\nSetPntOn= 1\nExprModl: m\n");
    ASSERT_NE(a, nullptr);
    h.Step(2);
    // Unlike the refusals above, which leave the option on, this model turns the option itself
    // off, and no linearization error is reported either.
    EXPECT_FALSE(a->GetIterOpt());
    EXPECT_EQ(Line("First linearization error = "), "");
}
