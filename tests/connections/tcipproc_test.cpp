// The peer engine's inputs: a "TCIP" stores the values of the linked
// variables at the message's step, runs the applications once and writes
// one data-log row; "TCiP" runs them only with "CalcHist=" ON; messages
// that cannot be read whole change nothing; and the set-up posts a link
// without its connection or a connection without its remote link.
#include "enginefakes.h"
#include "engineharness.h"
#include "globals.h"
#include "remotetcip.h"
#include "tcipproc.h"
#include "tciptestkit.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class PeerEngine : public ::testing::Test {
protected:
    PeerEngine() { RegisterEngineFakes(); }

    // A peer engine of a master that is not there (its connection is
    // refused and tried again; nothing here needs it).
    Appl* Start(const std::string& proc, bool remote = true)
    {
        const std::string link =
            remote ? "RemoteTcip: link\nMasterAddr= 127.0.0.1\nMasterPort= " + std::to_string(absent.port) + "\n"
                   : "";
        root = h.Start("System: eng\nChngLogOn= OFF\nDebugOn= 0001\n" + link +
                       "DmmyAppl: calc\nCvr: Y\nMode= TRACKING\nMvr: U\nMode= TRACKING\n"
                       "RecAppl: runs\n" +
                       proc);
        return root;
    }
    // Hands one message to the process connections as the link does.
    void Take(const std::string& kind, const std::string& payload)
    {
        const std::string msg = Frame(kind, payload);
        CurSystemScope current(root);
        root->tcipMessage = msg.c_str();
        root->procs->Calc(CalcFlag::ReadInputs);
        root->tcipMessage = nullptr;
    }
    int Runs() const
    {
        return int(std::count(FakeCalls().begin(), FakeCalls().end(), "runs:20"));
    }
    smpl Meas(const char* name, int step) const
    {
        CurSystemScope current(root);
        return dynamic_cast<Xvr*>(root->FindXvr(name))->Meas(step);
    }
    std::vector<std::string> Texts() const { return EngineHarness::Texts(h.Box("eng")); }

    RawListener absent{false};
    EngineHarness h;
    Appl* root = nullptr;
};

const char* const LinkedProc = "TcipProc: master\nTcipXvr: Y\nTcipXvr: U\n";

} // namespace

TEST_F(PeerEngine, ATcipStoresTheLinkedValuesAtItsStepRunsTheApplicationsOnceAndLogsOneRow)
{
    Start(LinkedProc);
    EXPECT_EQ(root->RunOn, 0);
    EXPECT_EQ(root->waitPeers, 0) << "a peer engine does not wait for peers of its own";
    EXPECT_EQ(dynamic_cast<RemoteTcip*>(root->remoteLink)->Role(), TcipRole::RemoteEngine);
    const int rows = root->logRows;
    FakeCalls().clear();

    Take("TCIP", " 120 \"Y\" 1.5 1 \"Other\" 7 1 \"U\" -2.25 17");
    EXPECT_EQ(root->N, 120);
    EXPECT_DOUBLE_EQ(Meas("Y", 120).value, 1.5);
    EXPECT_EQ(Meas("Y", 120).status & 1, 1);
    EXPECT_DOUBLE_EQ(Meas("U", 120).value, -2.25);
    EXPECT_EQ(Runs(), 1);
    EXPECT_EQ(root->logRows, rows + 1);
    for (const std::string& t : Texts())
        EXPECT_EQ(t.find("Other"), std::string::npos) << "an unlinked name is skipped quietly: " << t;
}

TEST_F(PeerEngine, HistoryStepsRunTheApplicationsOnlyWithCalcHist)
{
    for (const int calcHist : {0, 1}) {
        SCOPED_TRACE(calcHist);
        Start(std::string("TcipProc: master\nCalcHist= ") + (calcHist ? "ON" : "OFF") + "\nTcipXvr: Y\n");
        const int rows = root->logRows;
        FakeCalls().clear();
        for (int step = 2; step <= 6; ++step)
            Take("TCiP", " " + std::to_string(step) + " \"Y\" " + std::to_string(step * 10) + " 1");
        for (int step = 2; step <= 6; ++step)
            EXPECT_DOUBLE_EQ(Meas("Y", step).value, step * 10.0) << step;
        EXPECT_EQ(root->N, 6);
        EXPECT_EQ(Runs(), calcHist ? 5 : 0);
        EXPECT_EQ(root->logRows, rows) << "history steps write no data-log row";
        h.Delete();
    }
}

TEST_F(PeerEngine, AMessageThatCannotBeReadWholeChangesNothing)
{
    Start(LinkedProc);
    Take("TCIP", " 10 \"Y\" 4 1");
    const struct {
        const char* kind;
        std::string payload;
        const char* posted;
    } cases[] = {
        {"CALC", " 11 \"Y\" 5 1", "WRONG message for TcipProc"},
        {"TCIP", " eleven \"Y\" 5 1", "WRONG message for TcipProc: step"},
        {"TCIP", " 11 \"Y\" 5x 1", "WRONG message for TcipProc: value of Y"},
        {"TCIP", " 11 \"Y\" 5", "WRONG message for TcipProc: value of Y"},
        {"TCIP", " 11 \"Y\" 5 99999999999", "WRONG message for TcipProc: value of Y"},
    };
    FakeCalls().clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        Take(c.kind, c.payload);
        EXPECT_EQ(root->N, 10);
        EXPECT_DOUBLE_EQ(Meas("Y", 10).value, 4.0);
        EXPECT_EQ(Texts().back(), c.posted);
    }
    EXPECT_EQ(Runs(), 0);

    // A name longer than 255 characters matches no link, also not one of
    // its first 255 characters; the rest of the message is taken.
    Take("TCIP", " 11 \"" + std::string(300, 'Y') + "\" 5 1 \"U\" 6 1");
    EXPECT_EQ(root->N, 11);
    EXPECT_DOUBLE_EQ(Meas("U", 11).value, 6.0);
    EXPECT_NE(Meas("Y", 11).value, 5.0);

    // Outside a link message the connection has nothing to take.
    {
        CurSystemScope current(root);
        root->procs->Calc(CalcFlag::ReadInputs);
    }
    EXPECT_EQ(Texts().back(), "MISSING message for TcipProc");
}

TEST_F(PeerEngine, ALinkOutsideItsConnectionAndAConnectionWithoutRemoteArePosted)
{
    Start("TcipProc: master\nTcipXvr: Y\nNoisProc: noise\nTcipXvr: U\n", false);
    const std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MISSING RemoteTcip for TcipProc object"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MISSING TcipProc for TcipXvr"), texts.end());
    Take("TCIP", " 30 \"Y\" 3 1 \"U\" 4 1");
    EXPECT_DOUBLE_EQ(Meas("Y", 30).value, 3.0);
    EXPECT_NE(Meas("U", 30).value, 4.0) << "the misplaced link takes no values";
}
