// The message kinds of the link: payloads written by one system and read by
// another built from the same configuration (positional round trips), the
// interpolation of "CALC" between evaluation points, the pending-update
// rule, the kinds each role takes, and the receiver's actions on the master
// side ("LGON", "UPDT", "MODL", "CMND") and at displays and peer engines.
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "logfile.h"
#include "mastertcip.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "remotetcip.h"
#include "stepmodl.h"
#include "tvr.h"
#include "tcipmsgs.h"
#include "tciptestkit.h"
#include "testplants.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An MPC application on a simulated plant, with a message box tied to the
// application between two boxes of the system.
const std::string PlantText = "System: plant\nNsecs= 60\nChngLogOn= OFF\nRootPwd= \"s3cr3t\"\nRoot= \"s3cr3t\"\n"
                              "VmpcAppl: ctrl\nNhist= 60\nNpred= 60\nNhorz= 60\n"
                              "Dvr: D\nMode= TRACKING\nMeas= 0\nSpan= 1\n"
                              "Mvr: U\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 4\nLowOn= -4\n"
                              "Cvr: Y\nMode= ACTIVE\nMeas= 0\nSpan= 10\nSetPntOn= 1\nHighOn= 5\nLowOn= -5\n"
                              "ExprModl: m\nExprProc: ctrl\n"
                              "MsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                              "MsgBox: ctrlbox\nAppl= ctrl\nMinLvl= 1\nMaxLvl= 4\n"
                              "MsgBox: spare\nMinLvl= 4\nMaxLvl= 4\n";

template <class F>
std::string Written(Appl* root, F write)
{
    CurSystemScope current(root);
    std::ostringstream out;
    write(out);
    return out.str();
}

template <class F>
bool Read(Appl* root, const std::string& payload, F read)
{
    CurSystemScope current(root);
    std::istringstream in(payload);
    return read(in);
}

void PutLine(Mssg* box, const char* text, int level = 1)
{
    box->Put(level, "", text);
}

// The lines with their levels.
std::string BoxText(Mssg* box)
{
    std::string all;
    for (int i = 0; i < Mssg::Lines; ++i)
        all += std::string(box->Line(i)) + "/" + std::to_string(box->LineLevel(i)) + "|";
    return all;
}

// Two systems from one configuration in one process: A, the master, has
// run further than B.
class TwoSystems : public ::testing::Test {
protected:
    TwoSystems()
    {
        const Fopdt plant{2.0, 5.0, 2.0};
        for (const char* ext : {".pdf", ".mdf"}) {
            WritePlantModel("Y_U", ext, plant, 60, 60);
            WritePlantModel("Y_D", ext, Fopdt{0.5, 3.0, 0.0}, 60, 60);
        }
        a = h.Start(PlantText, 0);
        b = h.Start(PlantText, 1);
        h.Step(8, 0);
        h.Step(3, 1);
        LogOpen();
    }
    ~TwoSystems() override { CurSystem = nullptr; }
    template <class T>
    T* Var(Appl* root, const char* name)
    {
        return dynamic_cast<T*>(root->FindXvr(name));
    }
    Mssg* Box(Appl* root, const char* name) { return dynamic_cast<Mssg*>(root->mssgs->Child(name)); }

    EngineHarness h;
    Appl* a = nullptr;
    Appl* b = nullptr;
};

} // namespace

TEST_F(TwoSystems, CalcCarriesTheStateAndTiedBoxesKeepTheirOwnLines)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_GT(Var<Cvr>(a, "Y")->Eval.Size(), 0);
    {
        CurSystemScope current(a);
        ASSERT_EQ(MmbrUpdt("HighOn= 4.5", Var<Cvr>(a, "Y"), MmbrFlag::Apply), 0);
    }
    PutLine(Box(a, "ctrlbox"), "line of the master application", 3);
    PutLine(Box(a, "spare"), "line of the master system", 4);
    PutLine(Box(a, "spare"), "a warning of the master system", 3 | MsgLevel::ReplaceBit);
    PutLine(Box(a, "spare"), "an error of the master system", 2);
    PutLine(Box(b, "ctrlbox"), "line of the display application", 2);
    const std::string displayOwn = BoxText(Box(b, "ctrlbox"));

    const std::string payload = Written(a, TcipPutCalc);
    ASSERT_EQ(payload.back(), '\0');
    EXPECT_TRUE(Read(b, payload, TcipGetCalc));
    EXPECT_EQ(b->N, a->N);
    EXPECT_EQ(Var<Cvr>(b, "Y")->High(b->N).value, 4.5);
    EXPECT_EQ(BoxText(Box(b, "ctrlbox")), displayOwn);
    EXPECT_EQ(BoxText(Box(b, "spare")), BoxText(Box(a, "spare"))) << "lines and their levels";

    // With the tied box alike on both sides, B writes what A wrote.
    std::memcpy(Box(a, "ctrlbox")->lines, Box(b, "ctrlbox")->lines, sizeof Box(a, "ctrlbox")->lines);
    std::memcpy(Box(a, "ctrlbox")->levels, Box(b, "ctrlbox")->levels, sizeof Box(a, "ctrlbox")->levels);
    Box(a, "ctrlbox")->Ix = Box(b, "ctrlbox")->Ix;
    const std::string again = Written(a, TcipPutCalc);
    ASSERT_TRUE(Read(b, again, TcipGetCalc));
    EXPECT_EQ(Written(b, TcipPutCalc), again);
}

TEST_F(TwoSystems, CalcInterpolatesBetweenTheEvaluationPoints)
{
    const int N = a->N;
    for (Appl* root : {a, b}) {
        Cvr* y = Var<Cvr>(root, "Y");
        y->Eval.Resize(3);
        y->Eval[0] = 1; // one step ahead: nothing between N+1 and the point
        y->Eval[1] = 3;
        y->Eval[2] = 7;
    }
    Cvr* y = Var<Cvr>(a, "Y");
    y->LinPred.Resize(3);
    y->LinPred[0] = 0.5f;
    y->LinPred[1] = 0.25f;
    y->LinPred[2] = -0.75f;
    const auto good = [](double v) {
        smpl s;
        s.Set(v, 1);
        return s;
    };
    {
        CurSystemScope current(a);
        for (int k = 1; k <= 7; ++k) {
            y->PredSeries.put(N + k, 99.0); // not sent between the points
            y->Bias.put(N + k, good(99.0));
            y->SetPntFilt.put(N + k, good(99.0));
        }
        const struct {
            int ahead;
            double pred, bias, filt;
        } points[] = {{1, 10, 1, 5}, {3, 14, 2, 9}, {7, 6, 4, 1}};
        for (const auto& p : points) {
            y->PredSeries.put(N + p.ahead, p.pred);
            y->Bias.put(N + p.ahead, good(p.bias));
            y->SetPntFilt.put(N + p.ahead, good(p.filt));
        }
    }
    ASSERT_TRUE(Read(b, Written(a, TcipPutCalc), TcipGetCalc));

    // By hand: straight lines from N+1 to N+3 and from N+3 to N+7.
    const double pred[] = {10, 12, 14, 12, 10, 8, 6};
    const double bias[] = {1, 1.5, 2, 2.5, 3, 3.5, 4};
    const double filt[] = {5, 7, 9, 7, 5, 3, 1};
    Cvr* z = Var<Cvr>(b, "Y");
    CurSystemScope current(b);
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(z->PredSeries(N + k), pred[k - 1], 1e-9);
        EXPECT_NEAR(z->Bias(N + k).value, bias[k - 1], 1e-9);
        EXPECT_EQ(z->Bias(N + k).status, 1);
        EXPECT_NEAR(z->SetPntFilt(N + k).value, filt[k - 1], 1e-9);
    }
    ASSERT_GE(z->LinPred.Size(), 3);
    EXPECT_EQ(z->LinPred[0], 0.5f);
    EXPECT_EQ(z->LinPred[1], 0.25f);
    EXPECT_EQ(z->LinPred[2], -0.75f);
}

TEST_F(TwoSystems, ACalcCutShortIsReportedAndStopsWhereItBreaks)
{
    const std::string payload = Written(a, TcipPutCalc);
    for (size_t cut : {size_t(0), size_t(2), payload.size() / 2}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Read(b, payload.substr(0, cut), TcipGetCalc));
    }
    EXPECT_NE(h.Log().find("** CALC message unreadable at "), std::string::npos) << h.Log();
    EXPECT_FALSE(Read(b, " 12 " + std::string(40, 'x'), TcipGetCalc));

    // The levels come last, a word of ten digits for each of the three
    // boxes: a master that sends none leaves the display's levels; a word
    // that is no such word is reported.
    const int slot = Box(a, "spare")->Put(2, "", "an error of the master system");
    const std::string sent = Written(a, TcipPutCalc);
    const size_t levels = sent.size() - 1 - 3 * 11;
    ASSERT_EQ(sent.substr(levels).find_first_not_of(" 0123456789abcdef"), sent.size() - 1 - levels)
        << sent.substr(levels);
    std::memset(Box(b, "spare")->levels, 0, sizeof Box(b, "spare")->levels);
    EXPECT_TRUE(Read(b, sent.substr(0, levels), TcipGetCalc));
    EXPECT_STREQ(Box(b, "spare")->Line(slot), "an error of the master system");
    EXPECT_EQ(Box(b, "spare")->LineLevel(slot), 0) << "the line came without its level";
    for (const std::string& bad : {std::string(" 0000000000 0000000000 00000000x0"), std::string(" 000 0 0")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Read(b, sent.substr(0, levels) + bad, TcipGetCalc));
    }
    EXPECT_NE(h.Log().find("** CALC message unreadable at the levels of the messages"), std::string::npos);
    ASSERT_TRUE(Read(b, sent, TcipGetCalc));
    EXPECT_EQ(Box(b, "spare")->LineLevel(slot), 2);
}

TEST_F(TwoSystems, HistModlInitAndVarsArriveAsTheyWereWritten)
{
    // "HIST": one past step of every history.
    const int k = a->N - 2;
    const std::string hist = Written(a, [k](std::ostream& o) { TcipPutHist(o, k); });
    ASSERT_TRUE(Read(b, hist, TcipGetHist));
    EXPECT_EQ(Written(b, [k](std::ostream& o) { TcipPutHist(o, k); }), hist);
    EXPECT_EQ(Last(h.mainForm.calls), "setRemoteHistCount " + std::to_string(k));

    // "MODL": the element of that name takes the model.
    std::vector<StepModl*> elements = TcipLinearElements(a);
    ASSERT_EQ(elements.size(), 2u);
    StepModl* from = elements[0];
    EXPECT_STREQ(from->Name(), "Y_U");
    for (int i = 0; i < from->A.Size(); ++i)
        from->A[i] = 0.125f * float(i + 1);
    const std::string modl = Written(a, [from](std::ostream& o) { TcipPutModl(o, from); });
    StepModl* to = nullptr;
    Read(b, modl, [&to](std::istream& in) { return (to = TcipGetModl(in)) != nullptr; });
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to, TcipLinearElements(b)[0]);
    ASSERT_EQ(to->A.Size(), from->A.Size());
    for (int i = 0; i < to->A.Size(); ++i)
        EXPECT_NEAR(to->A[i], from->A[i], 1e-4 * std::fabs(from->A[i])) << i;
    // A name that is no element (never a path) changes nothing.
    EXPECT_FALSE(Read(b, " ../models/Y_U\n   Amodl=  1\n 5\n", [](std::istream& in) { return TcipGetModl(in); }));

    // "INIT": the positional dump, without any password text: a display
    // that may write gets what checks a log-on (a salted hash), any other
    // only which levels have a password, so that no password opens them
    // there. A display keeps the objects of its own configuration (its
    // box), and passes what it got on as it got it.
    for (const bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite);
        const auto putInit = [mayWrite](std::ostream& o) { TcipPutInit(o, mayWrite); };
        const std::string init = Written(a, putInit);
        EXPECT_EQ(init.find("s3cr3t"), std::string::npos);
        Appl* view = h.Start("System: view\nChngLogOn= OFF\n", 2);
        {
            CurSystemScope current(view);
            std::istringstream in(init.substr(0, init.size() - 1));
            TcipLoadInit(in);
        }
        EXPECT_EQ(view->N, a->N);
        EXPECT_TRUE(view->LevelGuarded(UserLevel::ROOT));
        EXPECT_FALSE(view->LevelGuarded(UserLevel::MNGR));
        EXPECT_EQ(view->CheckPassword(UserLevel::ROOT, QStringLiteral("s3cr3t")), mayWrite);
        for (const char* wrong : {"s3cr3T", "", "s3cr3t ", "$"})
            EXPECT_FALSE(view->CheckPassword(UserLevel::ROOT, QString::fromLatin1(wrong))) << wrong;
        EXPECT_EQ(view->InitialLogOn(), UserLevel::MNGR) << "the master's log-on entry stays there";
        if (mayWrite) {
            // The verifier is PBKDF2-HMAC-SHA-256 (20000 rounds) of salt and
            // password: one made by another implementation for "other1"
            // opens the level, the master's password no longer does.
            const size_t at = init.find("\"$");
            ASSERT_NE(at, std::string::npos);
            std::string other = init;
            other.replace(at + 1, init.find('"', at + 1) - at - 1,
                          "$000102030405060708090a0b0c0d0e0f$"
                          "1bd880f7bbe02f1462ab2ad1b74981b99e97b1c17ff31ad876d1004ba9c1c918");
            Appl* check = h.Start("System: check\nChngLogOn= OFF\n", 3);
            {
                CurSystemScope current(check);
                std::istringstream in(other.substr(0, other.size() - 1));
                TcipLoadInit(in);
            }
            EXPECT_TRUE(check->CheckPassword(UserLevel::ROOT, QStringLiteral("other1")));
            EXPECT_FALSE(check->CheckPassword(UserLevel::ROOT, QStringLiteral("s3cr3t")));
            h.Delete(3);
        }
        // (In one program a system takes a name of its own.)
        std::string expected = init;
        expected.replace(expected.find("System: plant\n"), 14, std::string("System: ") + view->Name() + "\n");
        expected.insert(expected.find("MsgBox: "), "MsgBox: view\n \"\" \"\" 0\n");
        EXPECT_EQ(Written(view, putInit), expected);
        h.Delete(2);
    }

    // "TCIP": each variable's name, measurement and status at the step.
    const std::string vars = Written(a, [this](std::ostream& o) { TcipPutVars(o, a->N - 1); });
    std::istringstream in(vars);
    int step = 0;
    in >> step;
    EXPECT_EQ(step, a->N - 1);
    for (const char* name : {"Y", "U", "D"}) {
        SCOPED_TRACE(name);
        std::string quoted;
        double value = 0;
        int status = 0;
        ASSERT_TRUE(in >> quoted >> value >> status);
        EXPECT_EQ(quoted, std::string("\"") + name + "\"");
        const smpl s = Var<Xvr>(a, name)->Meas(a->N - 1);
        EXPECT_NEAR(value, s.value, 1e-4 * std::max(1.0, std::fabs(s.value)));
        EXPECT_EQ(status, s.status);
    }
}

// What a display only shows (measurements) goes over the link with 5
// digits, as it always has: a system whose measurements carry many digits
// sends INIT and CALC exactly as long as one whose measurements were given
// with 5, so that a system that fitted under the link's message limit
// still fits. What an operator sets and a display judges entries against
// (an Evr's input range and value, a limit) reaches the display whole.
TEST(LinkDigits, MeasurementsKeepFiveDigitsSettingsGoWhole)
{
    const auto plant = [](int digits) {
        std::string text = "System: plant\nNsecs= 60\nChngLogOn= OFF\nDmmyAppl: a\nNhist= 20\nNpred= 0\n"
                           "Evr: E\nUserInput= ON\nMinInput= 1\nMaxInput= 1234567.8\nUserMeas= 98765.4321\n"
                           "Mvr: M\nMode= TRACKING\nMaxChg= -1\nHighOn= 1234567.8\nLowOn= -0.123456789\n";
        for (int i = 0; i < 12; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "Dvr: D%d\nMeas= %.*g\n", i, digits, 10.1234567 + 15.7654321 * i);
            text += line;
        }
        return text;
    };
    // One after the other, so that both run under the same name.
    EngineHarness h;
    Appl* many = h.Start(plant(10), 0);
    ASSERT_NE(many, nullptr);
    ASSERT_EQ(dynamic_cast<Xvr*>(many->FindXvr("D1"))->Meas.Now().value, double(25.8888888f));
    const auto putInit = [](std::ostream& o) { TcipPutInit(o, true); };
    const std::string init = Written(many, putInit);
    const std::string calc = Written(many, TcipPutCalc);
    h.Delete(0);
    Appl* master = h.Start(plant(5), 0);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(init, Written(master, putInit));
    EXPECT_EQ(calc, Written(master, TcipPutCalc));
    for (const char* whole : {" 1234567.8 ", " 98765.43 ", " -0.12345679 "}) {
        EXPECT_NE(init.find(whole), std::string::npos) << whole << init;
        if (std::strcmp(whole, " 98765.43 ") != 0) // the Evr's value goes in INIT alone
            EXPECT_NE(calc.find(whole), std::string::npos) << whole << calc;
    }
    // A manual move that is off follows the measurement and goes as the
    // measurement does; switched on, it is an operator's value and goes
    // whole.
    {
        CurSystemScope current(master);
        auto* d1 = dynamic_cast<Xvr*>(master->FindXvr("D1"));
        ASSERT_NE(d1, nullptr);
        smpl off;
        off.Set(double(25.8888888f), 0);
        d1->Deas.put(master->N, off);
        EXPECT_NE(Written(master, TcipPutCalc).find(" 25.889 0 "), std::string::npos);
        ASSERT_EQ(MmbrUpdt("DeasOn= 25.8888888", master->FindXvr("D1"), MmbrFlag::Apply), 0);
    }
    EXPECT_NE(Written(master, TcipPutCalc).find(" 25.88889 1 "), std::string::npos) << Written(master, TcipPutCalc);

    // A display takes the master's configuration: its Evr holds the range
    // whole and judges an entry as the master does.
    Appl* view = h.Start("System: view\nChngLogOn= OFF\n", 1);
    ASSERT_NE(view, nullptr);
    {
        CurSystemScope current(view);
        std::istringstream in(init.substr(0, init.size() - 1));
        TcipLoadInit(in);
    }
    auto* own = dynamic_cast<Evr*>(view->FindXvr("E"));
    auto* masters = dynamic_cast<Evr*>(master->FindXvr("E"));
    auto* m = dynamic_cast<Mvr*>(view->FindXvr("M"));
    ASSERT_TRUE(own && masters && m);
    EXPECT_EQ(own->GetMinInput(), 1.0);
    EXPECT_EQ(own->GetMaxInput(), 1234567.8);
    EXPECT_EQ(own->UserMeas, masters->UserMeas);
    // The limits as the master keeps them, in single precision.
    auto* mastersM = dynamic_cast<Mvr*>(master->FindXvr("M"));
    ASSERT_NE(mastersM, nullptr);
    EXPECT_EQ(float(m->High.Now().value), float(mastersM->High.Now().value));
    EXPECT_EQ(float(m->Low.Now().value), float(mastersM->Low.Now().value));
    EXPECT_EQ(float(m->High.Now().value), 1234567.8f);
    for (const double typed : {1234567.8, 1234567.81, 1.0, 0.99999999}) {
        CurSystemScope current(view);
        EXPECT_EQ(own->UserMeasRefusal(typed).empty(), masters->UserMeasRefusal(typed).empty()) << typed;
    }
}

namespace {

// The master side of A: its MasterTcip and connections on loopback pairs.
struct MasterSide {
    explicit MasterSide(Appl* root) : root(root)
    {
        CurSystemScope current(root);
        master = new MasterTcip;
        root->xmsgs->Append(master);
    }
    ~MasterSide()
    {
        for (LoopbackPair* p : pairs)
            delete p;
    }
    TcipPeer* Connect(KindWord role, int mayWrite)
    {
        CurSystemScope current(root);
        auto* peer = new TcipPeer;
        peer->kind |= role;
        peer->SetMayWrite(mayWrite);
        master->Append(peer);
        pairs.push_back(new LoopbackPair);
        peer->Attach(pairs.back()->TakeLink());
        return peer;
    }
    int Deliver(TcipPeer* peer, size_t k, const std::string& kind, const std::string& payload)
    {
        CurSystemScope current(root);
        return ::Deliver(*peer, pairs[k]->raw, kind, payload);
    }
    NetSocket Raw(size_t k) const { return pairs[k]->raw; }

    Appl* root;
    MasterTcip* master = nullptr;
    std::vector<LoopbackPair*> pairs;
};

} // namespace

TEST_F(TwoSystems, ALogOnSetsTheRoleAndWhatTheNewcomerReceivesFirst)
{
    a->DebugOn = 8; // every message traced to the log
    const int N = a->N;
    const int firstSaved = [this] {
        CurSystemScope current(a);
        return std::max(a->FirstSavedStep(), 2);
    }();
    StepModl* firstModel = TcipLinearElements(a)[0];
    const struct {
        const char* logOn;
        int initOn, histOn, modlOn;
        KindWord role;
        bool init;
        int histSize, histCursor;
        bool model;
    } cases[] = {
        {" 256 500", 1, 1, 1, TcipRole::MasterDisplay, true, 60, N - 1, true}, // cut to "Nhist="
        {" 256 50", 0, 0, 0, TcipRole::MasterDisplay, false, -1, 0, false},
        {" 1024 -1", 1, 1, 1, TcipRole::MasterEngine, false, -1, firstSaved, true},
        {" 1024 -1", 1, 0, 0, TcipRole::MasterEngine, false, -1, 2, false},
        {" 77 10", 1, 1, 1, 0, false, -1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logOn);
        MasterSide m(a);
        m.master->InitOn = c.initOn;
        m.master->HistOn = c.histOn;
        m.master->ModlOn = c.modlOn;
        TcipPeer* peer = m.Connect(0, 1);
        EXPECT_EQ(m.Deliver(peer, 0, "LGON", c.logOn), TcipRecv::Bytes);
        EXPECT_EQ(peer->Role(), c.role);
        EXPECT_EQ(peer->HistSize, c.histSize);
        EXPECT_EQ(peer->HistCursor, c.histCursor);
        EXPECT_EQ(peer->ModlCursor, c.model ? firstModel : nullptr);
        const std::string got = RawReadMessage(m.Raw(0), c.init ? 2000 : 20);
        if (c.init) {
            // The write flag, then the configuration without its
            // passwords.
            EXPECT_EQ(got.rfind("INIT 1 \nSystem: plant", 0), 0u) << got.substr(0, 40);
            EXPECT_EQ(got.find("s3cr3t"), std::string::npos);
            EXPECT_NE(h.Log().find("NY RUI koplet til, msg length on init= " + std::to_string(got.size() - 4 + 1)),
                      std::string::npos);
        } else {
            EXPECT_EQ(got, "");
        }
        if (c.role == 0) {
            EXPECT_EQ(m.Deliver(peer, 0, "CalC", " 5"), TcipRecv::Bytes);
            EXPECT_EQ(peer->AckStep, N - 1) << "no role, no answers taken";
        } else {
            EXPECT_EQ(m.Deliver(peer, 0, "CalC", " " + std::to_string(N)), TcipRecv::Bytes);
            EXPECT_EQ(peer->AckStep, N);
            for (const char* bad : {"", " five", " 99999999999"}) {
                EXPECT_EQ(m.Deliver(peer, 0, "CalC", bad), TcipRecv::Bytes);
                EXPECT_EQ(peer->AckStep, N) << "an unreadable step changes nothing: \"" << bad << '"';
            }
        }
    }
    EXPECT_NE(h.Log().find("processing LGON message"), std::string::npos);
    EXPECT_EQ(h.Log().find("s3cr3t"), std::string::npos);
}

TEST_F(TwoSystems, AModelFromAPermittedDisplayIsAppliedSavedAndSentToEveryone)
{
    MasterSide m(a);
    TcipPeer* sender = m.Connect(TcipRole::MasterDisplay, 1);
    m.Connect(TcipRole::MasterDisplay, 0);
    m.Connect(TcipRole::MasterEngine, 0);
    TcipPeer* readOnly = m.master->First() ? dynamic_cast<TcipPeer*>(m.master->First()->Next()) : nullptr;
    ASSERT_NE(readOnly, nullptr);

    StepModl* element = TcipLinearElements(a)[0];
    const float before = element->A[0];
    const std::string model = " Y_U\n Amodl=  3\n 0.5 1.5 2.5\n";
    EXPECT_EQ(m.Deliver(readOnly, 1, "MODL", model), TcipRecv::Bytes);
    EXPECT_EQ(RawReadMessage(m.Raw(1)), "REJT");
    EXPECT_EQ(element->A[0], before);

    auto* appl = dynamic_cast<BaseAppl*>(a->appls->First());
    appl->NewModl = 0;
    EXPECT_EQ(m.Deliver(sender, 0, "MODL", model), TcipRecv::Bytes);
    ASSERT_EQ(element->A.Size(), 3);
    EXPECT_EQ(element->A[2], 2.5f);
    EXPECT_EQ(appl->NewModl, 1);
    EXPECT_NE(ReadTextFile(h.dir.Path("models/Y_U.mdf")).find("2.5"), std::string::npos);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(RawReadMessage(m.Raw(k)), "MODL" + model) << k;

    // An element that does not exist changes nothing and goes nowhere.
    EXPECT_EQ(m.Deliver(sender, 0, "MODL", " ../../etc/Y_U\n Amodl=  1\n 9\n"), TcipRecv::Bytes);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_FALSE(RawReadable(m.Raw(k), 20)) << k;
}
