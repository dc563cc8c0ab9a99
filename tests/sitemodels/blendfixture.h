// A blend model of class M run by an MPC application: a system with the
// model, its signals and recipe as trend variables and its reported
// elements as controlled variables, stepped as the application steps its
// model (a history pass and a prediction pass per step).
#pragma once

#include "baseappl.h"
#include "sitefixture.h"
#include "testsupport.h"

#include <QDir>

#include <string>
#include <utility>
#include <vector>

// An application the model takes for the MPC application (kind and status
// are all it reads of it).
class TestMpc : public BaseAppl {
public:
    TestMpc() { kind = ApplKind::Mpc; }
};

constexpr long long BlendT0 = 1700000000; // Tue Nov 14 22:13:20 2023 UTC

template <class M>
class BlendFixture : public SiteSystem {
protected:
    using Values = std::vector<std::pair<const char*, double>>;

    // inputs: elements linked as trend variables besides the signals and
    // the recipe.
    explicit BlendFixture(std::vector<std::string> inputs) : inputs(std::move(inputs)) { CurAppl = nullptr; }

    // A dummy application with the model: the signals, the planned volume,
    // the inputs and the nine recipe shares as trend variables, the
    // reported elements as controlled variables (all of them unless
    // reported is false), header blocks without delay; then extra lines of
    // the model.
    M* StartBlend(const std::string& extra = "", bool reported = true, bool firstStep = true)
    {
        std::string vars = "DmmyAppl: a\nNhist= 30\n";
        std::string links;
        auto link = [&](const std::string& kind, const std::string& name) {
            vars += kind + ": " + name + "\n";
            links += "SubrXvr: " + name + "\n";
        };
        for (const char* name :
             {"BLENDERFLOW", "BLEND_INIT", "BLEND_COMPLETED", "BIAS_INIT", "BOMID", "MPC_OK", "BLEND_VOLUME"})
            link("Tvr", name);
        for (const std::string& name : inputs)
            link("Tvr", name);
        for (int c = 0; c < M::CompCount(); ++c)
            link("Tvr", M::CompName(c));
        if (reported)
            for (int i : M::Reported())
                link("Cvr", M::ElementNames()[i]);
        std::string model = std::string(M::ModlKeyword) + " m\n";
        for (int p = 0; p < M::Props; ++p)
            model += std::string(M::Table().columns[p].block) + "->Delay= 0\n";
        Start(vars + model + extra + links);
        m = Modl<M>();
        // The first step, N = 0.
        if (m && firstStep)
            Pass({});
        return m;
    }

    // The next step with the given trend values, then the history pass and
    // a prediction pass, as an MPC application runs its model; status is
    // the application's. (The dummy application, which would run the model
    // too, is not stepped.)
    void Pass(const Values& values, int status = ApplMode::ACTIVE)
    {
        ++Root()->N;
        Root()->stampSec = BlendT0 + 60 * N();
        for (const auto& v : values)
            SetMeas(v.first, v.second);
        mpc.Status = status;
        CurAppl = &mpc;
        HistoryPass(m);
        PredictionPass(m, 3);
    }
    static Values With(Values a, const Values& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // An element at the current step: as the history pass saved it (the
    // prediction pass ran on from there).
    double E(int i) const { return m->Saved[i]; }
    void MakeReports() { ASSERT_TRUE(QDir().mkpath("REPORTS")); }
    std::string Report(const std::string& name) { return ReadTextFile("REPORTS/" + name); }

    ScopedTimeZone utc{"UTC"};
    TestMpc mpc;
    M* m = nullptr;
    std::vector<std::string> inputs;
};
