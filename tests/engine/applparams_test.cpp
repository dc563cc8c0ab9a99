// The "System:" keywords of the root, its finders, display-layout hooks and
// the getters and setters of the operator interface.
#include "appl.h"
#include "cnfg.h"
#include "displaylayout.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "parm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

// Runs WriteCnfg into a string, so a test can compare what a configuration file would hold. The
// mode picks the keyword set: the tests below use ChangeLogDump for the short one and
// SaveStateDump for the fuller one.
std::string Dump(Appl* root, int mode)
{
    std::ostringstream out;
    WriteCnfg(&out, mode, root);
    return out.str();
}

// The root's own section of a keyword dump.
std::string RootSection(const std::string& dump)
{
    // The cut falls before the line end that closes the last root keyword, so expected texts end
    // without "\n". If no MsgBox header follows, find gives npos and substr returns the whole
    // dump.
    return dump.substr(0, dump.find("\n\n  MsgBox:"));
}

} // namespace

TEST(SystemKeywords, ChangeLogHeaderHoldsTheReadAndWrittenKeywordsInOrder)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\n");
    // The whole section is compared, so a keyword that is added, moved or aligned differently
    // fails here. These are also the values a root has when its configuration gives nothing but
    // the name.
    EXPECT_EQ(RootSection(Dump(root, Cnfg::ChangeLogDump)), "\n"
                                                             "  System:        plant\n"
                                                             "         Text1=  \"\"\n"
                                                             "         Text2=  \"\"\n"
                                                             "         Nsecs=  10\n"
                                                             "       PlotMax=  10\n"
                                                             "         Nxupd=  1\n"
                                                             "        ClipOn=  OFF\n"
                                                             "     ChngLogOn=  ON\n"
                                                             "         WdwDx=  600\n"
                                                             "         WdwDy=  600\n"
                                                             "         Xline=  0\n"
                                                             "         Xback=  0.5\n"
                                                             "      MaxLogon=  ROOT\n"
                                                             "          Terr=  0\n"
                                                             "       DebugNR=  1000\n"
                                                             "       DebugOn=  0000\n"
                                                             "         Zname=  225\n"
                                                             "         Zhilo=  275\n"
                                                             "        Zstate=  225\n"
                                                             "         Zopen=  225\n"
                                                             "         Zfont=  275\n"
                                                             "         Zline=  275\n"
                                                             "      FontSize=  -1\n"
                                                             "  InitialGroup=  -1\n"
                                                             "       MinXPos=  0\n"
                                                             "       MinYPos=  0\n"
                                                             "       MaxXPos=  0\n"
                                                             "       MaxYPos=  0");
}

TEST(SystemKeywords, SaveFilesAlsoHoldTheSavedOnlyKeywords)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nGrps= 3 \"Feed\" \"Reactor\" \"Product\"\nXgroup= 101\n"
                         "XvrMnuIds= 2 \"Inputs\" \"Outputs\"\nRootPwd= \"rp\"\n");
    EXPECT_EQ(root->GetNgrps(), 3);
    // Xgroup= is written as binary digits, one per group: 101 is 4 + 1 = 5.
    EXPECT_EQ(root->Xgroup, 5);
    EXPECT_EQ(root->XvrMnuIds(), (std::vector<std::string>{"Inputs", "Outputs"}));
    const std::string save = RootSection(Dump(root, Cnfg::SaveStateDump));
    // One unbroken block is searched for, which fixes the order as well as the presence of the
    // saved-only keywords between Xback= and Terr=. GrpLock= and Xgroup= come out with three
    // digits because three groups are named.
    EXPECT_NE(save.find("         Xback=  0.5\n"
                        "          Grps=  3\n"
                        "                 \"Feed\"  \"Reactor\"  \"Product\"  \n"
                        "     XvrMnuIds=  2\n"
                        "                 \"Inputs\"  \"Outputs\"  \n"
                        "       GrpLock=  000\n"
                        "        Xgroup=  101\n"
                        "      MaxLogon=  ROOT\n"
                        "       RootPwd=  \"rp\"\n"
                        "       MngrPwd=  \"\"\n"
                        "       OperPwd=  \"\"\n"
                        "       UserPwd=  \"\"\n"
                        "          Terr=  0\n"),
              std::string::npos)
        << save;
    // Nhist=, Npred= and Nmodl= sit between PlotMax= and Nxupd=, which follow each other directly
    // in the change-log dump.
    EXPECT_NE(save.find("       PlotMax=  10\n"
                        "         Nhist=  10\n"
                        "         Npred=  10\n"
                        "         Nmodl=  80\n"
                        "         Nxupd=  1\n"),
              std::string::npos);

    // A root made from positional data does not write them.
    root->kind |= Kind::Positional;
    // The mode is the same as before; the Positional bit in the root's kind alone makes the
    // difference.
    const std::string fromData = Dump(root, Cnfg::SaveStateDump);
    EXPECT_EQ(fromData.find("Nhist="), std::string::npos);
    EXPECT_EQ(fromData.find("RootPwd="), std::string::npos);

    // Read back, the saved file gives the same values.
    root->kind &= ~Kind::Positional;
    // The Positional bit has to be off again before this dump is taken. With it on, the file would
    // lack RootPwd= and the password check below would fail.
    h.WriteFile("system1.cfg", Dump(root, Cnfg::SaveStateDump));
    h.SetConfiguration(1, "system1.cfg");
    Appl* again = h.Init(1);
    EXPECT_EQ(again->Grps, root->Grps);
    EXPECT_EQ(again->Xgroup, 5);
    EXPECT_STREQ(again->Password(UserLevel::ROOT), "rp");
}

TEST(SystemKeywords, ValuesAreReadAndUnreadKeywordsSkipped)
{
    EngineHarness h;
    // Where the dumps above show a default, the value given here differs from it, so a keyword
    // that is not read shows up as its default. DebugOn= and DebugON= differ in case only and are
    // separate keywords.
    Appl* root = h.Start("System: plant\n"
                         "Nmax= 500\nNsecs= 60\nPlotMax= 2.5\nNmodl= 120\nNxupd= 4\nClipOn= ON\nChngLogOn= OFF\n"
                         "WdwDx= 800\nWdwDy= 700\nXline= 2\nXback= 0.25\nTerr= -30\nDebugNR= 50\nDebugOn= 1010\n"
                         "Zname= 1\nZhilo= 2\nZstate= 3\nZopen= 4\nZfont= 5\nZline= 6\nFontSize= 9\n"
                         "InitialGroup= 2\nMinXPos= 10\nMinYPos= 20\nMaxXPos= 30\nMaxYPos= 40\nGrpLock= 11\n"
                         // Accepted and skipped: neither read nor written.
                         "RunOn= OFF\nXon= OFF\nDsec= 3\nDebugON= 1111\nLogOn= USER\ndT= 7\n");
    EXPECT_EQ(root->Nmax, 500);
    EXPECT_EQ(root->Nsecs, 60.0f);
    EXPECT_EQ(root->GetNsecs(), 60);
    EXPECT_EQ(root->GetPlotMax(), 2.5f);
    EXPECT_EQ(root->GetNmodl(), 120);
    EXPECT_EQ(root->GetNxupd(), 4);
    EXPECT_EQ(root->ClipOn, 1);
    EXPECT_FALSE(root->IsChngLogOn());
    EXPECT_EQ(root->WdwDx, 800);
    EXPECT_EQ(root->WdwDy, 700);
    EXPECT_EQ(root->Xline, 2);
    EXPECT_EQ(root->Xback, 0.25f);
    EXPECT_EQ(root->GetTerr(), -30);
    EXPECT_EQ(root->GetDebugNR(), 50);
    // The leftmost digit is the highest bit: 1010 is 8 + 2 = 10. The later line DebugON= 1111 must
    // not change it, or this would be 15.
    EXPECT_EQ(root->GetDebugOn(), 10);
    // 1 + 2 + 3 + 4 + 5 + 6 = 21; one field left at its default of 225 or 275 would already exceed
    // that.
    EXPECT_EQ(root->Zname + root->Zhilo + root->Zstate + root->Zopen + root->Zfont + root->Zline, 21);
    EXPECT_EQ(root->GetFontSize(), 9);
    EXPECT_EQ(root->GetInitialGroup(), 2);
    EXPECT_EQ(root->GetMinXPos() + root->GetMinYPos() + root->GetMaxXPos() + root->GetMaxYPos(), 100);
    EXPECT_EQ(root->GetGrpLock(), 3);
    // From here on the skipped keywords are checked: RunOn stays 1 although the text says OFF, and
    // the logon level stays ROOT although it says USER.
    EXPECT_EQ(root->RunOn, 1);
    EXPECT_EQ(root->Xon, 1);
    EXPECT_EQ(root->Dsec, 0.0f);
    EXPECT_EQ(root->GetDebugON(), 0);
    EXPECT_EQ(root->GetLogOn(), UserLevel::ROOT);
    EXPECT_FALSE(root->IsEventOn());
    // Skipping has to be silent as well: the log may not call these keywords illegal.
    EXPECT_EQ(h.Log().find("ILLEGAL"), std::string::npos) << h.Log();

    // A fractional step time counts in whole seconds.
    root->Nsecs = 10.9f;
    // The fraction is cut off, not rounded; rounding 10.9 would give 11.
    EXPECT_EQ(root->GetNsecs(), 10);
}

TEST(SystemKeywords, ASecondHeaderRenamesTheSameRoot)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nN= 3\nSystem: plant2\nNsecs= 5\n");
    // The pointer is the one Start returned, and Nsecs= from after the second header is found on
    // it, so both headers act on one object.
    EXPECT_STREQ(root->Name(), "plant2");
    EXPECT_EQ(root->Nsecs, 5.0f);
    int children = 0;
    for (node* c = root->First(); c; c = c->Next())
        ++children;
    // A second header that built the root's lists again would raise this count.
    EXPECT_EQ(children, 8); // the seven lists and the probe
    // The message box is looked up by the system's name, so it must answer to the new one.
    EXPECT_NE(h.Box("plant2"), nullptr);
}

TEST(SystemKeywords, GroupNamesAreLimitedTo16)
{
    EngineHarness h;
    // The count agrees with the 17 quoted names that the loop appends, so only the limit is under
    // test, not a wrong count.
    std::string names = "Grps= 17";
    for (int i = 1; i <= 17; ++i)
        names += " \"g" + std::to_string(i) + "\"";
    Appl* root = h.Start("System: plant\n" + names + "\nXgroup= 10000000000000001\n");
    // An ASSERT, because back() on an empty list below would be undefined.
    ASSERT_EQ(root->GetNgrps(), 16);
    EXPECT_EQ(root->Grps.back(), "g16");
    EXPECT_NE(h.Log().find("** Grps= holds 17 names, only the first 16 are kept **"), std::string::npos);
    EXPECT_EQ(root->Xgroup, 1); // one digit per group: bit 16 is beyond them
}

TEST(SystemKeywords, DisplayKeepsItsOwnFontAndFirstGroupFromPositionalData)
{
    // The own values are what the reading root holds before the data arrive, and font and group
    // are what it must hold afterwards. The data always carry font 20 and group 4; an own font of
    // -1 and an own group of 0 count as nothing set.
    struct Case {
        bool master;
        int ownFont, ownGroup;
        int font, group;
    } const cases[] = {
        {false, 12, 3, 12, 3}, // a display keeps what it has
        {false, -1, 0, 20, 4}, // nothing of its own yet
        {true, 12, 3, 20, 4},  // a master takes them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ownFont) + (c.master ? " master" : ""));
        BareSystem from("from");
        from.root->FontSize = 20;
        from.root->InitialGroup = 4;
        std::ostringstream data;
        {
            // Keywords() both writes and reads; the mode decides the direction. The block ends the
            // output scope before the data are read back into the second root.
            CnfgOutputScope out(&data, Cnfg::Positional | Cnfg::Write);
            from.root->Keywords();
        }
        BareSystem to("to");
        RecLink master;
        to.root->masterLink = c.master ? &master : nullptr;
        to.root->FontSize = c.ownFont;
        to.root->InitialGroup = c.ownGroup;
        std::istringstream in(data.str());
        {
            CnfgInputScope input(&in);
            // The scope is given the stream only, so the mode for positional reading is set here,
            // before Keywords() runs.
            CnfgMode = Cnfg::Positional | Cnfg::Read;
            to.root->Keywords();
        }
        EXPECT_EQ(to.root->FontSize, c.font);
        EXPECT_EQ(to.root->InitialGroup, c.group);
        EXPECT_EQ(to.root->Nsecs, 10.0f);
        // The link is declared after the system and so is destroyed before it. Without this reset
        // the root would be left pointing at a dead object while its system is torn down.
        to.root->masterLink = nullptr;
    }
}

TEST(SystemFinders, FirstMatchInApplicationOrder)
{
    BareSystem sys;
    Appl* root = sys.root;
    // a1: Xvrs {T1}; a2: Cvrs {T1, C2}, Mvrs {M1}; a3: Mvrs {M1}, Dvrs {D1}.
    auto addList = [](node* appl, const char* list, std::initializer_list<const char*> names) {
        node* l = new node(list);
        appl->Append(l);
        for (const char* n : names)
            l->Append(new node(n));
    };
    node* a1 = new node("a1");
    node* a2 = new node("a2");
    node* a3 = new node("a3");
    // The order of appending is the application order that settles which of two equal names is
    // found.
    for (node* a : {a1, a2, a3})
        root->appls->Append(a);
    addList(a1, "Xvrs", {"T1"});
    addList(a2, "Cvrs", {"T1", "C2"});
    addList(a2, "Mvrs", {"M1"});
    addList(a3, "Mvrs", {"M1"});
    addList(a3, "Dvrs", {"D1"});

    EXPECT_EQ(root->FindAppl("a2"), a2);
    // Names are matched with their case.
    EXPECT_EQ(root->FindAppl("A2"), nullptr);
    EXPECT_EQ(root->FindXvr("T1"), a1->Child("Xvrs")->Child("T1")); // the Xvrs entry comes first
    // FindCvr looks in Cvrs lists only, so it passes over the T1 in a1's Xvrs that FindXvr has
    // just returned. FindXvr covers all four lists, as the lines below show for C2, M1 and D1.
    EXPECT_EQ(root->FindCvr("T1"), a2->Child("Cvrs")->Child("T1"));
    EXPECT_EQ(root->FindXvr("C2"), a2->Child("Cvrs")->Child("C2"));
    // M1 is in both a2 and a3; the earlier application wins.
    EXPECT_EQ(root->FindMvr("M1"), a2->Child("Mvrs")->Child("M1"));
    EXPECT_EQ(root->FindXvr("M1"), a2->Child("Mvrs")->Child("M1"));
    EXPECT_EQ(root->FindDvr("D1"), a3->Child("Dvrs")->Child("D1"));
    EXPECT_EQ(root->FindXvr("D1"), a3->Child("Dvrs")->Child("D1"));
    // The narrow finders do not fall back on other lists: M1 exists, but under Mvrs only.
    EXPECT_EQ(root->FindDvr("M1"), nullptr);
    EXPECT_EQ(root->FindXvr(""), nullptr);
    EXPECT_EQ(root->FindXvr(nullptr), nullptr);
    EXPECT_EQ(root->FindXvr("nope"), nullptr);
}

TEST(SystemDisplayLayout, ItemsGoToTheLastGroupAndItsLastItem)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\n");
    root->AddGroupItem(new XvrPlot("early"));  // before any group: discarded
    root->AddTableAppl(new TableAppl("early")); // likewise
    root->AddDisplayGroup(new DisplayGroup("g1"));
    root->AddGroupItem(new Table("table"));
    root->AddTableAppl(new TableAppl("entry1"));
    root->AddTableAppl(new CvrList("entry2"));
    // The curve is dropped; it does not become an entry of the table, whose count is checked
    // below.
    root->AddPlotCurve(new Curve("curve")); // the last item is no XY plot
    root->AddDisplayGroup(new DisplayGroup("g2"));
    root->AddGroupItem(new XYPlot("xy"));
    root->AddPlotCurve(new Curve("curve1"));
    root->AddGroupItem(new Image("image"));
    root->AddImageItem(new ImageXvr("element"));
    // The table in g1 is not searched for: only the last item of the last group counts, so this
    // entry is dropped too.
    root->AddTableAppl(new TableAppl("entry3")); // the last item is an image

    ASSERT_EQ(root->DisplayGroups().size(), 2u);
    const auto& g1 = root->DisplayGroups()[0]->GetItems();
    ASSERT_EQ(g1.size(), 1u);
    const auto& entries = dynamic_cast<Table*>(g1[0])->GetChildren();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[1]->Name(), "entry2");
    const auto& g2 = root->DisplayGroups()[1]->GetItems();
    ASSERT_EQ(g2.size(), 2u);
    EXPECT_EQ(dynamic_cast<XYPlot*>(g2[0])->GetChildren().size(), 1u);
    EXPECT_EQ(dynamic_cast<Image*>(g2[1])->GetChildren().size(), 1u);

    // Every dump writes the layout after the tree.
    const std::string dump = Dump(root, Cnfg::ChangeLogDump);
    const size_t groups = dump.find("\n  DisplayGroup:  g1\n");
    ASSERT_NE(groups, std::string::npos) << dump;
    // If Msg9= were absent, find would give npos, which is larger than any position, and the check
    // would fail as it should.
    EXPECT_LT(dump.find("Msg9=  \"\""), groups);
    EXPECT_EQ(dump.find("early"), std::string::npos);

    // A new start drops the layout; it comes again with the configuration.
    h.Init();
    // The configuration holds only the System: line, so nothing puts the groups back after the
    // restart.
    EXPECT_TRUE(root->DisplayGroups().empty());
}

TEST(SystemSetters, MemberUpdatesAndDirectStores)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\n");

    root->SetText1("Blending \"B\" unit");
    EXPECT_STREQ(root->GetText1(), "Blending \"B\" unit");
    root->SetText2(nullptr);
    EXPECT_STREQ(root->GetText2(), "");
    const std::string longText(300, 'y');
    root->SetText2(longText.c_str());
    // The whole update line is held to 255 characters. The frame Text2= "" takes 9 of them, which
    // leaves 246 of the 300 given.
    EXPECT_EQ(std::strlen(root->GetText2()), 255u - std::strlen("Text2= \"\""));

    root->SetDebugNR(250);
    EXPECT_EQ(root->GetDebugNR(), 250);
    root->SetPlotMax(3.5f);
    root->SetNmodl(40);
    root->SetNxupd(2);
    root->SetTerr(15);
    root->SetGrpLock(6);
    root->SetDebugOn(2);
    // The sum is 60.5, which a float holds exactly, so comparing for equality is sound.
    EXPECT_EQ(root->GetPlotMax() + root->GetNmodl() + root->GetNxupd() + root->GetTerr(), 3.5f + 40 + 2 + 15);
    EXPECT_EQ(root->GetGrpLock(), 6);
    EXPECT_EQ(root->GetDebugOn(), 2);
    EXPECT_EQ(root->GetN(), root->N);
    EXPECT_EQ(root->GetNhist(), 10);
    EXPECT_EQ(root->GetNpred(), 10);
    EXPECT_EQ(root->GetMaxLogon(), UserLevel::ROOT);

    // Not a remote display: both debug words are set here.
    root->SetDebugON(5);
    EXPECT_EQ(root->GetDebugON(), 5);
    // DebugOn was 2 before; the one call has replaced it too.
    EXPECT_EQ(root->GetDebugOn(), 5);
}

TEST(SystemSetters, DebugBitsOfARemoteDisplayGoByMemberUpdate)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: display\nRecLink: l\nRole= REMOTE\n");
    root->SetDebugOn(1);
    root->SetDebugON(6);
    EXPECT_EQ(root->GetDebugON(), 6); // applied from the line "DebugON= 0110"
    // Unlike on a system that is no remote display, SetDebugON leaves the value stored by
    // SetDebugOn alone.
    EXPECT_EQ(root->GetDebugOn(), 1);
}

// The system plot's value axis starts at 0: "PlotMax=" stays above it
// whichever path a change comes by (the form's setter, the link, a replayed
// change). A refusal keeps the value, is logged and posted and is not
// recorded; configuration text is read as it stands.
TEST(SystemSetters, PlotMaxStaysAboveZero)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nChngLogOn= ON\nPlotMax= -1\n");
    EXPECT_EQ(root->GetPlotMax(), -1.0f);
    root->SetPlotMax(2.5f);
    EXPECT_EQ(root->GetPlotMax(), 2.5f);
    // Kept as the reference: after each refusal the change file must still read exactly like this.
    const std::string recorded = h.ReadFile("plant.chg");
    EXPECT_NE(recorded.find("PlotMax= 2.5"), std::string::npos) << recorded;

    // Each entry sends one bad value by a different path and gives the reason expected for it. The
    // update lines name nothing before the dot, and the reason shows that they reach the root,
    // plant.
    const struct {
        const char* what;
        std::function<void()> send;
        const char* reason;
    } refused[] = {
        {"0 by the setter", [&] { root->SetPlotMax(0.0f); }, "PlotMax= 0 of plant must be above 0, not changed"},
        {"from the link", [&] { MmbrUpdt(".PlotMax= -3", nullptr, MmbrFlag::Apply | MmbrFlag::FromLink); },
         "PlotMax= -3 of plant must be above 0, not changed"},
        {"replayed", [&] { MmbrUpdt(".PlotMax= -0.5", nullptr, MmbrFlag::Apply); },
         "PlotMax= -0.5 of plant must be above 0, not changed"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        r.send();
        EXPECT_EQ(root->GetPlotMax(), 2.5f);
        EXPECT_NE(h.Log().find(std::string("** ") + r.reason + " **"), std::string::npos) << h.Log();
        const std::vector<std::string> shown = EngineHarness::Texts(h.Box("plant"));
        // Exactly one, so a refusal may not be posted twice, by the setter and again by the
        // update.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("ERROR for MmbrUpdt: ") + r.reason), 1);
        EXPECT_EQ(h.ReadFile("plant.chg"), recorded);
    }
    // The limit is 0 itself, with no larger minimum: 0.001 is accepted.
    root->SetPlotMax(1e-3f);
    EXPECT_EQ(root->GetPlotMax(), 1e-3f);
}
