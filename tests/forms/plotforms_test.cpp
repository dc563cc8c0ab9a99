// The six plot form bases: a sunken frame holding a header and a QwtPlot
// named "plot" under it that takes all extra room; the trend plot's change
// button. (Their texts show whole in every look: formfit_test.cpp.)
#include "formtestkit.h"
#include "modelplotformbase.h"
#include "multixvrplotformbase.h"
#include "pvrplotformbase.h"
#include "systemplotformbase.h"
#include "xvrplotformbase.h"
#include "xyplotformbase.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

namespace {

struct PlotCase {
    const char* cls;
    QWidget* (*create)();
    Qt::FocusPolicy focus;
    const char* caption;
    const char* frame;
    // Named widgets of the header (or the name label alone), left to right.
    QStringList headerWidgets;
    const char* nameText;
};

template <class W>
QWidget* create()
{
    return new W(nullptr, nullptr, Qt::WindowFlags());
}

void PrintTo(const PlotCase& c, std::ostream* os)
{
    *os << c.cls;
}

const PlotCase kPlots[] = {
    {"xvrPlotFormBase", create<xvrPlotFormBase>, Qt::StrongFocus, "XvrPlotFormBase", "plotFrame",
     {"nameLabel", "text2Label", "changeButton", "stateLabel"}, "textLabel2"},
    {"multiXvrPlotFormBase", create<multiXvrPlotFormBase>, Qt::StrongFocus, "MultiXvrPlotFormBase",
     "plotFrame", {"nameLabel", "text2Label"}, "textLabel2"},
    {"modelPlotFormBase", create<modelPlotFormBase>, Qt::StrongFocus, "modelPlotFormBase",
     "plotFrame", {"nameLabel", "valueLabel"}, "model name"},
    {"pvrPlotFormBase", create<pvrPlotFormBase>, Qt::StrongFocus, "PvrPlotFormBase", "plotFrame",
     {"nameLabel"}, "textLabel2"},
    {"xyPlotFormBase", create<xyPlotFormBase>, Qt::StrongFocus, "xyPlott", "plotFrame", {"nameLabel"},
     "plottnavn"},
    // The system plot keeps the default focus policy.
    {"systemPlotFormBase", create<systemPlotFormBase>, Qt::NoFocus, "Systemplott", "frame7", {"nameLabel"},
     "Systemnavn"},
};

class PlotFormTest : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlotFormTest, FrameHoldsTheHeaderAboveAPlotWithoutCanvasFrame)
{
    const PlotCase& pc = GetParam();
    std::unique_ptr<QWidget> form(pc.create());
    EXPECT_EQ(form->windowTitle(), QLatin1String(pc.caption));
    EXPECT_EQ(form->focusPolicy(), pc.focus);

    auto* frame = form->findChild<QFrame*>(QLatin1String(pc.frame), Qt::FindDirectChildrenOnly);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);

    // Every widget of the design has the frame as parent, and the frame
    // holds nothing else.
    auto* plot = frame->findChild<QwtPlot*>(QStringLiteral("plot"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(plot, nullptr);
    QList<const QWidget*> header;
    for (const QString& name : pc.headerWidgets) {
        const QWidget* w = frame->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(w, nullptr) << name.toStdString();
        header << w;
    }
    EXPECT_EQ(frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), header.size() + 1);

    // Shown: the frame fills the form but for a thin border alike on every
    // side; the header reads left to right inside it, above the plot, which
    // spans the frame's width under it and is the lowest of all.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect f = frame->geometry();
    const int border = f.left();
    EXPECT_GT(border, 0);
    EXPECT_EQ(QMargins(f.left(), f.top(), form->width() - 1 - f.right(), form->height() - 1 - f.bottom()),
              QMargins(border, border, border, border));
    const QRect plotPlace = PlaceOn(plot, form.get());
    EXPECT_TRUE(PlaceOn(frame, form.get()).adjusted(1, 1, -1, -1).contains(plotPlace));
    const QStringList notInARow = NotInARow(form.get(), header);
    EXPECT_TRUE(notInARow.isEmpty()) << notInARow.join('\n').toStdString();
    EXPECT_EQ(PlaceOn(header.front(), form.get()).left(), plotPlace.left());
    for (const QWidget* w : header) {
        const QRect place = PlaceOn(w, form.get());
        EXPECT_LT(place.bottom(), plotPlace.top()) << w->objectName().toStdString();
        EXPECT_LE(place.right(), plotPlace.right()) << w->objectName().toStdString();
    }

    auto* canvas = qobject_cast<QwtPlotCanvas*>(plot->canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->lineWidth(), 0);

    auto* nameLabel = frame->findChild<QLabel*>(QStringLiteral("nameLabel"));
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_EQ(nameLabel->text(), QLatin1String(pc.nameText));
    EXPECT_EQ(nameLabel->font().weight(), int(QFont::Bold));

    for (QWidget* w : form->findChildren<QWidget*>()) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_P(PlotFormTest, ThePlotTakesAllExtraRoomAndTheHeaderKeepsItsHeight)
{
    const PlotCase& pc = GetParam();
    std::unique_ptr<QWidget> form(pc.create());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* plot = form->findChild<QwtPlot*>(QStringLiteral("plot"));
    auto* nameLabel = form->findChild<QLabel*>(QStringLiteral("nameLabel"));
    ASSERT_NE(plot, nullptr);
    const QRect plotBefore = plot->geometry();
    const QRect nameBefore = nameLabel->geometry();

    form->resize(form->size() + QSize(240, 180));
    form->layout()->activate();
    EXPECT_EQ(plot->width(), plotBefore.width() + 240);
    EXPECT_EQ(plot->height(), plotBefore.height() + 180);
    EXPECT_EQ(plot->y(), plotBefore.y());
    EXPECT_EQ(nameLabel->height(), nameBefore.height());
    EXPECT_EQ(nameLabel->y(), nameBefore.y());
}

INSTANTIATE_TEST_SUITE_P(Forms, PlotFormTest, ::testing::ValuesIn(kPlots),
                         [](const ::testing::TestParamInfo<PlotCase>& info) {
                             return std::string(info.param.cls);
                         });

}  // namespace

TEST(XvrPlotFormBase, HeaderSizesAndTheChangeButtonTakesFocusOnlyByClick)
{
    xvrPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.text2Label->text(), QString());
    EXPECT_EQ(form.changeButton->text(), QStringLiteral("c"));
    EXPECT_EQ(form.stateLabel->text(), QStringLiteral("Act/ACT"));
    EXPECT_EQ(form.changeButton->maximumSize(), QSize(18, 18));
    EXPECT_EQ(form.changeButton->focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(form.changeButton->autoDefault());
    EXPECT_EQ(form.stateLabel->maximumSize(), QSize(80, 20));
    EXPECT_EQ(form.text2Label->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(form.text2Label->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

    // A long second text does not widen the form: the label yields its
    // width down to 10 pixels and takes free width when there is some.
    const QString longText(300, QLatin1Char('x'));
    form.text2Label->setText(longText);
    form.stateLabel->setText(QStringLiteral("ACTIVE/ACTIVE/ACTIVE"));
    EXPECT_LT(form.minimumSizeHint().width(), form.fontMetrics().horizontalAdvance(longText));
    ShowActive(&form);
    form.resize(form.minimumSizeHint().width(), form.height());
    form.layout()->activate();
    EXPECT_GE(form.text2Label->width(), 10);
    const int narrow = form.text2Label->width();
    form.resize(form.width() + 400, form.height());
    form.layout()->activate();
    EXPECT_GT(form.text2Label->width(), narrow);
    EXPECT_LE(form.changeButton->width(), 18);
    EXPECT_LE(form.changeButton->height(), 18);
    EXPECT_LE(form.stateLabel->width(), 80);
    EXPECT_LE(form.stateLabel->height(), 20);

    // A click calls slotChangeClicked() once and gives the button the focus.
    MessageCapture capture;
    QTest::mouseClick(form.changeButton, Qt::LeftButton);
    EXPECT_EQ(capture.all(),
              QStringList{QStringLiteral("xvrPlotFormBase::slotChangeClicked(): Not implemented yet")});
    EXPECT_EQ(QApplication::focusWidget(), form.changeButton);

    // Tab never lands on it.
    form.setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), form.changeButton);
    }
}

TEST(MultiXvrPlotFormBase, NothingReachesSlotChangeClicked)
{
    multiXvrPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_TRUE(form.findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(form.text2Label->minimumWidth(), 10);
    MessageCapture capture;
    EmitEverySignal(&form);
    EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();

    // The same probe does reach the connected slot of the trend plot.
    xvrPlotFormBase trend(nullptr, nullptr, Qt::WindowFlags());
    EmitEverySignal(&trend);
    EXPECT_TRUE(capture.warnings().contains(
        QStringLiteral("xvrPlotFormBase::slotChangeClicked(): Not implemented yet")));
}

TEST(ModelPlotFormBase, HeaderLabelsAreBoldAndTakeNoFocus)
{
    modelPlotFormBase form(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(form.valueLabel->text(), QStringLiteral("plotmin, plotmax, endvalue"));
    EXPECT_EQ(form.valueLabel->font().weight(), int(QFont::Bold));
    EXPECT_EQ(form.plotFrame->lineWidth(), 1);
    for (QWidget* w : {static_cast<QWidget*>(form.plotFrame), static_cast<QWidget*>(form.nameLabel),
                       static_cast<QWidget*>(form.valueLabel)})
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();

    // The spacer between the labels pushes the value text to the right edge.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect inner = form.plotFrame->contentsRect().adjusted(3, 3, -3, -3);
    EXPECT_EQ(form.nameLabel->x(), inner.left());
    EXPECT_EQ(form.valueLabel->geometry().right(), inner.right());
    EXPECT_GT(form.valueLabel->x(), form.nameLabel->geometry().right() + 200);

    // The designed focus chain.
    EXPECT_EQ(form.plotFrame->nextInFocusChain(), form.nameLabel);
    EXPECT_EQ(form.nameLabel->nextInFocusChain(), form.valueLabel);
}
