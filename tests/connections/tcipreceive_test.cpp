// The receiver's actions by role over loopback: the kinds a role does not
// take, the member updates and commands a master takes from its displays,
// the pending-update rule of a display, the answers and states a display
// shows, the values a peer engine takes, and the relays of a system that
// is a display of one master and the master of its own displays.
#include "engineharness.h"
#include "globals.h"
#include "logfile.h"
#include "mastertcip.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "remotetcip.h"
#include "tcipmsgs.h"
#include "tciptestkit.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A system of its own (root made from configuration text, one box) with
// the log open, whose link objects sit on loopback pairs.
class LinkSystem : public ::testing::Test {
protected:
    LinkSystem() : sys("sys") { sys.root->kind |= Kind::FromText; }
    ~LinkSystem() override
    {
        for (LoopbackPair* p : pairs)
            delete p;
    }

    // A link object attached to a new pair; its raw end is Raw(k).
    template <class T>
    T* Attach(node* parent, KindWord role)
    {
        auto* t = new T;
        t->kind |= role;
        parent->Append(t);
        pairs.push_back(new LoopbackPair);
        t->Attach(pairs.back()->TakeLink());
        return t;
    }
    NetSocket Raw(size_t k) const { return pairs[k]->raw; }
    MasterTcip* Master()
    {
        if (!master) {
            master = new MasterTcip;
            sys.root->xmsgs->Append(master);
        }
        return master;
    }
    TcipPeer* Display(int mayWrite)
    {
        TcipPeer* p = Attach<TcipPeer>(Master(), TcipRole::MasterDisplay);
        p->SetMayWrite(mayWrite);
        return p;
    }
    // Sends a message from raw end k and lets the socket read it.
    int Deliver(TcipSocket* s, size_t k, const std::string& kind, const std::string& payload)
    {
        return ::Deliver(*s, Raw(k), kind, payload);
    }
    std::vector<std::string> Messages() const { return sys.Messages(); }
    int Posted(const std::string& text) const
    {
        const std::vector<std::string> m = Messages();
        return int(std::count(m.begin(), m.end(), text));
    }
    // The "CALC" payload of this system (without its NUL).
    std::string OwnCalc()
    {
        std::ostringstream out;
        TcipPutCalc(out);
        std::string p = out.str();
        p.pop_back();
        return p;
    }

    EngineHarness h;
    BareSystem sys;
    MasterTcip* master = nullptr;
    std::vector<LoopbackPair*> pairs;
};

} // namespace

TEST_F(LinkSystem, AKindTheRoleDoesNotTakeIsPostedAsUnknown)
{
    enum Role { PeerNone, PeerDisplay, PeerEngine, RemoteDisplay, RemoteEngine };
    const struct {
        Role role;
        const char* kind;
    } cases[] = {
        {PeerNone, "CalC"},     {PeerNone, "MODL"},      {PeerNone, "UPDT"},      {PeerDisplay, "CALC"},
        {PeerDisplay, "TCIP"},  {PeerDisplay, "SYNC"},   {PeerDisplay, "ABCD"},   {PeerEngine, "UPDT"},
        {PeerEngine, "CMND"},   {RemoteDisplay, "LGON"}, {RemoteDisplay, "TCIP"}, {RemoteDisplay, "CalC"},
        {RemoteDisplay, "CMND"}, {RemoteEngine, "CALC"}, {RemoteEngine, "UPDT"},  {RemoteEngine, "INIT"},
        {RemoteEngine, "HIST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.role)) + " " + c.kind);
        TcipSocket* s = nullptr;
        switch (c.role) {
        case PeerNone:
            s = Attach<TcipPeer>(Master(), 0);
            break;
        case PeerDisplay:
            s = Display(1);
            break;
        case PeerEngine:
            s = Attach<TcipPeer>(Master(), TcipRole::MasterEngine);
            break;
        case RemoteDisplay:
            s = Attach<RemoteTcip>(sys.root->xmsgs, TcipRole::RemoteDisplay);
            break;
        case RemoteEngine:
            s = Attach<RemoteTcip>(sys.root->xmsgs, TcipRole::RemoteEngine);
            break;
        }
        const int n = sys.root->N;
        EXPECT_EQ(Deliver(s, pairs.size() - 1, c.kind, " 12"), TcipRecv::Bytes);
        EXPECT_EQ(Last(Messages()), std::string("UNKNOWN message received") + c.kind);
        EXPECT_EQ(sys.root->N, n);
        delete s;
        sys.root->remoteLink = nullptr;
    }
}

TEST_F(LinkSystem, TheMasterAppliesOnlyWhatTheDisplayMayChangeAndAnswersIt)
{
    const struct {
        int mayWrite;
        const char* line;
        const char* answer;
        const char* relayed; // to the displays, or null
    } cases[] = {
        {0, " .Text1= \"new\"", "REJT", nullptr},
        {1, " .Text1= \"new\"", "SYNC", "UPDT .Text1= \"new\""},
        // Single quotes are characters of a text, on the way in and out.
        {1, " .Text1= \"it's the operator's note\"", "SYNC", "UPDT .Text1= \"it's the operator's note\""},
        {1, " .Zname= 300", "SYNC", nullptr},
        {1, " .N= 5", "REJT", nullptr},                // the step counter is nobody's to change
        {1, " .RootPwd= \"x\"", "REJT", nullptr},      // nor a password
        {1, " .LogOn= ROOT", "REJT", nullptr},         // nor the log-on level
        {1, " /Nowhere.Zname= 3", "REJT", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sys.root->Text1.Set("old");
        sys.root->Zname = 225;
        sys.root->N = 40;
        sys.root->LogOn = 0;
        TcipPeer* writer = Display(c.mayWrite);
        const size_t w = pairs.size() - 1;
        Display(0);
        const size_t other = pairs.size() - 1;
        EXPECT_EQ(Deliver(writer, w, "UPDT", c.line), TcipRecv::Bytes);
        const bool applied = std::string(c.answer) == "SYNC";
        EXPECT_EQ(std::string(sys.root->GetText1()) != "old" || sys.root->Zname == 300, applied);
        if (c.relayed) {
            EXPECT_EQ(c.relayed, std::string("UPDT .Text1= \"") + sys.root->GetText1() + "\"");
        }
        EXPECT_EQ(sys.root->N, 40);
        EXPECT_EQ(sys.root->LogOn, 0);
        EXPECT_EQ(sys.root->Password(UserLevel::ROOT)[0], 0);
        // The relayed update reaches every display, the sender too.
        if (c.relayed) {
            EXPECT_EQ(RawReadMessage(Raw(w)), c.relayed);
            EXPECT_EQ(RawReadMessage(Raw(other)), c.relayed);
        }
        EXPECT_EQ(RawReadMessage(Raw(w)), c.answer);
        EXPECT_FALSE(RawReadable(Raw(other), 20));
        Master()->DeleteChildren();
    }
}

TEST_F(LinkSystem, CommandsOfAPermittedDisplayActOnTheRunAndTheSystem)
{
    // Each run code moves "Nmax=" and sets the main window's pending-step
    // count to match; the system codes act at once.
    const struct {
        int mayWrite;
        int code;
        int nmax;
        const char* run; // the window's run afterwards ("": unchanged)
        int debugOn;
        bool saved;
        int tutorOn, eventOn;
    } cases[] = {
        {1, 16, 0x70000000, "runSteps 2147483647", 0, false, 5, 5},
        {1, 32, 100, "runSteps 0", 0, false, 5, 5},
        {1, 48, 101, "runSteps 1", 0, false, 5, 5},
        {1, 64, 110, "runSteps 10", 0, false, 5, 5},
        {1, 80, 200, "runSteps 100", 0, false, 5, 5},
        {1, 2560, 1100, "runSteps 1000", 0, false, 5, 5},
        {1, 96, 100, "runSteps 0", 0, false, 5, 5},
        {1, 112, 100, "", 0, false, 1, 5},
        {1, 128, 100, "", 0, false, 5, 1},
        {1, 144, 100, "", 0, false, 0, 0},
        {1, 6, 100, "", 1, false, 5, 5},
        {1, 8, 100, "", 8, false, 5, 5},
        {1, 1, 100, "", 0, true, 5, 5},
        {0, 16, 100, "", 0, false, 5, 5},
        {0, 32, 100, "", 0, false, 5, 5},
        {0, 1, 100, "", 0, false, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.mayWrite ? "" : " read-only"));
        QFile::remove("sys_s.cfg");
        sys.root->N = 100;
        sys.root->Nmax = 100;
        sys.root->DebugOn = 0;
        sys.root->TutorOn = 5;
        sys.root->EventOn = 5;
        h.mainForm.calls.clear();
        TcipPeer* d = Display(c.mayWrite);
        EXPECT_EQ(Deliver(d, pairs.size() - 1, "CMND", " " + std::to_string(c.code)), TcipRecv::Bytes);
        EXPECT_EQ(sys.root->Nmax, c.nmax);
        std::vector<std::string> runs;
        for (const std::string& call : h.mainForm.calls)
            if (call.rfind("runSteps", 0) == 0)
                runs.push_back(call);
        EXPECT_EQ(runs, *c.run ? std::vector<std::string>{c.run} : std::vector<std::string>{});
        EXPECT_EQ(sys.root->DebugOn, c.debugOn);
        EXPECT_EQ(QFileInfo::exists("sys_s.cfg"), c.saved);
        EXPECT_EQ(sys.root->TutorOn, c.tutorOn);
        EXPECT_EQ(sys.root->EventOn, c.eventOn);
        Master()->DeleteChildren();
    }
}

TEST_F(LinkSystem, AnOwnUpdateHoldsTheMastersValuesForFiveCalcsOrUntilAnswered)
{
    // Events: U the display sends an update, S "SYNC", R "REJT", C a "CALC"
    // whose value is taken (1) or held back (0).
    const struct {
        const char* events;
        const char* taken;
    } cases[] = {
        {"CC", "11"},      {"UCCCCCCC", "0000011"}, {"USC", "1"}, {"URC", "1"},
        {"UCSC", "01"},    {"UCRCC", "011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.events);
        sys.root->Zname = 225;
        const std::string calc = OwnCalc(); // carries Zname= 225
        auto* display = Attach<RemoteTcip>(sys.root->xmsgs, TcipRole::RemoteDisplay);
        const size_t k = pairs.size() - 1;
        std::string taken;
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
            case 'U':
                ASSERT_EQ(MmbrUpdt("Zname= 300", sys.root, MmbrFlag::Setter), 0);
                EXPECT_EQ(RawReadMessage(Raw(k)), "UPDT .Zname= 300");
                break;
            case 'S':
            case 'R':
                Deliver(display, k, *e == 'S' ? "SYNC" : "REJT", "");
                break;
            case 'C':
                sys.root->Zname = 300;
                EXPECT_EQ(Deliver(display, k, "CALC", calc), TcipRecv::StepDone);
                taken += sys.root->Zname == 225 ? '1' : '0';
                RawReadMessage(Raw(k)); // "CalC"
                break;
            }
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(ParmLinkHold, 0);
        delete display;
        sys.root->remoteLink = nullptr;
    }
}

TEST_F(LinkSystem, ADisplayShowsWhatTheMasterSaysAndLogsWhatItRefuses)
{
    auto* display = Attach<RemoteTcip>(sys.root->xmsgs, TcipRole::RemoteDisplay);
    h.mainForm.calls.clear();

    EXPECT_EQ(Deliver(display, 0, "REJT", ""), TcipRecv::Bytes);
    EXPECT_EQ(h.mainForm.calls, std::vector<std::string>{"setConnectStatus 4"});
    EXPECT_NE(h.Log().find("Master recjected update from RUI"), std::string::npos);

    // Updates from the master: applied, or refused and logged without the
    // value.
    EXPECT_EQ(Deliver(display, 0, "UPDT", " .Text1= \"from master\""), TcipRecv::Bytes);
    EXPECT_STREQ(sys.root->GetText1(), "from master");
    EXPECT_EQ(Deliver(display, 0, "UPDT", " .RootPwd= \"pw123\""), TcipRecv::Bytes);
    EXPECT_EQ(sys.root->Password(UserLevel::ROOT)[0], 0);
    EXPECT_NE(h.Log().find("** Update from the master not applied: .RootPwd= **"), std::string::npos) << h.Log();
    EXPECT_EQ(h.Log().find("pw123"), std::string::npos);

    // The configuration: view only when the master gives no write access.
    h.mainForm.calls.clear();
    std::ostringstream init;
    init << " 0 ";
    TcipPutInit(init, false);
    std::string payload = init.str();
    payload.pop_back();
    sys.root->N = 3;
    EXPECT_EQ(Deliver(display, 0, "INIT", payload), TcipRecv::StepDone);
    EXPECT_NE(std::find(h.mainForm.calls.begin(), h.mainForm.calls.end(), "setViewOnly 1"), h.mainForm.calls.end());

    // A history record: refreshing.
    h.mainForm.calls.clear();
    std::ostringstream hist;
    TcipPutHist(hist, 2);
    payload = hist.str();
    payload.pop_back();
    EXPECT_EQ(Deliver(display, 0, "HIST", payload), TcipRecv::Bytes);
    EXPECT_EQ(h.mainForm.calls, (std::vector<std::string>{"setRemoteHistCount 2", "setConnectStatus 3"}));
}

namespace {

// A process connection that takes the step from the link message while
// the root holds it, as a peer engine's does.
class StepTaker : public cell {
public:
    int Calc(int flags) override
    {
        calls.push_back(flags);
        if ((flags & CalcFlag::ReadInputs) && CurSystem && CurSystem->tcipMessage) {
            std::istringstream in(CurSystem->tcipMessage);
            int magic = 0, length = 0, step = 0;
            std::string kind;
            in >> magic >> length >> kind >> step;
            CurSystem->N = step;
            seen.push_back(kind + " " + std::to_string(step));
        }
        return 0;
    }
    std::vector<int> calls;
    std::vector<std::string> seen;
};

} // namespace

TEST_F(LinkSystem, APeerEngineTakesEachStepsValuesAndAnswersOnlyForTheCurrentStep)
{
    auto* proc = new StepTaker;
    sys.root->procs->Append(proc);
    auto* engine = Attach<RemoteTcip>(sys.root->xmsgs, TcipRole::RemoteEngine);

    EXPECT_EQ(Deliver(engine, 0, "TCiP", " 7 \"Y\" 1.5 1"), TcipRecv::Bytes);
    EXPECT_FALSE(RawReadable(Raw(0), 20)) << "a past step is not answered";
    EXPECT_EQ(Deliver(engine, 0, "TCIP", " 120 \"Y\" 1.5 1"), TcipRecv::StepDone);
    EXPECT_EQ(RawReadMessage(Raw(0)), "CalC 120");
    EXPECT_EQ(engine->LastDataStep, 120);
    EXPECT_EQ(proc->seen, (std::vector<std::string>{"TCiP 7", "TCIP 120"}));
    EXPECT_EQ(proc->calls, (std::vector<int>{CalcFlag::ReadInputs, CalcFlag::WriteOutputs, CalcFlag::ReadInputs,
                                              CalcFlag::WriteOutputs}));
    EXPECT_EQ(sys.root->tcipMessage, nullptr);
}

TEST_F(LinkSystem, ASystemBetweenTwoLinksPassesChangesUpAndStateDown)
{
    // This system is a display of a master (raw end 0) and the master of a
    // display of its own (raw end 1).
    auto* up = Attach<RemoteTcip>(sys.root->xmsgs, TcipRole::RemoteDisplay);
    TcipPeer* down = Display(1);

    // An update of its display goes on to its master; the display is
    // answered here.
    EXPECT_EQ(Deliver(down, 1, "UPDT", " .Zname= 300"), TcipRecv::Bytes);
    EXPECT_EQ(RawReadMessage(Raw(0)), "UPDT .Zname= 300");
    EXPECT_EQ(RawReadMessage(Raw(1)), "SYNC");
    EXPECT_EQ(sys.root->Zname, 225) << "the master decides";

    // So do commands and models.
    EXPECT_EQ(Deliver(down, 1, "CMND", " 16"), TcipRecv::Bytes);
    EXPECT_EQ(RawReadMessage(Raw(0)), "CMND 16");
    EXPECT_EQ(Deliver(down, 1, "MODL", " Y_U\n Amodl=  1\n 2\n"), TcipRecv::Bytes);
    EXPECT_EQ(RawReadMessage(Raw(0)), "MODL Y_U\n Amodl=  1\n 2\n");

    // The master's update is applied and passed down.
    EXPECT_EQ(Deliver(up, 0, "UPDT", " .Zname= 301"), TcipRecv::Bytes);
    EXPECT_EQ(sys.root->Zname, 301);
    EXPECT_EQ(RawReadMessage(Raw(1)), "UPDT .Zname= 301");
    EXPECT_EQ(Deliver(up, 0, "MODL", " NoSuchElement\n"), TcipRecv::Bytes);
    EXPECT_EQ(RawReadMessage(Raw(1)), "MODL NoSuchElement\n");
}
