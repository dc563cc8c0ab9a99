// The model detail view's tests on IdentPlant: the plant, the fake host,
// and an identification made as an operator makes it in the view.
#pragma once

#include "fakeformhost.h"
#include "firarxplotform.h"
#include "identplant.h"
#include "modeldetailform.h"
#include "modelpropertyform.h"

#include <QAction>
#include <gtest/gtest.h>

class ModelDetailKit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plant.Started()); }
    QAction* Action(ModelDetailForm& form, const char* name)
    {
        QAction* a = form.propertyForm()->action(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // A capture through the menu, the disturbed samples discarded on the
    // raw-input plot, and FIR through the menu.
    void Identify(ModelDetailForm& form)
    {
        plant.ExciteWithDisturbance();
        Action(form, "capture")->trigger();
        ASSERT_NE(form.firArxForm(), nullptr);
        SlicePlot* p = form.firArxForm()->uRawPlot;
        for (int x : {IdentPlant::DisturbedFrom, IdentPlant::DisturbedTo}) {
            p->setClickPosition(x);
            p->slotAddSlice();
        }
        p->setClickPosition(IdentPlant::DisturbedFrom + 1);
        p->slotUseSliceToggled(false);
        plant.Element()->FIRsmooth = 0.0f;
        Action(form, "FIR")->trigger();
    }
    IdentPlant plant;
    FakeFormHost host;
};
