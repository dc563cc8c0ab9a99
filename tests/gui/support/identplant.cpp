/*
 * Builds a small closed world for identification tests: response files for plant and model, a
 * configuration that uses them, and scripted moves of the inputs. Moves go in as configuration
 * text through MmbrUpdt and take effect as the harness steps.
 */
#include "identplant.h"

#include "appl.h"
#include "baseappl.h"
#include "exprmodl.h"
#include "mmbrupdt.h"
#include "xvr.h"

#include <gtest/gtest.h>

const Fopdt IdentPlant::ToU{2.0, 5.0, 3.0};
const Fopdt IdentPlant::ToD{3.0, 2.0, 0.0};

IdentPlant::IdentPlant(const std::string& extra)
{
    WritePlantModel("Y_U", ".pdf", ToU, 60, 60);
    WritePlantModel("Y_D", ".pdf", ToD, 60, 60);
    // The model starts with gain 1, lag 3 and no dead time where the plant has 2, 5 and 3, so Y_U
    // begins wrong; Y_D is the same in both.
    WritePlantModel("Y_U", ".mdf", Fopdt{1.0, 3.0, 0.0}, 60, 30);
    WritePlantModel("Y_D", ".mdf", ToD, 60, 30);
    root = h.Start("System: plant\nNsecs= 60\nNmodl= 30\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                   "VmpcAppl: ctrl\nNhist= 300\nNpred= 30\nNhorz= 30\n"
                   "Dvr: D\nMode= TRACKING\nMeas= 0\nSpan= 1\n"
                   "Mvr: U\nMode= TRACKING\nMeas= 0\nSpan= 10\n"
                   "Cvr: Y\nMode= TRACKING\nMeas= 0\nSpan= 10\n"
                   "ExprModl: m\nExprProc: ctrl\n" +
                   extra);
    // A failed start is recorded but does not stop the test, so users check Started() first.
    EXPECT_NE(root, nullptr) << h.Log();
    if (root)
        h.Step(2);
}

Xvr* IdentPlant::Var(const char* name) const
{
    return root ? dynamic_cast<Xvr*>(root->FindXvr(name)) : nullptr;
}

ExprIvr* IdentPlant::Element(const char* input) const
{
    auto* appl = root ? dynamic_cast<BaseAppl*>(root->FindAppl("ctrl")) : nullptr;
    auto* model = appl && appl->Modls ? dynamic_cast<ExprModl*>(appl->Modls->First()) : nullptr;
    return model ? model->FindElement("Y", input) : nullptr;
}

void IdentPlant::Move(const char* input, double value)
{
    const std::string line = "DeasOn= " + std::to_string(value);
    ASSERT_EQ(MmbrUpdt(line.c_str(), Var(input), MmbrFlag::Apply), 0) << input;
}

void IdentPlant::Excite(int n)
{
    // The fixed seed makes each call repeat the same moves. The first draw is 87628868, whose bit
    // 16 is set, so U starts at -1.
    unsigned state = 12345u;
    double level = 1.0;
    for (int i = 0; i < n; i += 4) {
        state = state * 1664525u + 1013904223u;
        if (state & 0x10000u)
            level = -level;
        Move("U", level);
        // The last hold is cut to fit: 90 steps are 22 holds of 4 and one of 2.
        Step(std::min(4, n - i));
    }
}

void IdentPlant::ExciteWithDisturbance()
{
    Excite(40);
    Move("D", 1.0);
    Excite(20);
    Move("D", 0.0);
    // D's pulse spans samples 40 to 60, and these 50 steps bring the count to 110, the end of the
    // disturbed range.
    Step(50);
    Excite(90);
}
