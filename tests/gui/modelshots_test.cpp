// Pictures of the model step-response plot (detail view, with its active,
// backup and candidate responses) and the model property form at Root, as
// an engineer sees them: modelplot.png and modelproperty.png. In the suite
// each form is shown and checked for texts shown whole.
#include "baseappl.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "formfit.h"
#include "fakeformhost.h"
#include "modelplotform.h"
#include "modelpropertyform.h"
#include "pictures.h"
#include "testplants.h"

#include <cmath>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ModelShots : public ::testing::Test {
protected:
    void Save(QWidget& form, const char* file)
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
        ASSERT_TRUE(Pictures::save(form.grab(), QLatin1String(file)));
    }
    // The top composition's response to the reflux: 0.8 per kg/s, a
    // 12-minute lag after 3 minutes of dead time, 1-minute steps; the
    // backup an older model with less gain, the candidate a fresh
    // identification with some noise.
    ExprIvr* Start()
    {
        WritePlantModel("TopComp_Reflux", ".mdf", Fopdt{0.8, 12.0, 3.0}, 60, 80);
        root = h.Start("System: column\nNsecs= 60\nNmodl= 80\nDmmyAppl: ctrl\n"
                       "Cvr: TopComp Text1= \"Top composition (%)\"\n"
                       "Mvr: Reflux Text1= \"Reflux flow (kg/s)\"\nExprModl: models\n");
        auto* appl = dynamic_cast<BaseAppl*>(root->FindAppl("ctrl"));
        auto* m = appl ? dynamic_cast<ExprModl*>(appl->Modls->First()) : nullptr;
        ExprIvr* e = m ? m->FindElement("TopComp", "Reflux") : nullptr;
        if (!e)
            return nullptr;
        e->SetText1("Top composition from reflux");
        const std::vector<double> older = StepCoefficients(Fopdt{0.65, 9.0, 2.0}, 60, 60);
        e->B.Resize(int(older.size()));
        for (size_t i = 0; i < older.size(); ++i)
            e->B[int(i)] = float(older[i]);
        e->Btext.Set("2025 step test");
        const std::vector<double> fresh = StepCoefficients(Fopdt{0.86, 13.0, 3.0}, 60, 70);
        e->C.Resize(int(fresh.size()));
        for (size_t i = 0; i < fresh.size(); ++i)
            e->C[int(i)] = float(fresh[i] + 0.015 * std::sin(1.7 * double(i)));
        e->CLength = e->C.Size();
        e->Ctext.Set("FIR 2026-12-14");
        return e;
    }

    EngineHarness h;
    Appl* root = nullptr;
};

} // namespace

TEST_F(ModelShots, ModelPlot)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    FakeFormHost host;
    ModelPlotForm form(host, e, ModelPlotForm::DetailMode);
    form.resize(640, 400);
    Save(form, "modelplot.png");
}

TEST_F(ModelShots, ModelPropertyForm)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    FakeFormHost host;
    ModelPropertyForm form(host, e);
    form.slotUserChanged(KorvanGui::Root);
    Save(form, "modelproperty.png");
}
