// The link end to end in one process: a master (an MPC application on a
// simulated plant), a remote display and a peer engine, each a system of
// its own, stepped in turn over loopback. The display takes the
// configuration, the history, the models and then one "CALC" per step, and
// its changes reach the master as its write permission says; the peer
// engine takes the history forwards and then one "TCIP" per step, runs its
// applications on the master's values and logs a row for each.
#include "enginefakes.h"
#include "engineharness.h"
#include "globals.h"
#include "mastertcip.h"
#include "mmbrupdt.h"
#include "remotetcip.h"
#include "stepmodl.h"
#include "tcipmsgs.h"
#include "tciptestkit.h"
#include "testplants.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Master = 0, Display = 1, Engine = 2;

std::string MasterText(const std::string& hosts)
{
    return "System: plant\nNsecs= 60\nChngLogOn= ON\n"
           "VmpcAppl: ctrl\nNhist= 60\nNpred= 60\nNhorz= 60\n"
           "Dvr: D\nMode= TRACKING\nMeas= 0\nSpan= 1\n"
           "Mvr: U\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 4\nLowOn= -4\n"
           "Cvr: Y\nMode= ACTIVE\nMeas= 0\nSpan= 10\nSetPntOn= 1\nHighOn= 5\nLowOn= -5\n"
           "ExprModl: m\nExprProc: ctrl\n"
           "MsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
           "MasterTcip: link\nMasterPort= 0\n" +
           hosts;
}

std::string RemoteLink(int port)
{
    return "RemoteTcip: link\nMasterAddr= 127.0.0.1\nMasterPort= " + std::to_string(port) + "\n";
}

class LinkEndToEnd : public ::testing::Test {
protected:
    LinkEndToEnd()
    {
        RegisterEngineFakes();
        for (const char* ext : {".pdf", ".mdf"}) {
            WritePlantModel("Y_U", ext, Fopdt{2.0, 5.0, 2.0}, 60, 60);
            WritePlantModel("Y_D", ext, Fopdt{0.5, 3.0, 0.0}, 60, 60);
        }
    }

    // The master runs `steps` steps alone, then the display and the peer
    // engine start on its port.
    void Start(const std::string& hosts, int steps, const std::string& engineMore = "")
    {
        master = h.Start(MasterText(hosts), Master);
        h.Step(steps, Master);
        link = dynamic_cast<MasterTcip*>(master->masterLink);
        ASSERT_NE(link, nullptr);
        const int port = link->ListeningPort();
        ASSERT_GT(port, 0);
        // Only the master's model brings this value: the files say otherwise.
        Element(master)->A[0] = 0.125f;
        display = h.Start("System: disp\nChngLogOn= OFF\n" + RemoteLink(port), Display);
        engine = h.Start("System: eng\nChngLogOn= OFF\nDebugOn= 0001\n" + RemoteLink(port) +
                             "DmmyAppl: calc\nCvr: Y\nMode= TRACKING\nMvr: U\nMode= TRACKING\n"
                             "RecAppl: runs\nTcipProc: master\n" +
                             engineMore + "TcipXvr: Y\nTcipXvr: U\n",
                         Engine);
        // Both connect (a loopback connection may finish on a later pass)
        // and log on before the master's next step.
        for (int i = 0; i < 100 && (!Connected(display) || !Connected(engine)); ++i)
            for (int k : {Display, Engine})
                h.Step(1, k);
        ASSERT_TRUE(Connected(display) && Connected(engine));
        logOnStep = master->N + 1;
    }
    // One scheduler pass: each system steps once, the master first.
    void Pass(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            for (int k : {Master, Display, Engine})
                h.Step(1, k);
    }
    static bool Connected(Appl* root)
    {
        auto* remote = dynamic_cast<RemoteTcip*>(root->remoteLink);
        return remote && remote->Sock != NoSocket;
    }
    static StepModl* Element(Appl* root)
    {
        const std::vector<StepModl*> e = TcipLinearElements(root);
        return e.empty() ? nullptr : e[0];
    }
    TcipPeer* Peer(KindWord role) const
    {
        for (node* c = link->First(); c; c = c->Next())
            if (auto* p = dynamic_cast<TcipPeer*>(c); p && (p->Role() & role))
                return p;
        return nullptr;
    }
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> v;
        for (const std::string& c : h.mainForm.calls)
            if (c.rfind(prefix, 0) == 0)
                v.push_back(c);
        return v;
    }
    int Runs() const { return int(std::count(FakeCalls().begin(), FakeCalls().end(), "runs:20")); }
    static double MeasAt(Appl* root, const char* name, int step)
    {
        CurSystemScope current(root);
        auto* v = dynamic_cast<Xvr*>(root->FindXvr(name));
        return v ? v->Meas(step).value : -1e300;
    }

    CountedSleeps pauses; // the master waits for the newcomers without sleeping
    EngineHarness h;
    Appl* master = nullptr;
    Appl* display = nullptr;
    Appl* engine = nullptr;
    MasterTcip* link = nullptr;
    int logOnStep = 0;
};

// Reals travel with 5 significant digits.
void ExpectSame(double got, double sent, int step)
{
    EXPECT_NEAR(got, sent, 1e-4 * std::max(1.0, std::abs(sent))) << "step " << step;
}

} // namespace

TEST_F(LinkEndToEnd, TheDisplayTakesConfigurationHistoryModelsAndThenEveryStep)
{
    Start("", 12);
    Pass(6);
    // The configuration came: the display holds the master's application,
    // read only.
    ASSERT_NE(display->FindXvr("Y"), nullptr);
    EXPECT_EQ(Calls("setViewOnly"), std::vector<std::string>{"setViewOnly 1"});
    // The history from the step before the log-on back to the first saved
    // step, newest first, before the first state.
    const int firstSaved = [&] {
        CurSystemScope current(master);
        return master->FirstSavedStep();
    }();
    std::vector<std::string> hist = Calls("setRemoteHistCount");
    ASSERT_FALSE(hist.empty());
    EXPECT_EQ(hist.front(), "setRemoteHistCount " + std::to_string(logOnStep - 1));
    EXPECT_EQ(hist.size(), size_t(logOnStep - 1 - firstSaved)) << hist.back();
    const auto firstUpdate = std::find(h.mainForm.calls.begin(), h.mainForm.calls.end(), "setLastUpdate");
    const auto lastHist = std::find(h.mainForm.calls.rbegin(), h.mainForm.calls.rend(), hist.back());
    EXPECT_LT(lastHist.base() - h.mainForm.calls.begin(), firstUpdate - h.mainForm.calls.begin());
    // The models of the master, not of the files.
    ASSERT_NE(Element(display), nullptr);
    EXPECT_EQ(Element(display)->A[0], 0.125f);
    // Then the display follows the master step by step (one "CALC" per
    // pass, so a step it fell behind while taking the backlog stays).
    const int behind = master->N - display->N;
    EXPECT_GE(behind, 0);
    EXPECT_LE(behind, 1);
    for (int i = 0; i < 3; ++i) {
        Pass();
        EXPECT_EQ(master->N - display->N, behind);
        ExpectSame(MeasAt(display, "Y", display->N), MeasAt(master, "Y", display->N), display->N);
    }
    // Its answer is read in the master's next step.
    EXPECT_EQ(Peer(TcipRole::MasterDisplay)->AckStep, display->N - 1);
}

TEST_F(LinkEndToEnd, ADisplaysChangesReachTheMasterAsItsAddressMayWrite)
{
    for (const bool mayWrite : {false, true}) {
        SCOPED_TRACE(mayWrite);
        Start(mayWrite ? "WriteHosts= 1 \"127.0.0.1\"\n" : "", 3);
        Pass(4);
        ASSERT_GE(display->N, master->N - 1);
        h.mainForm.calls.clear();
        {
            CurSystemScope current(display);
            MmbrUpdt(".Zname= 321", nullptr, MmbrFlag::ToMaster);
            // A model the operator activated goes to the master, which
            // sends it back to everyone.
            Element(display)->A[0] = 0.75f;
            TcipPutModl(TcipBeginMsg(), Element(display));
            TcipSendMsg(display->remoteLink, "MODL");
            Element(display)->A[0] = 0.5f;
            display->SysCommand(1); // save the state, at the master
        }
        Pass(2);
        EXPECT_EQ(master->Zname == 321, mayWrite);
        EXPECT_EQ(Element(master)->A[0] == 0.75f, mayWrite);
        EXPECT_EQ(Element(display)->A[0] == 0.75f, mayWrite) << "the model comes back to its sender";
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(h.dir.Path("plant_s.cfg"))), mayWrite);
        // Answered: applied and in sync, or refused and shown view only.
        EXPECT_EQ(Calls("setConnectStatus 4").size(), mayWrite ? 0u : 2u); // the update and the model
        EXPECT_EQ(display->remoteLink->holdCountdown, 0.0f);
        if (mayWrite) {
            EXPECT_NE(h.ReadFile("plant.chg").find("Zname= 321"), std::string::npos);
        }
        for (int k : {Engine, Display, Master})
            h.Delete(k);
    }
}

TEST_F(LinkEndToEnd, ARunCommandOfAPermittedDisplayActsOnTheMastersRun)
{
    Start("WriteHosts= 1 \"127.0.0.1\"\n", 3);
    Pass(4);
    const struct {
        int code;
        const char* run; // the master's window afterwards
        int tutorOn, eventOn;
    } cases[] = {
        {16, "runSteps 2147483647", 9, 9}, {32, "runSteps 0", 9, 9},    {48, "runSteps 1", 9, 9},
        {64, "runSteps 10", 9, 9},         {80, "runSteps 100", 9, 9},  {2560, "runSteps 1000", 9, 9},
        {96, "runSteps 0", 9, 9},          {112, "", 1, 9},             {128, "", 9, 1},
        {144, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        master->Nmax = master->N;
        master->TutorOn = 9;
        master->EventOn = 9;
        h.mainForm.calls.clear();
        {
            CurSystemScope current(display);
            display->RunControl(c.code);
        }
        Pass();
        EXPECT_EQ(Calls("runSteps"), *c.run ? std::vector<std::string>{c.run} : std::vector<std::string>{});
        EXPECT_EQ(master->TutorOn, c.tutorOn);
        EXPECT_EQ(master->EventOn, c.eventOn);
    }
}

TEST_F(LinkEndToEnd, ThePeerEngineRunsItsApplicationsOnTheMastersValues)
{
    for (const bool calcHist : {false, true}) {
        SCOPED_TRACE(calcHist);
        Start("HistOn= OFF\n", 9, calcHist ? "CalcHist= ON\n" : "");
        FakeCalls().clear();
        const int rows = engine->logRows;
        // The log-on and the history from step 2; the engine, accepted in
        // the master's read phase with the display, is idle before the
        // step's own values go out, and takes those too.
        Pass();
        EXPECT_EQ(engine->N, logOnStep);
        EXPECT_EQ(Runs(), (calcHist ? logOnStep - 1 : 0) + 1);
        EXPECT_EQ(engine->logRows, rows + 1);
        EXPECT_LT(Peer(TcipRole::MasterEngine)->AckStep, logOnStep) << "answered, read in the next step";
        for (int s = 2; s <= logOnStep; ++s)
            ExpectSame(MeasAt(engine, "U", s), MeasAt(master, "U", s), s);
        FakeCalls().clear();
        Pass(5);
        EXPECT_EQ(engine->N, master->N);
        EXPECT_EQ(Runs(), 5);
        EXPECT_EQ(engine->logRows, rows + 6);
        EXPECT_EQ(Peer(TcipRole::MasterEngine)->AckStep, master->N - 1) << "answered, read in the next step";
        for (int s = logOnStep + 1; s <= master->N; ++s) {
            ExpectSame(MeasAt(engine, "Y", s), MeasAt(master, "Y", s), s);
            ExpectSame(MeasAt(engine, "U", s), MeasAt(master, "U", s), s);
        }
        for (int k : {Engine, Display, Master})
            h.Delete(k);
    }
}

TEST(LinkExamples, TheMasterDisplayAndPeerEngineExamplesReadWithoutErrors)
{
    EngineHarness h;
    for (const char* name : {"column_master.cfg", "display/column_display.cfg", "peer/column_peer.cfg"}) {
        SCOPED_TRACE(name);
        const size_t from = h.Log().size();
        Appl* root = h.Start(ReadTextFile(TestDataPath(std::string("../../examples/") + name)));
        ASSERT_NE(root, nullptr);
        const std::string log = h.Log().substr(from);
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        EXPECT_EQ(log.find("ILLEGAL"), std::string::npos) << log;
        h.Delete();
    }
}

namespace {

// An example's text with its port replaced ("MasterPort= 5150" in all of
// them): link tests never use a fixed port.
std::string ExampleWithPort(const char* name, int port)
{
    std::string text = ReadTextFile(TestDataPath(std::string("../../examples/") + name));
    const std::string fixed = "MasterPort= 5150";
    const size_t at = text.find(fixed);
    if (at != std::string::npos)
        text.replace(at, fixed.size(), "MasterPort= " + std::to_string(port));
    return text;
}

// The example's step-response files, where the master reads them.
void PutExampleModels()
{
    const QDir source(QString::fromStdString(TestDataPath("../../examples/models")));
    QDir().mkpath(QStringLiteral("models"));
    for (const QString& f : source.entryList(QDir::Files))
        QFile::copy(source.filePath(f), "models/" + f);
}

int Lines(const std::string& log, const std::string& what)
{
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(LinkExamples, TheShippedMasterAndDisplayRunTogetherWithEveryStateRead)
{
    CountedSleeps pauses;
    EngineHarness h;
    PutExampleModels();
    Appl* master = h.Start(ExampleWithPort("column_master.cfg", 0), 0);
    ASSERT_NE(master, nullptr);
    h.Step(1, 0);
    auto* link = dynamic_cast<MasterTcip*>(master->masterLink);
    ASSERT_NE(link, nullptr);
    ASSERT_GT(link->ListeningPort(), 0);
    Appl* display = h.Start(ExampleWithPort("display/column_display.cfg", link->ListeningPort()), 1);
    ASSERT_NE(display, nullptr);
    // The master steps past the events of its example (a title change at
    // step 10, a manual move at step 30), the display follows.
    for (int i = 0; i < 40; ++i) {
        h.Step(1, 0);
        h.Step(1, 1);
    }
    const std::string log = h.Log();
    const size_t bad = log.find("unreadable");
    EXPECT_EQ(bad, std::string::npos) << log.substr(bad == std::string::npos ? 0 : bad - std::min<size_t>(bad, 200));
    EXPECT_EQ(Lines(log, "Quote characters dropped"), 0);
    EXPECT_GE(display->N, master->N - 1);
    // The display shows the master's box as the master wrote it (the box
    // the display made for itself keeps its own lines).
    Mssg* shown = h.Box("column", 1);
    ASSERT_NE(shown, nullptr);
    const std::vector<std::string> lines = EngineHarness::Lines(shown);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "    0000030 23:30:00 Member updated: DeasOn="), lines.end());
    // Each line with the master's level, so that the display shows the
    // same category ("Info" for the update).
    Mssg* written = h.Box("column", 0);
    ASSERT_NE(written, nullptr);
    int same = 0;
    for (int i = 0; i < Mssg::Lines; ++i)
        if (*shown->Line(i) && std::strcmp(shown->Line(i), written->Line(i)) == 0) {
            ++same;
            EXPECT_EQ(shown->LineLevel(i), written->LineLevel(i)) << written->Line(i);
            if (std::strstr(shown->Line(i), "Member updated: DeasOn=")) {
                EXPECT_EQ(shown->LineLevel(i), 4);
            }
        }
    EXPECT_GT(same, 0);
    ASSERT_NE(h.Box("display", 1), nullptr);
    const std::vector<std::string> own = EngineHarness::Texts(h.Box("display", 1));
    EXPECT_NE(std::find_if(own.begin(), own.end(),
                           [](const std::string& t) { return t.rfind("Remote socket status:", 0) == 0; }),
              own.end());
}

// The tank example as a master: its display takes the simulated plant as
// the units' state values alone (no ports, no volumes) and never runs it,
// so it neither checks nor reports it; a plant of the display's own
// configuration is still checked, at its start and at the master's
// configuration's arrival.
TEST(LinkExamples, ADisplayReportsNothingOfAPlantItOnlyShows)
{
    CountedSleeps pauses;
    EngineHarness h;
    const std::string text = ExampleAsMaster("tank_level.cfg", "MsgBox: tanklevel\n");
    ASSERT_FALSE(text.empty());
    Appl* master = h.Start(text, 0);
    ASSERT_NE(master, nullptr);
    h.Step(1, 0);
    auto* link = dynamic_cast<MasterTcip*>(master->masterLink);
    ASSERT_NE(link, nullptr);
    ASSERT_GT(link->ListeningPort(), 0);
    EXPECT_EQ(h.Log().find(">>> ERROR"), std::string::npos) << "the master's plant is whole: " << h.Log();
    const size_t from = h.Log().size();
    Appl* display = h.Start(ExampleWithPort("display/column_display.cfg", link->ListeningPort()) +
                                "VsimProc: own\nCompDef: water\nValve: V\nmode= DYNAMIC\n",
                            1);
    ASSERT_NE(display, nullptr);
    for (int i = 0; i < 20; ++i) {
        h.Step(1, 0);
        h.Step(1, 1);
    }
    ASSERT_NE(display->procs->Child("plant"), nullptr) << "the master's configuration arrived" << h.Log().substr(from);
    EXPECT_GE(display->N, master->N - 1);
    const std::string log = h.Log().substr(from);
    std::vector<std::string> errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find("ERROR") != std::string::npos)
            errors.push_back(line);
    const std::string own = ">>> ERROR: Valve V: PORT0 NOT connected: left out of the simulation";
    EXPECT_EQ(errors, std::vector<std::string>(2, own)) << log;
}

TEST(LinkExamples, TheDisplayFolderHoldsTheModelsItsConfigurationNames)
{
    // The display loads the master's configuration in its own folder: the
    // step-response files the master reads are found there too.
    const QDir models(QString::fromStdString(TestDataPath("../../examples/models")));
    const QStringList files = models.entryList({"*.pdf", "*.mdf"}, QDir::Files);
    ASSERT_EQ(files.size(), 12);
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(QFileInfo(QString::fromStdString(TestDataPath("../../examples/display/models/")) + f).isFile());
    }
}

// The tank example as a master: the flows and the pump's speed its plant
// computes at every step reach a display as measurements do, with 5
// digits, and the units' settings whole.
TEST(LinkExamples, SimulatedFlowsGoWithFiveDigitsAndTheUnitsSettingsWhole)
{
    CountedSleeps pauses;
    EngineHarness h;
    std::string text = ExampleAsMaster("tank_level.cfg", "MsgBox: tanklevel\n");
    ASSERT_FALSE(text.empty());
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        int n = 0;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()), ++n)
            text.replace(at, from.size(), to);
        return n;
    };
    ASSERT_GT(replaceAll("tau= 2\nCv= 0.0018\n", "tau= 2.0123456\nCv= 0.00181234567\n"), 0);
    ASSERT_GT(replaceAll("dWdp= 0.00001\n", "dWdp= 0.0000123456789\n"), 0);
    Appl* master = h.Start(text, 0);
    ASSERT_NE(master, nullptr);
    h.Step(3, 0);
    std::string init;
    {
        CurSystemScope current(master);
        std::ostringstream out;
        TcipPutInit(out, true);
        init = out.str();
    }
    const struct {
        const char* unit;
        std::vector<std::string> settings;
    } units[] = {{"Valve: INLET\n", {"2.0123456", "0.00181234567"}}, {"Pump: PUMP\n", {"1.23456789e-05"}}};
    for (const auto& u : units) {
        const size_t at = init.find(u.unit);
        ASSERT_NE(at, std::string::npos) << u.unit;
        const size_t from = at + std::strlen(u.unit);
        std::istringstream line(init.substr(from, init.find('\n', from) - from));
        int settings = 0, computed = 0;
        for (std::string word; line >> word;) {
            if (std::find(u.settings.begin(), u.settings.end(), word) != u.settings.end()) {
                ++settings;
                continue;
            }
            if (word.front() == '"')
                continue;
            std::ostringstream five;
            five.precision(5);
            five << std::stod(word);
            EXPECT_EQ(word, five.str()) << u.unit;
            computed += word.find('.') != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(settings, int(u.settings.size())) << u.unit << init.substr(from, 200);
        EXPECT_GT(computed, 0) << "a flow with decimals: " << init.substr(from, 200);
    }
}
