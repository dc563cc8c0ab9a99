// Trend variables ("Tvr:") and estimated variables ("Evr:"), both in the
// "Xvrs" list of an application. An estimated variable is a trend variable
// whose value a dummy application can take from an operator entry.
#pragma once

#include "xvr.h"

#include <string>

namespace TvrColor {
constexpr int BLUE = 0;
constexpr int GREEN = 1;
constexpr int RED = 2;
constexpr int YELLOW = 3;
constexpr int MAGENTA = 4;
} // namespace TvrColor

class Tvr : public CnfgClass<Tvr, Xvr> {
public:
    // Trend variables and the classes built on them go into "Xvrs".
    static constexpr const char* Keyword = "Tvr:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return CurApplList(&BaseAppl::Xvrs); }

    Tvr();
    int Keywords() override;
    // Page with the type "Trendet variabel ".
    int Doc(int level) override;

    int GetColor() const { return Color; }

    int Color = TvrColor::BLUE; // "Color=": the plot colour

protected:
    // "Color=": read and written, not listed.
    void ParmColor();
};

class Evr : public CnfgClass<Evr, Tvr> {
public:
    static constexpr const char* Keyword = "Evr:";

    // An Evr does not carry the Tvr sub-kind.
    Evr();
    // "UserInput=", "UserMeas=", "MinInput=" and "MaxInput=" are read and
    // written under a dummy application and placeholders elsewhere.
    int Keywords() override;
    // Page with the type "Estimert variabel ".
    int Doc(int level) override;

    bool IsUserInput() const { return UserInput != 0; }
    int GetBoolInput() const { return BoolInput & 0xff; }
    double GetMinInput() const { return MinInput; }
    double GetMaxInput() const { return MaxInput; }
    // The bounds of the operator's value. MinInput and MaxInput are 0 as
    // constructed, and 0 is how a side is left unset: a side at 0 bounds
    // nothing when the other side is 0 too or lies beyond it (MinInput 50
    // with MaxInput 0 is a floor of 50 alone, MaxInput -5 with MinInput 0 a
    // ceiling of -5 alone, both 0 no range). Otherwise both sides bound,
    // both included (MinInput 0 with MaxInput 10 is 0..10, MinInput -20
    // with MaxInput 0 is -20..0); both given the wrong way round (MinInput
    // 5, MaxInput 1) leave no value. The value check, the bounds' order
    // check and the forms' words all take the bounds from here.
    struct InputBounds {
        bool hasMin = false, hasMax = false;
        double min = 0.0, max = 0.0;
        // No value lies within: a floor above a ceiling.
        bool Empty() const { return hasMin && hasMax && min > max; }
    };
    static InputBounds BoundsOf(double minInput, double maxInput);
    // What bounds the operator's value: an on/off value 0..1 whatever the
    // range, else BoundsOf(MinInput, MaxInput).
    InputBounds UserMeasBounds() const;
    // An input range is configured (either bound not 0).
    bool HasInputRange() const { return MinInput != 0.0 || MaxInput != 0.0; }
    // Why v, the number an update gives, may not become the operator's
    // value (outside UserMeasBounds, compared as given); empty when it may.
    std::string UserMeasRefusal(double v);
    // The single-precision value kept for v, a number within b: the float
    // nearest v, or where that one lies beyond a bound, the next one inward
    // (when it is still within b; a range narrower than one float step
    // keeps the nearest).
    static float KeptWithin(double v, const InputBounds& b);

    // Member updates (apply, log, send to the master).
    void SetUserInput(bool on);
    void SetUserMeas(double v);
    // Store the value here; with a TCP/IP link (master or remote display)
    // the update is also forwarded, without being applied again. A bound
    // that would leave no value (a floor above a ceiling), or that would
    // unset or set the other side's bound of 0 (InputOrderRefusal), is
    // refused (logged, posted).
    void SetMinInput(double v);
    void SetMaxInput(double v);

protected:
    // "UserMeas=": a member update outside the input range is refused, with
    // the reason logged.
    void ParmUserMeas();
    // "MaxInput=" (upper) or "MinInput=": a member update that
    // InputOrderRefusal refuses is refused, with the reason logged.
    void ParmInputBound(bool upper);
    // Why v may not become the upper (or lower) input bound; empty when it
    // may. Refused: a bound that would leave no value (a floor above a
    // ceiling), and one that would make the other side's 0 bound nothing
    // where it bounds now (MaxInput -3 on 0..5 or on MaxInput 100 alone,
    // which is 0..100; MinInput 1 on -5..0; MaxInput 0 on 0..5), which
    // would drop that bound unseen, or bound where it bounds nothing now
    // (MaxInput 5 on MaxInput -5 alone, which would be 0..5; MinInput -3 on
    // MinInput 5 alone); the words name that bound. A bound moved on its
    // own side stays free (a floor alone, a ceiling alone), and so does one
    // set where there was no range.
    std::string InputOrderRefusal(bool upper, double v);

public:
    int UserInput = 0; // "UserInput=" ON 1 / OFF 0: the operator's value is the measurement
    float UserMeas = 0.0f; // "UserMeas=": the operator's value
    int BoolInput = 0; // "BoolInput=" ON 1 / OFF 0 (read, never written)
    double MinInput = 0.0; // "MinInput=", "MaxInput=": range of the operator's value
    double MaxInput = 0.0;
};
