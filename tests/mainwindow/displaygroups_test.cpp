// The display groups: groups from the configuration ("Grps=" names and
// "GroupNo="), the form of every item kind, the name rules, File > Save
// writing back what was read, the grid layout, "Grid..." and free cells.
#include "formfit.h"
#include "freecell.h"
#include "gridgroupdialog.h"
#include "groupitems.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "windowfixture.h"
#include "xvrplotform.h"

#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

// A window whose "Grid..." answers are the test's and whose move requests
// are recorded.
class GroupForm : public MainForm {
public:
    // Hands out the values the test has set, as if the dialog had been accepted. By default this
    // is a 2 x 2 grid that keeps the items.
    bool askGrid(GuiGroup&, int* rows, int* cols, bool* clear) override
    {
        *rows = gridRows;
        *cols = gridCols;
        *clear = gridClear;
        return true;
    }
    // Writes the request down as "name row column" and moves nothing, so a test sees exactly what
    // a free cell asked for.
    void moveItem(const QString& name, int row, int col) override
    {
        moves << QStringLiteral("%1 %2 %3").arg(name).arg(row).arg(col);
    }
    int gridRows = 2, gridCols = 2;
    bool gridClear = false;
    QStringList moves;
};

// An item whose form is a plain widget named after it; "gone..." makes none.
class PlainItem : public GroupItem {
public:
    using GroupItem::GroupItem;
    // The object name is the key by which Cells() finds the widget again. Returning null plays an
    // item whose variable or application does not exist.
    QWidget* createWidget(FormHost&, QWidget* parent) override
    {
        if (name().startsWith(QLatin1String("gone")))
            return nullptr;
        auto* w = new QWidget(parent);
        w->setObjectName(name());
        return w;
    }
    // One kind for all of them, so whether two plain items count as duplicates depends on their
    // names alone.
    int kind() const override { return KorvanGui::DtXvr; }
};

// The layout cell (row, column, spans) of each form in the frame by name.
std::map<QString, QList<int>> Cells(QFrame* frame)
{
    std::map<QString, QList<int>> cells;
    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    // Without a grid layout the loop does not start and the map stays empty. Rows and columns
    // count from 0 here, and widgets of equal name would share one entry.
    for (int i = 0; grid && i < grid->count(); ++i) {
        int r, c, rs, cs;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        if (QWidget* w = grid->itemAt(i)->widget())
            cells[w->objectName()] = {r, c, rs, cs};
    }
    return cells;
}

QString GroupNames(MainForm& form)
{
    QStringList names;
    for (const auto& g : form.groupList())
        names << g->name();
    return names.join(QLatin1Char('|'));
}

// Writes each item as kind number and name, such as "4:FC1", in list order, so a single comparison
// covers kind, name, order and count.
QString ItemNames(const GuiGroup& group)
{
    QStringList names;
    for (const auto& item : group.itemList())
        names << QStringLiteral("%1:%2").arg(item->kind()).arg(item->name());
    return names.join(QLatin1Char(' '));
}

// The display-group part of a saved configuration.
std::string LayoutPart(const std::string& cfg)
{
    // Takes everything from the first group to the end of the text, or an empty string when there
    // is no group.
    const size_t at = cfg.find("DisplayGroup:");
    return at == std::string::npos ? std::string() : cfg.substr(at);
}

class DisplayGroups : public TablePlant {};

TEST_F(DisplayGroups, GroupsComeFromTheNamesThenTheirNumbers)
{
    GroupForm form;
    LoadPlant(form, R"(
DisplayGroup: extra
XvrPlot: FC1
DisplayGroup: second  GroupNo= 2  Rows= 2  Cols= 3  Locked= ON  Autoscale= ON  xGrid= ON
XvrPlot: TI3
DisplayGroup: again  GroupNo= 2  yAxis= OFF
XvrPlot: FI2
XvrPlot: FI2
DisplayGroup: zero  GroupNo= 0
XvrPlot: EST
System: plant  Grps= 3 "Feed" "Reactor" "Product"  GrpLock= 100
)");
    // The three names of the system make the first three groups. Objects with no usable number
    // follow in the order of the file; the two with GroupNo= 2 fill "Reactor" and add no group.
    EXPECT_EQ(GroupNames(form), QStringLiteral("Feed|Reactor|Product|extra|zero"));
    const auto& groups = form.groupList();
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_FALSE(groups[0]->isLocked());
    EXPECT_TRUE(groups[2]->isLocked()) << "bit 2 of GrpLock= locks the third name";
    // The later object for position 2 wins: its items and settings only.
    const GuiGroup& reactor = *groups[1];
    EXPECT_EQ(ItemNames(reactor), QStringLiteral("4:FI2")) << "the second FI2 is dropped";
    // Rows= 2, the lock and the autoscale of the earlier object are not carried over. The later
    // one sets yAxis= OFF and nothing else, so the rest has its default.
    EXPECT_EQ(reactor.rows(), -1);
    EXPECT_FALSE(reactor.isLocked());
    EXPECT_FALSE(reactor.autoscale());
    EXPECT_FALSE(reactor.yAxis());
    EXPECT_EQ(reactor.groupNo(), 2);
    EXPECT_EQ(ItemNames(*groups[3]), QStringLiteral("4:FC1"));
    EXPECT_EQ(groups[3]->groupNo(), -1);
    EXPECT_EQ(ItemNames(*groups[4]), QStringLiteral("4:EST"));
    EXPECT_EQ(groups[4]->groupNo(), -1) << "GroupNo= 0 is taken as no number";
    EXPECT_NE(dir.LogText().find("DisplayGroup zero: GroupNo= 0 addresses no group"), std::string::npos);
    // Every group has its entry in the "&DisplayGroup" menu.
    QStringList entries;
    // The menu also holds separators and submenus, which are no groups and are left out of the
    // comparison.
    for (QAction* a : form.groupMenuObject()->actions())
        if (!a->isSeparator() && !a->menu())
            entries << a->text();
    EXPECT_EQ(entries.join(QLatin1Char('|')), GroupNames(form));
}

// The configuration has one item for many cases, including names that lead nowhere. The same
// keyword XvrPlot gives different forms, as the kind of the variable decides.
TEST_F(DisplayGroups, EveryItemKindMakesItsFormOrNone)
{
    GroupForm form;
    LoadPlant(form, R"(Svr: SV1
ExprModl: matrix
CalcModl: calc
MsgBox: alarms
DisplayGroup: all  GroupNo= 1
SystemPlot: sys
ModelPlot: TC1_FC1
ModelPlot: TC1_NONE
ApplPlot: unit
ApplPriorityTable: unit
XvrPlot: FC1
XvrPlot: TC1
XvrPlot: FI2
XvrPlot: TI3
XvrPlot: LAB
XvrPlot: EST
XvrPlot: SV1
XvrPlot: NONE
Table: t
Appl: unit
XYPlot: xy
MessageView: alarms
MessageView: nobox
XvrMatrix: m  ColIds= 1 "A"  RowIds= 1 "One"  Xvrs= 1 "FC1"
Image: pic  FileName= "none.png"
MultiXvrPlot: multi  Xvrs= 1 "FC1"  Colors= 1 "red"
ModelMatrix: gains  CvrIds= 1 "TC1"  MvrDvrIds= 1 "FC1"
CalcModelTable: calc
ApplPlot: nothere
)");
    ASSERT_EQ(form.groupList().size(), 1u);
    std::vector<std::string> made;
    for (const auto& item : form.groupList()[0]->itemList()) {
        // A new parent for every item owns the created form and deletes it at the end of the
        // round, so forms do not pile up or affect one another.
        QWidget parent;
        QWidget* w = item->createWidget(form, &parent);
        made.push_back(item->name().toStdString() + "=" + (w ? w->metaObject()->className() : "none"));
        EXPECT_TRUE(!w || w->parent() == &parent);
    }
    // "none" stands for an item that stays in the group but makes no form: a model without its
    // second variable, or a variable, message box or application that does not exist.
    EXPECT_EQ(made, (std::vector<std::string>{
                        "sys=SystemPlotForm", "TC1_FC1=ModelPlotForm", "TC1_NONE=none", "unit=ApplPlotForm", "unit=ApplPriorityTableForm", "FC1=MvrPlotForm",
                        "TC1=CvrPlotForm", "FI2=DvrPlotForm", "TI3=TvrPlotForm", "LAB=TvrPlotForm", "EST=EvrPlotForm",
                        "SV1=SvrPlotForm", "NONE=none", "t=TableForm", "xy=XYPlotForm", "alarms=MessageView",
                        "nobox=none", "m=XvrMatrixForm", "pic=ImageForm", "multi=MultiXvrPlotForm", "gains=ModelMatrixForm",
                        "calc=CalcModelTableForm", "nothere=none"}));
}

TEST_F(DisplayGroups, ModelAndGenericNamesByRule)
{
    GroupForm form;
    Load(form, "ChngLogOn= OFF\nDmmyAppl: unit\nCvr: top_x\nCvr: c1\nMvr: m1\nExprModl: matrix\n");
    Appl* sys = Systems[0].root;
    const struct {
        const char* name;
        const char* path;
        bool found;
    } models[] = {
        {"top_x_m1", "top_x/top_x_m1", true}, // "top" names no Cvr, "top_x" does
        {"c1_m1", "c1/c1_m1", true},
        {"nocvr_m1", "nocvr_m1/nocvr_m1", false},
        {"plain", "plain/plain", false},
    };
    // A model's path is the Cvr's name, a slash and the full name. The Cvr part may contain
    // underscores itself, so the split depends on which Cvr exists; if none fits, the whole name
    // stands in both places, and the model is not found.
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(GroupRules::modelPath(sys, QLatin1String(m.name)), QLatin1String(m.path));
        EXPECT_EQ(GroupRules::findModel(sys, QLatin1String(m.name)) != nullptr, m.found);
    }
    // Takes the first system down by hand, so that Systems[0] is the tank afterwards. The
    // fixture's own call at the end of the test comes on top of this one.
    TearDown();

    GroupForm tank;
    LoadTank(tank, "");
    sys = Systems[0].root;
    bool unit = false;
    // The name is the application and the unit, joined by a slash. The optional flag tells whether
    // the object found is a unit.
    EXPECT_NE(GroupRules::findGeneric(sys, QStringLiteral("plant/LC"), &unit), nullptr);
    EXPECT_TRUE(unit) << "a controller unit of the simulator";
    EXPECT_EQ(GroupRules::findGeneric(sys, QStringLiteral("plant/TANK")), nullptr) << "no generic bit";
    EXPECT_EQ(GroupRules::findGeneric(sys, QStringLiteral("plant")), nullptr) << "no unit of empty name";
    EXPECT_EQ(GroupRules::findGeneric(sys, QStringLiteral("other/LC")), nullptr);
    QWidget parent;
    GenericUIGroupItem item(QStringLiteral("plant/LC"), -1, -1);
    QWidget* unitForm = item.createWidget(tank, &parent);
    ASSERT_NE(unitForm, nullptr);
    EXPECT_STREQ(unitForm->metaObject()->className(), "GenericPropertyForm");
    // An item whose name resolves to nothing generic makes no widget, in line with the null that
    // findGeneric() gave for the same name.
    EXPECT_EQ(GenericUIGroupItem(QStringLiteral("plant/TANK"), -1, -1).createWidget(tank, &parent), nullptr);
}

TEST_F(DisplayGroups, SaveWritesBackEveryKindAsItWasRead)
{
    // Gives the items different cells, spans, titles and lists, so that a setting lost between
    // reading and writing shows up as a difference in the text.
    const std::string display = R"(CalcModl: calc
MsgBox: alarms
DisplayGroup: all  GroupNo= 1  Rows= 4  Cols= 5  Locked= ON  xAxis= ON  yAxis= OFF  xGrid= ON  yGrid= ON
  Autoscale= ON  Spanscale= ON  PenWidth= 4  HistLength= 12
SystemPlot: sys  Row= 1  Col= 1
ApplPlot: unit  Row= 1  Col= 2  RowSize= 2  ColSize= 3
ApplPriorityTable: unit  Row= 2  Col= 1  RowSize= 1  ColSize= 2
XvrPlot: FC1  Row= 3  Col= 1  RowSize= 2
PvrPlot: calc/x  Row= 4  Col= 4
CalcModelTable: calc  Row= 4  Col= 5
Table: t  NameColSize= 9
Appl: unit
MvrList: l  Text= "Moves"  Mvrs= 1 "FC1"
XYPlot: xy  Row= 3  Col= 3  Title= "Operating point"  xTitle= "Feed"  yTitle= "Top"  xMin= 1  xMax= 5  yMin= 2  yMax= 9
Curve: box  Color= RED  xPoints= 2 1 2  yPoints= 2 3 4
DynPoint: now  xXvr= "FC1"  yXvr= "TC1"  HistSize= 5
ModelPlot: TC1_FC1  Row= 1  Col= 5
ModelMatrix: gains  Row= 2  Col= 5  CvrIds= 1 "TC1"  MvrDvrIds= 1 "FC1"
MessageView: alarms  Row= 3  Col= 5
BrekkvikBlendMatrix: blend  Row= 4  Col= 1
MultiXvrPlot: multi  Row= 4  Col= 2  Title= "Both"  Xvrs= 2 "FC1" "TC1"  Colors= 2 "red" "blue"
Image: pic  Row= 4  Col= 3  FileName= "pictures\\column.png"
ImageXvr: FC1  X1= 1  Y1= 2  X2= 30  Y2= 12
GenericImageItem: unit/m  X1= 5  Y1= 5  X2= 9  Y2= 9
XvrMatrix: mat  Row= 3  Col= 4  Heading= "Values"  ColIds= 1 "A"  ColSizes= 1 8  RowIds= 1 "One"  Xvrs= 1 "FC1"
GenericUI: unit/m  Row= 2  Col= 4
DisplayGroup: second  GroupNo= 2
XvrPlot: TI3
)";
    // These outlive the inner block. The block ends the first window before the plant is taken
    // down and the saved text is loaded into a second window.
    std::vector<QString> before;
    std::string file;
    {
    GroupForm form;
    LoadPlant(form, display);
    ASSERT_EQ(form.groupList().size(), 2u);
    EXPECT_EQ(form.groupList()[0]->penWidth(), 4);
    EXPECT_EQ(form.groupList()[0]->histLength(), 12);
    EXPECT_EQ(form.groupList()[0]->itemList().size(), 16u);

    // What the engine read, written by the engine, against the window's
    // groups written back by Save.
    Systems[0].root->SaveState();
    const std::string read = LayoutPart(ReadTextFile(dir.Path("plant_s.cfg")));
    form.slotSaveAppl();
    const std::string saved = LayoutPart(ReadTextFile(dir.Path("plant_s.cfg")));
    // LayoutPart() gives an empty string when it finds no group, and two empty strings would be
    // equal. This keeps the comparison below from passing on nothing.
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(saved, read);
    // Equal texts prove agreement, not completeness: a setting dropped already on reading would be
    // absent from both. These samples, in the spacing of the writer, have to be there.
    for (const char* kept : {"PenWidth=  4", "HistLength=  12", "RowSize=  2", "ColSize=  3",
                             "Title=  \"Operating point\"", "ApplPriorityTable:  unit", "PvrPlot:       calc/x",
                             "CalcModelTable:  calc"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;

    // Reading the saved file gives the same groups and items.
    for (const auto& g : form.groupList())
        before.push_back(g->name() + QLatin1Char('/') + ItemNames(*g));
    file = ReadTextFile(dir.Path("plant_s.cfg"));
    }
    TearDown();
    GroupForm again;
    // The names and kinds from before must come out of the saved text in the same order, which
    // checks the reader against the writer.
    LoadFile(again, "plant_s.cfg", file);
    std::vector<QString> after;
    for (const auto& g : again.groupList())
        after.push_back(g->name() + QLatin1Char('/') + ItemNames(*g));
    EXPECT_EQ(after, before);
}

TEST_F(DisplayGroups, SaveNumbersGroupsPlacesTablesAndDropsMissingPlots)
{
    GroupForm form;
    LoadPlant(form, "DisplayGroup: first  GroupNo= 1\nXvrPlot: FC1\n"
                    "DisplayGroup: later\nTable: t  Row= 2  Col= 3\nXvrPlot: NONE  Row= 1  Col= 1\nXvrPlot: TI3\n");
    // Save changes the engine's own groups too; the checks below look at those objects and not at
    // the file.
    form.slotSaveAppl();
    const auto& groups = Systems[0].root->DisplayGroups();
    ASSERT_EQ(groups.size(), 2u);
    DisplayGroup* later = groups[1];
    // "later" came without a number and is the second group saved, so it gets 2.
    EXPECT_EQ(later->GetGroupNo(), 2) << "numbered by its place among the saved groups";
    ASSERT_EQ(later->GetItems().size(), 2u) << "the plot of a missing variable is not saved";
    // Row= 2 and Col= 3 of the table are given up on saving; -1 in both means automatic placement.
    EXPECT_EQ(later->GetItems()[0]->GetRow(), -1) << "a table is placed automatically";
    EXPECT_EQ(later->GetItems()[0]->GetCol(), -1);
    EXPECT_EQ(std::string(later->GetItems()[1]->RawName()), "TI3");
}

TEST(GroupItems, ANewMultiVariablePlotIsNamedByTheTime)
{
    const QTime before = QTime::currentTime();
    MultiXvrPlotGroupItem item(2, 3);
    const QTime after = QTime::currentTime();
    const QTime named = QTime::fromString(item.name(), QStringLiteral("hhmmss"));
    ASSERT_TRUE(named.isValid()) << item.name().toStdString();
    EXPECT_EQ(item.name().size(), 6);
    // The name has whole seconds. A start at 10:15:30.700 gives "101530", which reads back as
    // 10:15:30.000 and would seem too early, so the milliseconds are taken off the lower bound
    // first.
    EXPECT_TRUE(named >= before.addMSecs(-before.msec()) && named <= after) << item.name().toStdString();
    EXPECT_EQ(QString::fromLatin1(item.layout().RawName()), item.name());
    // The constructor passes the cell to the layout object, while the item's own row stays at -1
    // until the caller sets it.
    EXPECT_EQ(item.layout().GetRow(), 2);
    EXPECT_EQ(item.layout().GetCol(), 3);
    EXPECT_EQ(item.row(), -1) << "the caller places the item";
    item.setRow(2);
    item.setCol(3);
    // The caller owns the object written for the file. Its row comes out as 2, the place given to
    // the item.
    std::unique_ptr<GridItem> saved(item.writeConfig(nullptr));
    EXPECT_EQ(saved->LayoutId(), LayoutKind::MultiXvrPlot);
    EXPECT_EQ(saved->GetRow(), 2);
}

// ---------------------------------------------------------------------------
// Grid

TEST(GroupGrid, AutomaticColumnsByItemCount)
{
    FakeFormHost host;
    // Holds item count, columns and rows, with counts at both ends of a column number: 4 and 8
    // give two columns, 9 and 15 three, 16 and 28 four. The rows are the count divided by the
    // columns, rounded up, so 29 items in 5 columns need 6.
    const struct {
        int n, cols, rows;
    } cases[] = {{1, 1, 1}, {3, 1, 3}, {4, 2, 2}, {8, 2, 4}, {9, 3, 3}, {15, 3, 5}, {16, 4, 4},
                 {28, 4, 7}, {29, 5, 6}, {35, 5, 7}, {36, 6, 6}, {42, 6, 7}, {43, 7, 7}, {49, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        GuiGroup group(QStringLiteral("g"));
        for (int i = 0; i < c.n; ++i)
            group.addItem(new PlainItem(QString::number(i), -1, -1, 1, 1));
        QFrame frame;
        group.buildGrid(host, &frame);
        const auto cells = Cells(&frame);
        ASSERT_EQ(int(cells.size()), c.n);
        // Down the first column, then the next.
        EXPECT_EQ(cells.at(QString::number(c.n - 1)), (QList<int>{(c.n - 1) % c.rows, (c.n - 1) / c.rows, 1, 1}));
        auto* grid = static_cast<QGridLayout*>(frame.layout());
        EXPECT_EQ(grid->columnCount(), c.cols);
        // The last used row has its share of the height too.
        EXPECT_EQ(grid->rowStretch(c.rows - 1), 1);
    }
}

TEST(GroupGrid, FiftyItemsShowFortyNineWithAMessage)
{
    // Uses a real window and not the fake host, because the message is read from its status bar.
    MainForm form;
    GuiGroup group(QStringLiteral("g"));
    for (int i = 0; i < 50; ++i)
        group.addItem(new PlainItem(QString::number(i), -1, -1, 1, 1));
    QFrame frame;
    group.buildGrid(form, &frame);
    EXPECT_EQ(Cells(&frame).size(), 49u);
    // Names count from 0, so "49" is the fiftieth item, the first one beyond 7 x 7.
    EXPECT_EQ(Cells(&frame).count(QStringLiteral("49")), 0u);
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("Too many widgets, limited to 49"));
    EXPECT_EQ(group.itemList().size(), 50u) << "the rest stay in the group";
}

// Mixes automatic items, a span, a fixed cell, a missing form and a duplicate. The arguments of
// PlainItem are row, column, row span and column span, and cells count from 1 there but from 0 in
// the result.
TEST(GroupGrid, ExplicitCellsSpansAndMissingForms)
{
    FakeFormHost host;
    GuiGroup group(QStringLiteral("g"));
    group.addItem(new PlainItem(QStringLiteral("span"), -1, -1, 2, 1));
    group.addItem(new PlainItem(QStringLiteral("gone"), -1, -1, 1, 1));
    group.addItem(new PlainItem(QStringLiteral("next"), -1, -1, 1, 1));
    group.addItem(new PlainItem(QStringLiteral("fixed"), 1, 2, 1, 2));
    group.addItem(new PlainItem(QStringLiteral("rowOnly"), 2, -1, 1, 1));
    group.addItem(new PlainItem(QStringLiteral("next"), 3, 3, 1, 1)); // same kind and name: dropped
    QFrame frame;
    group.buildGrid(host, &frame);
    const auto cells = Cells(&frame);
    // The span takes rows 0 and 1 of the first column, which leaves row 2 as the next place there.
    EXPECT_EQ(cells.at(QStringLiteral("span")), (QList<int>{0, 0, 2, 1}));
    EXPECT_EQ(cells.at(QStringLiteral("next")), (QList<int>{2, 0, 1, 1})) << "below the span; gone takes no cell";
    // Row 1, column 2 of the item is row 0, column 1 of the layout, and the width of 2 reaches
    // beyond the two computed columns.
    EXPECT_EQ(cells.at(QStringLiteral("fixed")), (QList<int>{0, 1, 1, 2}));
    // Five items: two columns of three rows; the cells the span and the
    // fixed item take are passed over.
    EXPECT_EQ(cells.at(QStringLiteral("rowOnly")), (QList<int>{1, 1, 1, 1})) << "placed automatically";
    // Six were added and the second "next" was refused. The item without a form still counts, as
    // it belongs to the group even though nothing shows.
    EXPECT_EQ(group.itemList().size(), 5u);

    // A fixed grid of 2 x 2 lets the fifth automatic item into column 2.
    GuiGroup fixed(QStringLiteral("f"));
    fixed.setRowsCols(2, 2);
    for (int i = 0; i < 5; ++i)
        fixed.addItem(new PlainItem(QString::number(i), -1, -1, 1, 1));
    QFrame frame2;
    fixed.buildGrid(host, &frame2);
    // With two rows the item of index 4 goes to row 4 % 2 = 0 and column 4 / 2 = 2, the third
    // column. The layout grows instead of dropping it or sharing a cell.
    EXPECT_EQ(Cells(&frame2).at(QStringLiteral("4")), (QList<int>{0, 2, 1, 1}));
    fixed.clear();
    EXPECT_EQ(fixed.rows(), -1);
    EXPECT_EQ(fixed.cols(), -1);
    EXPECT_TRUE(fixed.itemList().empty());
}

TEST(GroupGrid, AutomaticItemsNeverShareACellAndEmptyRowsTakeNoRoom)
{
    FakeFormHost host;
    // As the example's "Messages" group with the priority table added: two
    // explicit forms in the first row, two explicit items below that name
    // nothing, and an automatic item after them.
    GuiGroup group(QStringLiteral("g"));
    group.addItem(new PlainItem(QStringLiteral("messages"), 1, 1, 1, 1));
    group.addItem(new PlainItem(QStringLiteral("model"), 1, 2, 1, 1));
    group.addItem(new PlainItem(QStringLiteral("gone1"), 2, 1, 1, 1));
    group.addItem(new PlainItem(QStringLiteral("gone2"), 2, 2, 1, 1));
    QFrame frame;
    group.buildGrid(host, &frame);
    auto* grid = static_cast<QGridLayout*>(frame.layout());
    // A stretch of 1 gives a row its share of the height. The second row has items but no widgets,
    // so it gets 0.
    EXPECT_EQ(grid->rowStretch(0), 1);
    EXPECT_EQ(grid->rowStretch(1), 0) << "no form in the second row: the first has the room";
    EXPECT_EQ(grid->columnStretch(0), 1);
    EXPECT_EQ(grid->columnStretch(1), 1);

    group.addItem(new PlainItem(QStringLiteral("table"), -1, -1, 1, 1));
    // Builds again into the same frame. Five items make two columns of three rows; row 0 of the
    // first column has "messages", and the cell below is open because "gone1" made no form.
    group.buildGrid(host, &frame);
    const auto cells = Cells(&frame);
    EXPECT_EQ(cells.at(QStringLiteral("messages")), (QList<int>{0, 0, 1, 1}));
    EXPECT_EQ(cells.at(QStringLiteral("table")), (QList<int>{1, 0, 1, 1})) << "the first cell nothing takes";
    // insert() reports false for a pair that is already in the set, so two forms with the same row
    // and column fail here. No item has a span, so comparing the first cells is enough.
    std::set<std::pair<int, int>> seen;
    for (const auto& c : cells)
        EXPECT_TRUE(seen.insert({c.second[0], c.second[1]}).second) << c.first.toStdString();
    // The layout is fetched again, as the pointer from before belongs to the first build. With
    // "table" in it, the second row now has its share of the height.
    grid = static_cast<QGridLayout*>(frame.layout());
    EXPECT_EQ(grid->rowStretch(1), 1);

    // A fixed grid keeps every row and column, empty or not.
    GuiGroup fixed(QStringLiteral("f"));
    fixed.setRowsCols(3, 2);
    fixed.addItem(new PlainItem(QStringLiteral("one"), 1, 1, 1, 1));
    QFrame frame2;
    fixed.buildGrid(host, &frame2);
    grid = static_cast<QGridLayout*>(frame2.layout());
    // The single form stands at row 1, column 1. The third row and second column are empty and
    // still stretch, because the size was set and not computed.
    EXPECT_EQ(grid->rowStretch(2), 1);
    EXPECT_EQ(grid->columnStretch(1), 1);
}

// Runs "Grid..." on a loaded plant, with GroupForm giving the answers that the dialog would
// otherwise ask for.
class GridDialog : public TablePlant {
protected:
    // A shown group of four automatic plots and one at (1, 3).
    void Show(GroupForm& form, const char* extra = "")
    {
        // The extra text ends up on the group's own line, so it can carry settings such as Locked=
        // or Rows=.
        LoadPlant(form, std::string("DisplayGroup: g  GroupNo= 1 ") + extra +
                            "\nXvrPlot: FC1\nXvrPlot: FI2\nXvrPlot: TI3\nXvrPlot: LAB\nXvrPlot: EST  Row= 1  Col= 3\n");
        ASSERT_NE(form.currentGroupObject(), nullptr);
    }
    // Counts the frame's own children whose class is cls or derives from it, so "XvrPlotForm"
    // covers the plots of all variable kinds. The result of inherits() adds 0 or 1.
    static int Count(QFrame* frame, const char* cls)
    {
        int n = 0;
        for (QWidget* w : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            n += w->inherits(cls);
        return n;
    }
};

TEST_F(GridDialog, GridPlacesItemsInFreeCellsAndDropsThoseOutside)
{
    GroupForm form;
    Show(form);
    QFrame* frame = form.groupFrameObject();
    EXPECT_EQ(Count(frame, "XvrPlotForm"), 5);
    form.gridRows = 2;
    form.gridCols = 2;
    form.slotGridDisplayGroup();
    GuiGroup& g = *form.currentGroupObject();
    EXPECT_EQ(g.rows(), 2);
    EXPECT_EQ(g.cols(), 2);
    // There are as many free cells as cells, although each one also holds a form: the free cells
    // lie beneath.
    EXPECT_EQ(Count(frame, "FreeCell"), 4);
    // Column by column: FC1 (1,1), FI2 (2,1), TI3 (1,2), LAB (2,2); EST at
    // (1,3) is outside.
    EXPECT_EQ(ItemNames(g), QStringLiteral("4:FC1 4:FI2 4:TI3 4:LAB"));
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("Outside the grid, removed from the group: EST"));
    EXPECT_EQ(Count(frame, "XvrPlotForm"), 4);
    // The place computed for an automatic item is written into the item. LAB is the fourth, at row
    // 2 of column 2.
    EXPECT_EQ(g.findItem(QStringLiteral("LAB"))->row(), 2);
    EXPECT_EQ(g.findItem(QStringLiteral("LAB"))->col(), 2);

    // Clearing leaves an empty grid of free cells.
    form.gridRows = 3;
    form.gridCols = 4;
    form.gridClear = true;
    form.slotGridDisplayGroup();
    EXPECT_TRUE(g.itemList().empty());
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.cols(), 4);
    // 3 rows of 4 columns give 12 free cells; those of the earlier 2 x 2 grid are not among them.
    EXPECT_EQ(Count(frame, "FreeCell"), 12);
    EXPECT_EQ(Count(frame, "XvrPlotForm"), 0);
}

TEST_F(GridDialog, AFormCoversTheFreeCellBeneathIt)
{
    // "Grid..." puts a free cell in every cell and the forms above them:
    // what shows in a form's cell is the form alone, never "Free cell".
    GroupForm form;
    LoadPlant(form, "DisplayGroup: g  GroupNo= 1\nApplPlot: unit\nXvrPlot: FC1\n");
    ASSERT_NE(form.currentGroupObject(), nullptr);
    form.gridRows = 2;
    form.gridCols = 2;
    form.slotGridDisplayGroup();
    form.resize(1000, 800);
    form.show();
    // The forms need their final size and a first layout before pictures of them can be compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QFrame* frame = form.groupFrameObject();
    int forms = 0;
    for (QWidget* w : frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->inherits("FreeCell"))
            continue;
        SCOPED_TRACE(w->metaObject()->className());
        ++forms;
        // Takes the form's rectangle out of the frame's picture and compares it with a picture of
        // the form alone. A free cell drawn on top or shining through would change pixels.
        // Converting both to one format keeps a mere difference in format from counting.
        const QImage shown = frame->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == own);
    }
    // Makes sure that the loop has compared both forms; with none found it would pass without a
    // check.
    EXPECT_EQ(forms, 2);
}

TEST_F(GridDialog, ALockedGroupKeepsItsItems)
{
    GroupForm form;
    Show(form, "Locked= ON");
    GuiGroup& g = *form.currentGroupObject();
    // Clearing would remove all five items, and the 2 x 2 grid without clearing would lose EST at
    // column 3. Both are refused as a whole, so the group does not take the new size either.
    for (bool clear : {true, false}) {
        form.gridClear = clear;
        form.slotGridDisplayGroup();
        EXPECT_EQ(g.itemList().size(), 5u) << clear;
        EXPECT_EQ(g.rows(), -1);
        EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("Plot group is locked, cannot remove item"));
    }
    // A grid that keeps every item is allowed.
    form.gridClear = false;
    // Three columns have room for EST at (1, 3) and for the four automatic items, so nothing needs
    // removing and the lock does not object.
    form.gridRows = 3;
    form.gridCols = 3;
    form.slotGridDisplayGroup();
    EXPECT_EQ(g.itemList().size(), 5u);
    EXPECT_EQ(g.rows(), 3);
}

TEST_F(GridDialog, WithoutACurrentGroupNothingHappens)
{
    GroupForm form;
    // A plant without any group leaves no current one, and the slot has to answer with a message
    // instead of using a null group.
    LoadPlant(form, "");
    form.slotGridDisplayGroup();
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("No display group shown"));
}

TEST_F(GridDialog, ADropOnAFreeCellAsksToMoveTheWholeName)
{
    // Runs the same drop on an open and a locked group. The request goes out in both cases; the
    // difference is what happens to the dragged form.
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        GroupForm form;
        Show(form, locked ? "Locked= ON  Rows= 3  Cols= 3" : "Rows= 3  Cols= 3");
        QFrame* frame = form.groupFrameObject();
        QPointer<QWidget> dragged = frame->findChild<XvrPlotForm*>();
        ASSERT_TRUE(dragged);
        // The cell lives on the stack and still has the frame as its parent. It is declared after
        // the window, so it is destroyed first and the frame does not delete it.
        FreeCell cell(form, 1, 2, frame);
        static_cast<QGridLayout*>(frame->layout())->addWidget(&cell, 1, 2);
        QMimeData data;
        // The text has two lines. Just the first is the name, as the label and the recorded
        // request show.
        data.setText(QStringLiteral("FC1\nsecond line"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&cell, &enter);
        EXPECT_TRUE(enter.isAccepted());
        // A drag's source comes from the running drag: the drop itself is
        // handed the dragged form here.
        cell.takeDrop(&data, dragged);
        // The dragged form may be marked for deferred deletion, so these events are sent before
        // the QPointer is checked; the call after it runs the queued move.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(); // the move
        EXPECT_EQ(bool(dragged), locked) << "the dragged form stays only where the move is refused";
        EXPECT_EQ(cell.textLabel1->text(), QStringLiteral("FC1"));
        // The cell passes on its own position, row 1 and column 2, as it got them in its
        // constructor, counted from 0.
        EXPECT_EQ(form.moves, QStringList{QStringLiteral("FC1 1 2")});
        EXPECT_TRUE(form.pendingMoveItemName().isEmpty());
        frame->layout()->removeWidget(&cell);
        // Takes the plant down inside the loop, so that the second round loads its own into an
        // empty engine.
        TearDown();
    }
}

TEST(FreeCellLook, FocusSinksThePanel)
{
    FakeFormHost host;
    QFrame frame;
    FreeCell cell(host, 0, 1, &frame);
    EXPECT_EQ(cell.row(), 0);
    EXPECT_EQ(cell.col(), 1);
    EXPECT_TRUE(cell.acceptDrops());
    EXPECT_EQ(cell.cellFrame->frameShadow(), QFrame::Raised);
    // The focus events are sent straight to the cell, so the test does not depend on a window
    // being active.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&cell, &in);
    EXPECT_EQ(cell.cellFrame->frameShadow(), QFrame::Sunken);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&cell, &out);
    EXPECT_EQ(cell.cellFrame->frameShadow(), QFrame::Raised);
    // Focus given to the label goes on to the cell, whose handlers change the frame's shadow.
    EXPECT_EQ(cell.textLabel1->focusProxy(), &cell);
}

TEST(GridGroupDialogLook, StartsAtTheGroupsGridAndShowsItsTextsWhole)
{
    // The constructor takes rows first and then columns; different numbers show a swap.
    GridGroupDialog dialog(3, 4);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Grid displaygroup"));
    EXPECT_EQ(dialog.rows(), 3);
    EXPECT_EQ(dialog.cols(), 4);
    EXPECT_FALSE(dialog.clear());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // As "Grid..." fixes its size; its caption shows whole too.
    dialog.setFixedSize(dialog.minimumSizeHint().expandedTo(dialog.sizeHint()).expandedTo(dialog.minimumSize()));
    dialog.show();
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&dialog), QStringList());
    // A group without a grid (-1) starts at the spin boxes' least.
    GridGroupDialog fresh(-1, -1);
    EXPECT_EQ(fresh.rows(), 1);
    EXPECT_EQ(fresh.cols(), 1);
}

} // namespace
