// Every designed text shows whole: the fit check over every form base, each
// tab page in turn, in each look the forms are shown in; and the check
// itself, on small trees with one known fault each.
#include "formfit.h"
#include "formtestkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using FitCase = std::tuple<Look, FormClass>;

class FormFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FormFitTest, EveryTextShowsWholeOnEveryPage)
{
    const Look& look = std::get<0>(GetParam());
    const FormClass& fc = std::get<1>(GetParam());
    ScopedLook scoped(look);
    std::unique_ptr<QWidget> form(fc.create(nullptr));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    MessageCapture quiet;  // a tab page change reaches a default slot
    const QStringList found = FormKit::unfitTextsOnEveryPage(form.get());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Forms, FormFitTest,
                         ::testing::Combine(::testing::ValuesIn(Looks()), ::testing::ValuesIn(FormClasses())),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + std::get<1>(info.param).name;
                         });

// ------------------------------------------------------------- the check

// A shown window holding one widget in a layout, at the widget's designed
// fixed size.
class FitCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.setObjectName(QStringLiteral("probeForm"));
        layout_ = new QVBoxLayout(&window_);
    }
    void show()
    {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    QStringList found() { return FormKit::unfitTextsOnEveryPage(&window_); }

    QWidget window_;
    QVBoxLayout* layout_ = nullptr;
};

// A text squeezed into a fixed width is named with its form, widget and
// text; at the width its font needs it passes.
TEST_F(FitCheckTest, NamesTheFormWidgetAndTextOfEachKindCut)
{
    auto* label = new QLabel(QStringLiteral("HighLimit"), &window_);
    label->setObjectName(QStringLiteral("highLimitTL"));
    auto* check = new QCheckBox(QStringLiteral("Generate"), &window_);
    check->setObjectName(QStringLiteral("prbsGenCB"));
    auto* edit = new QLineEdit(QStringLiteral("size= n"), &window_);
    edit->setObjectName(QStringLiteral("relxParamLE"));
    edit->setAlignment(Qt::AlignRight);
    auto* button = new QPushButton(QStringLiteral("Cancel"), &window_);
    button->setObjectName(QStringLiteral("cancelPB"));
    for (QWidget* w : std::initializer_list<QWidget*>{label, check, edit, button}) {
        w->setFixedWidth(20);
        layout_->addWidget(w);
    }
    show();
    const QStringList cut = found();
    ASSERT_EQ(cut.size(), 4) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("probeForm: highLimitTL \"HighLimit\" needs"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("probeForm: prbsGenCB \"Generate\" needs"))) << cut[1].toStdString();
    EXPECT_TRUE(cut[2].startsWith(QStringLiteral("probeForm: relxParamLE \"size= n\" needs"))) << cut[2].toStdString();
    EXPECT_TRUE(cut[3].startsWith(QStringLiteral("probeForm: cancelPB \"Cancel\" needs"))) << cut[3].toStdString();

    label->setFixedWidth(label->sizeHint().width());
    check->setFixedWidth(check->sizeHint().width());
    edit->setFixedWidth(FormKit::lineEditSizeFor(edit, edit->text()).width());
    button->setFixedWidth(button->sizeHint().width());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(found(), QStringList());

    // One pixel less for the line edit's text cuts it again; an empty
    // edit has nothing to cut.
    edit->setFixedWidth(edit->width() - 1);
    EXPECT_EQ(found().size(), 1);
    edit->clear();
    EXPECT_EQ(found(), QStringList());
}

// A child placed over the title of a box without layout, one reaching into
// its right frame, and a title wider than its box.
TEST_F(FitCheckTest, FindsChildrenOutsideTheGroupBoxAndACutTitle)
{
    auto* box = new QGroupBox(QStringLiteral("PRBS"), &window_);
    box->setObjectName(QStringLiteral("prbsGB"));
    box->setFixedSize(120, 90);
    layout_->addWidget(box);
    show();
    const QRect inside = box->contentsRect();
    auto* top = new QWidget(box);
    top->setObjectName(QStringLiteral("topLE"));
    top->setGeometry(inside.left(), inside.top() - 1, 20, 20);
    auto* right = new QWidget(box);
    right->setObjectName(QStringLiteral("rightLE"));
    right->setGeometry(inside.right() - 19, inside.top() + 30, 21, 20);
    auto* fits = new QWidget(box);
    fits->setObjectName(QStringLiteral("fitsLE"));
    fits->setGeometry(inside.left(), inside.top(), 20, 20);
    for (QWidget* w : {top, right, fits})
        w->show();
    QStringList cut = found();
    ASSERT_EQ(cut.size(), 2) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("probeForm: topLE lies at"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[0].endsWith(QStringLiteral("of prbsGB \"PRBS\""))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("probeForm: rightLE lies at"))) << cut[1].toStdString();

    delete top;
    delete right;
    box->setTitle(QStringLiteral("A title far wider than the box it names"));
    cut = found();
    ASSERT_EQ(cut.size(), 1) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("probeForm: prbsGB \"A title far wider"))) << cut[0].toStdString();
}

// A table whose rows do not fit its height: with the scroll bar off the
// rows out of sight are found, and so is a row lower than a line of text.
TEST_F(FitCheckTest, FindsTableRowsOutOfSightOrTooLow)
{
    auto* table = new QTableWidget(3, 2, &window_);
    table->setObjectName(QStringLiteral("groupTable"));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Desired")));
    table->setVerticalHeaderItem(1, new QTableWidgetItem(QStringLiteral("Final")));
    const int line = table->fontMetrics().height();
    table->verticalHeader()->setMinimumSectionSize(1);
    for (int r = 0; r < 3; ++r)
        table->setRowHeight(r, line + 4);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout_->addWidget(table);
    show();
    // Room for one and a half rows.
    table->setFixedHeight(table->height() - table->viewport()->height() + (line + 4) * 3 / 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_EQ(table->viewport()->height(), (line + 4) * 3 / 2);
    QStringList cut = found();
    ASSERT_EQ(cut.size(), 2) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("probeForm: groupTable \"Final\" row 1 shows"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("probeForm: groupTable \"3\" row 2 shows"))) << cut[1].toStdString();

    // With a scroll bar an unlabelled row may lie below; a labelled one may
    // not, nor may any row be lower than a line.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setRowHeight(0, line - 1);
    table->setRowHeight(1, line + 4);
    cut = found();
    ASSERT_EQ(cut.size(), 2) << cut.join('\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("probeForm: groupTable \"Desired\" row 0 is"))) << cut[0].toStdString();
    EXPECT_TRUE(cut[1].startsWith(QStringLiteral("probeForm: groupTable \"Final\" row 1 shows"))) << cut[1].toStdString();
}

// Texts on a page not shown are found by showing each page in turn, also
// on the page of a tab widget inside a page; the pages shown before are
// shown again.
TEST_F(FitCheckTest, ShowsEveryTabPageInTurnAndPutsThePagesBack)
{
    auto* tabs = new QTabWidget(&window_);
    tabs->setObjectName(QStringLiteral("tabs"));
    auto makeLabel = [](QWidget* page, const char* name, const char* text) {
        auto* l = new QLabel(QLatin1String(text), page);
        l->setObjectName(QLatin1String(name));
        l->setFixedWidth(15);
        auto* pl = new QVBoxLayout(page);
        pl->addWidget(l);
        return pl;
    };
    auto* first = new QWidget;
    makeLabel(first, "firstTL", "Configuration");
    auto* second = new QWidget;
    QVBoxLayout* secondLayout = makeLabel(second, "secondTL", "Calculations");
    auto* inner = new QTabWidget(second);
    inner->setObjectName(QStringLiteral("innerTabs"));
    auto* innerA = new QWidget;
    auto* innerB = new QWidget;
    makeLabel(innerB, "innerTL", "Physical model info");
    inner->addTab(innerA, QStringLiteral("A"));
    inner->addTab(innerB, QStringLiteral("B"));
    secondLayout->addWidget(inner);
    tabs->addTab(first, QStringLiteral("Base"));
    tabs->addTab(second, QStringLiteral("Advanced"));
    layout_->addWidget(tabs);
    show();
    QStringList names;
    for (const QString& line : found())
        names << line.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(names, (QStringList{"firstTL", "secondTL", "innerTL"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(inner->currentIndex(), 0);
    EXPECT_EQ(FormKit::unfitTexts(&window_).size(), 1);  // only the page shown
}

}  // namespace

namespace {

// Settles what a refresh started: the form's fit one turn later, then the
// layouts.
void settleFit()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// A number set after the form opened: until the form is fitted again (one
// turn of the event loop later) the field that cannot show it paints the
// mark in place of the cut number, and keeps the number as its text;
// fitted, it shows it whole, in a window that grows and in one of fixed
// size alike, whose fixed size moves along (a field is never smaller than
// its text now needs, nor cut by its window's edge). A field
// being edited (focused) shows its text as a line edit does; a text that
// is no number is never marked.
TEST(NumberKeeper, AGrownNumberShowsWholeOrTheMark)
{
    QWidget free, fixed;
    QLineEdit* edits[2];
    QWidget* windows[2] = {&free, &fixed};
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout(windows[i]);
        edits[i] = new QLineEdit(QStringLiteral("70.0"), windows[i]);
        edits[i]->setAlignment(Qt::AlignRight);
        row->addWidget(edits[i]);
        FormKit::fitToTexts(windows[i]);
        windows[i]->show();
    }
    free.resize(free.minimumSizeHint()); // room for "70.0"
    fixed.setFixedSize(fixed.minimumSizeHint());
    settleFit();
    for (QLineEdit* e : edits)
        e->clearFocus(); // shown, not edited
    for (const char* text : {"-123456.0", "1000000.000", "-1000000.000000"}) {
        SCOPED_TRACE(text);
        for (QLineEdit* e : edits) {
            e->setText(QString::fromLatin1(text));
            EXPECT_FALSE(FormKit::showsWhole(e));
            ASSERT_TRUE(FormKit::showsOverflowMark(e));
            EXPECT_EQ(e->text(), QString::fromLatin1(text));
            const QString mark = FormKit::overflowMark(e);
            EXPECT_FALSE(mark.isEmpty());
            EXPECT_EQ(mark, QString(mark.size(), QLatin1Char('#')));
            // Painted: not the cut number a line edit would show.
            QLineEdit twin(QString::fromLatin1(text));
            twin.setAlignment(Qt::AlignRight);
            twin.resize(e->size());
            EXPECT_NE(e->grab().toImage(), twin.grab().toImage());
        }
        settleFit();
        for (QLineEdit* e : edits) {
            EXPECT_TRUE(FormKit::showsWhole(e));
            EXPECT_FALSE(FormKit::showsOverflowMark(e));
        }
    }
    EXPECT_GE(free.width(), free.minimumSizeHint().width()) << "the window grew with its field";
    // The fixed size moved with it: the field is not cut at the edge.
    EXPECT_EQ(fixed.minimumSize(), fixed.maximumSize());
    EXPECT_TRUE(fixed.rect().contains(edits[1]->geometry())) << fixed.width() << " " << edits[1]->width();
    // Edited, the field is a line edit again; a word is no number.
    QLineEdit* e = edits[1];
    e->setText(QStringLiteral("-99999999999999.000000"));
    fixed.activateWindow();
    e->setFocus();
    if (e->hasFocus()) {
        EXPECT_FALSE(FormKit::showsOverflowMark(e));
    }
    e->clearFocus();
    e->setText(QStringLiteral("no number at all, and rather long"));
    EXPECT_FALSE(FormKit::showsOverflowMark(e));
    EXPECT_TRUE(FormKit::numberText(QStringLiteral(" -1e+06 ")));
    EXPECT_FALSE(FormKit::numberText(QStringLiteral("size= 4")));
}

}  // namespace
