// Legacy schematic objects and tutor pages in a running system.
#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "parm.h"
#include "schematic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns as text what WriteCnfg writes for the whole system. The mode picks the form: keywords
// with values, or bare values in a fixed order for the positional dump.
std::string Dump(Appl* root, int mode)
{
    std::ostringstream out;
    WriteCnfg(&out, mode, root);
    return out.str();
}

// Compares pointers against the list as last collected, so a change to an object shows here only
// after the next collection.
bool Drawn(Appl* root, node* obj)
{
    return std::find(root->drawList.begin(), root->drawList.end(), obj) != root->drawList.end();
}

// Gives null when the events list is empty or starts with something other than a tutor page.
// StepTutor uses the result unchecked, so its configurations need a page as first event.
Tutor* FirstTutor(Appl* root)
{
    return dynamic_cast<Tutor*>(root->evnts->First());
}

// One step, and what the tutor and the root show afterwards.
struct TutorState {
    // Copied from the root's eventCount, the value that a page's N= is compared with.
    int counter;
    int active;
    int xgroup;
    bool drawn;
    bool operator==(const TutorState& o) const
    {
        return counter == o.counter && active == o.active && xgroup == o.xgroup && drawn == o.drawn;
    }
};

// Lets the test framework print readable states when two lists differ. It must stay in the
// namespace of TutorState to be found.
std::ostream& operator<<(std::ostream& out, const TutorState& s)
{
    return out << "{counter " << s.counter << ", active " << s.active << ", Xgroup " << s.xgroup << ", drawn "
               << s.drawn << "}";
}

// Records one state after each step, so entry i belongs to the i-th step of this call, not of the
// run. Several tests ignore the result and use it only to advance the engine.
std::vector<TutorState> StepTutor(EngineHarness& h, int steps)
{
    std::vector<TutorState> states;
    Appl* root = h.Root();
    Tutor* tutor = FirstTutor(root);
    for (int i = 0; i < steps; ++i) {
        h.Step();
        states.push_back({root->eventCount, tutor->Active, root->Xgroup, Drawn(root, tutor)});
    }
    return states;
}

TEST(Tutor, ActiveAtItsCounterShowsItsGroupsAndEndsAfterItsSpan)
{
    EngineHarness h;
    // With N= 5 and dN= 3 the page is active for counters 5 to 8, both ends included. PlotGrp= 110
    // is read as binary, so Xgroup becomes 4 + 2 = 6.
    Appl* root = h.Start("System: s\nEventOn= ON\nTutorOn= ON\nTutor: page PlotGrp= 110 N= 5 dN= 3\n");
    ASSERT_NE(FirstTutor(root), nullptr);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    const std::vector<TutorState> expected = {
        {0, 0, 1, false}, {1, 0, 1, false}, {2, 0, 1, false}, {3, 0, 1, false}, {4, 0, 1, false},
        {5, 1, 6, true},  {6, 1, 6, true},  {7, 1, 6, true},  {8, 1, 6, true},
        // Past its span: inactive; the shown groups stay as they are.
        {9, 0, 6, false}, {10, 0, 6, false},
    };
    // The first step shows counter 0, so eleven steps reach counter 10, two past the span.
    EXPECT_EQ(StepTutor(h, 11), expected);
    EXPECT_EQ(root->Nmax, 0); // a page with a span does not stop the run
}

TEST(Tutor, APageWithoutSpanStopsTheRunAndEndsAtTheNextStep)
{
    EngineHarness h;
    Appl* root = h.Start("System: s\nEventOn= ON\nTutorOn= ON\nTutor: page N= 2 dN= 0\n");
    root->RunControl(16); // run without end
    // Three steps bring the counter to 2, which is the page's N=. The page stops the run by
    // pulling Nmax down to the current N.
    StepTutor(h, 3);
    EXPECT_EQ(FirstTutor(root)->Active, 1);
    EXPECT_EQ(root->Nmax, root->N);
    const int stoppedAt = root->N;
    // Without this the run would stay at its limit. Raising it again lets the next step take the
    // counter past the page, which ends it.
    root->RunControl(16); // the operator runs on
    StepTutor(h, 1);
    EXPECT_EQ(FirstTutor(root)->Active, 0);
    EXPECT_GT(root->Nmax, stoppedAt);
}

TEST(Tutor, NeverActiveWithoutEventsOrAfterTheSwitchGoesOff)
{
    {
        EngineHarness h;
        Appl* root = h.Start("System: s\nEventOn= OFF\nTutorOn= ON\nTutor: page N= 5 dN= 3\n");
        // Eight steps would pass N= 5 if the counter moved, but with events off it stays at 0.
        for (const TutorState& s : StepTutor(h, 8)) {
            EXPECT_EQ(s.counter, 0);
            EXPECT_EQ(s.active, 0);
        }
        EXPECT_EQ(root->Xgroup, 1);
    }
    {
        // Read with the switch OFF: the page never shows.
        EngineHarness h;
        h.Start("System: s\nEventOn= ON\nTutorOn= OFF\nTutor: page N= 1 dN= 3\n");
        // Four steps take the counter past N= 1, so only the switch can keep the page inactive.
        for (const TutorState& s : StepTutor(h, 4))
            EXPECT_EQ(s.active, 0);
    }
    {
        EngineHarness h;
        // The span would keep the page active up to counter 31, so its end on the third step can
        // only come from the switch.
        Appl* root = h.Start("System: s\nEventOn= ON\nTutorOn= ON\nTutor: page N= 1 dN= 30\n");
        StepTutor(h, 2);
        EXPECT_EQ(FirstTutor(root)->Active, 1);
        root->RunControl(144); // tutors and events off
        StepTutor(h, 1);
        EXPECT_EQ(FirstTutor(root)->Active, 0);
    }
    {
        // No "TutorOn=" in a configuration with tutor pages: OFF.
        EngineHarness h;
        Appl* root = h.Start("System: s\nEventOn= ON\nTutor: page N= 1\n");
        EXPECT_EQ(root->TutorOn, 0);
    }
}

TEST(Tutor, SecondCornerFollowsTheFirstAfterTheCollectionPass)
{
    EngineHarness h;
    // One page leaves both corners at their defaults, the other sets X2= but gives Y2= as 0, so
    // each coordinate is seen to be filled in on its own.
    Appl* root = h.Start("System: s\nTutor: bare\nTutor: placed X1= 10 Y1= 20 X2= 30 Y2= 0\n");
    std::string dump = Dump(root, Cnfg::ChangeLogDump);
    EXPECT_NE(dump.find("\n  Tutor:         bare\n       PlotGrp=  0000000000000000000000000000001\n"
                        "            Xa=  0\n            Ya=  0\n            X1=  100\n            Y1=  100\n"
                        "            X2=  0\n            Y2=  0\n             N=  0\n            dN=  0\n"),
              std::string::npos)
        << dump;
    // The collection pass replaces a zero second coordinate by the first plus 250: 100 + 250 = 350
    // for "bare", 20 + 250 = 270 for Y2 of "placed". The given X2= 30 stays.
    root->BuildDrawList();
    dump = Dump(root, Cnfg::ChangeLogDump);
    EXPECT_NE(dump.find("            X2=  350\n            Y2=  350\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("            X2=  30\n            Y2=  270\n"), std::string::npos) << dump;
    // Tutor pages are not part of the positional data.
    EXPECT_EQ(Dump(root, Cnfg::PositionalDump).find("Tutor"), std::string::npos);
}

TEST(Schematic, GraphReferences)
{
    RegisterEngineFakes();
    EngineHarness h;
    // The graph "early" stands before the RecVarAppl that holds c1, and its Cvr= is reported as an
    // illegal keyword. The later graphs cover a repeated reference, a lookup by name, an unknown
    // name, a list with one bad path and a bad type.
    Appl* root = h.Start("System: s\n"
                         "Graph: early Cvr= c1\n"
                         "RecVarAppl: a\nRecCvr: c1\nRecMvr: m1\nRecDvr: d1\n"
                         "Graph: single Cvr= c1 Xvr= /Appls/a/Mvrs/m1\n"
                         "Graph: byName Dvr= d1\n"
                         "Graph: lost Mvr= nothing\n"
                         "Graph: many Grphs= 3 /Appls/a/Cvrs/c1 /Appls/a/Dvrs/d1 /nothing\n"
                         "Graph: typed Type= BAR Type= ROUND\n");
    const std::string log = h.Log();
    EXPECT_NE(log.find("** ILLEGAL keyword <Cvr=> **"), std::string::npos) << log;
    EXPECT_NE(log.find("** ILLEGAL Mvr= nothing **"), std::string::npos) << log;
    EXPECT_NE(log.find("** ILLEGAL Type= ROUND **"), std::string::npos) << log;

    auto graph = [root](const char* name) { return dynamic_cast<Graph*>(root->draws->Child(name)); };
    ASSERT_NE(graph("single"), nullptr);
    // The later Xvr= replaces the Cvr= before it; the two do not add up to a list.
    EXPECT_EQ(graph("single")->Refs, std::vector<node*>{root->FindMvr("m1")});
    EXPECT_EQ(graph("byName")->Refs, std::vector<node*>{root->FindDvr("d1")});
    // An unresolved reference stays in the list as null, so the count and the places of the others
    // hold.
    EXPECT_EQ(graph("lost")->Refs, std::vector<node*>{nullptr});
    EXPECT_EQ(graph("many")->Refs, (std::vector<node*>{root->FindCvr("c1"), root->FindDvr("d1"), nullptr}));
    // The value set by BAR; the rejected ROUND leaves it alone.
    EXPECT_EQ(graph("typed")->Type, 2);

    const std::string dump = Dump(root, Cnfg::ChangeLogDump);
    // A single reference is written as "Grph=", a longer list as "Grphs=" with its count, one path
    // per line and 0 for a null entry.
    EXPECT_NE(dump.find("          Type=  TOP\n          Grph=  /Appls/a/Mvrs/m1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("         Grphs=  3\n                 /Appls/a/Cvrs/c1\n                 /Appls/a/Dvrs/d1\n"
                        "                 0\n"),
              std::string::npos)
        << dump;
    // The positional form carries the list for every graph.
    const std::string data = Dump(root, Cnfg::PositionalDump);
    // The values are the group, X1, Y1, X2, Y2, the type, the number of references and then the
    // references.
    EXPECT_NE(data.find("Graph: single\n 1 0 0 100 100 1 1 /Appls/a/Mvrs/m1"), std::string::npos) << data;
    EXPECT_NE(data.find("Graph: lost\n 1 0 0 100 100 1 1 0"), std::string::npos) << data;
}

TEST(Schematic, ProbesAreReadAndNeverWritten)
{
    EngineHarness h;
    Appl* root = h.Start("System: s\nProbe: p1\nLine: l\n");
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    ASSERT_NE(dynamic_cast<Probe*>(root->draws->Child("p1")), nullptr);
    node* last = root->First();
    // Walks the siblings to the end, because the root's own probe comes after everything the
    // configuration created.
    while (last && last->Next())
        last = last->Next();
    EXPECT_NE(dynamic_cast<Probe*>(last), nullptr); // the root's own probe
    // No group bit is set, so a group mask cannot select the probe for drawing.
    EXPECT_EQ(dynamic_cast<Probe*>(root->draws->Child("p1"))->PlotGrp, 0u);
    for (int mode : {Cnfg::ChangeLogDump, Cnfg::SaveStateDump, Cnfg::PositionalDump}) {
        const std::string dump = Dump(root, mode);
        EXPECT_EQ(dump.find("Probe"), std::string::npos) << dump;
        // Guards the check above, which an empty dump would also pass.
        EXPECT_NE(dump.find("Line"), std::string::npos) << dump;
    }
    // "Probe:" takes no keys.
    EngineHarness h2;
    // X1= is a valid key for other drawing objects such as Line, so the message shows that the
    // probe itself refuses it.
    h2.Start("System: s\nProbe: p X1= 3\n");
    EXPECT_NE(h2.Log().find("** ILLEGAL keyword <X1=> **"), std::string::npos) << h2.Log();
}

TEST(Schematic, CollectionTakesTheObjectsOfTheShownGroups)
{
    EngineHarness h;
    // Groups are binary masks, and an object is taken when it shares a bit with Xgroup= 10, which
    // is 2. 110 is 6 and 11 is 3, and both contain 2; 1 and 100 do not, and the probe has no
    // group. The list keeps the order of the configuration.
    Appl* root = h.Start("System: s\nXgroup= 10\n"
                         "Line: shown PlotGrp= 110\nLine: hidden PlotGrp= 1\nText: t PlotGrp= 11\n"
                         "MapTo: m PlotGrp= 100\nProbe: p\n");
    root->BuildDrawList();
    std::vector<std::string> names;
    for (node* n : root->drawList)
        names.push_back(n->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"shown", "t"}));
}

TEST(Schematic, TextsTooLongAreCutAndReported)
{
    EngineHarness h;
    // Both texts exceed their limits, 255 characters for Txt= of a text and 63 for each line of a
    // tutor page. Filling each with one letter makes the kept length the only thing to compare.
    const std::string longText(300, 'x');
    const std::string longLine(70, 'y');
    Appl* root = h.Start("System: s\nText: t Txt= \"" + longText + "\"\nMmbr: m Txt= \"short\"\n" +
                         "Tutor: page Txt= 2 \"fits\" \"" + longLine + "\"\n");
    const std::string log = h.Log();
    EXPECT_NE(log.find("** Txt= of t longer than 255 characters, cut **"), std::string::npos) << log;
    EXPECT_NE(log.find("** Txt= line 2 of tutor page longer than 63 characters, cut **"), std::string::npos) << log;
    auto* text = dynamic_cast<Text*>(root->draws->Child("t"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->Txt), longText.substr(0, 255));
    // The cast works because a Mmbr is also a Text. Its short text passes through uncut.
    EXPECT_STREQ(dynamic_cast<Text*>(root->draws->Child("m"))->Txt, "short");
    EXPECT_EQ(FirstTutor(root)->Lines(), (std::vector<std::string>{"fits", longLine.substr(0, 63)}));
}

TEST(Schematic, DrawingObjectsRoundTripInBothForms)
{
    RegisterEngineFakes();
    const char* config = "System: s\nRecVarAppl: a\nRecCvr: c1\n"
                         "Line: l PlotGrp= 11 X1= 1 Y1= 2 X2= 3 Y2= 4 Fat= 5 Arrow= ON\n"
                         "Text: t PlotGrp= 100 X1= 6 Y1= 7 Font= 9 Txt= \"Feed\"\n"
                         "Mmbr: Meas= X1= 8 Txt= \"c1\" Obj= /Appls/a/Cvrs/c1\n"
                         "Graph: g X2= 50 Type= CHLD Grphs= 2 /Appls/a /Appls/a/Cvrs/c1\n"
                         "MapTo: m X1= 100 Y1= 200 X2= 300 Y2= 400\n";
    // Declared outside the block so that the texts outlive the first engine, which is gone before
    // the second one starts.
    std::string keyword;
    std::string data;
    {
        EngineHarness h;
        Appl* root = h.Start(config);
        EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
        keyword = Dump(root, Cnfg::ChangeLogDump);
        data = Dump(root, Cnfg::PositionalDump);
        auto* line = dynamic_cast<Line*>(root->draws->Child("l"));
        ASSERT_NE(line, nullptr);
        // PlotGrp= 11 is binary, so the stored mask is 3, and that decimal value is what the
        // positional form writes.
        EXPECT_EQ(line->PlotGrp, 3u);
        EXPECT_EQ(line->Arrow, 1);
        // The "=" belongs to the object's name here and must not make the reader take it for a
        // key.
        auto* mmbr = dynamic_cast<Mmbr*>(root->draws->Child("Meas="));
        ASSERT_NE(mmbr, nullptr);
        EXPECT_EQ(mmbr->Obj, root->FindCvr("c1"));
        // Font= was not given, so this is the default, which the positional form writes out too.
        EXPECT_EQ(mmbr->Font, 5);
    }
    // For the line, 3 is the group, 1 2 3 4 the corners, 5 the Fat= value and 1 the arrow switched
    // on. Values left out appear as defaults, such as group 1 and Y1 0 of "Meas=".
    EXPECT_NE(data.find("\nLine: l\n 3 1 2 3 4 5 1\nText: t\n 4 6 7 9 \"Feed\"\nMmbr: Meas=\n 1 8 0 5 \"c1\" "
                        "/Appls/a/Cvrs/c1\nGraph: g\n 1 0 0 50 100 4 2 /Appls/a /Appls/a/Cvrs/c1\nMapTo: m\n"
                        " 1 100 200 300 400"),
              std::string::npos)
        << data;
    // The written configuration reads back to the same text.
    EngineHarness h;
    // Only the keyword form is read back. Starting without a message and dumping the identical
    // text shows that no value is lost or changed on the way.
    Appl* root = h.Start(keyword);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    EXPECT_EQ(Dump(root, Cnfg::ChangeLogDump), keyword);
}

} // namespace
