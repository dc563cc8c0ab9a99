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
#include <climits>
#include <QTreeWidget>

namespace {

class MessageViewTest : public LoadedForms {
protected:
    Mssg* Box()
    {
        Load("MsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n");
        CurSystem = Systems[0].root;
        return dynamic_cast<Mssg*>(CurSystem->mssgs->First());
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
    MessageView view(box);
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
    emit CurSystem->signalStep(1);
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
    MessageView view(box);
    QTreeWidget* list = view.messageListView;
    const int needed = list->fontMetrics().horizontalAdvance(text);
    for (const int width : {200, 424, needed + 500}) { // narrow, the designed width, and wide
        SCOPED_TRACE(width);
        view.resize(width, 200);
        view.show();
        QCoreApplication::processEvents();
        const QHeaderView* header = list->header();
        // The four columns fill the list; the message takes its width
        // first: three fifths of a narrow list, its caption whole.
        EXPECT_EQ(header->sectionPosition(3) + header->sectionSize(3), list->viewport()->width());
        EXPECT_GE(header->sectionSize(3), header->sectionSizeHint(3));
        EXPECT_GE(header->sectionSize(3), list->viewport()->width() * 3 / 5);
        QTreeWidgetItem* item = list->topLevelItem(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(3), text);
        EXPECT_EQ(item->toolTip(3), text);
        // Wide enough, the whole text shows.
        if (width > needed) {
            EXPECT_GT(header->sectionSize(3), needed);
        }
    }
}

TEST_F(MessageViewTest, ALinePostedShowsWithoutAStep)
{
    // A system that stands still (a refused entry): the line shows at the
    // next turn of the event loop, whole, with what was appended to it.
    Mssg* box = Box();
    ASSERT_NE(box, nullptr);
    MessageView view(box);
    const int step = CurSystem->N;
    for (int i = 0; i < 3; ++i) {
        PostMsg(3 | MsgLevel::ReplaceBit, CurSystem, "ERROR for MmbrUpdt: ");
        PostMsgText("FailMax= -5 of ctrl out of range, must be at least 0, not changed");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(CurSystem->N, step);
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
