#include "node.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A node that records its calls and its deletion in a shared journal.
struct Probe : node {
    Probe(const char* name, std::vector<std::string>* journal)
        : node(name)
        , journal(journal)
    {
    }
    // Children go first, as node's own destructor does it; done here so
    // that the journal entry of this node follows those of its children.
    ~Probe() override
    {
        DeleteChildren();
        journal->push_back(std::string("~") + Name());
    }
    int Calc(int flags) override
    {
        journal->push_back(std::string(Name()) + " calc " + std::to_string(flags));
        return node::Calc(flags);
    }
    int Draw(int type) override
    {
        journal->push_back(std::string(Name()) + " draw " + std::to_string(type));
        return node::Draw(type);
    }
    std::vector<std::string>* journal;
};

node* Add(node* parent, const char* name, KindWord kind = 0)
{
    node* c = new node(name);
    c->kind = kind;
    parent->Append(c);
    return c;
}

// root / Appls / mpc1 / Cvrs / FIC101 and a few siblings.
struct SmallTree : ::testing::Test {
    SmallTree()
    {
        appls = Add(&root, "Appls");
        procs = Add(&root, "Procs");
        mpc1 = Add(appls, "mpc1", 0x300101);
        cvrs = Add(mpc1, "Cvrs", 0x8700800);
        fic = Add(cvrs, "FIC101", 0x700800);
    }
    node root{"sys"};
    node* appls;
    node* procs;
    node* mpc1;
    node* cvrs;
    node* fic;
};

} // namespace

TEST(NodeKind, MaskTests)
{
    struct Case {
        KindWord kind;
        KindWord mask;
        bool is;
        bool any;
    };
    const Case cases[] = {
        // Family and sub-kind: a Cvr test matches a Cvr only.
        {0x700800, 0x700800, true, true},
        {0x700400, 0x700800, false, false},
        // Sub-kind bits: IsKind wants all of them, IsAnyKind one.
        {0x700400, 0x700c00, false, true},
        {0x701000, 0x700c00, false, false},
        // A lab-sample variable carries the Tvr bit too.
        {0x702100, 0x700100, true, true},
        {0x700100, 0x702100, false, true},
        // Every variable list of an application, but no plain variable.
        {0x8700800, 0x87fff00, false, true},
        {0x8700400, 0x87fff00, false, true},
        {0x8701000, 0x87fff00, false, true},
        {0x700800, 0x87fff00, false, false},
        {0x8300101, 0x87fff00, false, false},
        // Attribute bits are always all required.
        {0x40700800, 0x40000000, true, true},
        {0x00700800, 0x40000000, false, false},
        {0x40700800, 0x60000000, false, false},
        // Identity byte, when given, must be equal.
        {0x300101, 0x300101, true, true},
        {0x300102, 0x300101, false, false},
        {0x300102, 0x300000, true, true},
        // A zero mask matches everything.
        {0x500200, 0, true, true},
    };
    for (const Case& c : cases) {
        node n("x");
        n.kind = c.kind;
        SCOPED_TRACE(testing::Message() << std::hex << "kind 0x" << c.kind << " mask 0x" << c.mask);
        EXPECT_EQ(n.IsKind(c.mask), c.is);
        EXPECT_EQ(n.IsNotKind(c.mask), !c.is);
        EXPECT_EQ(n.IsAnyKind(c.mask), c.any);
    }
}

TEST_F(SmallTree, DistanceAndIsWithin)
{
    EXPECT_EQ(fic->Distance(fic), 1);
    EXPECT_EQ(fic->Distance(cvrs), 2);
    EXPECT_EQ(fic->Distance(mpc1), 3);
    EXPECT_EQ(fic->Distance(&root), 5);
    EXPECT_EQ(fic->Distance(procs), 0);
    EXPECT_EQ(mpc1->Distance(fic), 0);

    EXPECT_EQ(fic->IsWithin(fic), fic);
    EXPECT_EQ(fic->IsWithin(appls), appls);
    EXPECT_EQ(fic->IsWithin(procs), nullptr);
}

TEST_F(SmallTree, NamesPathsAndLookup)
{
    node unnamed("");
    EXPECT_STREQ(unnamed.Name(), "?");
    EXPECT_EQ(unnamed.RawName(), nullptr);
    EXPECT_STREQ(NameOf(nullptr), "0");
    EXPECT_STREQ(NameOf(fic), "FIC101");

    EXPECT_STREQ(root.Path(&root), "");
    EXPECT_STREQ(appls->Path(&root), "/Appls");
    EXPECT_STREQ(fic->Path(&root), "/Appls/mpc1/Cvrs/FIC101");
    EXPECT_STREQ(fic->Path(mpc1), "/Cvrs/FIC101");
    // Relative to a node that is not an ancestor: from below the tree's top.
    EXPECT_STREQ(fic->Path(procs), "/Appls/mpc1/Cvrs/FIC101");
    EXPECT_STREQ(root.Path(nullptr), "~");
    EXPECT_STREQ(unnamed.Path(&root), "~");

    EXPECT_EQ(root.Child("~"), &root);
    EXPECT_EQ(root.Child("Appls"), appls);
    EXPECT_EQ(root.Child("appls"), nullptr);
    EXPECT_EQ(root.Child("Appl"), nullptr);
    EXPECT_EQ(root.Find("/Appls/mpc1"), mpc1);
    EXPECT_EQ(root.Find("Appls/mpc1/Cvrs/FIC101"), fic);
    EXPECT_EQ(root.Find(fic->Path(&root)), fic);
    EXPECT_EQ(mpc1->Find("Cvrs/FIC101"), fic);
    EXPECT_EQ(root.Find("/Appls/mpc1/Cvrs/FIC10"), nullptr);
    EXPECT_EQ(root.Find("/Appls/mpc2/Cvrs"), nullptr);
    EXPECT_EQ(root.Find(""), &root);
    EXPECT_EQ(root.Find(nullptr), nullptr);
}

TEST(NodePath, LongPathsAreWholeAndFindTheirObject)
{
    ScratchDir dir;
    node top("top");
    // 9 levels of "/" and 9 characters make a path of 90; one more level
    // with a name of 9 gives 100, and 200 levels more go far beyond any
    // fixed buffer.
    node* at = &top;
    for (int i = 0; i < 9; ++i)
        at = Add(at, ("level_00" + std::to_string(i)).c_str());
    node* over = Add(at, "123456789");
    node* deep = over;
    for (int i = 0; i < 200; ++i)
        deep = Add(deep, "a_rather_long_name_of_a_node");
    const std::string longName(250, 'n');
    node* wide = Add(&top, longName.c_str());

    std::string expectOver;
    for (int i = 0; i < 9; ++i)
        expectOver += "/level_00" + std::to_string(i);
    expectOver += "/123456789";
    ASSERT_EQ(expectOver.size(), 100u);
    std::string expectDeep = expectOver;
    for (int i = 0; i < 200; ++i)
        expectDeep += "/a_rather_long_name_of_a_node";

    const struct {
        node* obj;
        std::string path;
    } cases[] = {{over, expectOver}, {deep, expectDeep}, {wide, "/" + longName}};
    for (const auto& c : cases) {
        const std::string path = c.obj->Path(&top);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(top.Find(path.c_str()), c.obj) << path.size();
    }
    EXPECT_EQ(dir.LogText(), "") << "a long path is no error";
}

TEST(NodeTree, AppendInsertAfterAndUntie)
{
    node list("list");
    node* a = new node("a");
    node* c = new node("c");
    EXPECT_EQ(list.AddChild(a), &list);
    list.Append(c);
    node* b = a->InsertAfter(new node("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Parent(), &list);
    EXPECT_EQ(list.First(), a);
    EXPECT_EQ(a->Next(), b);
    EXPECT_EQ(b->Next(), c);
    EXPECT_EQ(c->Next(), nullptr);

    node lone("lone");
    node other("other");
    EXPECT_EQ(lone.InsertAfter(&other), nullptr);
    EXPECT_EQ(other.Parent(), nullptr);

    b->Untie();
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(a->Next(), c);
    delete b;
}

TEST(NodeTree, UntieOfAnUnlistedNodeIsLoggedAndChangesNothing)
{
    ScratchDir dir;
    node list("list");
    node* a = Add(&list, "a");
    node stray("stray");
    stray.parent = &list; // claims a parent that does not list it
    stray.Untie();
    EXPECT_EQ(dir.LogText(), "ERROR untie for stray\n");
    EXPECT_EQ(stray.Parent(), &list);
    EXPECT_EQ(list.First(), a);
    EXPECT_EQ(a->Next(), nullptr);
    stray.parent = nullptr;
}

TEST(NodeTree, DeletionRemovesWholeSubtreesChildrenFirst)
{
    std::vector<std::string> journal;
    node* root = new node("root");
    node* list = new Probe("list", &journal);
    root->Append(list);
    node* x = new Probe("x", &journal);
    list->Append(x);
    x->Append(new Probe("x1", &journal));
    x->Append(new Probe("x2", &journal));
    node* y = new Probe("y", &journal);
    list->Append(y);
    node* keep = Add(root, "keep");

    delete list;
    // Each child is deleted before its parent; siblings in order.
    const std::vector<std::string> expected = {"~x1", "~x2", "~x", "~y", "~list"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(root->First(), keep);
    EXPECT_EQ(keep->Next(), nullptr);

    // Deleting a middle child relinks its siblings.
    node* a = Add(root, "a");
    node* b = Add(root, "b");
    delete a;
    EXPECT_EQ(keep->Next(), b);
    root->DeleteChildren();
    EXPECT_EQ(root->First(), nullptr);
    delete root;
}

TEST(NodeTree, DefaultWalksVisitChildrenInOrder)
{
    std::vector<std::string> journal;
    {
        Probe top("top", &journal);
        Probe* a = new Probe("a", &journal);
        top.Append(a);
        a->Append(new Probe("a1", &journal));
        top.Append(new Probe("b", &journal));
        top.Calc(0x20);
        top.Draw(32);
        const std::vector<std::string> expected = {"top calc 32", "a calc 32",  "a1 calc 32",
                                                    "b calc 32",   "top draw 32", "a draw 32",
                                                    "a1 draw 32",  "b draw 32"};
        EXPECT_EQ(journal, expected);
    }
}

TEST(NodeBases, ConstructionDefaults)
{
    grph g("plot");
    EXPECT_STREQ(g.Name(), "plot");
    EXPECT_EQ(g.PlotGrp, 0u);
    EXPECT_STREQ(g.GetText1(), "");
    EXPECT_STREQ(g.GetText2(), "");
    EXPECT_FLOAT_EQ(g.PlotMax, 100.0f);
    EXPECT_EQ(g.CurveX(0), nullptr);
    EXPECT_EQ(g.Keywords(), 0);
    g.Text1.Set("free text");
    EXPECT_STREQ(g.GetText1(), "free text");
}
