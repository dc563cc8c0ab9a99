// Component data and fluid properties: the ideal gas against the gas law,
// the inverse calculations after the forward ones, the choice of the
// fluid model, the component files (keys, comments, unknown words, bad
// values, names that could reach another folder) and the table of at most
// eight components.
#include "compdef.h"

#include "simtestunits.h"
#include "testsupport.h"
#include "vsimsettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// With the molar mass of 100 used below this gives a gas constant of 83.1434 J/(kg K), the number
// in the documented case.
constexpr double Ru = 8314.34; // J/(kmol K)

// A composition vector of 8 places.
struct Composition : Vector {
    // Takes mass fractions in the order in which the components were added. At most eight may be
    // given, because only eight places exist to write to.
    Composition(std::vector<double> x)
    {
        Resize(8);
        for (size_t i = 0; i < x.size(); ++i)
            (*this)[int(i)] = x[i];
    }
};

class Components : public ::testing::Test {
protected:
    // The component table is shared by the whole program, so one left over would shift the
    // positions in the next test. A fatal failure here skips the test body.
    void SetUp() override { ASSERT_EQ(CompDef::Count(), 0) << "a component outlived its test"; }
    // Destroying the components takes them out of the table, which SetUp relies on. The global
    // settings are put back because a test may change the global model.
    void TearDown() override
    {
        made.clear();
        Vsim() = VsimSettings();
    }
    // Making and naming a component is enough to enter it in the table, so the order of the calls
    // fixes which mass fraction belongs to it. The pointer stays valid while `made` grows, and
    // ends when its entry is cleared or erased.
    CompDef* Add(const char* name, double Mw = 100.0, double Cp = 200000.0, double den = 1000.0)
    {
        made.push_back(std::make_unique<CompDef>());
        CompDef* c = made.back().get();
        c->SetName(name);
        c->Mw = Mw;
        c->Cp = Cp;
        c->den = den;
        return c;
    }
    // Reads the log of the fixture's own folder; tests that make a second ScratchDir look in that
    // one's log instead.
    size_t Count(const std::string& part) const { return Occurrences(dir.LogText(), part); }

    ScratchDir dir;
    std::vector<std::unique_ptr<CompDef>> made;
};

} // namespace

TEST_F(Components, TheIdealGasFollowsTheGasLaw)
{
    struct Case {
        const char* name;
        std::vector<double> Mw, Cp, x;
        double Z, P, T;
    };
    const std::vector<Case> cases = {
        {"one component at 0 C", {100}, {200000}, {1}, 1.0, 1.0, 0.0},
        {"methane and CO2", {16.04, 44.01}, {2200, 850}, {0.3, 0.7}, 0.92, 35.0, 80.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find the first case's gas at position 0 and apply its
        // fractions to the wrong components.
        made.clear();
        for (size_t i = 0; i < c.Mw.size(); ++i)
            Add("gas", c.Mw[i], c.Cp[i]);
        PvtState pvt;
        pvt.Z = c.Z;
        const Composition x(c.x);
        double rho = -1, u = -1, h = -1;
        pvt.Props(c.P, c.T, x, rho, u, h);
        // Molar mass of the mixture from the mass fractions, then
        // P Mw = Z rho Ru T with the pressure in Pa.
        double moles = 0, cp = 0;
        for (size_t i = 0; i < c.x.size(); ++i) {
            // For the second case: 0.3/16.04 + 0.7/44.01 = 0.03461, so Mw is about 28.89, and cp =
            // 660 + 595 = 1255.
            moles += c.x[i] / c.Mw[i];
            cp += c.x[i] * c.Cp[i];
        }
        const double Mw = 1 / moles, TK = c.T + 273.15, Pa = c.P * 1e5;
        // The tolerance scales with the result, so a rho left at -1 would make it negative and the
        // comparison would fail.
        EXPECT_NEAR(rho, Pa * Mw / (c.Z * Ru * TK), 1e-9 * rho);
        EXPECT_NEAR(u, (cp - Ru / Mw) * TK, 1e-9 * std::fabs(u));
        EXPECT_NEAR(h, u + Pa / rho, 1e-9 * std::fabs(h));
        EXPECT_NEAR(pvt.Mw, Mw, 1e-12 * Mw);
        EXPECT_NEAR(pvt.R, Ru / Mw, 1e-12 * pvt.R);
        EXPECT_NEAR(pvt.cv, cp - Ru / Mw, 1e-9 * cp);
    }
    // The documented case: about 4.403 kg/m3.
    EXPECT_NEAR(100000 / 83.1434 / 273.15, 4.403, 5e-4);
}

TEST_F(Components, TheInverseGivesBackWhatTheForwardTook)
{
    // Gas, oil, water is the order of the fractions below, and three components are what the
    // 3phase model needs.
    Add("gas", 18.0, 2000.0, 1000.0)->Z = 0.95;
    Add("oil", 250.0, 2100.0, 850.0)->compr = 5e-10;
    Add("water", 18.0, 4180.0, 998.0)->compr = 4.5e-10;
    struct Case {
        const char* name;
        int model;
        bool pressure; // the model gives P back
    };
    for (const Case c : {Case{"Idealgas", VsimPvt::Idealgas, true}, Case{"Liquid", VsimPvt::Liquid, false},
                         Case{"CLiquid", VsimPvt::CLiquid, true}, Case{"3phase", VsimPvt::ThreePhase, true}}) {
        SCOPED_TRACE(c.name);
        PvtState pvt;
        pvt.pvt = c.model;
        pvt.P0 = 2.0;
        const Composition x({0.02, 0.58, 0.40});
        // Liquid does not write rho, so the 900 set here is what its inverse receives.
        double rho = 900.0, u = 3e5, h = 0;
        pvt.Props(12.5, 60.0, x, rho, u, h);
        // The -1 marks a pressure nobody wrote: Liquid must leave it, as its density says nothing
        // about the pressure.
        double P = -1, T = 60.0, hBack = 0; // 3phase reads the current T
        pvt.InvProps(rho, u, x, P, T, hBack);
        // For 3phase the temperature goes in rather than coming out, so only its pressure is
        // compared.
        if (c.model != VsimPvt::ThreePhase) {
            EXPECT_NEAR(T, 60.0, 1e-9);
            EXPECT_NEAR(hBack, h, 1e-9 * std::fabs(h));
        }
        if (c.pressure) {
            EXPECT_NEAR(P, 12.5, 1e-8);
        } else {
            EXPECT_EQ(P, -1.0);
        }
    }
}

TEST_F(Components, TheUnitsModelComesBeforeTheGlobalOne)
{
    CompDef* c = Add("water", 18.0, 4180.0);
    c->Tref = 10.0;
    c->hlv = 2.26e6;
    const Composition x({1});
    const double TK = 40 + 273.15;
    struct Case {
        const char* name;
        // A unit value of 0 means no choice of its own and falls back to the global model. Any
        // other value wins, even 6, which names no model here and does not fall back to the global
        // Liquid.
        int unit, global;
        double rho, u; // expected (rho 7 and u 8 mean unchanged)
    };
    // At 40 C the liquid energy is 4180 * (313.15 - 10) = 1267167 J/kg; Vapour adds 2.26e6 to
    // that.
    const std::vector<Case> cases = {
        {"unit Liquid over global Idealgas", VsimPvt::Liquid, VsimPvt::Idealgas, 7, 4180.0 * (TK - 10)},
        {"global Liquid", 0, VsimPvt::Liquid, 7, 4180.0 * (TK - 10)},
        {"Vapour adds the heat of vaporisation", VsimPvt::Vapour, VsimPvt::Idealgas, 7, 4180.0 * (TK - 10) + 2.26e6},
        {"model 6 computes nothing", 6, VsimPvt::Liquid, 7, 8},
        {"global model 0 computes nothing", 0, 0, 7, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vsim().pvt = k.global;
        PvtState pvt;
        pvt.pvt = k.unit;
        double rho = 7, u = 8, h = 9;
        pvt.Props(3.0, 40.0, x, rho, u, h);
        EXPECT_EQ(rho, k.rho);
        EXPECT_NEAR(u, k.u, 1e-6);
        // An expected u of 8 doubles as the mark for "nothing computed", where h must keep its 9.
        // Otherwise h equals u exactly in these models.
        EXPECT_EQ(h, k.u == 8 ? 9.0 : u);
    }
    // The vapour model has no inverse.
    PvtState vapour;
    vapour.pvt = VsimPvt::Vapour;
    double P = 1, T = 2, h = 3;
    vapour.InvProps(5.0, 1e6, x, P, T, h);
    EXPECT_EQ(P, 1.0);
    EXPECT_EQ(T, 2.0);
    EXPECT_EQ(h, 3.0);
}

TEST_F(Components, ThreePhaseWithFewerThanThreeComponentsComputesNothing)
{
    Add("gas", 18.0);
    Add("oil", 250.0);
    // Both calls below meet the same error, yet one line is expected. The reset keeps a message
    // already given by an earlier test from silencing this one.
    PvtResetMessages();
    PvtState pvt;
    pvt.pvt = VsimPvt::ThreePhase;
    const Composition x({0.1, 0.9});
    double rho = 7, u = 8, h = 9, P = 1, T = 20;
    pvt.Props(10.0, 20.0, x, rho, u, h);
    pvt.InvProps(800.0, 1.0, x, P, T, h);
    EXPECT_EQ(rho, 7.0);
    EXPECT_EQ(P, 1.0);
    EXPECT_EQ(Count(">>> ERROR: pvt= 3phase needs three components (Ncomp = 2): nothing computed\n"), 1u);
}

TEST_F(Components, MixtureMolarMass)
{
    PvtState pvt;
    const Composition x({0.5, 0.5});
    // An empty table has no moles to divide by, so the answer is 0 instead of an infinite value.
    EXPECT_EQ(pvt.MixMw(x), 0.0); // no components
    Add("a", 20.0);
    Add("b", 60.0);
    // 1 / (0.025 + 0.00833) = 30, not the plain mean of 40, because the fractions are by mass. A
    // fixed MwFix then overrides the mixture altogether.
    EXPECT_DOUBLE_EQ(pvt.MixMw(x), 1 / (0.5 / 20 + 0.5 / 60));
    pvt.MwFix = 33.0;
    EXPECT_EQ(pvt.MixMw(x), 33.0);
}

TEST_F(Components, TheComponentFileSetsItsKeys)
{
    struct Case {
        const char* name;
        const char* text;
        double Mw, Cp, hlv;
        int hvCount;
        int unknown; // "NKNOWN" lines
        const char* other; // another expected log text, or null
    };
    // Mw 100 and Cp 200000 are the defaults of Add, so they mean "not set by the file". The Cp= 99
    // after the slash is comment text. "Mw 44" counts as two unknown words, while "Foo= 5" counts
    // once, its value being skipped with it. The first number of hvCoeffs= is the vector's length.
    const std::vector<Case> cases = {
        {"keys and a comment", "Mw= 44 note/ Cp= 99 free text\nCp= 1000\n", 44, 1000, 0, 0, 0, nullptr},
        {"later values win", "Mw= 44\r\nMw= 46\r\n", 46, 200000, 0, 0, 0, nullptr},
        {"a key without =", "Mw 44\n", 100, 200000, 0, 0, 2, nullptr},
        {"an unknown key", "Foo= 5\nCp= 7\n", 100, 7, 0, 0, 1, nullptr},
        {"a value that is no number", "Mw= abc\nCp= 5\n", 100, 5, 0, 0, 0, "** ILLEGAL Mw= value in water.cdf **\n"},
        {"vectors and hlv", "hvCoeffs= 3 1 2 3\nhlv= 2.2e6 \\\n", 100, 200000, 2.2e6, 3, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        made.clear();
        // A new folder for each case starts an empty log, so the counts below belong to this case
        // alone.
        ScratchDir local;
        CompDef* comp = Add("water");
        ASSERT_TRUE(WriteTextFile(local.Path("water.cdf"), c.text));
        comp->ReadCdf();
        EXPECT_EQ(comp->Mw, c.Mw);
        EXPECT_EQ(comp->Cp, c.Cp);
        EXPECT_EQ(comp->hlv, c.hlv);
        EXPECT_EQ(comp->hvCoeffs.Size(), c.hvCount);
        const std::string log = local.LogText();
        EXPECT_EQ(Occurrences(log, "CompDef: NKNOWN component file key water\n"), size_t(c.unknown)) << log;
        if (c.other) {
            EXPECT_NE(log.find(c.other), std::string::npos) << log;
        }
    }
}

TEST_F(Components, AMissingFileLeavesTheConfiguredValues)
{
    CompDef* comp = Add("steam", 18.0);
    // Having no component file is a normal setup: nothing is logged, unlike the next test, where
    // something unreadable bears the name.
    comp->ReadCdf();
    EXPECT_EQ(comp->Mw, 18.0);
    EXPECT_EQ(comp->hlv, 0.0); // no initial value in the configuration: 0
    EXPECT_EQ(dir.LogText(), "");
}

TEST_F(Components, AComponentFileThatIsNoFileIsRefusedWithOneLine)
{
    for (const NotAFile& c : NotAFileCases()) {
        SCOPED_TRACE(c.name);
        made.clear();
        ScratchDir local;
        ASSERT_TRUE(c.make(local.Path("water.cdf")));
        CompDef* comp = Add("water");
        comp->ReadCdf();
        EXPECT_EQ(comp->Mw, 100.0);
        // Comparing the whole log, not searching it, proves that the refusal is the only line.
        EXPECT_EQ(local.LogText(), std::string("** CompDef: component file water.cdf not read: it ") + c.what +
                                       " **\n");
    }
}

TEST_F(Components, ANameThatCouldReachAnotherFolderReadsNoFile)
{
    // The files really exist with Mw= 5 for the first three names, so an Mw of 100 shows a refusal
    // and not just a missing file. For "../w" no file is made, and the log line is what tells.
    ASSERT_TRUE(QDir(QString::fromStdString(dir.Path())).mkpath("sub"));
    ASSERT_TRUE(WriteTextFile(dir.Path("sub/w.cdf"), "Mw= 5\n"));
    ASSERT_TRUE(WriteTextFile(dir.Path("a..b.cdf"), "Mw= 5\n"));
    for (const char* name : {"sub/w", "sub\\w", "a..b", "../w"}) {
        SCOPED_TRACE(name);
        made.clear();
        CompDef* comp = Add(name);
        comp->ReadCdf();
        EXPECT_EQ(comp->Mw, 100.0);
        // The log grows over the loop; the quoted name ties each match to its own case.
        EXPECT_NE(dir.LogText().find(std::string("** CompDef: component file of \"") + name + "\" refused"),
                  std::string::npos);
    }
}

TEST_F(Components, TheTableHoldsEightInTheirOrder)
{
    const char* names[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    for (const char* n : names)
        Add(n);
    // The ninth component lives on in `made` but has no place in the table.
    EXPECT_EQ(CompDef::Count(), 8);
    EXPECT_EQ(Count(">>> ERROR: Too many components!\n"), 1u);
    EXPECT_EQ(CompDef::At(7), made[7].get());
    EXPECT_EQ(CompDef::At(8), nullptr);
    // A component that goes takes its place with it.
    made.erase(made.begin() + 1);
    // The later ones move up by one, so c2 is now at 1. The refused c8 does not fill the freed
    // place, or the count would still be 8.
    EXPECT_EQ(CompDef::Count(), 7);
    EXPECT_EQ(std::string(CompDef::At(1)->Name()), "c2");
    EXPECT_EQ(CompDef::At(7), nullptr);
}

TEST_F(Components, ConstantsTheModelsDivideByMustBePositive)
{
    CompDef* comp = Add("bad", 0.0);
    comp->den = -5;
    // NaN compares false with everything, so a check written as "Z <= 0" would let it through.
    comp->Z = std::nan("");
    comp->CheckValues();
    EXPECT_EQ(comp->Mw, 100.0);
    EXPECT_EQ(comp->den, 1000.0);
    EXPECT_EQ(comp->Z, 1.0);
    EXPECT_EQ(comp->Cp, 200000.0);
    EXPECT_EQ(Count("** CompDef bad: Mw= 0 is not a positive number, 100 used **\n"), 1u);
    EXPECT_EQ(Count("** CompDef bad: den= -5 is not a positive number, 1000 used **\n"), 1u);
    // One line each for Mw, den and Z; the valid Cp adds none.
    EXPECT_EQ(Count("** CompDef bad: "), 3u);
}
