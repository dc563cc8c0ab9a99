// The model detail view in the main window: after a capture it scrolls
// rather than grows the window, and its texts stay whole.
#include "exprmodl.h"
#include "formfit.h"
#include "mainform.h"
#include "modeldetailkit.h"

#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ModelDetailView : public ModelDetailKit {};

} // namespace

TEST_F(ModelDetailView, InTheWindowItScrollsRatherThanGrowsAndItsTextsStayWholeAfterACapture)
{
    // The view with the identification plots is taller than this window:
    // the window keeps its size (as it must on a screen it would outgrow),
    // and the identification plots beside the property form cut none of
    // its texts.
    plant.Element("U")->SetText1("Top composition per unit of reflux, from the step test");
    MainForm main;
    main.setUserLevel(KorvanGui::Root);
    main.resize(1000, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.slotExpandDialog(QStringLiteral("Y_U"), KorvanGui::DtModel);
    auto* view = qobject_cast<ModelDetailForm*>(main.detailViewObject());
    ASSERT_NE(view, nullptr);
    Identify(*view);
    ASSERT_NE(view->firArxForm(), nullptr);
    QTest::qWait(20);
    EXPECT_EQ(main.size(), QSize(1000, 600));
    auto* scroll = qobject_cast<QScrollArea*>(main.centralWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(view->height(), scroll->viewport()->height()) << "the view scrolls";
    const QStringList unfit = FormKit::unfitTextsOnEveryPage(view->propertyForm());
    EXPECT_TRUE(unfit.isEmpty()) << unfit.join(QLatin1Char('\n')).toStdString();
}
