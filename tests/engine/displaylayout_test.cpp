// Display-layout objects: reading, the keyword and positional forms, the
// placing rules, copies and ownership.
#include "cnfg.h"
#include "cnfg_testclasses.h"
#include "displaylayout.h"
#include "globals.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// A description of the layout through the accessors alone, one line per
// object, to compare what two readings hold without the writer.

std::string Join(const std::vector<std::string>& texts)
{
    // The opening bracket alone gives size 1, so a separator goes in only once something stands
    // behind it: "a" and "b" give "[a|b]", and an empty list gives "[]".
    std::string out = "[";
    for (const std::string& t : texts)
        out += (out.size() > 1 ? "|" : "") + t;
    return out + "]";
}

// The same form for numbers, so 2 and 3 read "[2|3]". The element type alone picks the overload,
// which lets Describe call Join on any of its lists.
std::string Join(const std::vector<int>& values)
{
    std::string out = "[";
    for (int v : values)
        out += (out.size() > 1 ? "|" : "") + std::to_string(v);
    return out + "]";
}

// FVector is walked by index, so the separator hangs on the index and not on the text length. The
// stream writes floats with its default six significant digits, and differences beyond those do
// not show in a description.
std::string Join(const FVector& values)
{
    std::ostringstream out;
    out << '[';
    for (int i = 0; i < values.Size(); ++i)
        out << (i ? "|" : "") << values[i];
    out << ']';
    return out.str();
}

// Declared ahead because DescribeAll and Describe call each other: containers describe their
// children through the template, and the template has to see this function first.
void Describe(LayoutObj* obj, std::ostringstream& out);

// Works for a list of any class derived from LayoutObj. The pointer converts to the base here, and
// Describe finds the real class again by its casts.
template <class T>
void DescribeAll(const LayoutList<T>& list, std::ostringstream& out)
{
    for (T* obj : list)
        Describe(obj, out);
}

// The casts are a series of separate ifs and not an else chain, so an object writes one part for
// each tested class it belongs to, base values before its own. Containers end their line
// themselves, describe their children and return; everything else runs on to the newline at the
// bottom. A new field shows up in the comparisons only when it is added here.
void Describe(LayoutObj* obj, std::ostringstream& out)
{
    out << obj->LayoutId() << ' ' << obj->Name();
    if (auto* g = dynamic_cast<GridItem*>(obj))
        out << " grid " << g->GetRow() << ',' << g->GetCol() << ',' << g->GetRowSize() << ',' << g->GetColSize();
    // The six flags are written without separators in the order autoscale, spanscale, x axis, y
    // axis, x grid, y grid. A group with only its y axis on reads "000100".
    if (auto* g = dynamic_cast<DisplayGroup*>(obj)) {
        out << " no " << g->GetGroupNo() << " locked " << g->IsLocked() << " rc " << g->GetRows() << ','
            << g->GetCols() << " flags " << g->IsAutoscale() << g->IsSpanscale() << g->IsXAxis() << g->IsYAxis()
            << g->IsXGrid() << g->IsYGrid() << '\n';
        DescribeAll(g->GetItems(), out);
        // The group's line is already closed and its items have followed, so falling through would
        // add an empty line.
        return;
    }
    if (auto* t = dynamic_cast<Table*>(obj)) {
        out << " widths " << t->GetNameColSize() << ',' << t->GetTextColSize() << ',' << t->GetValueColSize() << ','
            << t->GetGroupsColSize() << '\n';
        DescribeAll(t->GetChildren(), out);
        return;
    }
    if (auto* l = dynamic_cast<XvrList*>(obj))
        out << " text " << l->GetText() << ' ' << Join(l->GetNames());
    if (auto* h = dynamic_cast<Heading*>(obj))
        out << " text " << h->GetText() << " offset " << h->GetSizeOffset();
    if (auto* m = dynamic_cast<ListMeas*>(obj))
        out << ' ' << m->GetColPos() << ' ' << m->GetHeading() << ' ' << m->GetStatusXvr();
    if (auto* m = dynamic_cast<FreeMeas*>(obj))
        out << ' ' << m->GetHeading() << ' ' << m->GetStatusXvr() << ' ' << m->GetColPos() << ' '
            << m->GetSizeOffset();
    if (auto* c = dynamic_cast<ColumnList*>(obj))
        out << ' ' << c->GetHeading() << ' ' << c->GetTooltip() << ' ' << Join(c->GetXvrs()) << ' '
            << Join(c->GetStatusXvrs());
    if (auto* s = dynamic_cast<Spacer*>(obj))
        out << " size " << s->GetSize();
    if (auto* p = dynamic_cast<MultiXvrPlot*>(obj))
        out << ' ' << p->GetTitle() << ' ' << p->GetPlotMax() << ' ' << p->GetPlotMin() << ' ' << Join(p->GetXvrs())
            << ' ' << Join(p->GetColors());
    // The plot's own line must end before its children are described, or the first child would run
    // on from the axis limits.
    if (auto* p = dynamic_cast<XYPlot*>(obj)) {
        out << ' ' << p->GetTitle() << ' ' << p->GetXTitle() << ' ' << p->GetYTitle() << ' ' << p->GetXMin() << ','
            << p->GetXMax() << ',' << p->GetYMin() << ',' << p->GetYMax() << '\n';
        DescribeAll(p->GetChildren(), out);
        return;
    }
    if (auto* c = dynamic_cast<Curve*>(obj))
        out << ' ' << c->GetColor() << ' ' << c->GetText() << ' ' << c->GetWidth() << ' ' << Join(c->GetXPoints())
            << ' ' << Join(c->GetYPoints()) << ' ' << c->GetStyle() << ' ' << c->GetOption();
    if (auto* c = dynamic_cast<DynCurve*>(obj))
        out << ' ' << c->GetObjId() << ' ' << c->GetColor() << ' ' << c->GetText() << ' ' << c->GetWidth() << ' '
            << c->GetType() << ' ' << c->GetStyle() << ' ' << c->GetOption();
    if (auto* p = dynamic_cast<DynPoint*>(obj))
        out << ' ' << p->GetColor() << ' ' << p->GetText() << ' ' << p->GetWidth() << ' ' << p->GetHistSize() << ' '
            << p->GetXXvr() << ' ' << p->GetYXvr();
    if (auto* i = dynamic_cast<Image*>(obj)) {
        out << ' ' << i->GetFileName() << '\n';
        DescribeAll(i->GetChildren(), out);
        return;
    }
    if (auto* e = dynamic_cast<ImageElement*>(obj))
        out << ' ' << e->GetX1() << ',' << e->GetY1() << ',' << e->GetX2() << ',' << e->GetY2();
    if (auto* m = dynamic_cast<XvrMatrix*>(obj))
        out << ' ' << m->GetHeading() << ' ' << Join(m->GetColIds()) << ' ' << Join(m->GetColSizes()) << ' '
            << Join(m->GetRowIds()) << ' ' << Join(m->GetXvrs());
    if (auto* m = dynamic_cast<ModelMatrix*>(obj))
        out << ' ' << Join(m->GetCvrIds()) << ' ' << Join(m->GetMvrDvrIds());
    out << '\n';
}

// Returns plain text, which stays usable after the system that owned the groups is gone. The
// round-trip tests depend on that to compare two systems that never exist together.
std::string Describe(const LayoutList<DisplayGroup>& groups)
{
    std::ostringstream out;
    DescribeAll(groups, out);
    return out.str();
}

// The keyword dump of the current system from its first display group on.
std::string LayoutDump(int mode = Cnfg::ChangeLogDump)
{
    // The whole system is dumped and then cut, so the cases below need not repeat what precedes
    // the first group.
    const std::string all = DumpSystem(mode);
    // The bit test binds tighter than the conditional. Keyword form indents object lines by two
    // blanks and positional form does not, so each needs its own search text; the leading newline
    // ties the match to a line start.
    const size_t at = all.find(mode & Cnfg::Positional ? "\nDisplayGroup:" : "\n  DisplayGroup:");
    // Without a group the result is an empty string. Passing npos to substr would throw instead.
    return at == std::string::npos ? std::string() : all.substr(at);
}

void ReadPositional(const std::string& data)
{
    // The stream is declared before the scope that points to it, so it is destroyed after it. Both
    // have to live until ReadCnfg returns.
    std::istringstream in(data);
    CnfgInputScope input(&in, CnfgInputScope::KeepOutcome);
    ReadCnfg("", Cnfg::ReadPositional);
}

// ---------------------------------------------------------------------------
// The whole fixture: two groups, a table with every entry kind, every plot,
// image and matrix item, the schematic objects and a tutor page.

TEST(DisplayLayoutFiles, KeywordFormMatchesTheGoldenFileAndReadsBackToEqualObjects)
{
    // The golden text serves twice, as the expected dump of display.cfg and as the input of the
    // second reading.
    const std::string golden = ReadTextFile(TestDataPath("layout/display.golden"));
    ASSERT_FALSE(golden.empty());
    std::string first;
    {
        // The block ends the first system before the second one starts. Only the text in "first"
        // crosses over, so nothing the second reading shows can come from objects of the first.
        ScratchDir dir;
        TestSystem sys;
        ReadCnfg(TestDataPath("layout/display.cfg").c_str(), Cnfg::ReadFile);
        EXPECT_EQ(dir.LogText(), "");
        EXPECT_EQ(DumpSystem(Cnfg::ChangeLogDump), golden);
        // Both dump modes have to give the same text for this fixture, hence the single golden
        // file.
        EXPECT_EQ(DumpSystem(Cnfg::SaveStateDump), golden);
        first = Describe(sys.root->DisplayGroups());

        // A few fields straight from the objects.
        const auto& groups = sys.root->DisplayGroups();
        // A fatal check, because the indexing below relies on both groups being there.
        ASSERT_EQ(groups.size(), 2u);
        DisplayGroup* overview = groups[0];
        EXPECT_STREQ(overview->Name(), "Overview");
        // The kind word holds the attribute bits and the class id together. Comparing it whole
        // also catches an attribute that should not be set.
        EXPECT_EQ(overview->kind, Kind::FromText | Kind::KeywordRead | LayoutKind::DisplayGroup);
        EXPECT_TRUE(overview->IsLocked());
        EXPECT_FALSE(overview->IsYAxis());
        ASSERT_EQ(overview->GetItems().size(), 6u); // the early XvrPlot is not among them
        auto* table = dynamic_cast<Table*>(overview->GetItems()[0]);
        ASSERT_NE(table, nullptr);
        std::vector<int> ids;
        for (TableEntry* e : table->GetChildren())
            ids.push_back(e->LayoutId());
        // The ids are those listed in DefaultsOfEveryClass, for example 12 for TableAppl and 11
        // for Heading. The order is the order in the table, and the second 14, at index 6, is the
        // CvrList checked next.
        EXPECT_EQ(ids, (std::vector<int>{12, 11, 13, 20, 19, 14, 14, 15, 16, 17, 18, 21, 22}));
        // "Cvrs=" read twice: the lists are appended.
        EXPECT_EQ(dynamic_cast<CvrList*>(table->GetChildren()[6])->GetNames(),
                  (std::vector<std::string>{"TopComp", "BottomComp"}));
        auto* image = dynamic_cast<Image*>(groups[1]->GetItems()[3]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetFileName(), "pictures\\column.png"); // as configured
        // Only the native name has its backslash turned into a slash. The stored name keeps the
        // configured spelling, so a dump can write back what was read.
        EXPECT_EQ(image->GetNativeFileName(), "pictures/column.png");
        auto* curve = dynamic_cast<Curve*>(dynamic_cast<XYPlot*>(groups[1]->GetItems()[1])->GetChildren()[0]);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetColor(), CurveColor::Red);
        EXPECT_FLOAT_EQ(curve->GetYPoints()[1], 95.5f);
    }
    ScratchDir dir;
    TestSystem sys;
    // Now the program's own output is the input. An empty log shows that the reader accepts every
    // key the writer produced, and the equal dump shows that a second pass changes nothing.
    ReadCnfg(TestDataPath("layout/display.golden").c_str(), Cnfg::ReadFile);
    EXPECT_EQ(dir.LogText(), "");
    EXPECT_EQ(DumpSystem(Cnfg::ChangeLogDump), golden);
    // The dumps alone would still agree if the writer left a field out both times. The description
    // reads the objects directly, so a lost value that differs from its default shows here.
    EXPECT_EQ(Describe(sys.root->DisplayGroups()), first);
}

TEST(DisplayLayoutFiles, PositionalFormKeepsTheDeclarationOrderAndReadsBackToEqualObjects)
{
    // The positional data are what a master sends to a new remote display:
    // the order of every class's values is pinned by the golden file.
    const std::string golden = ReadTextFile(TestDataPath("layout/display.positional"));
    // Stops here if there is no golden text, since it is also the input of the second half.
    ASSERT_FALSE(golden.empty());
    std::string first;
    {
        ScratchDir dir;
        TestSystem sys;
        ReadCnfg(TestDataPath("layout/display.cfg").c_str(), Cnfg::ReadFile);
        EXPECT_EQ(DumpSystem(Cnfg::PositionalDump), golden);
        // Described after the dump, so the text also reflects the objects as the writer left them.
        first = Describe(sys.root->DisplayGroups());
    }
    ScratchDir dir;
    TestSystem sys;
    // Positional data carry no keys, so a value is known only by its place. Swapping two values in
    // the writer or in the reader alone would shift them into the wrong fields, which the
    // description below reveals.
    ReadPositional(golden);
    EXPECT_EQ(dir.LogText(), "");
    EXPECT_EQ(Describe(sys.root->DisplayGroups()), first);
    EXPECT_EQ(DumpSystem(Cnfg::PositionalDump), golden);
    for (DisplayGroup* g : sys.root->DisplayGroups())
        EXPECT_EQ(g->kind & Kind::AttrMask, Kind::FromText | Kind::Positional);
}

// ---------------------------------------------------------------------------
// Reading rules, by case: the layout part of the keyword dump after reading
// a text, and what the log says.

struct ReadCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    const char* text; // after "TestSystem: plant"
    // Compared character by character, including the blanks the writer leaves at the end of list
    // lines.
    const char* layout; // keyword dump from the first group on
    // The complete log text, one line per refused key or value. Empty means that nothing may be
    // reported, also for objects that are dropped.
    const char* log;
};

// A group with no keys, as written.
#define GROUP(name)                                                                                                   \
    "\n  DisplayGroup:  " name "\n       GroupNo=  -1\n        Locked=  OFF\n          Rows=  -1\n          Cols=  -1\n" \
    "         xGrid=  OFF\n         yGrid=  OFF\n         xAxis=  OFF\n         yAxis=  ON\n     Autoscale=  OFF\n"  \
    "     Spanscale=  OFF\n"

// An XY plot "p" and a table "t" with no keys, as written.
#define XYPLOT_P                                                                                                      \
    "\n  XYPlot:        p\n           Row=  -1\n           Col=  -1\n         Title=  \"\"\n        xTitle=  \"\"\n"     \
    "        yTitle=  \"\"\n          xMin=  0\n          xMax=  0\n          yMin=  0\n          yMax=  0\n"
// These blocks are string literals that join with their neighbours. Each starts with a newline and
// ends with one, which produces the blank line between two objects in the dump.
#define TABLE_T                                                                                                       \
    "\n  Table:         t\n           Row=  -1\n           Col=  -1\n   NameColSize=  -1\n   TextColSize=  -1\n"     \
    "  ValueColSize=  -1\n GroupsColSize=  -1\n"

// A misplaced object is dropped together with its keys, without a message, and the open container
// stays open: in CurveAfterATableIsDiscarded the Curve and its Width vanish, and the Appl behind
// it still lands in the table. A refused key is logged and reading goes on: RowSize= 3 on an
// XYPlot is skipped with its value, and xMax= 7 is still taken. A refused value leaves the field
// as it was, so PenWidth= 11 after PenWidth= 4 keeps 4. Name lists grow when read twice, while
// point lists are replaced.
const ReadCase ReadCases[] = {
    {"ItemBeforeAnyGroupIsDropped", "XvrPlot: early Row= 4 RowSize= 2\nDisplayGroup: g\n", GROUP("g"), ""},
    {"ManyDiscardedObjectsTakeTheirKeys",
     "Table: t Row= 1 NameColSize= 3\nAppl: a\nCvrList: c Text= \"x\" Cvrs= 2 \"A\" \"B\"\n"
     "Curve: k Color= RED xPoints= 2 1 2\nImageXvr: e X1= 3 Y2= 4\nDisplayGroup: g\n"
     "Curve: k2 Width= 3\nXYPlot: p\nAppl: a2\nSpacer: s Size= 9\n",
     GROUP("g") XYPLOT_P,
     ""},
    {"CurveAfterATableIsDiscarded", "DisplayGroup: g\nTable: t\nCurve: c Width= 2\nAppl: a\n",
     GROUP("g") TABLE_T "\n  Appl:          a\n",
     ""},
    {"EntryAfterAnXYPlotIsDiscarded", "DisplayGroup: g\nXYPlot: p\nAppl: a\nDynPoint: d HistSize= 4\n",
     GROUP("g") XYPLOT_P "\n  DynPoint:      d\n         Color=  BLACK\n"
                "          Text=  \"\"\n         Width=  0\n      HistSize=  4\n          xXvr=  \"\"\n"
                "          yXvr=  \"\"\n",
     ""},
    {"ElementOnlyUnderAnImage", "DisplayGroup: g\nImage: i FileName= \"a.png\"\nImageXvrPlot: e X1= 1\n"
                                "SystemPlot: s\nGenericImageItem: x\n",
     GROUP("g") "\n  Image:         i\n           Row=  -1\n           Col=  -1\n      FileName=  \"a.png\"\n"
                "\n  ImageXvrPlot:  e\n            X1=  1\n            Y1=  -1\n            X2=  -1\n"
                "            Y2=  -1\n\n  SystemPlot:    s\n           Row=  -1\n           Col=  -1\n",
     ""},
    {"GroupKeyAfterItsFirstItemIsIllegal", "DisplayGroup: g Rows= 2\nSpacer: s\nSystemPlot: s Rows= 5\n",
     "\n  DisplayGroup:  g\n       GroupNo=  -1\n        Locked=  OFF\n          Rows=  2\n          Cols=  -1\n"
     "         xGrid=  OFF\n         yGrid=  OFF\n         xAxis=  OFF\n         yAxis=  ON\n     Autoscale=  OFF\n"
     "     Spanscale=  OFF\n\n  SystemPlot:    s\n           Row=  -1\n           Col=  -1\n",
     "** ILLEGAL keyword <Rows=> **\n"},
    {"KeyOfAnotherItemKindIsIllegal", "DisplayGroup: g\nXYPlot: p Row= 2 RowSize= 3 xMax= 7\n",
     GROUP("g") "\n  XYPlot:        p\n           Row=  2\n           Col=  -1\n         Title=  \"\"\n"
                "        xTitle=  \"\"\n        yTitle=  \"\"\n          xMin=  0\n          xMax=  7\n"
                "          yMin=  0\n          yMax=  0\n",
     "** ILLEGAL keyword <RowSize=> **\n"},
    {"AxisEndWithADecimalPartIsRefused", "DisplayGroup: g\nXYPlot: p xMax= 2.5 yMax= 4\n",
     GROUP("g") "\n  XYPlot:        p\n           Row=  -1\n           Col=  -1\n         Title=  \"\"\n"
                "        xTitle=  \"\"\n        yTitle=  \"\"\n          xMin=  0\n          xMax=  0\n"
                "          yMin=  0\n          yMax=  4\n",
     "** ILLEGAL keyword <xMax=> **\n"},
    {"FlagWordOtherThanOnOrOff", "DisplayGroup: g Locked= YES xGrid= ON\n",
     "\n  DisplayGroup:  g\n       GroupNo=  -1\n        Locked=  OFF\n          Rows=  -1\n          Cols=  -1\n"
     "         xGrid=  ON\n         yGrid=  OFF\n         xAxis=  OFF\n         yAxis=  ON\n     Autoscale=  OFF\n"
     "     Spanscale=  OFF\n",
     "** ILLEGAL Locked= YES **\n"},
    {"ColourWordOtherThanTheSix", "DisplayGroup: g\nXYPlot: p\nCurve: c Color= GREEN Color= PINK\n",
     GROUP("g") XYPLOT_P "\n  Curve:         c\n         Color=  GREEN\n"
                "          Text=  \"\"\n         Width=  0\n         Style=  1\n        Option=  0\n",
     "** ILLEGAL Color= PINK **\n"},
    {"PointListReadTwiceKeepsTheSecond", "DisplayGroup: g\nXYPlot: p\nCurve: c xPoints= 2 1 2 xPoints= 1 7\n",
     GROUP("g") XYPLOT_P "\n  Curve:         c\n         Color=  BLACK\n"
                "          Text=  \"\"\n         Width=  0\n       xPoints=  1\n             7\n         Style=  1\n"
                "        Option=  0\n",
     ""},
    {"ListKeysAccumulate",
     "DisplayGroup: g\nTable: t\nTvrList: l Tvrs= 3 \"a\" \"b\" \"c\" Tvrs= 3 \"d\" \"e\" \"f\"\n"
     "ColumnList: c Size= 2\n",
     GROUP("g") TABLE_T "\n  TvrList:       l\n"
                "          Text=  \"\"\n          Tvrs=  6\n                 \"a\"  \"b\"  \"c\"  \"d\"  \"e\"  \n"
                "                 \"f\"  \n\n  ColumnList:    c\n       Heading=  \"\"\n       Tooltip=  \"\"\n",
     "** ILLEGAL keyword <Size=> **\n"},
    {"XvrMatrixWritesOneRowALine",
     "DisplayGroup: g\nXvrMatrix: m ColIds= 4 \"a\" \"b\" \"c\" \"d\" Xvrs= 8 \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\"\n"
     "XvrMatrix: n Xvrs= 8 \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\"\n",
     GROUP("g") "\n  XvrMatrix:     m\n           Row=  -1\n           Col=  -1\n       Heading=  \"\"\n"
                "        ColIds=  4\n                 \"a\"  \"b\"  \"c\"  \"d\"  \n          Xvrs=  8\n"
                "                 \"1\"  \"2\"  \"3\"  \"4\"  \n                 \"5\"  \"6\"  \"7\"  \"8\"  \n"
                "\n  XvrMatrix:     n\n           Row=  -1\n           Col=  -1\n       Heading=  \"\"\n"
                "          Xvrs=  8\n                 \"1\"  \"2\"  \"3\"  \"4\"  \"5\"  \n"
                "                 \"6\"  \"7\"  \"8\"  \n",
     ""},
    {"OperatorSettingsOnlyWhenSetAndTheSavedItems",
     "DisplayGroup: g PenWidth= 4 HistLength= 30 PenWidth= 11\nPvrPlot: calc/x Row= 2\nCalcModelTable: calc\n"
     "ApplPriorityTable: ctrl RowSize= 2\nDisplayGroup: h PenWidth= 2 HistLength= -1\n",
     "\n  DisplayGroup:  g\n       GroupNo=  -1\n        Locked=  OFF\n          Rows=  -1\n          Cols=  -1\n"
     "         xGrid=  OFF\n         yGrid=  OFF\n         xAxis=  OFF\n         yAxis=  ON\n     Autoscale=  OFF\n"
     "     Spanscale=  OFF\n      PenWidth=  4\n    HistLength=  30\n"
     "\n  PvrPlot:       calc/x\n           Row=  2\n           Col=  -1\n"
     "\n  CalcModelTable:  calc\n           Row=  -1\n           Col=  -1\n"
     "\n  ApplPriorityTable:  ctrl\n           Row=  -1\n           Col=  -1\n       RowSize=  2\n"
     "       ColSize=  1\n" GROUP("h"),
     "** PenWidth= 11 of g out of range 1 to 10, not changed **\n"},
    {"EntriesWithoutKeys", "DisplayGroup: g\nTable: t\nAppl: ctrl\nCvrList: c\nFreeMeas: f\n",
     GROUP("g") TABLE_T "\n  Appl:          ctrl\n"
                "\n  CvrList:       c\n          Text=  \"\"\n\n  FreeMeas:      f\n       Heading=  \"\"\n"
                "     StatusXvr=  \"\"\n        ColPos=  -1\n    SizeOffset=  0\n",
     ""},
};

// Carries nothing but the parameter type; each case builds its own system in the test body.
class DisplayLayoutReading : public ::testing::TestWithParam<ReadCase> {};

// Runs once per entry of ReadCases, with a scratch directory and system of its own, so messages
// and objects of one case cannot reach another.
TEST_P(DisplayLayoutReading, PlacesObjectsAndReports)
{
    const ReadCase& c = GetParam();
    ScratchDir dir;
    TestSystem sys;
    // The system line comes first in every case, which is why the texts in the table start with
    // the layout objects.
    ReadCnfgText(std::string("TestSystem: plant\n") + c.text, Cnfg::ReadFile);
    EXPECT_EQ(LayoutDump(), c.layout);
    EXPECT_EQ(dir.LogText(), c.log);
}

// The function supplies the case name for the test name. Without it gtest would only number the
// cases, and inserting one would renumber those after it.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayLayoutReading, ::testing::ValuesIn(ReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(DisplayLayoutPositional, OperatorSettingsStayOutOfThePositionalForm)
{
    // The same group is read without and with operator settings. The first character of "extra"
    // decides which string takes the dump: the empty text fills "plain", the other one "set".
    std::string plain, set;
    for (const char* extra : {"", " PenWidth= 5 HistLength= 40"}) {
        ScratchDir dir;
        TestSystem sys;
        ReadCnfgText(std::string("TestSystem: plant\nDisplayGroup: g Rows= 2") + extra + "\nPvrPlot: p\n",
                     Cnfg::ReadFile);
        (*extra ? set : plain) = LayoutDump(Cnfg::PositionalDump);
    }
    // LayoutDump gives an empty string when it finds no group, and two empty strings would pass
    // the comparison below.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(set, plain);
}

TEST(DisplayLayoutPositional, FlagsSetOnlyByOneAndEmptyListsAsCountZero)
{
    ScratchDir dir;
    TestSystem sys;
    ReadCnfgText("TestSystem: plant\nDisplayGroup: g\nTable: t\nCvrList: c\nXYPlot: p\nCurve: k\n",
                 Cnfg::ReadFile);
    // The group's values come in the order of its keyword form: number, locked, rows, columns, x
    // grid, y grid, x axis, y axis, autoscale, spanscale. Only the y axis is 1. Empty lists still
    // hold their place with a count of 0, as the two zeros before the curve's style 1 show,
    // whereas keyword form leaves such a key out.
    EXPECT_EQ(LayoutDump(Cnfg::PositionalDump),
              "\nDisplayGroup: g\n -1 0 -1 -1 0 0 0 1 0 0\nTable: t\n -1 -1 -1 -1 -1 -1\nCvrList: c\n \"\" 0\n"
              "XYPlot: p\n -1 -1 \"\" \"\" \"\" 0 0 0 0\nCurve: k\n 0 \"\" 0 0 0 1 0");

    // A flag that arrives as 2 is stored but does not count as set.
    TestSystem display;
    // Read by place: number 4, locked 2, one row, one column, x grid 2, y grid 1, x axis 2, y axis
    // 1, autoscale 2, spanscale 1.
    ReadPositional("\nDisplayGroup: g\n 4 2 1 1 2 1 2 1 2 1\n");
    // The odd flag values are taken without a message.
    EXPECT_EQ(dir.LogText(), "");
    ASSERT_EQ(display.root->DisplayGroups().size(), 1u);
    DisplayGroup* g = display.root->DisplayGroups()[0];
    EXPECT_EQ(g->GetGroupNo(), 4);
    EXPECT_FALSE(g->IsLocked());
    EXPECT_TRUE(g->IsYGrid());
    EXPECT_FALSE(g->IsXGrid());
    EXPECT_EQ(g->GetRows(), 1);
    EXPECT_EQ(g->GetCols(), 1);
    // A value with no word is not written in keyword form.
    const std::string keyword = LayoutDump();
    // Locked holds 2, which is neither ON nor OFF, so the whole key is missing from the dump. The
    // y grid holds 1 and is written as ON.
    EXPECT_EQ(keyword.find("Locked="), std::string::npos) << keyword;
    EXPECT_NE(keyword.find("yGrid=  ON"), std::string::npos) << keyword;
}

// ---------------------------------------------------------------------------
// Operations of the objects

TEST(DisplayLayoutObjects, CopiesAreCompleteAndIndependent)
{
    XYPlot plot("p");
    // Set to values other than the default -1, so the copy can show that the position came along
    // with the children.
    plot.SetRowCol(2, 3);
    plot.AddLayoutChild(new Curve("c1"));
    plot.AddLayoutChild(new DynPoint("c2"));
    // Clone hands back a base pointer to a new object that the caller owns. The cast is valid
    // because the source is an XYPlot.
    auto* copy = static_cast<XYPlot*>(plot.Clone());
    ASSERT_EQ(copy->GetChildren().size(), 2u);
    // Different addresses mean the children were copied too and not merely referenced by both
    // plots.
    EXPECT_NE(copy->GetChildren()[0], plot.GetChildren()[0]);
    EXPECT_STREQ(copy->GetChildren()[1]->Name(), "c2");
    EXPECT_EQ(copy->GetRow(), 2);
    EXPECT_NE(copy->RawName(), plot.RawName()); // a name of its own
    delete copy;
    // Deleting the copy took its own children with it and left these two in place.
    ASSERT_EQ(plot.GetChildren().size(), 2u);
    EXPECT_STREQ(plot.GetChildren()[0]->Name(), "c1");

    // The opposite direction, and by copy constructor instead of Clone: here the source dies first
    // and the copy has to go on without it.
    auto* original = new XYPlot(plot);
    XYPlot second(*original);
    delete original;
    ASSERT_EQ(second.GetChildren().size(), 2u);
    EXPECT_STREQ(second.GetChildren()[1]->Name(), "c2");

    // A group copies its items and their children.
    DisplayGroup group("g");
    // The pointer is kept after AddItem only to compare addresses; the group destroys the table.
    auto* table = new Table("t");
    table->AddLayoutChild(new TableAppl("a"));
    group.AddItem(table);
    LayoutList<DisplayGroup> groups;
    groups.Add(new DisplayGroup(group));
    // The cast succeeds only if the group copied its item as a Table and not just as its base
    // class.
    auto* copiedTable = dynamic_cast<Table*>(groups[0]->GetItems()[0]);
    ASSERT_NE(copiedTable, nullptr);
    EXPECT_NE(copiedTable, table);
    ASSERT_EQ(copiedTable->GetChildren().size(), 1u);
    EXPECT_NE(copiedTable->GetChildren()[0], table->GetChildren()[0]);

    // Lists handed in are copied, texts handed out are copies.
    ModelMatrix matrix("m");
    std::vector<std::string> ids{"a", "b", "c"};
    matrix.SetCvrIds(ids);
    // Changing the caller's vector afterwards must not reach the matrix.
    ids[0] = "z";
    EXPECT_EQ(matrix.GetCvrIds(), (std::vector<std::string>{"a", "b", "c"}));
}

// Entries that write their destruction into a journal.
struct Journal {
    // Names in the order of destruction, stored as strings because the objects that held them are
    // gone when they are checked.
    std::vector<std::string> gone;
};

class JournalEntry : public TableAppl {
public:
    // The journal is only pointed to, so it has to outlive every entry that writes to it.
    JournalEntry(const char* name, Journal* j) : TableAppl(name), journal(j) {}
    // Name() can still be used here, because the base part is destroyed after this body has run.
    ~JournalEntry() override { journal->gone.push_back(Name()); }
    Journal* journal;
};

// The counterpart of JournalEntry for objects that sit directly in a group.
class JournalPlot : public SystemPlot {
public:
    JournalPlot(const char* name, Journal* j) : SystemPlot(name), journal(j) {}
    ~JournalPlot() override { journal->gone.push_back(Name()); }
    Journal* journal;
};

TEST(DisplayLayoutObjects, AGroupDestroysItsItemsAndTheirEntriesInOrder)
{
    // Declared outside the block so that it is still there when the group's destructor runs at the
    // closing brace.
    Journal journal;
    {
        DisplayGroup group("g");
        group.AddItem(new JournalPlot("first", &journal));
        auto* table = new Table("t");
        table->AddLayoutChild(new JournalEntry("e1", &journal));
        table->AddLayoutChild(new JournalEntry("e2", &journal));
        group.AddItem(table);
        group.AddItem(new JournalPlot("last", &journal));
    }
    // Items go in the order they were added, and the table's entries go at the table's place,
    // between "first" and "last". The table itself keeps no journal and leaves no name.
    EXPECT_EQ(journal.gone, (std::vector<std::string>{"first", "e1", "e2", "last"}));
}

// Builds a list value as the reader expects it, the count first and then the quoted texts: "a" and
// "b" become 2 "a" "b".
std::string Quoted(const std::vector<std::string>& texts)
{
    std::string out = std::to_string(texts.size());
    for (const std::string& t : texts)
        out += " \"" + t + "\"";
    return out;
}

TEST(DisplayLayoutObjects, AddingAndRemovingVariablesOfAMultiXvrPlot)
{
    // One row gives the two lists before the call, the name to remove and both lists afterwards.
    struct Case {
        const char* name;
        std::vector<std::string> xvrs, colors;
        const char* remove;
        std::vector<std::string> xvrsAfter, colorsAfter;
    };
    // The colour at the removed variable's position goes with it. Removing "a" from a, b, a with
    // red, green, blue takes position 0 only, which leaves b, a and green, blue. When the colour
    // list is too short to reach that position, as for "c" with only red, it stays as it is.
    const Case cases[] = {
        {"first of two occurrences", {"a", "b", "a"}, {"red", "green", "blue"}, "a", {"b", "a"}, {"green", "blue"}},
        {"absent name", {"a", "b"}, {"red", "green"}, "c", {"a", "b"}, {"red", "green"}},
        {"no colour at its position", {"a", "b", "c"}, {"red"}, "c", {"a", "b"}, {"red"}},
        {"names compared exactly", {"A", "a"}, {"red", "green"}, "a", {"A"}, {"red"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        TestSystem sys;
        ReadCnfgText("TestSystem: s\nDisplayGroup: g\nMultiXvrPlot: r Xvrs= " + Quoted(c.xvrs) +
                         " Colors= " + Quoted(c.colors),
                     Cnfg::ReadFile);
        auto* plot = dynamic_cast<MultiXvrPlot*>(sys.root->DisplayGroups()[0]->GetItems()[0]);
        ASSERT_NE(plot, nullptr) << c.name;
        // Called for the absent name as well, where both lists must come out unchanged.
        plot->RemoveXvr(c.remove);
        EXPECT_EQ(plot->GetXvrs(), c.xvrsAfter) << c.name;
        EXPECT_EQ(plot->GetColors(), c.colorsAfter) << c.name;
    }

    MultiXvrPlot plot("p");
    // Each call appends to both lists, so a variable and its colour share the same index.
    plot.AddXvr("a", "#ff0000");
    plot.AddXvr("a", "#00ff00"); // duplicates are the plot form's business
    EXPECT_EQ(plot.GetXvrs(), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(plot.GetColors(), (std::vector<std::string>{"#ff0000", "#00ff00"}));
}

TEST(DisplayLayoutObjects, DefaultsOfEveryClass)
{
    DisplayGroup g;
    EXPECT_EQ(g.LayoutId(), LayoutKind::DisplayGroup);
    EXPECT_EQ(g.GetGroupNo(), -1);
    EXPECT_TRUE(g.IsYAxis());
    // One check for seven flags: the expression is true as soon as a single one of them is set.
    EXPECT_FALSE(g.IsXAxis() || g.IsXGrid() || g.IsYGrid() || g.IsAutoscale() || g.IsSpanscale() || g.IsLocked());
    MultiXvrPlot multi;
    EXPECT_EQ(multi.GetRow(), -1);
    EXPECT_EQ(multi.GetColSize(), 1);
    // The arguments behind the name are row and column, in that order.
    EXPECT_EQ(MultiXvrPlot("m", 3, 4).GetCol(), 4);
    Curve curve;
    // Colour 0 is the one that keyword form writes as BLACK.
    EXPECT_EQ(curve.GetColor(), 0);
    EXPECT_EQ(curve.GetWidth(), 0);
    EXPECT_EQ(curve.GetStyle(), 1);
    DynCurve dyn;
    // All five start at 0, unlike Curve, whose style starts at 1.
    EXPECT_EQ(dyn.GetColor() + dyn.GetWidth() + dyn.GetType() + dyn.GetStyle() + dyn.GetOption(), 0);
    EXPECT_EQ(DynPoint().GetHistSize(), 1);
    EXPECT_EQ(ImageXvrPlot().GetX2(), -1);
    // Every class carries the attribute of configuration objects and its id.
    const std::vector<std::pair<LayoutObj*, int>> objs = {
        {new Table, 3},          {new XvrPlot, 4},      {new MultiXvrPlot, 5},   {new SystemPlot, 6},
        {new ApplPlot, 7},       {new MessageViewCfg, 8}, {new ModelPlot, 9},    {new Heading, 11},
        {new TableAppl, 12},     {new MvrList, 13},     {new CvrList, 14},       {new DvrList, 15},
        {new EvrList, 16},       {new TvrList, 17},     {new SampleTvrList, 18}, {new ColumnList, 19},
        {new ListMeas, 20},      {new FreeMeas, 21},    {new Spacer, 22},        {new XYPlot, 23},
        {new Curve, 25},         {new DynCurve, 26},    {new DynPoint, 27},      {new BrekkvikBlendMatrixCfg, 28},
        {new Image, 29},         {new ImageXvr, 30},    {new ImageXvrPlot, 31},  {new GenericImageItem, 32},
        {new XvrMatrix, 33},     {new ModelMatrix, 34}, {new GenericUI, 35},   {new PvrPlotCfg, 36},
        {new CalcModelTableCfg, 37}, {new PriorityTableCfg, 38},
    };
    for (const auto& o : objs) {
        // A newly built object has FromText and its id but neither KeywordRead nor Positional,
        // since no reader has touched it. The id in the message names the class that failed.
        EXPECT_EQ(o.first->kind, Kind::FromText | KindWord(o.second)) << o.second;
        // Called through the base pointer, so a class without a Clone of its own would return an
        // object with another class's id.
        LayoutObj* copy = o.first->Clone();
        EXPECT_EQ(copy->LayoutId(), o.second);
        delete copy;
        // The list holds plain pointers, so each object and its copy are deleted here, through the
        // base class.
        delete o.first;
    }
}

} // namespace
