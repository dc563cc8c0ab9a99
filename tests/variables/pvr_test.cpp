// Variable links: binding by name, copies for names held by several
// applications, texts taken from the variable, and the keywords that only
// links under a process connection carry.
#include "pvr.h"

#include "appl.h"
#include "basemodl.h"
#include "cnfg.h"
#include "dvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A link class that can be copied, with a setting of its own.
class CopyLink : public CnfgClass<CopyLink, Pvr> {
public:
    static constexpr const char* Keyword = "CopyLink:";

    // Tag= is registered beside the base link keywords, so a configuration line can set it on one
    // link. The tests use it to tell a class's own data from the base data when a link is copied.
    int Keywords() override
    {
        DefKeyword(this);
        Pvr::Keywords();
        ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Tag=", &Tag);
        return 0;
    }
    // Called when one name has to serve variables in several applications. CopyBaseInto hands over
    // the base part and Tag has to be copied by hand; a field added to this class and forgotten
    // here would silently return to its default in every copy.
    Pvr* Clone() override
    {
        auto* copy = new CopyLink;
        CopyBaseInto(copy);
        copy->Tag = Tag;
        return copy;
    }
    int Tag = 0;
};

// A link class that cannot be copied.
class PlainLink : public CnfgClass<PlainLink, Pvr> {
public:
    static constexpr const char* Keyword = "PlainLink:";

    int Keywords() override
    {
        // There is no Clone override in this class, so a name held by several applications ends
        // with the "unresolved" message instead of a second link.
        DefKeyword(this);
        Pvr::Keywords();
        return 0;
    }
};

// Owners: a process connection and a model that initialise their links.
class LinkProc : public CnfgClass<LinkProc, BaseProc> {
public:
    static constexpr const char* Keyword = "LinkProc:";

    // Links are bound in the Init pass only; a call without that flag does nothing, so a binding
    // made at the start is not searched for again.
    int Calc(int flags) override
    {
        if (flags & CalcFlag::Init)
            Pvr::InitLinks(this, flags);
        return 0;
    }
    int Keywords() override
    {
        DefKeyword(this);
        cell::Keywords();
        return 0;
    }
};

// Does the same as LinkProc but derives from BaseModl, so it can stand inside an application,
// where names are resolved differently.
class LinkModl : public CnfgClass<LinkModl, BaseModl> {
public:
    static constexpr const char* Keyword = "LinkModl:";

    int Calc(int flags) override
    {
        if (flags & CalcFlag::Init)
            Pvr::InitLinks(this, flags);
        return 0;
    }
    int Keywords() override
    {
        DefKeyword(this);
        cell::Keywords();
        return 0;
    }
};

class Links : public ::testing::Test {
protected:
    // The four classes must be registered before a test starts a configuration that uses their
    // keywords. ResetResume acts on the class and not on one link, so it is called before each
    // test to keep an earlier search from deciding where the next one begins.
    void SetUp() override
    {
        CopyLink::Register();
        PlainLink::Register();
        LinkProc::Register();
        LinkModl::Register();
        Pvr::ResetResume();
    }
    // The links under an owner, in order.
    static std::vector<Pvr*> LinksOf(node* owner)
    {
        // Follows the sibling chain from the first child and skips children that are not links.
        // The chain's order is kept, and the tests rely on it when they index the result.
        std::vector<Pvr*> links;
        for (node* c = owner->First(); c; c = c->Next())
            if (auto* p = dynamic_cast<Pvr*>(c))
                links.push_back(p);
        return links;
    }
    // Null when the application is missing or is not a BaseAppl, and when the name is not held by
    // an Xvr.
    Xvr* VarOf(Appl* root, const char* appl, const char* name)
    {
        auto* a = dynamic_cast<BaseAppl*>(root->FindAppl(appl));
        return a ? dynamic_cast<Xvr*>(a->FindVariable(name)) : nullptr;
    }
    EngineHarness h;
};

} // namespace

TEST_F(Links, BindByExactNameAndTakeTheVariablesTextsWhenTheirOwnAreEmpty)
{
    // The links stand before the application that holds their variables, so names can only be
    // matched after the whole text is read. A Text1= line belongs to the object above it: "own
    // text" is that of link d2.
    Appl* root = h.Start("System: plant\n"
                         "LinkProc: p\n"
                         "PlainLink: d1\n"
                         "PlainLink: d2\nText1= \"own text\"\n"
                         "PlainLink: D1\n"
                         "DmmyAppl: a\n"
                         "Dvr: d1\nText1= \"Feed\"\nText2= \"FI-101\"\n"
                         "Dvr: d2\nText1= \"Steam\"\nText2= \"FI-102\"\n");
    const std::vector<Pvr*> links = LinksOf(root->procs->First());
    ASSERT_EQ(links.size(), 3u);
    // Each text is decided by itself: link d1 has none and takes both, while d2 keeps its own
    // Text1 and takes only Text2.
    EXPECT_EQ(links[0]->Variable(), VarOf(root, "a", "d1"));
    EXPECT_STREQ(links[0]->GetText1(), "Feed");
    EXPECT_STREQ(links[0]->GetText2(), "FI-101");
    EXPECT_EQ(links[1]->Variable(), VarOf(root, "a", "d2"));
    EXPECT_STREQ(links[1]->GetText1(), "own text");
    EXPECT_STREQ(links[1]->GetText2(), "FI-102");
    // Names are compared exactly: D1 finds nothing and stays unbound.
    EXPECT_EQ(links[2]->Variable(), nullptr);
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")), std::vector<std::string>{"NO MATCH for Pvr D1"});
    EXPECT_NE(h.Log().find("No Xvr match for Pvr D1\n"), std::string::npos);
}

TEST_F(Links, ANameHeldByTwoApplicationsIsResolvedByOneCopy)
{
    // One link is configured, but both a1 and a2 hold a d1, so two links are expected: the
    // original for a1 and a clone for a2.
    Appl* root = h.Start("System: plant\n"
                         "LinkProc: p\n"
                         "CopyLink: d1\nTag= 7\nSlct= MVRLAST\n"
                         "DmmyAppl: a1\nDvr: d1\nText1= \"first\"\n"
                         "DmmyAppl: a2\nDvr: d1\nText1= \"second\"\n");
    const std::vector<Pvr*> links = LinksOf(root->procs->First());
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]->Variable(), VarOf(root, "a1", "d1"));
    EXPECT_EQ(links[1]->Variable(), VarOf(root, "a2", "d1"));
    EXPECT_STREQ(links[1]->Name(), "d1");
    EXPECT_STREQ(links[1]->GetText1(), "second");
    // The copy keeps the class's own settings; the base settings are new.
    EXPECT_EQ(dynamic_cast<CopyLink*>(links[1])->Tag, 7);
    EXPECT_EQ(links[0]->Slct, Pvr::MVRLAST);
    EXPECT_EQ(links[1]->Slct, 0);
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")),
              std::vector<std::string>{"Duplicate Pvr id resolved for d1"});
    // A duplicate that was resolved is told in the message box only; the log stays empty.
    EXPECT_EQ(h.Log(), "");
}

TEST_F(Links, ThreeApplicationsGetOneLinkEachInApplicationOrder)
{
    // Variable d1 is in a1, a3 and a4, and d2 is in a2 and a3. That makes three links for d1 and,
    // as PlainLink cannot be copied, one for d2: four in all.
    Appl* root = h.Start("System: plant\n"
                         "LinkProc: p\nCopyLink: d1\nPlainLink: d2\n"
                         "DmmyAppl: a1\nDvr: d1\n"
                         "DmmyAppl: a2\nDvr: d2\n"
                         "DmmyAppl: a3\nDvr: d1\nDvr: d2\n"
                         "DmmyAppl: a4\nDvr: d1\n");
    const std::vector<Pvr*> links = LinksOf(root->procs->First());
    ASSERT_EQ(links.size(), 4u);
    // The copies stand directly behind their original, ahead of the link to d2.
    EXPECT_EQ(links[0]->Variable(), VarOf(root, "a1", "d1"));
    EXPECT_EQ(links[1]->Variable(), VarOf(root, "a3", "d1"));
    EXPECT_EQ(links[2]->Variable(), VarOf(root, "a4", "d1"));
    // A class without copies serves only the first application's variable;
    // the search after it starts again at the first application.
    EXPECT_EQ(links[3]->Variable(), VarOf(root, "a2", "d2"));
    // One message comes for each copy made, hence two for d1.
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")),
              (std::vector<std::string>{"Duplicate Pvr id resolved for d1", "Duplicate Pvr id resolved for d1",
                                        "Duplicate Pvr id unresolved  d2"}));
}

TEST_F(Links, InsideAnApplicationTheLinkTakesThatApplicationsVariable)
{
    Appl* root = h.Start("System: plant\n"
                         "DmmyAppl: a1\nDvr: d1\n"
                         "DmmyAppl: a2\nDvr: d1\nLinkModl: m\nCopyLink: d1\n");
    node* model = dynamic_cast<BaseAppl*>(root->FindAppl("a2"))->Modls->First();
    const std::vector<Pvr*> links = LinksOf(model);
    // The d1 of a1 comes first in application order but is not considered: the model belongs to
    // a2, so there is neither a copy nor a message.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->Variable(), VarOf(root, "a2", "d1"));
    EXPECT_TRUE(EngineHarness::Texts(h.Box("plant")).empty());
}

TEST_F(Links, SignalValidationIsALinkKeywordUnderProcessConnectionsOnly)
{
    Appl* root = h.Start("System: plant\n"
                         "LinkProc: p\n"
                         "PlainLink: d1\nSgnlVldt= ON\nSgnlHigh= 10\nSgnlLow= -2.5\n"
                         "DmmyAppl: a\nDvr: d1\nLinkModl: m\nPlainLink: d1\nSlct= MVRLAST\n");
    Pvr* underProc = LinksOf(root->procs->First())[0];
    EXPECT_EQ(underProc->SgnlVldt, 1);
    EXPECT_EQ(underProc->SgnlHigh, 10.0f);
    EXPECT_EQ(underProc->SgnlLow, -2.5f);
    EXPECT_EQ(h.Log(), "");

    node* model = dynamic_cast<BaseAppl*>(root->FindAppl("a"))->Modls->First();
    Pvr* underModl = LinksOf(model)[0];
    const std::string procList = ListParams(underProc, Cnfg::ListValues);
    const std::string modlList = ListParams(underModl, Cnfg::ListValues);
    EXPECT_NE(procList.find("SgnlVldt=  ON"), std::string::npos) << procList;
    EXPECT_NE(procList.find("Xvr=  /Appls/a/Dvrs/d1"), std::string::npos) << procList;
    // Even the names of the validation keywords must be absent under a model, so the search is for
    // their common beginning.
    EXPECT_EQ(modlList.find("Sgnl"), std::string::npos) << modlList;
    EXPECT_NE(modlList.find("Slct=  MVRLAST"), std::string::npos) << modlList;

    // The dump writes the link's settings but not its variable.
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    EXPECT_NE(dump.str().find("      SgnlLow=  -2.5\n"), std::string::npos) << dump.str();
    EXPECT_EQ(dump.str().find("Xvr="), std::string::npos);

    // A member update sets the texts (and logs the change).
    underProc->SetText2("new");
    EXPECT_STREQ(underProc->GetText2(), "new");
}
