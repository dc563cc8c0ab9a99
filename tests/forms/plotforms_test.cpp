// The six plot form bases: a sunken frame holding a header and a QwtPlot
// named "plot" that takes all extra room; the trend plot's change button.
#include "formtestkit.h"
#include "modelplotformbase.h"
#include "multixvrplotformbase.h"
#include "pvrplotformbase.h"
#include "systemplotformbase.h"
#include "xvrplotformbase.h"
#include "xyplotformbase.h"

#include <QApplication>
#include <QBoxLayout>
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
    // The header row, or null when the name label stands directly in the
    // frame's layout.
    const char* header;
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
     "layout2", {"nameLabel", "text2Label", "changeButton", "stateLabel"}, "textLabel2"},
    {"multiXvrPlotFormBase", create<multiXvrPlotFormBase>, Qt::StrongFocus, "MultiXvrPlotFormBase",
     "plotFrame", "layout2", {"nameLabel", "text2Label"}, "textLabel2"},
    {"modelPlotFormBase", create<modelPlotFormBase>, Qt::StrongFocus, "modelPlotFormBase",
     "plotFrame", "layout3", {"nameLabel", "valueLabel"}, "model name"},
    {"pvrPlotFormBase", create<pvrPlotFormBase>, Qt::StrongFocus, "PvrPlotFormBase", "plotFrame",
     "layout20", {"nameLabel"}, "textLabel2"},
    {"xyPlotFormBase", create<xyPlotFormBase>, Qt::StrongFocus, "xyPlott", "plotFrame", nullptr,
     {"nameLabel"}, "plottnavn"},
    // The system plot keeps the default focus policy.
    {"systemPlotFormBase", create<systemPlotFormBase>, Qt::NoFocus, "Systemplott", "frame7", nullptr,
     {"nameLabel"}, "Systemnavn"},
};

QStringList widgetNames(const QLayout* layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget())
            names << w->objectName();
    return names;
}

class PlotFormTest : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlotFormTest, FrameHoldsTheHeaderAboveAPlotWithoutCanvasFrame)
{
    const PlotCase& pc = GetParam();
    std::unique_ptr<QWidget> form(pc.create());
    EXPECT_EQ(form->windowTitle(), QLatin1String(pc.caption));
    EXPECT_EQ(form->focusPolicy(), pc.focus);
    ASSERT_NE(form->layout(), nullptr);
    EXPECT_EQ(form->layout()->objectName(), QLatin1String(pc.cls) + QLatin1String("Layout"));
    EXPECT_EQ(form->layout()->contentsMargins(), QMargins(3, 3, 3, 3));
    EXPECT_EQ(form->layout()->spacing(), 0);

    auto* frame = form->findChild<QFrame*>(QLatin1String(pc.frame), Qt::FindDirectChildrenOnly);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
    auto* frameLayout = qobject_cast<QVBoxLayout*>(frame->layout());
    ASSERT_NE(frameLayout, nullptr);
    EXPECT_EQ(frameLayout->objectName(), QLatin1String(pc.frame) + QLatin1String("Layout"));
    EXPECT_EQ(frameLayout->contentsMargins(), QMargins(3, 3, 3, 3));
    EXPECT_EQ(frameLayout->spacing(), 0);

    // Every widget of the design has the frame as parent.
    auto* plot = frame->findChild<QwtPlot*>(QStringLiteral("plot"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(plot, nullptr);
    for (const QString& name : pc.headerWidgets)
        EXPECT_NE(frame->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly), nullptr)
            << name.toStdString();

    if (pc.header) {
        auto* header = frame->findChild<QHBoxLayout*>(QLatin1String(pc.header));
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(frameLayout->count(), 2);
        EXPECT_EQ(frameLayout->itemAt(0)->layout(), header);
        EXPECT_EQ(header->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_EQ(header->spacing(), 6);
        EXPECT_EQ(widgetNames(header), pc.headerWidgets);
    } else {
        EXPECT_EQ(widgetNames(frameLayout), (QStringList{QStringLiteral("nameLabel"), QStringLiteral("plot")}));
    }
    EXPECT_EQ(frameLayout->itemAt(frameLayout->count() - 1)->widget(), plot);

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
