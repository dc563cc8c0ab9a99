// The message view base: a bold box around a four-column message list whose
// headers neither sort nor resize.
#include "formtestkit.h"
#include "formwidgets.h"
#include "messageviewbase.h"

#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Checks the message view from outside: each test builds its own view without a parent, reaches
// the box and the list through public members, and compares texts, fonts, geometry or header
// behaviour with fixed values. This test reads properties only and needs no window. The other two
// show the view first, because the layout sets geometry and the mouse needs header sections that
// have been laid out. No state passes between the tests, so their order is free.
TEST(MessageViewBase, ShowsAnEmptyFourColumnListInABoldBox)
{
    messageViewBase view(nullptr, nullptr, Qt::WindowFlags());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Meldingsvindu"));
    EXPECT_EQ(view.messageGB->title(), QStringLiteral("Meldinger"));
    FormKit::ListView* list = view.messageListView;
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->columnText(0), QStringLiteral("Kategori"));
    EXPECT_EQ(list->columnText(1), QStringLiteral("Tidsskritt"));
    EXPECT_EQ(list->columnText(2), QStringLiteral("Tidspunkt"));
    EXPECT_EQ(list->columnText(3), QStringLiteral("Melding"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(list->parentWidget(), view.messageGB);

    // A child widget inherits its parent's font, so the list inside the bold box would turn bold
    // too unless it sets a weight of its own. Both lines are needed to see that.
    EXPECT_EQ(view.messageGB->font().weight(), int(QFont::Bold));
    EXPECT_EQ(list->font().weight(), int(QFont::Normal));

    for (QWidget* w : {static_cast<QWidget*>(&view), static_cast<QWidget*>(view.messageGB),
                       static_cast<QWidget*>(list)}) {
        EXPECT_TRUE(w->toolTip().isEmpty());
        EXPECT_TRUE(w->whatsThis().isEmpty());
    }
}

TEST(MessageViewBase, TheBoxSitsFivePixelsInsideTheForm)
{
    messageViewBase view(nullptr, nullptr, Qt::WindowFlags());
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // With a form of 500 by 400 the box must lie at (5, 5) and measure 490 by 390.
    EXPECT_EQ(view.messageGB->geometry(), view.rect().adjusted(5, 5, -5, -5));
}

TEST(MessageViewBase, HeadersNeitherSortNorResize)
{
    messageViewBase view(nullptr, nullptr, Qt::WindowFlags());
    FormKit::ListView* list = view.messageListView;
    // Even a derived view that turns sorting on gets no sorting by a click.
    list->setSortingEnabled(true);
    // This puts the sort indicator on section 0 before the clicks, so a click that sorted would
    // move it. All rows hold the same text in column 0, so that column gives no reason to reorder
    // b, a, c.
    list->sortByColumn(0, Qt::AscendingOrder);
    for (const char* text : {"b", "a", "c"})
        new QTreeWidgetItem(list, QStringList{"Info", "1", "12:00", QString::fromLatin1(text)});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QHeaderView* header = list->header();
    QSignalSpy clicked(header, &QHeaderView::sectionClicked);
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(list->isColumnClickable(c));
        EXPECT_FALSE(list->isColumnResizable(c));
        // The middle of a section keeps clear of its borders, where a press could start a resize
        // instead of a click.
        const QPoint centre(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("b"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("a"));

    // Dragging the border between the first two columns changes nothing.
    const int width0 = header->sectionSize(0);
    const QPoint border(header->sectionViewportPosition(1), header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, border);
    // The event names the left button as held, which makes it a drag step. Where resizing is
    // allowed, this one would widen column 0 by 40 pixels.
    QMouseEvent move(QEvent::MouseMove, border + QPoint(40, 0), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, border + QPoint(40, 0));
    EXPECT_EQ(header->sectionSize(0), width0);
}
