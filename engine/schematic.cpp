/*
 * Declares the configuration keys of the drawing objects and tutor pages, and runs the pages
 * during a demonstration. One Keywords() call serves both directions: CnfgMode tells whether the
 * Parm calls read or write, and the code branches on it where the two differ. Classes that extend
 * another share its keys through a protected helper, since calling the base Keywords() would
 * declare a second header. Tutor::Calc changes the root's shown groups and rebuilds the draw list,
 * for which Tutor::Draw then offers the page. List owners and pages depend on CurSystem and do
 * nothing useful without it.
 */
#include "schematic.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "parm.h"

#include <climits>
#include <cstring>

namespace {
constexpr int RW = ParmUse::ReadWrite;
constexpr int State = ParmAttr::State;
// Listed to every user level, changed by none.
constexpr int Shown = 0x0f;

// An update counts as reading too: in both modes values flow from the text into the object.
bool Reading()
{
    return (CnfgMode & (Cnfg::Read | Cnfg::Update)) != 0;
}

bool Got(int r)
{
    return r == ParmGetKeyword || r == ParmGetPositional;
}

// a + 250, kept within the int range.
int PlusPage(int a)
{
    // Compared before adding, because a signed overflow is undefined: 100 gives 350, INT_MAX - 10
    // gives INT_MAX.
    return a > INT_MAX - 250 ? INT_MAX : a + 250;
}
} // namespace

node* SchematicDraws()
{
    return CurSystem ? CurSystem->draws : nullptr;
}

int SchematicObj::ParmPlotGrp(int attr)
{
    return ParmBits(RW, attr, Shown, "PlotGrp=", &PlotGrp, 31);
}

int SchematicObj::ParmCoord(int attr, const char* key, int* value)
{
    return ParmInt(RW, attr, Shown, key, value);
}

void SchematicBox::ParmPlotGrpBox()
{
    ParmPlotGrp(State);
    ParmCoord(State, "X1=", &X1);
    ParmCoord(State, "Y1=", &Y1);
    ParmCoord(State, "X2=", &X2);
    ParmCoord(State, "Y2=", &Y2);
}

// ---------------------------------------------------------------------------
// Line, Text, Mmbr, MapTo

int Line::Keywords()
{
    DefKeyword(this);
    ParmPlotGrpBox();
    ParmCoord(State, "Fat=", &Fat);
    ParmEnum(RW, State, Shown, "Arrow=", &Arrow, "ON", 1, "OFF", 0);
    return 0;
}

int Text::Keywords()
{
    DefKeyword(this);
    TextKeys();
    return 0;
}

void Text::TextKeys()
{
    ParmPlotGrp(State);
    ParmCoord(State, "X1=", &X1);
    ParmCoord(State, "Y1=", &Y1);
    ParmCoord(State, "Font=", &Font);
    // Writing can use the fixed array directly; only reading has to cope with a longer text.
    if (!Reading()) {
        ParmChars(RW, State, Shown, "Txt=", Txt, TxtSize);
        return;
    }
    // Read whole, so that a text too long for the object is reported
    // rather than silently cut.
    std::string text(Txt);
    // When the key is absent or its value was not taken, Txt keeps what it held.
    if (!Got(ParmString(RW, State, Shown, "Txt=", &text)))
        return;
    // 255 characters still pass; a text of 300 is cut to 255, leaving the last byte of the array
    // for the terminator.
    if (text.size() > size_t(TxtSize - 1)) {
        LogPrintf("** Txt= of %s longer than %d characters, cut **\n", Name(), TxtSize - 1);
        text.resize(TxtSize - 1);
    }
    // The extra byte copies the terminator, so at most 256 bytes go into Txt.
    std::memcpy(Txt, text.c_str(), text.size() + 1);
}

int Mmbr::Keywords()
{
    DefKeyword(this);
    TextKeys();
    if (node* root = CurRoot())
        ParmObj(RW, State, Shown, "Obj=", &Obj, root);
    return 0;
}

int MapTo::Keywords()
{
    DefKeyword(this);
    ParmPlotGrpBox();
    return 0;
}

// ---------------------------------------------------------------------------
// Graph and Probe

int Graph::Keywords()
{
    DefKeyword(this);
    GraphKeys();
    return 0;
}

void Graph::SetFirstRef(node* ref)
{
    // Replaces the first reference and leaves later ones alone; an empty list gains its first
    // element.
    if (Refs.empty())
        Refs.push_back(ref);
    else
        Refs[0] = ref;
}

void Graph::GraphKeys()
{
    ParmPlotGrpBox();
    // One key in three calls, as each call takes two names: the cleared Last, Both and First bits
    // mark the opening, middle and closing part of the same list of values.
    ParmEnum(RW & ~ParmUse::Last, State, Shown, "Type=", &Type, "TOP", 1, "BAR", 2);
    ParmEnum(RW & ~ParmUse::Both, State, Shown, "Type=", &Type, "MEAS", 3, "CHLD", 4);
    ParmEnum(RW & ~ParmUse::First, State, Shown, "Type=", &Type, "TBLE", 5, nullptr, 0);

    node* const root = CurRoot();
    if (Reading()) {
        // One object: by name in a list of the application read last, or by
        // its path from the root. A list that is not there declares nothing,
        // so its key is reported as illegal.
        node* const appl = CurAppl;
        const struct {
            const char* key;
            node* base;
        } singles[] = {
            {"Cvr=", appl ? appl->Child("Cvrs") : nullptr},
            {"Mvr=", appl ? appl->Child("Mvrs") : nullptr},
            {"Dvr=", appl ? appl->Child("Dvrs") : nullptr},
            {"Xvr=", root},
            {"Grph=", root},
        };
        for (const auto& single : singles) {
            if (!single.base)
                continue;
            // Fresh for each key, so that a path that resolves to nothing cannot pick up the
            // object of the key before it.
            node* ref = nullptr;
            if (ParmObj(ParmUse::ReadOnly, 0, Shown, single.key, &ref, single.base) == ParmGetKeyword)
                SetFirstRef(ref); // a path that names nothing leaves the reference empty
        }
    }
    if (!root)
        return;
    // Keyword form: one reference as "Grph=", more as "Grphs="; the
    // positional form always carries the list.
    const bool many = Refs.size() > 1;
    // The reference is written from a local copy, so an empty list can be written as a null
    // reference without changing Refs.
    if (!Reading() && !many) {
        node* first = Refs.empty() ? nullptr : Refs[0];
        ParmObj(ParmUse::WriteOnly, 0, Shown, "Grph=", &first, root);
    }
    // With at most one reference a write passes ReadOnly, since "Grph=" above has served the
    // keyword form; reading takes the list whatever its present size.
    ParmObjVec(many || Reading() ? RW : ParmUse::ReadOnly, State, Shown, "Grphs=", &Refs, root);
}

Probe::Probe()
{
    // Undoes the group 1 that the SchematicObj constructor has just set.
    PlotGrp = 0;
}

int Probe::Draw(int)
{
    return 0; // never collected
}

int Probe::Keywords()
{
    DefKeyword(this); // never written: the header clears the write bit
    return 0;
}

// ---------------------------------------------------------------------------
// Tutor

node* Tutor::OwnerList()
{
    return CurSystem ? CurSystem->evnts : nullptr;
}

Tutor::Tutor()
{
    kind = Kind::Tutor;
}

int Tutor::Keywords()
{
    DefKeyword(this);
    ParmPlotGrp(0);
    ParmCoord(0, "Xa=", &Xa);
    ParmCoord(0, "Ya=", &Ya);
    ParmCoord(0, "X1=", &X1);
    ParmCoord(0, "Y1=", &Y1);
    ParmCoord(0, "X2=", &X2);
    ParmCoord(0, "Y2=", &Y2);
    ParmLines();
    ParmInt(RW, 0, 0, "N=", &N);
    ParmInt(RW, 0, 0, "dN=", &dN);
    return 0;
}

void Tutor::ParmLines()
{
    if (!Reading()) {
        ParmTextVec(RW, 0, Shown, "Txt=", &Txt, LineSize);
        return;
    }
    // Read whole, so that a line too long for the page is reported rather
    // than silently cut.
    std::vector<std::string> lines;
    // Returns before the resize, so a missing or unreadable value leaves the present lines in
    // place.
    if (!Got(ParmStringVec(RW, 0, Shown, "Txt=", &lines, 0, 5)) || (CnfgMode & Cnfg::Unreadable))
        return;
    // The matrix gets one row of 64 bytes per line; the loop tests Data() because there may be no
    // storage, as with zero lines.
    Txt.Resize(int(lines.size()), LineSize, "Txt");
    for (size_t i = 0; i < lines.size() && Txt.Data(); ++i) {
        std::string& line = lines[i];
        if (line.size() > size_t(LineSize - 1)) {
            LogPrintf("** Txt= line %d of tutor %s longer than %d characters, cut **\n", int(i + 1), Name(),
                      LineSize - 1);
            line.resize(LineSize - 1);
        }
        // Row i starts at byte i * 64, so the third line (i = 2) goes to byte 128; the product is
        // formed in long long to stay clear of int overflow.
        std::memcpy(Txt.Data() + static_cast<long long>(i) * LineSize, line.c_str(), line.size() + 1);
    }
}

std::vector<std::string> Tutor::Lines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < Txt.Rows() && Txt.Data(); ++i) {
        const char* row = Txt.Data() + static_cast<long long>(i) * Txt.Cols();
        // The row width bounds the scan, so a row without a terminator is not read past its end.
        lines.emplace_back(row, strnlen(row, size_t(Txt.Cols())));
    }
    return lines;
}

// With N 10 and dN 5 the page comes on at the step where the event counter is 10, stays on through
// 15 and goes off at 16. Coming on needs the Step flag; going off does not, so a cleared tutor
// switch is noticed on other calls as well. The sum is formed in long long, since N + dN could
// overflow an int.
int Tutor::Calc(int flags)
{
    Appl* const root = CurSystem;
    if (!root)
        return 0;
    const int counter = root->eventCount;
    if ((flags & CalcFlag::Step) && counter == N && root->TutorOn == 1) {
        if (dN <= 0)
            root->Nmax = root->N; // stops the run at this step
        // Xgroup and Active are set before the rebuild because Draw tests both when the draw list
        // is collected.
        root->Xgroup = int(PlotGrp);
        Active = 1;
        root->BuildDrawList();
    } else if (Active && ((long long)counter > (long long)N + dN || root->TutorOn != 1)) {
        // Cleared before the rebuild so that the page drops out of the list; Xgroup stays, leaving
        // the page's groups selected.
        Active = 0;
        root->BuildDrawList();
    }
    return 0;
}

int Tutor::Draw(int type)
{
    // The default 0 is replaced on the first request: X1 = 100 gives X2 = 350. The result is
    // stored, so a later change of X1 does not move X2.
    if (X2 < 1)
        X2 = PlusPage(X1);
    if (Y2 < 1)
        Y2 = PlusPage(Y1);
    // One common bit is enough: a page in groups 0 and 2 (mask 5) joins when Xgroup is 4.
    if (type == DrawType::CollectPlotGroups && Active && CurSystem && (PlotGrp & uint32_t(CurSystem->Xgroup)))
        DrawLink();
    return 0;
}

// ---------------------------------------------------------------------------

void RegisterSchematicClasses()
{
    Line::Register();
    Text::Register();
    Mmbr::Register();
    Graph::Register();
    Probe::Register();
    MapTo::Register();
    Tutor::Register();
}
