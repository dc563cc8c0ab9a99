/*
 * Loads small configurations into a main window, reads the resulting menus back as lists of
 * titles, and triggers items to see which entry each one reports. MenuForm overrides two handlers
 * so that activations and plot group assignments end up in string lists instead of acting.
 * ObjectMenus adds helpers that walk from a bar title down to an item and compare the recorded
 * entry. The first two tests share one configuration text, the third uses a tank simulator with a
 * controller, and the last registers menus by hand and then reloads.
 */
#include "windowfixture.h"
// The menus rebuilt after each configuration load: the bar's order, the
// engine's registration calls, one menu per application with its variable
// and model submenus, one per process simulator, and the entries that
// activation reads.

#include <QAction>
#include <QMenuBar>

namespace {

// Records what the menus hand on: activations and "PlotGrp=" bits.
class MenuForm : public MainForm {
public:
    // The base handler is not called, so choosing an item only records it. An entry with kind 4,
    // the name c1 and an empty text becomes "4 c1 ", and the trailing space is part of the
    // expected strings. An id without an entry is recorded as "none".
    void slotMenuActivated(int id) override
    {
        const MenuEntry* e = findMenuEntry(id);
        activated << (e ? QStringLiteral("%1 %2 %3").arg(e->kind).arg(e->names.join(QLatin1Char(','))).arg(e->text)
                        : QStringLiteral("none"));
    }
    // Called while a configuration loads, and never cleared here, so the list holds the calls of
    // every load since the form was made.
    void addXvrToGroup(node* xvr, int kind, int group) override
    {
        grouped << QStringLiteral("%1 %2 %3").arg(QLatin1String(xvr->Name())).arg(kind).arg(group);
    }
    QStringList activated;
    QStringList grouped;
};

class ObjectMenus : public LoadedWindow {
protected:
    static QStringList Bar(MainForm& form)
    {
        QStringList bar;
        for (QAction* a : form.menuBar()->actions())
            bar << a->text();
        return bar;
    }
    // Chooses the item at the path of titles below a menu of the bar.
    static void Choose(MainForm& form, const QStringList& path)
    {
        // The first title is looked up on the bar, the titles between are submenus, and the last
        // is the item, so a path needs at least two titles. For unit, Cvrs, Product, c1 the loop
        // descends through Cvrs and Product only, and it stops early when a submenu is not found.
        QMenu* menu = BarMenu(form, path.front());
        for (int i = 1; i + 1 < path.size() && menu; ++i)
            menu = SubMenu(menu, path[i]);
        // A fatal assertion leaves only this function, so the caller carries on; ExpectEntries
        // then also fails, on its empty list.
        ASSERT_NE(menu, nullptr) << path.join(QLatin1Char('>')).toStdString();
        QAction* item = Item(menu, path.back());
        ASSERT_NE(item, nullptr) << path.join(QLatin1Char('>')).toStdString();
        item->trigger();
    }
    struct Chosen {
        QStringList path;
        const char* entry; // kind, names and text of the entry activated
    };
    static void ExpectEntries(MenuForm& form, const std::vector<Chosen>& chosen)
    {
        for (const Chosen& c : chosen) {
            // Cleared for each path, so the comparison with a one-element list also catches an
            // item that activates twice or not at all.
            form.activated.clear();
            Choose(form, c.path);
            EXPECT_EQ(form.activated, QStringList{QLatin1String(c.entry)})
                << c.path.join(QLatin1Char('>')).toStdString();
        }
    }
};

// The digits of XvrMnu count from the right: c2 with 00000001 goes to the first title, Feed, and
// c1 with 00000010 to the second, Product. The 1 of c4 is the fifth digit, but only two titles
// exist. Changing a line here affects the expectations of both tests that load this text.
const char* const Plant = "ChngLogOn= OFF\n"
                          "XvrMnuIds= 2 \"Feed\" \"Product\"\n"
                          "DmmyAppl: unit\n"
                          "Cvr: c1 XvrMnu= 00000010\n"
                          "Cvr: c2 XvrMnu= 00000001\n"
                          "Cvr: c3\n"
                          "Cvr: c4 XvrMnu= 00010000\n"
                          "Mvr: m1 XvrMnu= 00000001\n"
                          "Dvr: d1\n"
                          "Tvr: t1 PlotGrp= 101\n"
                          "SampleTvr: s1\n"
                          "Evr: e1 XvrMnu= 00000010\n"
                          "CalcModl: Calc1\n"
                          "ExprModl: matrix\n"
                          "DmmyAppl: empty\n";

} // namespace

TEST_F(ObjectMenus, AnApplicationMenuSortsItsVariablesByKindAndSubmenu)
{
    MenuForm form;
    Load(form, Plant);
    // The extra parentheses around the list are needed, because the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(Bar(form),
              (QStringList{"&File", "&Run", "&System", "unit", "empty", "&DisplayGroup", "&Logon", "&Tools", "&Help"}));
    QMenu* unit = BarMenu(form, QStringLiteral("unit"));
    EXPECT_EQ(Texts(unit), (QStringList{"ApplicationInfo", "Cvrs", "Mvrs", "Dvrs", "Tvrs", "SampleTvrs", "Evrs",
                                        "Calc1", "Models"}));
    QMenu* cvrs = SubMenu(unit, QStringLiteral("Cvrs"));
    // Titled submenus come first, in configured order, then the variables that belong to none: c3
    // has no XvrMnu, and c4 falls back to this level with the log message checked below.
    EXPECT_EQ(Texts(cvrs), (QStringList{"All Cvr", "-", "Feed", "Product", "c3", "c4"}));
    EXPECT_EQ(Texts(SubMenu(cvrs, QStringLiteral("Feed"))), QStringList{"c2"});
    EXPECT_EQ(Texts(SubMenu(cvrs, QStringLiteral("Product"))), QStringList{"c1"});
    EXPECT_NE(dir.LogText().find("XvrId: c4, XvrMnuId is not configured for submenu 5\n"), std::string::npos);
    EXPECT_EQ(Texts(SubMenu(unit, QStringLiteral("Mvrs"))), (QStringList{"All Mvr", "-", "Feed"}))
        << "the unused title submenu is removed";
    EXPECT_EQ(Texts(SubMenu(unit, QStringLiteral("Dvrs"))), (QStringList{"All Dvr", "-", "d1"}));
    EXPECT_EQ(Texts(SubMenu(unit, QStringLiteral("Tvrs"))), (QStringList{"All Tvr", "-", "t1"}))
        << "a SampleTvr only under SampleTvrs";
    EXPECT_EQ(Texts(SubMenu(unit, QStringLiteral("SampleTvrs"))), (QStringList{"All SampleTvr", "-", "s1"}));
    EXPECT_EQ(Texts(SubMenu(SubMenu(unit, QStringLiteral("Evrs")), QStringLiteral("Product"))), QStringList{"e1"});
    EXPECT_EQ(Texts(BarMenu(form, QStringLiteral("empty"))), QStringList{"ApplicationInfo"});
    // PlotGrp= 101 has its first and third digits set, which gives groups 0 and 2, as groups count
    // from zero.
    EXPECT_EQ(form.grouped, (QStringList{"t1 4 0", "t1 4 2"}));

    // The comparison is exact, so the mix of "all" and "alle" matters. Plant declares no MsgBox,
    // yet Messages offers an item named plant.
    ExpectEntries(form, {
        {{"unit", "ApplicationInfo"}, "2 unit "},
        {{"unit", "Cvrs", "All Cvr"}, "12 all cvrs unit"},
        {{"unit", "Mvrs", "All Mvr"}, "13 alle mvrs unit"},
        {{"unit", "Dvrs", "All Dvr"}, "14 alle dvrs unit"},
        {{"unit", "Tvrs", "All Tvr"}, "15 alle tvrs unit"},
        {{"unit", "SampleTvrs", "All SampleTvr"}, "18 alle samples unit"},
        {{"unit", "Evrs", "All Evr"}, "16 alle evrs unit"},
        {{"unit", "Cvrs", "Product", "c1"}, "4 c1 "},
        {{"unit", "Calc1", "Calc1 table"}, "26 Calc1 "},
        {{"&System", "SystemInfo"}, "1 plant "},
        {{"&System", "Messages", "plant"}, "10 plant "},
    });
}

TEST_F(ObjectMenus, TheModelMatrixListsItsRowsInReverseAndGroupsByInput)
{
    MenuForm form;
    Load(form, Plant);
    QMenu* models = SubMenu(BarMenu(form, QStringLiteral("unit")), QStringLiteral("Models"));
    ASSERT_NE(models, nullptr);
    // Only the Cvrs are rows and only m1 and d1 are inputs; the inputs keep their configured order
    // while the rows are reversed.
    EXPECT_EQ(Texts(models), (QStringList{"Model matrix", "-", "c4", "c3", "c2", "c1", "-", "m1", "d1"}));
    EXPECT_EQ(Texts(SubMenu(models, QStringLiteral("c2"))),
              (QStringList{"All models", "Active models", "-", "c2_m1", "c2_d1"}));
    // Within an input's submenu the models follow the configured order of the rows, not the
    // reversed one.
    EXPECT_EQ(Texts(SubMenu(models, QStringLiteral("m1"))),
              (QStringList{"All models", "Active models", "-", "c1_m1", "c2_m1", "c3_m1", "c4_m1"}));
    // Rows and inputs have separate kinds: 20 and 21 for all and active models of c2, 22 and 23
    // for those of d1. A single model is kind 8.
    ExpectEntries(form, {
        {{"unit", "Models", "Model matrix"}, "24 Full matrix unit"},
        {{"unit", "Models", "c2", "All models"}, "20 c2 unit"},
        {{"unit", "Models", "c2", "Active models"}, "21 c2 unit"},
        {{"unit", "Models", "d1", "All models"}, "22 d1 unit"},
        {{"unit", "Models", "d1", "Active models"}, "23 d1 unit"},
        {{"unit", "Models", "d1", "c3_d1"}, "8 c3_d1 "},
    });
}

TEST_F(ObjectMenus, AnMpcApplicationAndASimulatorWithControllers)
{
    MenuForm form;
    LoadTank(form, "System: tanklevel ChngLogOn= OFF\n");
    QMenu* ctrl = BarMenu(form, QStringLiteral("ctrl"));
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(Texts(ctrl).mid(0, 2), (QStringList{"ApplicationInfo", "Control Priority table"}));
    QMenu* plant = BarMenu(form, QStringLiteral("plant"));
    ASSERT_NE(plant, nullptr) << Bar(form).join(QLatin1Char(' ')).toStdString();
    // The simulator's menu stands after &DisplayGroup, whereas application menus stand before it.
    EXPECT_EQ(Bar(form).mid(Bar(form).indexOf(QStringLiteral("&DisplayGroup"))),
              (QStringList{"&DisplayGroup", "plant", "&Logon", "&Tools", "&Help"}));
    EXPECT_EQ(Texts(plant), (QStringList{"LC", "INLET", "PUMP", "SUPPLY", "TANK", "PRODUCT"}))
        << "controllers, flow elements, nodes";
    EXPECT_EQ(Texts(SubMenu(plant, QStringLiteral("LC"))), QStringList{"Properties"});
    EXPECT_TRUE(SubMenu(plant, QStringLiteral("TANK"))->actions().isEmpty());
    Choose(form, {"plant", "LC", "Properties"});
    // The entry names the controller with its simulator in front, plant/LC.
    EXPECT_EQ(form.activated, QStringList{"31 plant/LC "});
}

TEST_F(ObjectMenus, RegistrationCallsAndIdsAfterAReload)
{
    MenuForm form;
    Load(form, "ChngLogOn= OFF\nMsgBox: alarms\n");
    // Item ids are negative, unique and never -1.
    std::vector<int> ids;
    for (const MainForm::MenuEntry& e : form.menuEntryList())
        ids.push_back(e.id);
    for (int id : ids)
        EXPECT_LT(id, -1);

    // Parent 0 puts the menu on the bar, and the returned id serves as the parent for later calls.
    const int procs = form.addMenu("Procs", 0);
    EXPECT_EQ(Bar(form).back(), QStringLiteral("Procs"));
    const int feed = form.addSubMenu(procs, QStringLiteral("feed"));
    EXPECT_NE(feed, 0);
    EXPECT_TRUE(form.addMenuItem(feed, QStringLiteral("FIC101"), 4));
    // An unknown parent gives 0 from addSubMenu and false from addMenuItem, unlike addMenu, which
    // falls back to the bar.
    EXPECT_EQ(form.addSubMenu(12345, QStringLiteral("lost")), 0);
    EXPECT_FALSE(form.addMenuItem(12345, QStringLiteral("lost"), 4));
    EXPECT_TRUE(form.addMenuItem(7, QStringLiteral("late"), 10)) << "a box lands in Messages whatever the parent";
    const int nested = form.addMenu("Units", procs);
    EXPECT_EQ(Texts(BarMenu(form, QStringLiteral("Procs"))), (QStringList{"feed", "Units"}));
    form.addMenu("Loose", 999); // no such parent: the bar
    EXPECT_EQ(Bar(form).back(), QStringLiteral("Loose"));
    EXPECT_NE(nested, feed);
    Choose(form, {"Procs", "feed", "FIC101"});
    Choose(form, {"&System", "Messages", "late"});
    // Choose does not clear the list, so both activations are there in order.
    EXPECT_EQ(form.activated, (QStringList{"4 FIC101 ", "10 late "}));

    // A reload: the bar and the entries are those of the new configuration
    // only, with new ids.
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\nMsgBox: ops\nMsgBox: shift\n");
    // The reload takes two calls of run(): the first follows the command, and cnfgName is set
    // again before the second. The menus are checked only after both.
    Systems[0].root->SysCommand(9);
    form.setPendingSteps(-1);
    form.run();
    Systems[0].cnfgName = args[0];
    form.run();
    EXPECT_EQ(Texts(form.messagesMenuObject()), (QStringList{"ops", "shift"}));
    EXPECT_EQ(Bar(form), (QStringList{"&File", "&Run", "&System", "&DisplayGroup", "&Logon", "&Tools", "&Help"}));
    // Two of the three are the message boxes ops and shift, so nothing registered by hand has
    // survived.
    ASSERT_EQ(form.menuEntryList().size(), 3u);
    for (const MainForm::MenuEntry& e : form.menuEntryList())
        EXPECT_EQ(std::count(ids.begin(), ids.end(), e.id), 0);
    // An id kept from before the reload finds nothing, rather than some entry of the new
    // configuration.
    EXPECT_EQ(form.findMenuEntry(ids.front()), nullptr);
}
