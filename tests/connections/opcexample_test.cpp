// The bundled OPC example: the Wood-Berry column's MPC application over the
// simulated OPC server, its plant loaded from the example's item table and
// moved on one step time (a minute) per step, through the recorded
// set-point step and steam limit, and then a feed step made on the server;
// and with the steam's set point read BAD or UNCERTAIN every other step.
#include "opcfixture.h"

#include "cvr.h"
#include "mastertcip.h"
#include "dvr.h"
#include "mssg.h"
#include "mvr.h"
#include "tciptestkit.h"
#include "testsupport.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The example loaded on the simulated server with its model files; run()
// steps it, a minute of the column per step, and checks that every move
// went out within the flow's rate limit.
struct OpcColumn {
    OpcPlant p;
    Appl* root = nullptr;
    struct Flow {
        const char* item;
        double last;
        size_t seen;
    } flows[2] = {{"FC201.SP", 1.95, 0}, {"FC301.SP", 1.71, 0}};

    // The example as shipped, or text in its place.
    void Load(const std::string& text = std::string())
    {
        std::string error;
        ASSERT_TRUE(p.sim.LoadItemTable(TestDataPath("../../examples/opc_column.opcsim"), &error)) << error;
        QDir().mkpath("models");
        for (const char* pair : {"TopComp_Reflux", "TopComp_Steam", "TopComp_FeedFlow", "BottomComp_Reflux",
                                 "BottomComp_Steam", "BottomComp_FeedFlow"}) {
            const std::string name = std::string("models/") + pair + ".mdf";
            QFile::remove(QString::fromStdString(name));
            ASSERT_TRUE(QFile::copy(QString::fromStdString(TestDataPath("../../examples/" + name)),
                                    QString::fromStdString(name)));
        }
        if (text.empty()) {
            p.h.SetConfiguration(0, TestDataPath("../../examples/opc_column.cfg"));
            root = p.h.Init();
        } else {
            root = p.h.Start(text);
        }
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("ctrl.cnc");
    }
    // Steps up to step until; before each step, before(N) may change the
    // server.
    void Run(int until, const std::function<void(int)>& before = nullptr)
    {
        while (root->N < until) {
            if (before)
                before(root->N);
            p.h.Step();
            p.sim.Advance(60.0);
            p.sim.Pump();
            for (Flow& f : flows) {
                const std::vector<double> w = WrittenTo(p, f.item);
                for (; f.seen < w.size(); ++f.seen) {
                    ASSERT_LE(std::fabs(w[f.seen] - f.last), 0.02 + 1e-9) << f.item << " step " << root->N;
                    f.last = w[f.seen];
                }
            }
        }
    }
    // Loads it and runs it up to step until.
    void Start(int until)
    {
        Load();
        ASSERT_NE(root, nullptr);
        Run(until);
    }
    template <class T>
    T* Var(const char* name) const
    {
        return dynamic_cast<T*>(root->FindXvr(name));
    }
    double Value(const char* name) const { return Var<Xvr>(name)->Meas(root->N).value; }
};

} // namespace

TEST(OpcExample, TheColumnSettlesAtTheSetPointStepThroughOpc)
{
    OpcColumn column;
    column.Load();
    OpcPlant& p = column.p;
    Appl* root = column.root;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(p.sim.Speed(), 60.0);
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_TRUE(ctrl && ctrl->model) << p.Log();
    auto value = [&column](const char* name) { return column.Value(name); };
    // One engine step, then a minute of the column and its data changes;
    // every move went out within the flow's rate limit.
    auto run = [&column](int until) { column.Run(until); };
    run(1);
    EXPECT_TRUE(WrittenTo(p, "FC201.SP").empty() && WrittenTo(p, "FC301.SP").empty())
        << "nothing written during the first minute";
    run(29);
    EXPECT_EQ(ctrl->Status, ApplMode::ACTIVE) << p.Log();
    EXPECT_NEAR(value("TopComp"), 96.0, 1e-3) << "the column at rest";
    EXPECT_NEAR(value("BottomComp"), 0.5, 1e-3);

    run(31);
    EXPECT_EQ(dynamic_cast<Cvr*>(root->FindXvr("TopComp"))->SetPnt.Now().value, 97.0) << "the recorded step";
    // Settled 40 minutes later, within 0.2 % of the step, and staying so
    // (the slowest response has 21 min, the longest dead time 8.1 min).
    run(70);
    while (root->N < 140) {
        run(root->N + 1);
        ASSERT_NEAR(p.sim.Value("AI101.PV"), 97.0, 2e-3) << root->N;
        ASSERT_NEAR(p.sim.Value("AI102.PV"), 0.5, 2e-3) << root->N;
    }
    for (const char* item : {"FC201.SP", "FC301.SP"})
        EXPECT_FALSE(WrittenTo(p, item).empty()) << item;
    // Read over OPC at the step's start, in single precision.
    EXPECT_NEAR(value("TopComp"), 97.0, 2e-3);
    EXPECT_NEAR(value("Reflux"), p.sim.Value("FC201.SP"), 1e-5);
    // The steady state of the Wood-Berry gains for +1 mol% at the top and
    // none at the bottom: 12.8 dR - 18.9 dS = 1, 6.6 dR - 19.4 dS = 0.
    const double det = 12.8 * -19.4 + 18.9 * 6.6;
    EXPECT_NEAR(p.sim.Value("FC201.SP") - 1.95, -19.4 / det, 2e-3);
    EXPECT_NEAR(p.sim.Value("FC301.SP") - 1.71, -6.6 / det, 2e-3);

    // As shipped: the steam's high limit drops to 1.75 at step 300, below
    // the 1.763 the top needs. The set point written comes down to it at
    // the rate limit and stays there; the bottom (priority 1) keeps its set
    // point and the top gives way: with the steam 0.04 above its start the
    // bottom needs 6.6 dR = 19.4 x 0.04, and the top is then 96 + 12.8 dR -
    // 18.9 x 0.04, about 96.75.
    run(299);
    EXPECT_GT(p.sim.Value("FC301.SP"), 1.76) << "the limit binds";
    run(304);
    while (root->N < 450) {
        run(root->N + 1);
        ASSERT_LE(p.sim.Value("FC301.SP"), 1.75 + 1e-6) << root->N;
    }
    const double dR = 19.4 * 0.04 / 6.6;
    EXPECT_NEAR(p.sim.Value("FC301.SP"), 1.75, 1e-4);
    EXPECT_NEAR(p.sim.Value("FC201.SP"), 1.95 + dR, 2e-3);
    EXPECT_NEAR(p.sim.Value("AI102.PV"), 0.5, 2e-3);
    EXPECT_NEAR(p.sim.Value("AI101.PV"), 96.0 + 12.8 * dR - 18.9 * 0.04, 5e-3);

    // The feed drops on the server: the controller sees it through its item
    // and brings both compositions back (the steam it then needs lies below
    // its limit).
    p.sim.SetValue("FI101.PV", 2.15);
    run(600);
    EXPECT_NEAR(value("FeedFlow"), 2.15, 1e-9);
    EXPECT_NEAR(p.sim.Value("AI101.PV"), 97.0, 2e-3);
    EXPECT_NEAR(p.sim.Value("AI102.PV"), 0.5, 2e-3);
    EXPECT_EQ(ctrl->FailCount, 0);
    EXPECT_EQ(p.Log().find("**"), std::string::npos) << p.Log();
}

TEST(OpcExample, ASetPointReadBadMostStepsDoesNotShakeTheLoop)
{
    // The column settled at the top's new set point of 97 mol%; then for
    // 200 steps the steam's set point is read BAD (or UNCERTAIN) every
    // other step, or two steps in three. Each such step holds the steam at
    // the set point the station holds: it stays in the controller's
    // problem, nothing is written to it, and the compositions stay where
    // they stay without the flicker.
    const struct {
        const char* what;
        std::function<void(OpcSim::Simulation&)> spoil;
        int period; // one GOOD read in so many
    } reads[] = {
        {"reference", nullptr, 1},
        {"BAD, good-bad", [](OpcSim::Simulation& sim) { sim.SetQuality("FC301.SP", OPC_QUALITY_BAD); }, 2},
        {"UNCERTAIN, good-bad", [](OpcSim::Simulation& sim) { sim.SetQuality("FC301.SP", WORD(0x54)); }, 2},
        {"BAD, good-bad-bad", [](OpcSim::Simulation& sim) { sim.SetQuality("FC301.SP", OPC_QUALITY_BAD); }, 3},
        {"UNCERTAIN, good-bad-bad", [](OpcSim::Simulation& sim) { sim.SetQuality("FC301.SP", WORD(0x54)); }, 3},
    };
    double referenceDeviation = 0.0;
    for (const auto& read : reads) {
        SCOPED_TRACE(read.what);
        OpcColumn column;
        ASSERT_NO_FATAL_FAILURE(column.Start(90));
        OpcPlant& p = column.p;
        auto* steam = column.Var<Mvr>("Steam");
        ASSERT_NE(steam, nullptr);
        const size_t logged = p.Log().size();
        double deviation = 0.0;
        int steamOut = 0;
        double station = 0.0;
        column.Run(290, [&](int n) {
            if (n > 90) {
                deviation = std::max(deviation, std::fabs(p.sim.Value("AI101.PV") - 97.0));
                steamOut += steam->Status != XvrStatus::ACTIVE ? 1 : 0;
            }
            if (!read.spoil)
                return;
            // The station keeps its set point; its read is spoilt in all
            // but one step of each period.
            if (n % read.period == 1) {
                station = p.sim.Value("FC301.SP");
                read.spoil(p.sim);
            } else if (n % read.period != 0) {
                read.spoil(p.sim);
            } else if (n > 90) {
                p.sim.SetValue("FC301.SP", station);
            }
        });
        if (!read.spoil) {
            referenceDeviation = deviation;
            EXPECT_LT(deviation, 1e-3);
            continue;
        }
        EXPECT_EQ(steamOut, 0) << "never out of the problem";
        EXPECT_LE(deviation, referenceDeviation + 2e-4) << "no swing beyond the reference run's";
        // A line a run of bad reads, at most five an hour (200 steps of a
        // minute: 100 or 67 runs).
        const std::string log = p.Log().substr(logged);
        EXPECT_LE(Count(log, "Steam: set point not read GOOD, nothing written to FC301.SP"), 20) << log;
        EXPECT_LE(Count(log, "FC301.SP"), 45) << log;
        EXPECT_LT(log.size(), 6000u);
    }
}

TEST(OpcExample, ACompositionReadBadIsNamedOutOfControlAndAgainWhenReadGood)
{
    // The link takes the bottom composition out of control at its first
    // BAD read; the controller names it, and once more when it is read GOOD
    // while it is still out.
    OpcColumn column;
    ASSERT_NO_FATAL_FAILURE(column.Start(40));
    OpcPlant& p = column.p;
    auto* bottom = column.Var<Cvr>("BottomComp");
    ASSERT_NE(bottom, nullptr);
    ASSERT_EQ(bottom->Mode, XvrMode::ACTIVE);
    const auto posted = [&p](const std::string& text) {
        const std::vector<std::string> m = p.Messages();
        return std::count(m.begin(), m.end(), text);
    };
    // One step read BAD (the server's column gives the item a new value,
    // GOOD, at its next minute).
    p.sim.SetQuality("AI102.PV", OPC_QUALITY_BAD);
    column.Run(41);
    EXPECT_EQ(bottom->Mode, XvrMode::TRACKING);
    EXPECT_EQ(posted("Measurement bad, taken out of control: BottomComp"), 1);
    EXPECT_EQ(Count(p.Log(), "BottomComp: measurement BAD at its plant link: taken out of control, Mode= TRACKING\n"),
              1)
        << p.Log();
    column.Run(42);
    EXPECT_EQ(posted("Measured again, still out of control: BottomComp"), 1);
    column.Run(45);
    EXPECT_EQ(Count(p.Log(), "still out of control since their measurement failed (set them ACTIVE to put them "
                             "back): BottomComp\n"),
              1);

    // The line asks the operator to act: it stays in the box, whatever
    // else is posted, until BottomComp is put back.
    const Mssg* box = p.h.Box("opccolumn");
    ASSERT_NE(box, nullptr);
    const auto waiting = [box] {
        for (int i = 0; i < Mssg::Lines; ++i)
            if (Has(box->Line(i), "Measured again, still out of control: BottomComp"))
                return box->IsAction(i);
        return false;
    };
    for (int k = 0; k < 12; ++k)
        PostMsg(4, p.h.Root(), ("routine " + std::to_string(k)).c_str());
    column.Run(60);
    EXPECT_EQ(posted("Measured again, still out of control: BottomComp"), 1);
    EXPECT_TRUE(waiting());
    bottom->Mode = XvrMode::ACTIVE;
    column.Run(61);
    EXPECT_FALSE(waiting());
}

// The example served to a display: the display takes the OPC connection as
// its state values alone (no server name) and does not start it, so it
// neither tries a server nor ends the program for want of one, and shows
// the master's steps.
TEST(OpcExample, ADisplayOfTheMasterStartsNoConnection)
{
    CountedSleeps pauses;
    OpcColumn column;
    const std::string text = ExampleAsMaster("opc_column.cfg", "VopcProc: ctrl\n");
    ASSERT_FALSE(text.empty());
    column.Load(text);
    ASSERT_NE(column.root, nullptr);
    column.Run(1);
    auto* link = dynamic_cast<MasterTcip*>(column.root->masterLink);
    ASSERT_NE(link, nullptr);
    ASSERT_GT(link->ListeningPort(), 0);
    OpcPlant& p = column.p;
    const size_t from = p.h.Log().size();
    Appl* display = p.h.Start("System: display\nRemoteTcip: link\nMasterAddr= 127.0.0.1\nMasterPort= " +
                                  std::to_string(link->ListeningPort()) + "\n",
                              1);
    ASSERT_NE(display, nullptr);
    for (int i = 0; i < 20; ++i) {
        column.Run(column.root->N + 1);
        ASSERT_NO_THROW(p.h.Step(1, 1)) << p.h.Log().substr(from);
    }
    EXPECT_TRUE(p.exits.codes.empty());
    ASSERT_NE(display->procs->Child("ctrl"), nullptr) << "the master's configuration arrived";
    EXPECT_GE(display->N, column.root->N - 1);
    EXPECT_EQ(p.h.Log().find("UNABLE to connect", from), std::string::npos) << p.h.Log().substr(from);
}
