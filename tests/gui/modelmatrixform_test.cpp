// The model matrix on an MPC application with transfer-function models:
// cells only where a model has an active response, the thumbnail's curve,
// axis and gain label, the normalised gain and scales, double clicks on
// thumbnails, empty cells and headers, the tips, the resize rule, the
// removal menu. (The thumbnails "HtmlDoc" writes:
// tests/mainwindow/modelthumbnails_test.cpp.)
#include "engineharness.h"
#include "exprmodl.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "layoutplot.h"
#include "matrixmodelplot.h"
#include "modelmatrixform.h"
#include "paintrecorder.h"
#include "pictures.h"
#include "xvr.h"

#include <QAction>
#include <QFocusEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

namespace {

// Two Cvs, an Mvr and a Dvr of an MPC application with a transfer-function
// model, steps of 60 s and a model length of 5 steps.
const char* const Plant = "System: plant\nNsecs= 60\nNmodl= 5\n"
                          "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 20\nNpred= 10\nNhorz= 10\nNstep= 1\n"
                          "Cvr: C1 Text1= \"Top composition\" Span= 5\n"
                          "Cvr: C2 Span= 0\n"
                          "Mvr: M1 Text1= \"Reflux\" Span= 10\n"
                          "Dvr: D1 Text1= \"Feed\" Span= 2\n"
                          "ExprModl: model\n"
                          "DmmyAppl: plain\nCvr: P1\nMvr: Q1\n";

// The Cvs become the matrix's rows and the inputs its columns, in the order given. The caller owns
// the item while a form gets the bare pointer, so the tests declare the item before the form and
// it is destroyed after it.
std::unique_ptr<ModelMatrix> Item(const std::vector<std::string>& cvs, const std::vector<std::string>& inputs)
{
    auto item = std::make_unique<ModelMatrix>("gains");
    item->SetCvrIds(cvs);
    item->SetMvrDvrIds(inputs);
    return item;
}

class ModelMatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use root
        // without checking it again.
        root = h.Start(Plant);
        ASSERT_NE(root, nullptr);
        // The three responses differ on purpose. C1_M1 rises to its last value. C2_M1 has its
        // extreme, -2, in the middle and ends at -1, so the extreme and the gain can be told
        // apart. C2_D1 has seven coefficients against a model length of 5. C1_D1 gets none and
        // gives the tests their empty cell.
        SetStepResponse(Element("C1", "M1"), {0.5f, 1.0f, 1.5f});
        SetStepResponse(Element("C2", "M1"), {-0.5f, -2.0f, -1.0f});
        SetStepResponse(Element("C2", "D1"), {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f});
    }
    ExprIvr* Element(const char* cv, const char* input)
    {
        // For C1 and M1 the path is /Appls/ctrl/Modls/model/C1/C1_M1: the element lies under its
        // Cv and is named by both variables. The cast gives null if what is found is not an
        // ExprIvr.
        return dynamic_cast<ExprIvr*>(
            root->Find((std::string("/Appls/ctrl/Modls/model/") + cv + "/" + cv + "_" + input).c_str()));
    }

    // The 2 x 2 matrix of C1, C2 against M1, D1, shown at 500 x 300.
    ModelMatrixForm& Shown()
    {
        // Call this once in a test: a second call would replace the item while the earlier form,
        // which was given its pointer, still exists.
        item = Item({"C1", "C2"}, {"M1", "D1"});
        shown = std::make_unique<ModelMatrixForm>(host, item.get());
        shown->resize(500, 300);
        shown->show();
        return *shown;
    }

    // Members are destroyed from the last to the first: the form goes before the item and the host
    // it was given, and the engine harness goes last. Keep this order when adding members.
    EngineHarness h;
    Appl* root = nullptr;
    FakeFormHost host;
    std::unique_ptr<ModelMatrix> item;
    std::unique_ptr<ModelMatrixForm> shown;
};

} // namespace

TEST_F(ModelMatrixTest, CellsOnlyWhereAModelHasAnActiveResponse)
{
    auto item = Item({"C1", "C2"}, {"M1", "D1"});
    ModelMatrixForm form(host, item.get());
    FormKit::Table* t = form.table();
    ASSERT_EQ(t->rowCount(), 2);
    ASSERT_EQ(t->columnCount(), 2);
    EXPECT_FALSE(t->isHidden());
    EXPECT_EQ((QStringList{t->rowLabel(0), t->rowLabel(1), t->columnLabel(0), t->columnLabel(1)}),
              (QStringList{"C1", "C2", "M1", "D1"}));
    EXPECT_EQ(t->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_FALSE(t->showGrid());
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(t->verticalHeader()->sectionsClickable());
    // The arguments are row and column, so (1, 0) is C2 against M1. A pair without coefficients
    // gives a null pointer, not an empty plot.
    ASSERT_NE(form.thumbnail(0, 0), nullptr);
    EXPECT_EQ(form.thumbnail(0, 1), nullptr) << "C1_D1 has no coefficients";
    ASSERT_NE(form.thumbnail(1, 0), nullptr);
    ASSERT_NE(form.thumbnail(1, 1), nullptr);
    EXPECT_EQ(form.thumbnail(1, 1)->modelName(), QStringLiteral("C2_D1"));
    EXPECT_EQ(form.thumbnail(1, 1)->plotWidget()->canvas()->objectName(), QStringLiteral("C2_D1"));
}

TEST_F(ModelMatrixTest, AFormWithoutVariableApplicationOrModelStaysEmpty)
{
    // In the first case an unknown name leaves the whole form empty although the valid C1 follows
    // it. P1 exists, but its application has no ExprModl. The last case has no Cv at all, and
    // asking for thumbnail (0, 0) must still give null.
    for (const auto& cvs : std::vector<std::vector<std::string>>{{"nosuch", "C1"}, {"P1"}, {}}) {
        auto item = Item(cvs, {"M1"});
        ModelMatrixForm form(host, item.get());
        EXPECT_TRUE(form.table()->isHidden()) << cvs.size();
        EXPECT_EQ(form.transferModel(), nullptr);
        EXPECT_EQ(form.thumbnail(0, 0), nullptr);
    }
}

TEST_F(ModelMatrixTest, AThumbnailShowsTheResponseOverTheModelLengthWithItsGain)
{
    MatrixModelPlot own(host, Element("C1", "M1"));
    // Nmodl= 5 steps of 60 s: the bottom axis 0 to 240 s; 3 coefficients.
    EXPECT_EQ(own.xValues(), (std::vector<double>{0, 60, 120, 180, 240}));
    EXPECT_EQ(own.plotWidget()->axisScaleDiv(QwtPlot::xBottom).upperBound(), 240.0);
    QwtPlotCurve* curve = own.curve();
    ASSERT_EQ(curve->dataSize(), 3u);
    // The coefficient at index 2 lies at 2 * 60 = 120 s. The curve ends there, while the axis goes
    // on to 240 s.
    EXPECT_EQ(curve->sample(2), QPointF(120, 1.5));
    EXPECT_EQ(curve->pen().color(), QColor(Qt::magenta));
    EXPECT_EQ(curve->pen().width(), 2);
    EXPECT_EQ(own.gainMarker()->labelText(), QStringLiteral("1.50"));
    // The scale includes 0 even when no coefficient reaches it: the smallest here is 0.5, yet the
    // axis starts at 0.
    const QwtScaleDiv& left = own.plotWidget()->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(left.lowerBound(), 0.0);
    EXPECT_EQ(left.upperBound(), 1.5);
    EXPECT_EQ(own.minimumSize(), QSize(70, 40));

    // A longer response is cut to the model length but its gain is its
    // last coefficient; a changed model is red; a negative one reaches down
    // from 0.
    Element("C2", "D1")->InUse = 1;
    // Seven coefficients are cut to five points, so the curve ends at 1.25 while the label gives
    // the seventh, 1.75.
    MatrixModelPlot longer(host, Element("C2", "D1"));
    EXPECT_EQ(longer.curve()->dataSize(), 5u);
    EXPECT_EQ(longer.gainMarker()->labelText(), QStringLiteral("1.75"));
    EXPECT_EQ(longer.curve()->pen().color(), QColor(Qt::red));
    MatrixModelPlot negative(host, Element("C2", "M1"));
    // The coefficients are -0.5, -2 and -1: the axis reaches down to the extreme, -2, and the
    // label gives the last one, -1.
    EXPECT_EQ(negative.plotWidget()->axisScaleDiv(QwtPlot::yLeft).lowerBound(), -2.0);
    EXPECT_EQ(negative.plotWidget()->axisScaleDiv(QwtPlot::yLeft).upperBound(), 0.0);
    EXPECT_EQ(negative.gainMarker()->labelText(), QStringLiteral("-1.00"));
}

TEST_F(ModelMatrixTest, TheGainLabelIsDrawnAtTheRightInSevenPoints)
{
    // The marker is drawn straight onto a recording paint device, so no window is needed. The
    // scale maps can stay at their defaults because the label is placed by the canvas rectangle.
    MatrixModelPlot own(host, Element("C1", "M1"));
    const QRectF canvas(0, 0, 200, 100);
    QwtScaleMap map;
    PaintRecorder rec;
    {
        // The block ends the painter before the recording is read. A paint device takes one
        // painter at a time, so the later draws need this one to be finished too.
        QPainter p(&rec);
        own.gainMarker()->draw(&p, map, map, canvas);
    }
    const auto texts = rec.of(PaintOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("1.50"));
    EXPECT_EQ(texts[0].font.pointSize(), 7);
    const QRectF at = GainMarker::labelRect(QStringLiteral("1.50"), canvas);
    // The label is placed by its right edge, which lands at 199 - 9 = 190 whatever the text's
    // width: a label 20 wide has its centre at 180. Its height is centred on the canvas, at 100 /
    // 2 = 50.
    EXPECT_DOUBLE_EQ(at.center().x(), 199 - at.width() / 2 - 9);
    EXPECT_DOUBLE_EQ(at.center().y(), 50);

    // Three lines keep their lines; a no-pen line hides the label.
    own.normGain();
    // normGain() does more than return a number: it has just rewritten the label as three lines.
    // The earlier recording is cleared so that the second draw is checked alone.
    rec.clear();
    {
        QPainter p(&rec);
        own.gainMarker()->draw(&p, map, map, canvas);
    }
    EXPECT_EQ(rec.texts().join(QLatin1Char('|')), QStringLiteral("Max= 1.50|Min= 0.00|NormGain= 3.00"));
    own.gainMarker()->setLinePen(QPen(Qt::NoPen));
    rec.clear();
    {
        QPainter p(&rec);
        own.gainMarker()->draw(&p, map, map, canvas);
    }
    // No paint operation at all is expected here, not merely an empty text.
    EXPECT_TRUE(rec.ops.empty());
}

TEST_F(ModelMatrixTest, NormalisedGainsAndTheCommonScale)
{
    struct Case {
        const char* cv;
        const char* input;
        double normGain;
        // Max and Min include 0 as the axis does. The smallest coefficient of C1_M1 is 0.5 but Min
        // is 0.00, and the largest of C2_M1 is -0.5 but Max is 0.00.
        const char* label;
    } cases[] = {
        // Span 10 over span 5 times the largest coefficient 1.5.
        {"C1", "M1", 3.0, "Max= 1.50\nMin= 0.00\nNormGain= 3.00"},
        // C2 has Span= 0: no normalised gain, and no division by it.
        {"C2", "M1", 0.0, "Max= 0.00\nMin= -2.00\nNormGain= 0.00"},
    };
    for (const Case& c : cases) {
        MatrixModelPlot plot(host, Element(c.cv, c.input));
        EXPECT_EQ(plot.normGain(), c.normGain) << c.cv;
        EXPECT_EQ(plot.gainMarker()->labelText(), QString::fromLatin1(c.label)) << c.cv;
    }

    // The negative coefficient of largest magnitude is the extreme.
    dynamic_cast<Xvr*>(root->FindXvr("C2"))->Span = 4.0f;
    MatrixModelPlot negative(host, Element("C2", "M1"));
    // The result keeps the sign of the extreme: 10 * -2 / 4 = -5. The numbers of this test have
    // exact binary values, so they are compared without a tolerance.
    EXPECT_EQ(negative.normGain(), 10.0 * -2.0 / 4.0);

    // The matrix on one scale of normalised gains from -5 to 3: C1_M1
    // (factor 2) shows -2.5 to 1.5 of its own units; off again, its own.
    auto item = Item({"C1", "C2"}, {"M1", "D1"});
    // The form is built after C2 got its span of 4, so C2_M1 gives the common scale its lower end,
    // -5, and C1_M1 its upper end, 3. C2_D1 has a factor of 2 / 4 and stays within them.
    ModelMatrixForm form(host, item.get());
    form.slotNormalize(true);
    EXPECT_TRUE(form.isNormalised());
    const QwtScaleDiv& c1m1 = form.thumbnail(0, 0)->plotWidget()->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(c1m1.lowerBound(), -2.5);
    EXPECT_EQ(c1m1.upperBound(), 1.5);
    form.slotNormalize(false);
    EXPECT_FALSE(form.isNormalised());
    const QwtScaleDiv& own = form.thumbnail(0, 0)->plotWidget()->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(own.lowerBound(), 0.0);
    EXPECT_EQ(own.upperBound(), 1.5);
    // Switching back drops the NormGain line but keeps Max and Min; the label does not return to
    // the single gain, 1.50, that a new thumbnail shows.
    EXPECT_EQ(form.thumbnail(0, 0)->gainMarker()->labelText(), QStringLiteral("Max= 1.50\nMin= 0.00"));
}

TEST_F(ModelMatrixTest, DoubleClicksAskForModelAndVariableDetailViews)
{
    ModelMatrixForm& form = Shown();
    // The clicks below are aimed by the geometry of headers and cells, which is settled once the
    // window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QSignalSpy expand(&form, &ModelMatrixForm::expandDialog);
    FormKit::Table* t = form.table();

    // A thumbnail covers its cell, so the double click goes to the plot's canvas and not to the
    // table's viewport.
    QWidget* canvas = form.thumbnail(1, 0)->plotWidget()->canvas();
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
    QHeaderView* rows = t->verticalHeader();
    // Five pixels past the section's start is inside row 1 and clear of its border, where a header
    // may take the press for resizing.
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + 5));
    QHeaderView* cols = t->horizontalHeader();
    QTest::mouseDClick(cols->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(cols->sectionViewportPosition(1) + 5, cols->height() / 2));
    // Cell (0, 1) has no thumbnail over it, so here the table's own viewport gets the mouse.
    const QRect empty = t->visualRect(t->model()->index(0, 1));
    // The view answers a double click on the cell it was pressed on.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, empty.center());
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, empty.center());

    QStringList asked;
    // Each request becomes its name and the number of its dialog type: 8 for the two models, 4 for
    // the two variables. Comparing the whole list also shows that the single click on the empty
    // cell asked for nothing.
    for (const auto& call : expand)
        asked << call[0].toString() + QLatin1Char(' ') + QString::number(call[1].value<KorvanGui::DialogType>());
    EXPECT_EQ(asked, (QStringList{"C2_M1 8", "C2 4", "D1 4", "C1_D1 8"}));
}

TEST_F(ModelMatrixTest, TipsNameTheModelsVariablesAndHeaderTexts)
{
    ModelMatrixForm& form = Shown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FormKit::Table* t = form.table();
    // The cell tips come from a child object of the viewport. If it is absent the lambda answers
    // "no tip", which the test can tell from the empty text of a cell without a model.
    auto cellTip = [&](int r, int c) {
        const QPoint at = t->visualRect(t->model()->index(r, c)).center();
        return t->viewport()->findChild<MatrixCellTip*>() ? t->viewport()->findChild<MatrixCellTip*>()->tipAt(at)
                                                           : QStringLiteral("no tip");
    };
    EXPECT_EQ(cellTip(0, 0), QStringLiteral("Model for \nC1 - Top composition\nM1 - Reflux"));
    // C2 has no Text1, so its line ends after the dash and the blank.
    EXPECT_EQ(cellTip(1, 1), QStringLiteral("Model for \nC2 - \nD1 - Feed"));
    EXPECT_EQ(cellTip(0, 1), QString()) << "an empty cell has no tip";

    QHeaderView* rows = t->verticalHeader();
    auto* rowTip = rows->findChild<MatrixHeaderTip*>();
    ASSERT_NE(rowTip, nullptr);
    QRect section;
    EXPECT_EQ(rowTip->tipAt(QPoint(2, rows->sectionViewportPosition(0) + 3), &section), QStringLiteral("Top composition"));
    // The optional second argument receives the area the tip belongs to: the whole header section,
    // as wide as the header and as high as the row.
    EXPECT_EQ(section, QRect(0, rows->sectionViewportPosition(0), rows->width(), rows->sectionSize(0)));
    EXPECT_EQ(rowTip->tipAt(QPoint(2, rows->sectionViewportPosition(1) + 3)), QString()) << "C2 has no Text1";
    QHeaderView* cols = t->horizontalHeader();
    EXPECT_EQ(cols->findChild<MatrixHeaderTip*>()->tipAt(QPoint(cols->sectionViewportPosition(1) + 3, 2)),
              QStringLiteral("Feed"));
    // An unknown variable gives an empty text, just as one without Text1 does.
    EXPECT_EQ(ModelMatrixForm::variableText(host.system(), QStringLiteral("nosuch")), QString());

    // The tip itself, shown through the event the pointer's rest sends.
    const QPoint at = t->visualRect(t->model()->index(0, 0)).center();
    // Sending the event directly avoids waiting for the tip's delay. It takes the position twice,
    // in the viewport's coordinates and in the screen's.
    QHelpEvent help(QEvent::ToolTip, at, t->viewport()->mapToGlobal(at));
    QApplication::sendEvent(t->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Model for \nC1 - Top composition\nM1 - Reflux"));
    QToolTip::hideText();
}

TEST_F(ModelMatrixTest, CellsShareTheTableAboveTheirMinimumSize)
{
    struct Case {
        // The third case rounds down: (400 - 20 - 2 - 2) / 3 = 125.3 gives 125. With a count of 0
        // there is nothing to divide by, and the minimum is returned.
        int extent, header, frame, count, minimum, expected;
    } cases[] = {
        {300, 60, 2, 4, 75, 75},  // 59 is raised to the minimum
        {600, 60, 2, 4, 75, 134}, // (600 - 60 - 2 - 2) / 4
        {400, 20, 2, 3, 50, 125},
        {400, 20, 2, 0, 50, 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelMatrixForm::cellExtent(c.extent, c.header, c.frame, c.count, c.minimum), c.expected)
            << c.extent << " " << c.count;

    auto item = Item({"C1", "C2"}, {"M1", "D1"});
    ModelMatrixForm form(host, item.get());
    // The same form serves both rounds, so the second size reaches a window that is already shown
    // and the cells have to follow it.
    for (QSize size : {QSize(700, 400), QSize(200, 150)}) {
        form.resize(size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        FormKit::Table* t = form.table();
        // Header and frame sizes depend on the style and the font, so the expected extent is
        // computed from the widgets as they are, with 75 and 50 as the least width and height.
        const int w = std::max(75, (t->width() - t->verticalHeader()->width() - t->frameWidth() - 2) / 2);
        const int h = std::max(50, (t->height() - t->horizontalHeader()->height() - t->frameWidth() - 2) / 2);
        EXPECT_EQ(t->columnWidth(1), w) << size.width();
        EXPECT_EQ(t->rowHeight(1), h) << size.width();
    }
}

TEST_F(ModelMatrixTest, TheMenuRemovesTheItemFromItsGroup)
{
    auto item = Item({"C1"}, {"M1"});
    ModelMatrixForm form(host, item.get());
    QMenu* menu = form.popupMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* remove = menu->actions().front();
    EXPECT_EQ(remove->text(), QStringLiteral("Remove"));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove from plot group"));
    EXPECT_EQ(remove->objectName(), QStringLiteral("remove"));

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The focus events are made by hand, so the result does not depend on the desktop activating
    // the window. Focus leaves first, so that the sunken frame afterwards must come from its
    // return.
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(form.table(), &out);
    EXPECT_EQ(form.frame()->frameShadow(), QFrame::Raised);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(form.table(), &in);
    EXPECT_EQ(form.frame()->frameShadow(), QFrame::Sunken) << "the focus shows in the frame";
    QTest::keyClick(form.table(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(menu->isVisible()) << "Return opens the menu";
    // An open popup takes mouse and keyboard input, so it is closed before the test goes on.
    menu->hide();

    remove->trigger();
    // The form asks its host for the removal and names the item, "gains" from Item(). The item
    // itself is still owned by this test.
    EXPECT_EQ(host.requests, QStringList{"requestRemoval gains 9"});
}

// ---------------------------------------------------------------------------
// The model matrix of a distillation column: every text whole, and the
// picture modelmatrix.png.

TEST(ModelMatrixShot, ColumnModelMatrix)
{
    EngineHarness h;
    // A distillation column: top and bottom compositions and the pressure
    // drop answer reflux and steam; the feed flow disturbs them.
    Appl* root = h.Start("System: column\nNsecs= 60\nNmodl= 60\n"
                         "MsgBox: column\nVmpcAppl: ctrl\nNhist= 60\nNpred= 60\nNhorz= 60\nNstep= 1\n"
                         "Cvr: TopComp Text1= \"Top composition (%)\"\n"
                         "Cvr: BotComp Text1= \"Bottom composition (%)\"\n"
                         "Cvr: DeltaP Text1= \"Column pressure drop (kPa)\"\n"
                         "Mvr: Reflux Text1= \"Reflux flow (kg/s)\"\n"
                         "Mvr: Steam Text1= \"Reboiler steam (kg/s)\"\n"
                         "Dvr: Feed Text1= \"Feed flow (kg/s)\"\n"
                         "ExprModl: model\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    // The numbers stand in the order in which TransferStepResp takes them below. Eight of the nine
    // pairs are listed; DeltaP against Feed has no response, so the picture includes an empty cell
    // too.
    struct Response {
        const char* cv;
        const char* input;
        float ampl, lag1, lag2, lead1, delay;
    } responses[] = {
        {"TopComp", "Reflux", 0.8f, 8, 0, 0, 2},    {"TopComp", "Steam", -0.6f, 10, 4, 0, 3},
        {"TopComp", "Feed", -0.3f, 12, 0, 0, 5},    {"BotComp", "Reflux", 0.5f, 15, 5, 0, 6},
        {"BotComp", "Steam", -1.1f, 6, 0, 0, 1},    {"BotComp", "Feed", 0.4f, 9, 3, 0, 4},
        {"DeltaP", "Steam", 2.2f, 2, 0, 0, 0},      {"DeltaP", "Reflux", 0.9f, 3, 0, 6, 0},
    };
    for (const Response& r : responses) {
        auto* e = dynamic_cast<ExprIvr*>(root->Find(
            (std::string("/Appls/ctrl/Modls/model/") + r.cv + "/" + r.cv + "_" + r.input).c_str()));
        ASSERT_NE(e, nullptr) << r.cv << " " << r.input;
        // The response is written straight into the element's A, 60 coefficients for Nmodl= 60.
        // This comes before the form is built, because a cell gets its thumbnail from an active
        // response.
        ASSERT_TRUE(TransferStepResp(r.ampl, r.lag1, r.lag2, r.lead1, r.delay, 1.0f, 60, e->A));
    }
    auto item = Item({"TopComp", "BotComp", "DeltaP"}, {"Reflux", "Steam", "Feed"});
    ModelMatrixForm form(host, item.get());
    // The size is fixed so that the picture's layout does not follow the form's size hint; three
    // rows and three columns have to fit in it with their labels whole.
    form.resize(560, 330);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Whether a text fits depends on the final layout, so the check waits until the window is
    // exposed. Comparing with an empty list prints the texts that do not fit.
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
    ASSERT_TRUE(Pictures::save(form.grab(), QStringLiteral("modelmatrix.png")));
}
