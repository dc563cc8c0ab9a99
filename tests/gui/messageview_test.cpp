// The message view: the newest ten lines of a box, newest first before the
// sort, with their category texts, the text's own blanks and a replaced
// line's new text.
#include "formwidgets.h"
#include "guifixture.h"
#include "messageview.h"
#include "mssg.h"
#include "appl.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <QTreeWidget>

namespace {

class MessageViewTest : public LoadedForms {
protected:
    Mssg* Box()
    {
        Load("MsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n");
        return dynamic_cast<Mssg*>(Systems[0].root->mssgs->First());
    }
    static QStringList Column(const MessageView& view, int column)
    {
        QStringList texts;
        for (int i = 0; i < view.messageListView->topLevelItemCount(); ++i)
            texts << view.messageListView->topLevelItem(i)->text(column);
        return texts;
    }
};

TEST_F(MessageViewTest, ShowsTheNewestTenLinesByCategory)
{
    Mssg* box = Box();
    ASSERT_NE(box, nullptr);
    MessageView view(host, box);
    EXPECT_EQ(view.messageGB->title(), QStringLiteral("Meldinger: plant"));
    EXPECT_EQ(view.messageListView->topLevelItemCount(), 0);

    box->Put(2, "    0000012 10:20:30 ", "valve  FV101 stuck");
    box->Put(4, "    0000013 10:20:40 ", "started");
    box->Put(0, "    0000014 10:20:50 ", "odd");
    view.slotUpdate(0);
    // Sorted by category: Feil, Info, Ukjent.
    EXPECT_EQ(Column(view, 0), (QStringList{"Feil", "Info", "Ukjent"}));
    EXPECT_EQ(Column(view, 1), (QStringList{"0000012", "0000013", "0000014"}));
    EXPECT_EQ(Column(view, 2), (QStringList{"10:20:30", "10:20:40", "10:20:50"}));
    EXPECT_EQ(Column(view, 3), (QStringList{"valve  FV101 stuck", "started", "odd"}));
    EXPECT_FALSE(view.messageListView->topLevelItem(0)->icon(0).isNull());

    // 25 lines: the ten newest (15 to 24) are shown.
    for (int i = 3; i < 25; ++i)
        box->Put(3, QString::asprintf("    %07d 10:21:00 ", i).toLatin1().constData(),
                 QString::number(i).toLatin1().constData());
    emit Systems[0].root->signalStep(1);
    QStringList texts = Column(view, 3);
    texts.sort();
    QStringList expected;
    for (int i = 15; i < 25; ++i)
        expected << QString::number(i);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Column(view, 0), QStringList(QVector<QString>(10, "Advarsel").toList()));

    // A line replaced in place shows its new text from its slot.
    box->Put(4 | MsgLevel::ReplaceBit, "    0000030 10:22:00 ", "24");
    view.slotUpdate(0);
    EXPECT_EQ(Column(view, 0).count("Info"), 1);
    EXPECT_EQ(view.messageListView->topLevelItemCount(), 10);

    // A count from a peer at the bottom of the int range shows nothing.
    box->Ix = INT_MIN + 3;
    view.slotUpdate(0);
    EXPECT_EQ(view.messageListView->topLevelItemCount(), 0);
}

TEST_F(MessageViewTest, TheMessageTakesTheRestOfTheRowAndItsTipIsWhole)
{
    Mssg* box = Box();
    ASSERT_NE(box, nullptr);
    const QString text = QStringLiteral("Member updated: DeasOn= and a good deal more that a narrow cell cuts");
    box->Put(4, "    0000030 23:30:00 ", text.toLatin1().constData());
    MessageView view(host, box);
    QTreeWidget* list = view.messageListView;
    const int needed = list->fontMetrics().horizontalAdvance(text);
    for (const int width : {200, 424, needed + 500}) { // narrow, the designed width, and wide
        SCOPED_TRACE(width);
        view.resize(width, 200);
        view.show();
        QCoreApplication::processEvents();
        const QHeaderView* header = list->header();
        // The four columns fill the list; the message takes its width
        // first: half a narrow list at least, its caption whole. The others
        // show whole or not at all.
        EXPECT_EQ(header->sectionPosition(3) + header->sectionSize(3), list->viewport()->width());
        EXPECT_GE(header->sectionSize(3), header->sectionSizeHint(3));
        EXPECT_GE(header->sectionSize(3), list->viewport()->width() / 2);
        QTreeWidgetItem* item = list->topLevelItem(0);
        ASSERT_NE(item, nullptr);
        const QAbstractItemView* rows = list; // its size hints are public here
        for (int c = 0; c < 3; ++c) {
            const int wanted = std::max(header->sectionSizeHint(c), rows->sizeHintForColumn(c));
            EXPECT_TRUE(header->sectionSize(c) == 0 || header->sectionSize(c) >= wanted) << c;
        }
        if (width >= 424) {
            EXPECT_GT(header->sectionSize(0), 0) << "the category and its icon show";
        }
        EXPECT_EQ(item->text(3), text);
        EXPECT_EQ(item->toolTip(3), text);
        // The message wraps: its row is as tall as the text laid out in
        // its column (the style's text margins left out).
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QRect laidOut = list->fontMetrics().boundingRect(QRect(0, 0, header->sectionSize(3) - 2 * margin, 10000),
                                                                Qt::TextWordWrap, text);
        EXPECT_GE(list->visualItemRect(item).height(), laidOut.height());
        // Wide enough, the whole text shows.
        if (width > needed) {
            EXPECT_GT(header->sectionSize(3), needed);
        }
    }
}

TEST_F(MessageViewTest, ManyWrappedLinesSettleBesideTheScrollBar)
{
    // Ten long lines in a short list: the scroll bar comes with the wrapped
    // heights, and the columns settle beside it instead of swinging
    // between the two widths.
    Mssg* box = Box();
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 10; ++i)
        box->Put(3, "    0000030 23:30:00 ", "ERROR for MmbrUpdt: FailMax= -5 of ctrl out of range, not changed");
    MessageView view(host, box);
    view.resize(300, 200);
    view.show();
    QCoreApplication::processEvents();
    QTreeWidget* list = view.messageListView;
    const QHeaderView* header = list->header();
    const auto widths = [header] {
        QList<int> w;
        for (int c = 0; c < 4; ++c)
            w << header->sectionSize(c);
        return w;
    };
    const QList<int> settled = widths();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(widths(), settled);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(header->sectionPosition(3) + header->sectionSize(3), list->viewport()->width());
}

TEST_F(MessageViewTest, ALinePostedShowsWithoutAStep)
{
    // A system that stands still (a refused entry): the line shows at the
    // next turn of the event loop, whole, with what was appended to it.
    Mssg* box = Box();
    ASSERT_NE(box, nullptr);
    MessageView view(host, box);
    const int step = Systems[0].root->N;
    for (int i = 0; i < 3; ++i) {
        PostMsg(3 | MsgLevel::ReplaceBit, Systems[0].root, "ERROR for MmbrUpdt: ");
        PostMsgText("FailMax= -5 of ctrl out of range, must be at least 0, not changed");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Systems[0].root->N, step);
    EXPECT_EQ(Column(view, 3),
              QStringList{QStringLiteral("ERROR for MmbrUpdt: FailMax= -5 of ctrl out of range, must be at least 0, "
                                         "not changed")});
}

TEST(MessageViewCategory, LevelTexts)
{
    const struct {
        int level;
        const char* text;
    } cases[] = {{1, "Fatal"}, {2, "Feil"}, {3, "Advarsel"}, {4, "Info"}, {0, "Ukjent"},
                 {7, "Ukjent"}, {0x12, "Feil"}};
    for (const auto& c : cases)
        EXPECT_EQ(MessageView::categoryText(c.level), QString::fromLatin1(c.text)) << c.level;
}

} // namespace
