// The model detail view on a simulated plant: the input's plot by kind
// above the Cv's, the variable column switched off and on, the
// identification plots made by the first capture beside the property form,
// FIR from the slices into the candidate, drawing and applying it, and the
// main window told of every change. (The view in the window:
// tests/mainwindow/modeldetailview_test.cpp.)
#include "exprmodl.h"
#include "firarxplotform.h"
#include "formfit.h"
#include "modeldetailform.h"
#include "modeldetailkit.h"
#include "modelplotform.h"
#include "modelpropertyform.h"
#include "pictures.h"
#include "xvrkindplots.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>

#include <cmath>
#include <vector>

namespace {

class ModelDetail : public ModelDetailKit {};

} // namespace

TEST_F(ModelDetail, TheInputsPlotByKindAboveTheCvsPlot)
{
    const struct {
        const char* input;
        const char* kind;
    } cases[] = {{"U", "MvrPlotForm"}, {"D", "DvrPlotForm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ModelDetailForm form(host, plant.Element(c.input));
        ASSERT_NE(form.inputPlot(), nullptr);
        EXPECT_STREQ(form.inputPlot()->metaObject()->className(), c.kind);
        EXPECT_EQ(form.inputPlot()->variable(), plant.Var(c.input));
        EXPECT_EQ(form.inputPlot()->mode(), XvrPlotForm::GroupMode);
        ASSERT_NE(form.cvPlot(), nullptr);
        EXPECT_EQ(form.cvPlot()->variable(), plant.Var("Y"));
        EXPECT_EQ(form.cvPlot()->mode(), XvrPlotForm::GroupMode);
        EXPECT_EQ(form.plotForm()->groupFlag(), ModelPlotForm::DetailMode);
        EXPECT_EQ(form.variableBox()->minimumWidth(), 200);
        EXPECT_EQ(form.variableBox()->maximumWidth(), 400);
        EXPECT_EQ(form.firArxForm(), nullptr);

        // "Show Cv/Mv of this model" off hides the column, on shows it.
        form.show();
        QAction* show = Action(form, "showXvrs");
        show->setChecked(true);
        show->setChecked(false);
        EXPECT_TRUE(form.variableBox()->isHidden());
        show->setChecked(true);
        EXPECT_FALSE(form.variableBox()->isHidden());
    }
}

TEST_F(ModelDetail, CaptureShowsTheIdentificationPlotsAndFirFillsTheCandidate)
{
    ModelDetailForm form(host, plant.Element("U"));
    form.slotUserChanged(KorvanGui::Root);
    // The candidate's length at each word to the main window.
    std::vector<int> told;
    QObject::connect(&form, &ModelDetailForm::propertyChanged,
                     [&told, this] { told.push_back(plant.Element("U")->C.Size()); });
    form.show();
    Identify(form);
    FirArxPlotForm* firArx = form.firArxForm();
    ASSERT_NE(firArx, nullptr);

    // Right of the property form, with the variable plots made smaller.
    QLayout* row = form.secondRow()->layout();
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget(), form.propertyForm());
    EXPECT_EQ(row->itemAt(1)->widget(), firArx);
    EXPECT_TRUE(firArx->isVisible());
    EXPECT_EQ(form.inputPlot()->height(), ModelDetailForm::VariablePlotHeight);
    EXPECT_EQ(form.cvPlot()->height(), ModelDetailForm::VariablePlotHeight);
    EXPECT_EQ(form.variableBox()->height(), ModelDetailForm::VariableBoxHeight);
    EXPECT_EQ(firArx->uRawPlot->itemList(QwtPlotItem::Rtti_PlotCurve).size(), 1u);

    // The discarded slice's samples were left out, and the candidate is the
    // plant's response; the model plot shows it.
    ExprIvr* e = plant.Element("U");
    EXPECT_EQ(e->DSraw[IdentPlant::DisturbedFrom], 0);
    EXPECT_EQ(e->DSraw[IdentPlant::DisturbedTo], 1);
    ASSERT_EQ(e->C.Size(), 30);
    for (int k = 0; k < 30; ++k)
        ASSERT_NEAR(e->C[k], IdentPlant::ToU.Step(k + 1.0), 0.01) << k;
    ASSERT_EQ(form.plotForm()->candidate().size(), 30u);
    EXPECT_NEAR(form.plotForm()->candidate()[29], e->C[29], 1e-6);
    // The main window heard of the new candidate after it was made, and
    // applying it is open at Root.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 30);
    QAction* apply = Action(form, "applyCmodl");
    EXPECT_TRUE(apply->isEnabled());

    apply->trigger();
    ASSERT_GT(e->A.Size(), 0);
    EXPECT_NEAR(e->A[e->A.Size() - 1], IdentPlant::ToU.Step(double(e->A.Size())), 0.01);
}

TEST_F(ModelDetail, DrawingTheCandidateTellsThePropertyFormAndTheMainWindow)
{
    ModelDetailForm form(host, plant.Element("U"));
    form.slotUserChanged(KorvanGui::Root);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Identify(form);
    ExprIvr* e = plant.Element("U");
    const float before = e->C[15];
    QSignalSpy changed(&form, &ModelDetailForm::propertyChanged);

    // Press on coefficient 15, pull it up, release.
    ModelPlotForm* p = form.plotForm();
    QwtPlot* plot = p->findChild<QwtPlot*>();
    ASSERT_NE(plot, nullptr);
    const QPointF on(plot->transform(QwtPlot::xBottom, p->xValues()[15]),
                     plot->transform(QwtPlot::yLeft, p->candidate()[15]));
    const QPointF up(on.x(), plot->transform(QwtPlot::yLeft, p->candidate()[15] + 0.5));
    p->slotMousePressed(QMouseEvent(QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    p->slotMouseMoved(QMouseEvent(QEvent::MouseMove, up, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    p->slotMouseReleased(QMouseEvent(QEvent::MouseButtonRelease, up, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_GT(e->C[15], before + 0.2);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ModelDetail, TheContextMenuIsTheModelMenu)
{
    ModelDetailForm form(host, plant.Element("U"));
    form.show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), form.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&form, &event);
    QMenu* menu = form.propertyForm()->modelMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

// The detail view after an identification: every text whole, and the
// picture modeldetail.png.
TEST_F(ModelDetail, Picture)
{
    plant.Element("U")->FIRsmooth = 0.0f; // as the form will show it
    ModelDetailForm form(host, plant.Element("U"));
    form.slotUserChanged(KorvanGui::Root);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Identify(form);
    plant.Step(1);
    Action(form, "SIM")->trigger();
    // The identification plots' arrival may have grown the window.
    form.resize(1280, 1000);
    QTest::qWait(50);
    // The candidate's generated description shows whole too.
    const QStringList unfit = FormKit::unfitTextsOnEveryPage(&form);
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(Pictures::save(form.grab(), QStringLiteral("modeldetail.png")));
}
