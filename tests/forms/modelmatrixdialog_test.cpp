// The model-matrix selection dialog base: the grey arrow pictures, one
// slot per button, OK as the default button, and lists that take the
// extra room of a larger dialog.
#include "formtestkit.h"
#include "formwidgets.h"
#include "modelmatrixdialogbase.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Opens the protected arrow pictures to the tests.
class OpenModelMatrixDialog : public modelMatrixDialogBase {
public:
    OpenModelMatrixDialog() : modelMatrixDialogBase(nullptr, nullptr, false, Qt::WindowFlags()) {}
    using modelMatrixDialogBase::downArrowPixmap;
    using modelMatrixDialogBase::upArrowPixmap;
};

// Builds the message expected from a slot that no derived class overrides. The argument carries
// its own parentheses: "slotOk()" gives "modelMatrixDialogBase::slotOk(): Not implemented yet".
QString warning(const char* slot)
{
    return QStringLiteral("modelMatrixDialogBase::%1: Not implemented yet").arg(QLatin1String(slot));
}

// The opaque columns of one row of a picture, as (first, last), or (-1, -1)
// for a fully transparent row; -2 when the opaque pixels have a gap.
std::pair<int, int> opaqueSpan(const QImage& image, int row)
{
    // Both ends start at -1, and this pair comes back unchanged when the row has no opaque pixel.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, row)) != 0) {
            // The first opaque pixel sets the left end. Each later one must directly follow the
            // previous: with columns 3, 4 and 6 opaque, x = 6 finds last = 4 instead of 5, and the
            // row is reported as having a gap.
            if (first < 0)
                first = x;
            else if (last != x - 1)
                return {-2, -2};
            last = x;
        }
    return {first, last};
}

// The expected design of one arrow picture. Rows and columns count from 0, and spans include both
// end columns, so {2, 10, 11} means that row 2 is opaque in exactly two pixels.
struct ArrowCase {
    const char* name;
    bool up;
    std::vector<int> transparentRows;
    // Rows whose opaque span is designed exactly: row, first, last column.
    std::vector<std::tuple<int, int, int>> spans;
    // The rows of the head, from the point to the wide end.
    int headFrom, headTo;
    // How many different grey values the opaque pixels use; the field after it holds the brightest
    // of them. The darkest is the same for both pictures and stands in the test itself.
    int greys;
    int lightest;
};

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// struct. Without it a failure would print the raw bytes of the case instead of its name.
void PrintTo(const ArrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArrowPictureTest : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(ArrowPictureTest, LoadsAtItsDesignedSizeAndShape)
{
    const ArrowCase& ac = GetParam();
    OpenModelMatrixDialog dlg;
    // The picture is taken from the dialog and not loaded here, so the test sees what the buttons
    // can be given.
    const QPixmap& pixmap = ac.up ? dlg.upArrowPixmap : dlg.downArrowPixmap;
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(22, 22));
    EXPECT_TRUE(pixmap.hasAlphaChannel());
    // A pixmap may use whatever format the platform prefers. This conversion gives one known
    // layout with plain, not premultiplied, colours, so alpha and grey can be compared exactly.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

    for (int y = 0; y < 22; ++y) {
        // Besides the rows listed as transparent, each row must hold one unbroken run. The check
        // for a start of at least 0 rejects both the -1 of an empty row and the -2 of a gap.
        const auto span = opaqueSpan(image, y);
        const bool transparent = std::count(ac.transparentRows.begin(), ac.transparentRows.end(), y) > 0;
        if (transparent)
            EXPECT_EQ(span.first, -1) << "row " << y;
        else
            EXPECT_GE(span.first, 0) << "row " << y << " is empty or has a gap";
    }
    for (const auto& r : ac.spans)
        EXPECT_EQ(opaqueSpan(image, std::get<0>(r)), std::make_pair(std::get<1>(r), std::get<2>(r)))
            << "row " << std::get<0>(r);
    // The head widens from its point to its wide end.
    const int step = ac.headTo > ac.headFrom ? 1 : -1;
    // The step follows the direction of the head: the up arrow runs from row 2 to row 10 with +1,
    // the down arrow from row 20 to row 10 with -1. The loop ends before headTo, so y + step never
    // passes the wide end.
    for (int y = ac.headFrom; y != ac.headTo; y += step) {
        const auto narrow = opaqueSpan(image, y);
        const auto wide = opaqueSpan(image, y + step);
        // Equal ends are allowed, so neighbouring rows may share a width. Only a row narrower on
        // either side than the one nearer the point fails.
        EXPECT_LE(wide.first, narrow.first) << "row " << y;
        EXPECT_GE(wide.second, narrow.second) << "row " << y;
    }

    // Shades of grey only, in the designed range, every grey of the table used.
    std::set<int> greys;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            const QRgb p = image.pixel(x, y);
            // The colour stored under a transparent pixel is not visible and must not count as a
            // grey.
            if (qAlpha(p) == 0)
                continue;
            // A pixel is either fully opaque or fully transparent; a half-transparent edge would
            // fail here.
            EXPECT_EQ(qAlpha(p), 255);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
            greys.insert(qRed(p));
        }
    // The set is sorted, so its first element is the darkest grey and its last the lightest.
    // Reading either from an empty set is undefined, hence the ASSERT before them.
    ASSERT_FALSE(greys.empty());
    EXPECT_EQ(*greys.begin(), 0x55);
    EXPECT_EQ(*greys.rbegin(), ac.lightest);
    EXPECT_EQ(int(greys.size()), ac.greys);
}

// Rows 14 to 20 form the shaft of the up arrow, rows 3 to 9 that of the down arrow. The head range
// goes from point to wide end, which is why the down arrow has 20 before 10.
const ArrowCase kArrows[] = {
    {"up", true, {0, 1, 21},
     {{2, 10, 11}, {10, 3, 21}, {11, 3, 21}, {12, 3, 21}, {13, 3, 21}, {14, 6, 18}, {20, 6, 18}},
     2, 10, 47, 0xb8},
    {"down", false, {0, 1, 2, 21},
     {{3, 5, 17}, {9, 5, 17}, {10, 2, 20}, {20, 9, 14}},
     20, 10, 59, 0xcb},
};

// The lambda's result becomes the last part of the test name. GoogleTest wants these names unique
// and made of letters, digits or underscores, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(ModelMatrix, ArrowPictureTest, ::testing::ValuesIn(kArrows),
                         [](const ::testing::TestParamInfo<ArrowCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

TEST(ModelMatrixDialogBase, ArrowButtonsShowOnlyTheirPictureAtFullSize)
{
    OpenModelMatrixDialog dlg;
    const std::pair<QPushButton*, bool> arrows[] = {
        {dlg.cvUpPB, true}, {dlg.cvDownPB, false}, {dlg.mvUpPB, true},
        {dlg.mvDownPB, false}, {dlg.dvUpPB, true}, {dlg.dvDownPB, false},
    };
    for (const auto& a : arrows) {
        QPushButton* b = a.first;
        EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
        EXPECT_EQ(b->iconSize(), QSize(22, 22)) << b->objectName().toStdString();
        const QPixmap& designed = a.second ? dlg.upArrowPixmap : dlg.downArrowPixmap;
        // Pixmaps have no comparison by content, so both sides are turned into images. Asking the
        // icon for exactly 22 by 22 avoids comparing a scaled picture.
        EXPECT_EQ(b->icon().pixmap(QSize(22, 22)).toImage(), designed.toImage())
            << b->objectName().toStdString();
    }
}

namespace {

// One button by object name, and the slot its click must reach, written with parentheses as
// warning() expects it.
struct ButtonCase {
    const char* button;
    const char* slot;
};

void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.button;
}

class ModelMatrixButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// The base slots only print a warning, so the captured messages show which slot ran and how often.
// Each row gets a new dialog, and no click can affect the next case.
TEST_P(ModelMatrixButtonTest, CallsOnlyItsOwnSlotOnceAndLeavesTheDialogOpen)
{
    const ButtonCase& bc = GetParam();
    modelMatrixDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    ShowActive(&dlg);
    // The lookup goes by object name and gives null when no push button has it. The ASSERT then
    // ends the case before the click uses the pointer.
    auto* button = dlg.findChild<QPushButton*>(QLatin1String(bc.button));
    ASSERT_NE(button, nullptr);
    // The spy and the capture start after the dialog is shown, so they record what the click
    // causes and not what showing it may cause.
    QSignalSpy finished(&dlg, &QDialog::finished);
    MessageCapture capture;
    QTest::mouseClick(button, Qt::LeftButton);
    // The whole list is compared: a second call, another slot's warning or a stray message fails
    // as much as a missing one.
    EXPECT_EQ(capture.all(), QStringList{warning(bc.slot)});
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    // Both sides stay empty, because in the base dialog a move button has nothing to move and adds
    // nothing.
    for (FormKit::ListView* list : dlg.findChildren<FormKit::ListView*>())
        EXPECT_EQ(list->topLevelItemCount(), 0);
}

// A new button with a slot needs a row here. Cancel has none, because it closes the dialog without
// a slot; the test of Return and Escape covers it.
const ButtonCase kButtons[] = {
    {"buttonOk", "slotOk()"},
    {"cvSelectAllPB", "slotSelectAllCv()"},
    {"cvClearAllPB", "slotClearAllCv()"},
    {"cvSelectCurrentPB", "slotSelectCurrCv()"},
    {"cvClearCurrentPB", "slotClearCurrCv()"},
    {"cvUpPB", "slotCvUp()"},
    {"cvDownPB", "slotCvDown()"},
    {"mvClearAllPB", "slotClearAllMv()"},
    {"mvClearCurrentPB", "slotClearCurrMv()"},
    {"mvSelectAllPB", "slotSelectAllMv()"},
    {"mvSelectCurrentPB", "slotSelectCurrMv()"},
    {"mvDownPB", "slotMvDown()"},
    {"mvUpPB", "slotMvUp()"},
    {"dvClearAllPB", "slotClearAllDv()"},
    {"dvClearCurrentPB", "slotClearCurrDv()"},
    {"dvSelectAllPB", "slotSelectAllDv()"},
    {"dvSelectCurrentPB", "slotSelectCurrDv()"},
    {"dvUpPB", "slotDvUp()"},
    {"dvDownPB", "slotDvDown()"},
};

INSTANTIATE_TEST_SUITE_P(ModelMatrix, ModelMatrixButtonTest, ::testing::ValuesIn(kButtons),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(info.param.button);
                         });

}  // namespace

TEST(ModelMatrixDialogBase, ReturnReachesSlotOkAndEscapeRejectsWithoutSlot)
{
    modelMatrixDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_TRUE(dlg.buttonOk->isDefault());
    EXPECT_TRUE(dlg.buttonOk->autoDefault());
    EXPECT_TRUE(dlg.buttonCancel->autoDefault());
    EXPECT_FALSE(dlg.buttonCancel->isDefault());
    ShowActive(&dlg);
    QSignalSpy finished(&dlg, &QDialog::finished);
    MessageCapture capture;
    // The focused list leaves Return to the dialog, which then presses its default button. Three
    // lists give three slotOk() warnings, and finished() stays silent because the base slot does
    // not accept the dialog.
    for (FormKit::ListView* list : {dlg.cvList, dlg.mvSelectedList, dlg.dvList}) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    }
    EXPECT_EQ(capture.all(), (QStringList{warning("slotOk()"), warning("slotOk()"), warning("slotOk()")}));
    EXPECT_EQ(finished.count(), 0);

    // Also from lists that hold variables, with one of them current: a list
    // has no action of its own for Return.
    capture.clear();
    for (FormKit::ListView* list : {dlg.cvList, dlg.mvSelectedList}) {
        new QTreeWidgetItem(list, QStringList{QStringLiteral("TI101"), QStringLiteral("Top temperature")});
        list->setCurrentItem(list->topLevelItem(0));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    }
    EXPECT_EQ(capture.all(), (QStringList{warning("slotOk()"), warning("slotOk()")}));
    EXPECT_EQ(finished.count(), 0);

    // Neither button has an accelerator.
    capture.clear();
    PressAlt(&dlg, Qt::Key_O);
    PressAlt(&dlg, Qt::Key_C);
    EXPECT_TRUE(capture.all().isEmpty());
    EXPECT_EQ(finished.count(), 0);

    // Escape hides the dialog, so it is shown again before Cancel is clicked. That makes two
    // finished() signals, and the spy holds the result code as the first argument of each.
    QTest::keyClick(dlg.cvList, Qt::Key_Escape);
    ShowActive(&dlg);
    QTest::mouseClick(dlg.buttonCancel, Qt::LeftButton);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_EQ(finished.at(1).at(0).toInt(), int(QDialog::Rejected));
    EXPECT_TRUE(capture.all().isEmpty());
}

TEST(ModelMatrixDialogBase, ThreeFramesOfListsWithTheDesignedTextsAndPlaces)
{
    modelMatrixDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Model matrix selection"));
    EXPECT_TRUE(dlg.isSizeGripEnabled());
    // Gathers the widgets of one frame so that the same checks run for all three. The order within
    // moves and arrows is the order expected on the screen from top to bottom.
    struct Frame {
        QFrame* frame;
        QLabel* available;
        const char* availableText;
        QLabel* selected;
        const char* selectedText;
        QLabel* empty;
        QList<QPushButton*> moves;
        const QWidget* availableList;
        const QWidget* selectedList;
        QList<const QWidget*> arrows;
    };
    const Frame frames[] = {
        {dlg.frame3, dlg.textLabel2, "Available Cvrs", dlg.textLabel1, "Selected Cvrs", dlg.textLabel1_4,
         {dlg.cvSelectAllPB, dlg.cvSelectCurrentPB, dlg.cvClearAllPB, dlg.cvClearCurrentPB}, dlg.cvList,
         dlg.cvSelectedList, {dlg.cvUpPB, dlg.cvDownPB}},
        {dlg.frame3_2, dlg.textLabel2_2, "Available Mvrs", dlg.textLabel1_2, "Selected Mvrs", dlg.textLabel2_4,
         {dlg.mvSelectAllPB, dlg.mvSelectCurrentPB, dlg.mvClearAllPB, dlg.mvClearCurrentPB}, dlg.mvList,
         dlg.mvSelectedList, {dlg.mvUpPB, dlg.mvDownPB}},
        {dlg.frame3_3, dlg.textLabel2_3, "Available Dvrs", dlg.textLabel1_3, "Selected Dvrs", dlg.textLabel3,
         {dlg.dvSelectAllPB, dlg.dvSelectCurrentPB, dlg.dvClearAllPB, dlg.dvClearCurrentPB}, dlg.dvList,
         dlg.dvSelectedList, {dlg.dvUpPB, dlg.dvDownPB}},
    };
    // These texts match the moves lists by index: select all, select current, clear all, clear
    // current. Reordering one side alone breaks the comparison.
    const QStringList moveTexts{"All --->", "--->", "<--- All", "<---"};
    for (const Frame& f : frames) {
        EXPECT_EQ(f.frame->frameShape(), QFrame::StyledPanel);
        EXPECT_EQ(f.frame->frameShadow(), QFrame::Raised);
        EXPECT_EQ(f.available->text(), QLatin1String(f.availableText));
        EXPECT_EQ(f.selected->text(), QLatin1String(f.selectedText));
        EXPECT_TRUE(f.empty->text().isEmpty());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.moves[i]->text(), moveTexts[i]);
            EXPECT_EQ(f.moves[i]->parentWidget(), f.frame);
        }
        // Only direct children count, so a list put into some inner container of the frame would
        // be missed and the size check would fail.
        const auto lists = f.frame->findChildren<FormKit::ListView*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(lists.size(), 2);
        for (FormKit::ListView* list : lists) {
            ASSERT_EQ(list->columnCount(), 2);
            EXPECT_EQ(list->columnText(0), QStringLiteral("Name"));
            EXPECT_EQ(list->columnText(1), QStringLiteral("Text1"));
        }
    }
    EXPECT_EQ(dlg.buttonOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dlg.buttonCancel->text(), QStringLiteral("&Cancel"));
    // The search goes through all levels, so it also covers widgets that Qt creates inside others,
    // such as the headers of the lists.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->whatsThis().isEmpty()) << w->objectName().toStdString();
    }

    // Shown: the frames one under the other, OK and Cancel side by side
    // under them. In each frame, clear of its edge, from left to right: the
    // available list under its label, the move buttons one under the other,
    // the selected list under its label, the arrows one under the other.
    ShowActive(&dlg);
    // Each helper returns a list of complaints. They are collected and judged once at the end, so
    // one failing run names everything that is out of place.
    QStringList misplaced = NotInAColumn(&dlg, {dlg.frame3, dlg.frame3_2, dlg.frame3_3, dlg.buttonOk});
    misplaced << NotInARow(&dlg, {dlg.buttonOk, dlg.buttonCancel}) << AtTheEdge(&dlg);
    for (const Frame& f : frames) {
        misplaced << NotInAColumn(&dlg, {f.available, f.availableList})
                  << NotInAColumn(&dlg, {f.selected, f.selectedList})
                  << NotInARow(&dlg, {f.availableList, f.moves[0], f.selectedList, f.arrows[0]})
                  << NotInAColumn(&dlg, {f.moves[0], f.moves[1], f.moves[2], f.moves[3]})
                  << NotInAColumn(&dlg, f.arrows) << AtTheEdge(f.frame);
    }
    EXPECT_TRUE(misplaced.isEmpty()) << misplaced.join('\n').toStdString();
}

TEST(ModelMatrixDialogBase, TheListsTakeTheExtraRoomAndTheButtonsKeepTheirSize)
{
    modelMatrixDialogBase dlg(nullptr, nullptr, false, Qt::WindowFlags());
    dlg.show();
    // The layout gives the widgets their real sizes when the dialog is shown; sizes read earlier
    // would be a poor base for the comparison.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QList<FormKit::ListView*> lists{dlg.cvList, dlg.cvSelectedList, dlg.mvList,
                                          dlg.mvSelectedList, dlg.dvList, dlg.dvSelectedList};
    const QList<QPushButton*> buttons = dlg.findChildren<QPushButton*>();
    QList<QSize> listSizes, buttonSizes;
    for (auto* l : lists)
        listSizes << l->size();
    for (auto* b : buttons)
        buttonSizes << b->size();

    dlg.resize(dlg.size() + QSize(300, 240));
    // Applies the new size at once. Without this the lists could still have their old geometry
    // when they are measured.
    dlg.layout()->activate();
    // Of 300 extra pixels each of two lists should get about 150, and of 240 each of three frames
    // about 80. The limits 140 and 75 leave some room for rounding and uneven shares.
    for (int i = 0; i < lists.size(); ++i) {
        // Two lists share each frame's width; three frames share the height.
        EXPECT_GE(lists[i]->width(), listSizes[i].width() + 140) << lists[i]->objectName().toStdString();
        EXPECT_GE(lists[i]->height(), listSizes[i].height() + 75) << lists[i]->objectName().toStdString();
    }
    for (int i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(buttons[i]->size(), buttonSizes[i]) << buttons[i]->objectName().toStdString();
    // The move and arrow buttons stay between their spacers, in the middle.
    const QRect frame = dlg.frame3->contentsRect();
    // The average of the upper edge of the up arrow and the lower edge of the down arrow is the
    // centre of the pair. It may differ from the centre of the frame by up to 12 pixels.
    const int middle = (dlg.cvUpPB->geometry().top() + dlg.cvDownPB->geometry().bottom()) / 2;
    EXPECT_NEAR(middle, frame.center().y(), 12);
}
